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

# A program whose tests are over but whose Wine process does not end.
# The test programs write their result to SKYLATCH_TEST_DONE_FILE once their
# output is flushed (tests/support/tests_done.h); when the process is still
# there SKYLATCH_TEST_EXIT_GRACE seconds later, this prints where each of its
# threads waits, on the Windows side (winedbg) and on the Unix side (gdb),
# and ends it: the run fails, saying why.
program=$(basename "${1:-?}")
exit_grace=${SKYLATCH_TEST_EXIT_GRACE:-10}
run_dir=$(mktemp -d "$WINE_ENV_DIR/run.XXXXXX")
done_file="$run_dir/done"
export SKYLATCH_TEST_DONE_FILE="Z:${done_file//\//\\}"

# report_exit_hang PID: the report, on standard error.
report_exit_hang() {
  local pid=$1
  {
    echo "wine-run: $program finished its tests (result $(tr -d '\r\n' <"$done_file")) but its Wine process" \
      "(Unix pid $pid) has not ended ${exit_grace} s later; where its threads wait:"
    echo "-- Windows side (winedbg bt all, this program's threads):"
    timeout 30 winedbg --command "bt all" </dev/null 2>/dev/null 9>&- |
      awk -v name="$program" '/^Backtracing for thread/ { keep = index(tolower($0), tolower(name)) > 0 } keep'
    echo "-- Unix side (gdb):"
    timeout 30 gdb -p "$pid" -batch -ex "thread apply all bt 20" </dev/null 2>&1 9>&- |
      grep -E '^(Thread|#)' || echo "(gdb could not attach)"
  } >&2
}

# report_core: where the signal came, from the core the death left.
report_core() {
  local core
  core=$(find . -maxdepth 1 -name core -type f -newer "$run_dir" 2>/dev/null | head -n 1)
  if [ -z "$core" ]; then
    echo "wine-run: no core of it was written (ulimit -c $(ulimit -c), core_pattern $(cat /proc/sys/kernel/core_pattern 2>/dev/null))" >&2
    return
  fi
  # gdb finds Wine's Unix libraries through the loader that ran it.
  local loader=/usr/lib/wine/wine
  file "$core" 2>/dev/null | grep -q "ELF 64-bit" && loader=/usr/lib/wine/wine64
  {
    echo "wine-run: where $program's Wine process got the signal (gdb, from its core; the faulting thread first):"
    timeout 60 gdb -batch "$loader" -c "$core" -ex "bt 25" -ex "info threads" -ex "thread apply all bt 12" </dev/null 2>&1 9>&- |
      grep -E '^(#|Thread|\*? +[0-9]+ +Thread|Program terminated|Core was generated)' || echo "(gdb could not read the core)"
  } >&2
  rm -f "$core"
}

# watch_exit PID: in the background, until the process ends.
watch_exit() {
  local pid=$1 since=""
  while kill -0 "$pid" 2>/dev/null; do
    if [ -s "$done_file" ]; then
      [ -n "$since" ] || since=$SECONDS
      if [ $((SECONDS - since)) -ge "$exit_grace" ]; then
        report_exit_hang "$pid"
        touch "$run_dir/hung"
        kill -KILL "$pid" 2>/dev/null
        return
      fi
    fi
    sleep 0.5
  done
}

# The program writes its output to a file that this script copies to its
# own standard output as it grows, and no further once the program has
# ended. CTest takes a test as ended when its output pipe closes, and Wine
# can start a process that inherits a test program's output and outlives it:
# in a fresh prefix, the first program that needs the desktop starts
# explorer.exe /desktop, which keeps the program's standard error open for
# as long as any program of the prefix uses the desktop. With the pipe
# given to the program, CTest waited for that (until its timeout) after the
# program had passed and ended.
#
# A Windows exception is reported by the program itself (host/crash). The
# Wine process can also die by a signal that Wine does not turn into an
# exception; the program can say nothing then, so this says it. The
# program keeps this script's standard input, and a signal that ends this
# script (CTest's timeout) ends the program too.
# A core of such a death is kept while it is read: gdb tells where on the
# Unix side the signal came (the kernel writes "core" into the process's
# current folder, the test's working folder, where core_pattern is "core").
ulimit -c unlimited 2>/dev/null || true
set +e
output="$run_dir/output"
: >"$output"
wine "$@" <&0 >"$output" 2>&1 &
child=$!
tail -n +1 -s 0.05 -f --pid="$child" "$output" <&- 2>/dev/null &
copier=$!
watch_exit "$child" <&- >/dev/null &
watcher=$!
trap 'kill -TERM "$child" "$watcher" 2>/dev/null; wait "$copier"; rm -rf "$run_dir"' TERM INT HUP
while :; do
  { wait "$child"; } 2>/dev/null
  status=$?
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
  signal=$((status - 128))
  echo "wine-run: the Wine process of $program ended by signal $signal (SIG$(kill -l "$signal"))," \
    "not by a Windows exception: Wine itself failed" >&2
  report_core
fi
rm -rf "$run_dir"
exit "$status"
