#!/usr/bin/env bash
# CMake's emulator for the test programs: runs a Windows program under Wine
# in one of the project's Wine environments (scripts/wine-env.sh) and hands
# its output and exit status to CTest.
#   wine-run.sh ARCH WINE_DIR PROGRAM [ARGUMENTS...]
#   wine-run.sh --stop [DIR...]   stops the environments under each DIR
#                                 (default: both build trees)
# The environment is WINE_DIR/envN, where envN is the "wine" resource CTest
# gave the test, or env0 when it gave none. scripts/test.sh has started the
# environments of its pass and says so with SKYLATCH_TEST_WINE_DIR and
# SKYLATCH_TEST_WINEARCH, which replace WINE_DIR and ARCH (its third pass
# runs the 32-bit build in 64-bit prefixes). With neither set, as in a bare
# `ctest` in a build tree, the tree's own environment is started here when
# it is not running, and keeps running for the next test.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine-env.sh"

if [ "${1:-}" = "--stop" ]; then
  shift
  if [ $# -eq 0 ]; then
    cd "$here/.."
    source scripts/build-trees.sh
    set -- "$BUILD_DIR" "$BUILD_DIR_X64"
  fi
  wine_envs_stop "$@"
  exit 0
fi

export WINEARCH=${SKYLATCH_TEST_WINEARCH:-$1}
wine_dir=${SKYLATCH_TEST_WINE_DIR:-$2}
shift 2
# CTest names the resource as "id:env1,slots:1".
env=${CTEST_RESOURCE_GROUP_0_WINE:-id:env0}
env=${env#id:}
wine_env_at "$wine_dir/${env%%,*}"
if [ -n "${SKYLATCH_TEST_WINE_DIR:-}" ]; then
  wine_env_use
else
  # Two tests may start at once: one of them starts the environment.
  mkdir -p "$wine_dir"
  exec 9>"$wine_dir/lock"
  flock 9
  wine_env_up
  exec 9>&-
fi

program=$(basename "$1")
run_dir=$(mktemp -d "$WINE_ENV_DIR/run.XXXXXX")
output="$run_dir/output"
# The program writes its result here once its tests are over and its output
# flushed (tests/support/tests_done.h).
export SKYLATCH_TEST_DONE_FILE="Z:${run_dir//\//\\}\\done"
# A core, should Wine die by a signal (wine-diagnose.sh reads it).
ulimit -c unlimited 2>/dev/null || true

# Why the output goes through a file: CTest takes a test as ended when its
# output pipe closes, not when its process ends, and a process that the
# program starts can inherit that pipe and outlive the program. Wine does so
# itself: the first program of a prefix that needs the desktop makes Wine
# start explorer.exe, which keeps that program's standard error for as long
# as the desktop is in use. So the program writes to a file, and tail copies
# the file to this script's output until the program has ended.
: >"$output"
wine "$@" >"$output" 2>&1 &
child=$!
tail -n +1 -s 0.05 -f --pid="$child" "$output" <&- 2>/dev/null &
copier=$!

# A program whose tests are over but whose process does not end within
# SKYLATCH_TEST_EXIT_GRACE seconds (default 10): wine-diagnose.sh says where
# it waits, and it is ended. (The sleeps let go of CTest's pipes, so that
# the watch never holds a test open once it is stopped.)
watch_exit() {
  local grace=${SKYLATCH_TEST_EXIT_GRACE:-10}
  until [ -s "$run_dir/done" ]; do sleep 0.5 >/dev/null 2>&1; done
  sleep "$grace" >/dev/null 2>&1
  touch "$run_dir/hung"
  bash "$here/wine-diagnose.sh" hang "$program" "$child" "$run_dir/done" "$grace"
  kill -KILL "$child" 2>/dev/null
}
watch_exit <&- >/dev/null &
watcher=$!
# CTest's timeout ends this script, and the program with it.
trap 'kill -TERM "$child" "$watcher" 2>/dev/null; wait "$copier"; rm -rf "$run_dir"' TERM INT HUP

set +e
while :; do
  wait "$child" 2>/dev/null
  status=$?
  # A trapped signal also ends the wait: only the program's end counts.
  kill -0 "$child" 2>/dev/null || break
done
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
# tail ends by itself once it has copied the end of the output.
wait "$copier" 2>/dev/null
if [ -e "$run_dir/hung" ]; then
  echo "wine-run: ended $program after its tests: Wine did not end the process" >&2
  status=125
elif [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
  bash "$here/wine-diagnose.sh" signal "$program" "$status" "$run_dir"
fi
rm -rf "$run_dir"
exit "$status"
