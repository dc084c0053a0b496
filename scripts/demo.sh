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
#   bash scripts/demo.sh         the 32-bit plug-in (Skylatch-x86.dll), a 32-bit prefix
#   bash scripts/demo.sh --x64   the 64-bit plug-in (Skylatch-x64.dll) in the 64-bit
#                                skyhost, a 64-bit prefix
#   BUILD_DIR      where to build the 32-bit demo (default: build)
#   BUILD_DIR_X64  where to build the 64-bit demo (default: build-x64)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
TOOLCHAIN=cmake/mingw-i686.cmake
DLL=Skylatch-x86.dll
WINE_ARCH=win32
case "${1:-}" in
  "") ;;
  --x64)
    BUILD_DIR=${BUILD_DIR_X64:-build-x64}
    TOOLCHAIN=cmake/mingw-x86_64.cmake
    DLL=Skylatch-x64.dll
    WINE_ARCH=win64
    ;;
  *)
    echo "usage: bash scripts/demo.sh [--x64]" >&2
    exit 2
    ;;
esac

echo "== setting up (installs what is missing)"
bash scripts/setup.sh
echo "== building the plug-in, skyhost and the staged terminal window in $BUILD_DIR"
cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" --no-warn-unused-cli >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target skylatch_plugin skyhost host_frame >/dev/null

echo "== starting Xvfb and a fresh Wine prefix ($WINE_ARCH)"
WINE_ENV_DIR="$PWD/$BUILD_DIR/wine"
source scripts/wine-env.sh
wine_env_start
# Wine draws the windows' own frames and captions: the screenshot shows
# each window's title.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

SCREENSHOT="$BUILD_DIR/demo-screenshot.png"
rm -f "$SCREENSHOT"

echo "== skyhost with $BUILD_DIR/bin/$DLL below a staged Console2 window at (300,200)-(1100,700)"
# The popups start at -2000,-2000, outside every screen; the plug-in's timer
# (every 125 ms) finds each one while skyhost waits and moves it into view.
status=0
wine "$BUILD_DIR/bin/host_frame.exe" --rect 300,200,800,500 --window Console_2_Main -- \
  "$BUILD_DIR/bin/skyhost.exe" --echo --dismiss-boxes "$BUILD_DIR/bin/$DLL" <<SCRIPT || status=$?
rem A list popup of the kind TCC opens, staged off-screen: centred over the terminal
popup list -2000 -2000 360 160 list popup: from off-screen, centred
sleep 1000
rem Popups now go beside the terminal window
skylatch /c:w
popup dialog -2000 -2000 460 240 dialog: from off-screen, put beside (/C:W)
sleep 1000
popups
screenshot $SCREENSHOT
echo %_console2 %_conemu %_tcmdtab %_winterm %_terminal
quit
SCRIPT

if [ -s "$SCREENSHOT" ]; then
  echo "== screenshot ($(stat -c %s "$SCREENSHOT") bytes): $PWD/$SCREENSHOT"
fi
exit "$status"
