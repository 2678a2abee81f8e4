# Sourced by the set-up scripts: packages_install PACKAGE... installs through apt-get
# (as root, or through sudo) the Debian packages that are not installed yet.
#
# Another package manager at work (an install in another terminal, the daily
# unattended upgrade of a fresh machine) holds apt's locks; the install waits for them
# for up to PACKAGES_LOCK_WAIT seconds (600 by default) before it gives up.
packages_install() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local deadline=$((SECONDS + ${PACKAGES_LOCK_WAIT:-600}))
  packages_waiting_told=""
  packages_apt_get "$deadline" update -qq &&
    packages_apt_get "$deadline" install -y -qq --no-install-recommends "${missing[@]}"
}

# packages_apt_get DEADLINE WORD...: apt-get WORD..., waiting for apt's locks until
# DEADLINE (in bash's SECONDS). apt-get waits for the dpkg lock itself
# (DPkg::Lock::Timeout) but gives up at once on the lock of the package lists and of the
# download folder, so a run that failed on a lock is started again until the deadline.
packages_apt_get() {
  local deadline=$1 sudo="" log status holder
  shift
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  log=$(mktemp)
  while :; do
    holder=$(packages_lock_holder)
    if [ -n "$holder" ] && [ -z "${packages_waiting_told:-}" ]; then
      echo "packages: $holder holds apt's lock; waiting for it (up to $((deadline - SECONDS)) s)" >&2
      packages_waiting_told=1
    fi
    status=0
    # env, because sudo would drop an exported DEBIAN_FRONTEND; apt's messages in
    # English, because a lock failure is known by its words.
    $sudo env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 apt-get \
      -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" 2>"$log" || status=$?
    if [ "$status" -ne 0 ] && [ "$SECONDS" -lt "$deadline" ] &&
      grep -qE '^E: (Could not get lock|Unable to lock)' "$log"; then
      sleep 2
      continue
    fi
    cat "$log" >&2
    rm -f "$log"
    return "$status"
  done
}

# Prints "process PID (NAME)" of a process that holds one of apt's locks, from the
# kernel's list of file locks; nothing when none does.
packages_lock_holder() {
  local lock inode pid
  for lock in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
    /var/cache/apt/archives/lock; do
    inode=$(stat -c %i "$lock" 2>/dev/null) || continue
    # Lines read "1: POSIX  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END".
    pid=$(awk -v inode=":$inode" '$2 == "POSIX" && substr($6, length($6) - length(inode) + 1) == inode {
      print $5; exit }' /proc/locks 2>/dev/null)
    if [ -n "$pid" ]; then
      echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null))"
      return
    fi
  done
}
