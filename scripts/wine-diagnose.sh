#!/usr/bin/env bash
# The reports of scripts/wine-run.sh on a test program's Wine process that
# went wrong, on standard error, run only when it did:
#   wine-diagnose.sh hang PROGRAM PID DONE_FILE GRACE
#     the program wrote its result to DONE_FILE (tests/support/tests_done.h)
#     but its process PID is still there GRACE seconds later: where each of
#     its threads waits, on the Windows side (winedbg) and on the Unix side
#     (gdb);
#   wine-diagnose.sh signal PROGRAM STATUS SINCE
#     the process ended by a Unix signal (STATUS 128 + signal), which no
#     Windows handler sees, so the program could not say so itself: the
#     signal and, from the core the death left in the current folder (newer
#     than the file SINCE), where it came.
# The Wine environment is the caller's (WINEPREFIX, DISPLAY).
set -uo pipefail

hang() {
  local program=$1 pid=$2 done_file=$3 grace=$4
  echo "wine-run: $program finished its tests (result $(tr -d '\r\n' <"$done_file")) but its Wine process" \
    "(Unix pid $pid) has not ended ${grace} s later; where its threads wait:"
  echo "-- Windows side (winedbg bt all, this program's threads):"
  timeout 30 winedbg --command "bt all" </dev/null 2>/dev/null |
    awk -v name="$program" '/^Backtracing for thread/ { keep = index(tolower($0), tolower(name)) > 0 } keep'
  echo "-- Unix side (gdb):"
  timeout 30 gdb -p "$pid" -batch -ex "thread apply all bt 20" </dev/null 2>&1 |
    grep -E '^(Thread|#)' || echo "(gdb could not attach)"
}

signal() {
  local program=$1 status=$2 since=$3 number core loader=/usr/lib/wine/wine
  number=$((status - 128))
  echo "wine-run: the Wine process of $program ended by signal $number (SIG$(kill -l "$number"))," \
    "not by a Windows exception: Wine itself failed"
  # The kernel writes "core" into the process's current folder (the test's
  # working folder) where core_pattern is "core".
  core=$(find . -maxdepth 1 -name core -type f -newer "$since" 2>/dev/null | head -n 1)
  if [ -z "$core" ]; then
    echo "wine-run: no core of it was written (ulimit -c $(ulimit -c), core_pattern $(cat /proc/sys/kernel/core_pattern 2>/dev/null))"
    return
  fi
  # gdb finds Wine's Unix libraries through the loader that ran it.
  file "$core" 2>/dev/null | grep -q "ELF 64-bit" && loader=/usr/lib/wine/wine64
  echo "wine-run: where $program's Wine process got the signal (gdb, from its core; the faulting thread first):"
  timeout 60 gdb -batch "$loader" -c "$core" -ex "bt 25" -ex "info threads" -ex "thread apply all bt 12" </dev/null 2>&1 |
    grep -E '^(#|Thread|\*? +[0-9]+ +Thread|Program terminated|Core was generated)' || echo "(gdb could not read the core)"
  rm -f "$core"
}

case "${1:-}" in
  hang | signal) "$@" >&2 ;;
  *)
    echo "usage: wine-diagnose.sh hang PROGRAM PID DONE_FILE GRACE | signal PROGRAM STATUS SINCE" >&2
    exit 2
    ;;
esac
