#!/usr/bin/env bash
# Runs a test program in a Wine prefix of its own that is set to Windows XP
# (it then reports version 5.1), on an Xvfb display of its own.
#   run_xp_prefix.sh PROGRAM WORK_DIR [program arguments...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program=$1
WINE_ENV_DIR=$2
shift 2
# Windows XP, as Wine sets it, is a 32-bit system.
WINE_ARCH=win32
# shellcheck source=../../scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
wine_env_start
wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1
wine "$program" "$@"
