#!/usr/bin/env bash
# Builds the plug-in and the stand-in host and shows the plug-in at work.
# A staged Console2 window (a window of Console2's class, owned by the
# process that starts skyhost) plays the terminal host. skyhost loads the
# plug-in, which finds that window, and stages two TCC-style popups
# off-screen on its main thread: the plug-in's watch timer centres the first
# over the terminal window and, after `skylatch /c:w`, puts the second
# beside it. skyhost lists where each popup was created and where it is now,
# saves a screenshot, and shows the skylatch command's options and the four
# host variables.
#   BUILD_DIR  where to build (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== setting up (installs what is missing)"
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
echo "== building the plug-in, skyhost and the staged terminal window in $BUILD_DIR"
cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake --no-warn-unused-cli >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target skylatch_plugin skyhost host_frame >/dev/null

echo "== starting Xvfb and a fresh Wine prefix"
WINE_ENV_DIR="$PWD/$BUILD_DIR/wine"
source scripts/wine-env.sh
wine_env_start
# Wine draws the windows' own frames and captions: the screenshot shows
# each window's title.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

SCREENSHOT="$BUILD_DIR/demo-screenshot.png"
rm -f "$SCREENSHOT"

echo "== skyhost with $BUILD_DIR/bin/Skylatch-x86.dll below a staged Console2 window at (300,200)-(1100,700)"
# The popups start at -2000,-2000, outside every screen; the plug-in's timer
# (every 125 ms) finds each one while skyhost waits and moves it into view.
status=0
wine "$BUILD_DIR/bin/host_frame.exe" --rect 300,200,800,500 --window Console_2_Main -- \
  "$BUILD_DIR/bin/skyhost.exe" --echo --dismiss-boxes "$BUILD_DIR/bin/Skylatch-x86.dll" <<SCRIPT || status=$?
rem A list popup of the kind TCC opens, staged off-screen: centred over the terminal
popup list -2000 -2000 360 160 list popup: from off-screen, centred
sleep 1000
rem Popups now go beside the terminal window
skylatch /c:w
popup dialog -2000 -2000 460 240 dialog: from off-screen, put beside (/C:W)
sleep 1000
popups
screenshot $SCREENSHOT
echo %_console2 %_conemu %_tcmdtab %_winterm
quit
SCRIPT

if [ -s "$SCREENSHOT" ]; then
  echo "== screenshot ($(stat -c %s "$SCREENSHOT") bytes): $PWD/$SCREENSHOT"
fi
exit "$status"
