#!/usr/bin/env bash
# Runs a program on the X display and saves a PNG picture of the screen every
# SHOT_SECONDS seconds (5 by default) into FOLDER while it runs; ends with the program's
# exit status. The run commands start it under their own Xvfb.
# Usage: scripts/play-with-shots.sh SCREEN_GRAB FOLDER PROGRAM [WORD...]
set -u
grab=$1 shots=$2
shift 2
mkdir -p "$shots"
echo "Pictures of the show go to $shots (one every ${SHOT_SECONDS:-5} seconds)."
"$@" &
engine=$!
"$grab" "$shots" "${SHOT_SECONDS:-5}" "$engine" &
wait "$engine"
status=$?
wait
exit $status
