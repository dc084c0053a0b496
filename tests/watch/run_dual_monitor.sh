#!/usr/bin/env bash
# Runs a test program on a two-monitor display of its own (Xorg with the
# dummy driver, see dual-monitor.xorg.conf) in a Wine prefix of its own.
#   run_dual_monitor.sh PROGRAM WORK_DIR ARCH [program arguments...]
# ARCH (win32 or win64) is the build's; SKYLATCH_TEST_WINEARCH overrides it
# as it does for scripts/wine-run.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program=$1
WINE_ENV_DIR=$2
WINE_ARCH=${SKYLATCH_TEST_WINEARCH:-$3}
shift 3
if ! command -v Xorg >/dev/null 2>&1 || [ ! -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
  echo "run_dual_monitor: Xorg with the dummy video driver is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
XORG_CONFIG="$here/dual-monitor.xorg.conf"
# In a 64-bit prefix Wine 8's 64-bit display driver aborts ("free(): invalid
# pointer") while it reads Xorg's Xinerama layout, so the two monitors never
# appear there: the run is skipped (exit 77, CTest's SKIP_RETURN_CODE). The placement over two
# monitors is the same arithmetic in both widths; its table tests
# (watch_logic_tests) run in both.
if [ "$WINE_ARCH" = win64 ]; then
  echo "run_dual_monitor: skipped in a 64-bit prefix: Wine 8's 64-bit X11 driver aborts on Xorg's Xinerama layout"
  exit 77
fi
# shellcheck source=../../scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
wine_env_start
# Tells the tests that the two-monitor layout is meant to be there.
SKYLATCH_DUAL_MONITOR=1 wine "$program" "$@"
