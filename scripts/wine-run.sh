#!/usr/bin/env bash
# Runs a Windows program in a build tree's own Wine prefix and display,
# starting them first when they are not running (CMake's emulator for the
# test programs, so that a bare `ctest` needs nothing set by hand):
#   wine-run.sh ARCH ENV_DIR PROGRAM [ARGUMENTS...]
# ARCH is win32 or win64; ENV_DIR holds the prefix (ENV_DIR/prefix), the
# display number and the logs. What it starts keeps running for the next
# test; `scripts/wine-run.sh --stop ENV_DIR` stops it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" = "--stop" ]; then
  WINE_ENV_DIR=$2
  source "$here/wine-env.sh"
  wine_env_stop
  exit 0
fi

# SKYLATCH_TEST_WINEARCH and SKYLATCH_TEST_WINE_ENV_DIR, when set, put the
# programs in another prefix: scripts/test.sh runs the 32-bit build's
# end-to-end tests in a 64-bit prefix this way.
export WINEARCH=${SKYLATCH_TEST_WINEARCH:-$1}
WINE_ENV_DIR=${SKYLATCH_TEST_WINE_ENV_DIR:-$2}
shift 2
source "$here/wine-env.sh"
mkdir -p "$WINE_ENV_DIR"
# Two tests may start at once: one of them starts the environment.
exec 9>"$WINE_ENV_DIR/lock"
flock 9
wine_env_up
exec 9>&-

# A Windows exception is reported by the program itself (host/crash). The
# Wine process can also die by a signal that Wine does not turn into an
# exception; the program can say nothing then, so this says it. The
# program keeps this script's standard input, and a signal that ends this
# script (CTest's timeout) ends the program too.
set +e
wine "$@" <&0 &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
  signal=$((status - 128))
  echo "wine-run: the Wine process of $(basename "${1:-?}") ended by signal $signal (SIG$(kill -l "$signal"))," \
    "not by a Windows exception: Wine itself failed" >&2
fi
exit "$status"
