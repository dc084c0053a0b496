#!/usr/bin/env bash
# Runs a test program to which Wine reports Windows XP (version 5.1), in the
# test run's own prefix and display (scripts/wine-run.sh): Wine's setting of
# the Windows version for one program (AppDefaults\PROGRAM.exe\Version)
# needs no prefix of its own, which would take Wine several seconds to make.
#   run_as_xp.sh PROGRAM ENV_DIR [program arguments...]
# ENV_DIR is the build tree's Wine folder, as for scripts/wine-run.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program=$1
env_dir=$2
shift 2
run="$here/../../scripts/wine-run.sh"
# Windows XP, as Wine sets it, is a 32-bit system.
bash "$run" win32 "$env_dir" reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$program")" \
  /v Version /d winxp /f >/dev/null
exec bash "$run" win32 "$env_dir" "$program" "$@"
