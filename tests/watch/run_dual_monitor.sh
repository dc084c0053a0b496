#!/usr/bin/env bash
# Runs a test program on a two-monitor display of its own (Xorg with the
# dummy driver, see dual-monitor.xorg.conf) in a Wine prefix of its own.
#   run_dual_monitor.sh PROGRAM WORK_DIR [program arguments...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program=$1
WINE_ENV_DIR=$2
shift 2
if ! command -v Xorg >/dev/null 2>&1 || [ ! -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
  echo "run_dual_monitor: Xorg with the dummy video driver is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
XORG_CONFIG="$here/dual-monitor.xorg.conf"
# shellcheck source=../../scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
wine_env_start
# Tells the tests that the two-monitor layout is meant to be there.
SKYLATCH_DUAL_MONITOR=1 wine "$program" "$@"
