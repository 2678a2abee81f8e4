#!/usr/bin/env bash
# Shows that the set-up's installs wait for another package manager: a helper process
# holds apt's locks for SECONDS seconds while packages_install (scripts/packages.sh)
# installs PACKAGE, which must not be installed yet; the package is removed again
# afterwards. Two rounds: the dpkg locks (the ones an install of another program
# holds), then the lock of the package lists (the one of an apt-get update).
# It needs the network and changes the machine, so no test runs it.
# Usage: scripts/check-package-lock.sh [SECONDS (20)] [PACKAGE (hello)]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
package=${2:-hello}
# shellcheck source=scripts/packages.sh
. "$here/scripts/packages.sh"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
installed() {
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"
}
if installed; then
  echo "check-package-lock: $package is installed already; name a package that is not" >&2
  exit 2
fi
remove() {
  installed && $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$package" >/dev/null
  return 0
}
trap remove EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# round NAME LOCK...: holds the LOCKs (fcntl write locks, as apt takes them) for the
# given seconds while packages_install runs, and reports how long the install took.
failed=0
round() {
  local name=$1 holder holder_pid line start end held_ms status=0
  shift
  # The holder says "held" once it has every lock, and keeps them until it ends.
  exec {holder}< <($sudo perl -MFcntl -e '
    my ($seconds, @locks) = @ARGV;
    my @handles;
    for my $lock (@locks) {
      sysopen(my $handle, $lock, O_RDWR | O_CREAT, 0640) or die "$lock: $!\n";
      # struct flock of 64-bit Linux: type, whence, start, length, pid.
      my $whole_file = pack("s s x![q] q q l x![q]", F_WRLCK, 0, 0, 0, 0);
      fcntl($handle, F_SETLK, $whole_file) or die "$lock is held by another process: $!\n";
      push @handles, $handle;
    }
    $| = 1;
    print "held\n";
    sleep $seconds;' "$seconds" "$@")
  holder_pid=$!
  if ! read -r -u "$holder" line || [ "$line" != held ]; then
    echo "check-package-lock: the locks could not be taken" >&2
    exit 1
  fi
  start=$(now_ms)
  echo "== $name: $* held for $seconds s; packages_install $package"
  packages_install "$package" || status=$?
  end=$(now_ms)
  exec {holder}<&-
  wait "$holder_pid" || true
  held_ms=$((seconds * 1000))
  if [ "$status" -eq 0 ] && installed && [ $((end - start)) -ge "$held_ms" ]; then
    printf 'ok: installed after %d.%03d s (the locks were let go after %d s)\n' \
      $(((end - start) / 1000)) $(((end - start) % 1000)) "$seconds"
  else
    printf 'FAILED: status %d after %d.%03d s, %s\n' "$status" $(((end - start) / 1000)) \
      $(((end - start) % 1000)) "$(installed && echo installed || echo not installed)"
    failed=1
  fi
  remove
}

round "an install at work" /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock
round "an update at work" /var/lib/apt/lists/lock
exit $failed
