# Sourced by the run commands: the data tree of a run folder.
#
#   show_tree_ensure MAKE_DATA_TREE TREE [OPTION...]
#       generates the data tree into TREE with the generator MAKE_DATA_TREE (the OPTIONs
#       go to it) when TREE/DATA is missing or empty, and makes TREE/bin. The tree is
#       written aside and moved in whole, so an interrupted run leaves no half tree
#       behind; a settings file INFO/config.nfo already there is kept.
show_tree_ensure() {
  local make_data_tree=$1 tree=$2
  shift 2
  if [ ! -d "$tree/DATA" ] || [ -z "$(ls -A "$tree/DATA")" ]; then
    rm -rf "$tree/.data-new"
    "$make_data_tree" "$@" "$tree/.data-new"
    mkdir -p "$tree/INFO"
    rm -rf "$tree/DATA"
    mv "$tree/.data-new/DATA" "$tree/DATA"
    [ -f "$tree/INFO/config.nfo" ] || cp "$tree/.data-new/INFO/config.nfo" "$tree/INFO/config.nfo"
    rm -rf "$tree/.data-new"
  fi
  mkdir -p "$tree/bin" "$tree/INFO"
  if [ ! -f "$tree/INFO/config.nfo" ]; then
    # OpenGL, preset 3 (1024x768 with screen effects), music on, no refresh rate.
    printf '1\n3\n1\n0\n' >"$tree/INFO/config.nfo"
  fi
}
