#!/usr/bin/env bash
# Builds the plug-in and the stand-in host and shows the plug-in at work:
# it loads into skyhost, which stages two TCC-style popups off-screen on its
# main thread; the plug-in's watch timer brings them into view; skyhost lists
# where each popup was created and where it is now, saves a screenshot, and
# shows the skylatch command's options and the four host variables.
#   BUILD_DIR  where to build (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake --no-warn-unused-cli >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target skylatch_plugin skyhost >/dev/null

WINE_ENV_DIR="$PWD/$BUILD_DIR/wine"
source scripts/wine-env.sh
wine_env_start

SCREENSHOT="$BUILD_DIR/demo-screenshot.png"
rm -f "$SCREENSHOT"

echo "== skyhost with $BUILD_DIR/bin/Skylatch-x86.dll"
# The popups start at -2000,-2000, outside every screen; the plug-in's timer
# (every 125 ms) finds them while skyhost waits and moves them into view.
status=0
wine "$BUILD_DIR/bin/skyhost.exe" --echo --dismiss-boxes "$BUILD_DIR/bin/Skylatch-x86.dll" <<SCRIPT || status=$?
rem Two popups of the kinds TCC opens, staged off-screen on the host's thread
popup list -2000 -2000 300 160 TCC list popup
popup dialog -2000 -2000 460 300 TCC dialog
sleep 1000
popups
screenshot $SCREENSHOT
skylatch
echo %_console2 %_conemu %_tcmdtab %_winterm
quit
SCRIPT

if [ -s "$SCREENSHOT" ]; then
  echo "== screenshot: $PWD/$SCREENSHOT"
fi
exit "$status"
