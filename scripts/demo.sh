#!/usr/bin/env bash
# Builds the plug-in and the stand-in host and shows what the plug-in does,
# before and after. A staged terminal window (a window of Console2's class
# titled "Terminal", showing a few lines of console text, owned by the
# process that starts skyhost) plays the terminal host. skyhost stages two
# TCC-style popups on its main thread as TCC may open them: a "Select a
# directory" dialog behind the terminal window, and a directory history list
# partly off the screen. It runs the same script twice:
#   before  without the plug-in (skyhost --no-plugin): the popups stay where
#           they were opened;
#   after   with the plug-in: before each popup is first shown it puts the
#           dialog beside the terminal window (`skylatch /c:w`) and centres
#           the list over it (`skylatch /c:a`, the default), then raises it.
# Each run lists where each popup was created and where it is now and saves
# a screenshot; the two are put side by side in one picture:
#   $BUILD_DIR/demo-before.png, $BUILD_DIR/demo-after.png and
#   $BUILD_DIR/demo-before-after.png (docs/images/before-after.png is a copy
#   of the last).
#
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

# A prefix of the demo's own (the tests keep theirs in $BUILD_DIR/wine), on a
# screen small enough for the picture to stay legible.
echo "== starting Xvfb (960x600) and a fresh Wine prefix ($WINE_ARCH)"
WINE_ENV_DIR="$PWD/$BUILD_DIR/wine-demo"
XVFB_SCREENS="-screen 0 960x600x24"
source scripts/wine-env.sh
wine_env_start
# Wine draws the windows' own frames and captions: the screenshot shows
# each window's title and caption buttons (Marlett, from fonts-wine).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# Wine 8 as Debian 12 builds it never reads its own fonts from
# /usr/share/wine/fonts (it looks for them under a path it spells wrongly,
# "Z:\usr\share\wine\../fonts"); the prefix's Fonts folder is always read.
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

# The terminal window at (40,30)-(640,390), with what a session in it shows.
TERMINAL=(--title Terminal --rect 40,30,600,360
  --text 'C:\Projects> dir /b *.btm'
  --text 'build.btm'
  --text 'release.btm'
  --text 'C:\Projects> cd web'
  --text 'C:\Projects\web> _'
  --window Console_2_Main)

# run_half before|after: the script without or with the plug-in; writes
# $BUILD_DIR/demo-<half>.png.
run_half() {
  local half=$1 shot="$BUILD_DIR/demo-$1.png" plugin beside centred
  if [ "$half" = before ]; then
    plugin=--no-plugin
    beside="rem (no plug-in, so no skylatch command)"
    centred=$beside
  else
    plugin="$BUILD_DIR/bin/$DLL"
    beside="skylatch /c:w"
    centred="skylatch /c:a"
  fi
  rm -f "$shot"
  # The dialog is put behind every other window once it is open; the list
  # popup reaches past the screen's right and bottom edges. The plug-in
  # places each one as it is first shown and raises it right after.
  wine "$BUILD_DIR/bin/host_frame.exe" "${TERMINAL[@]}" -- \
    "$BUILD_DIR/bin/skyhost.exe" --echo --dismiss-boxes "$plugin" <<SCRIPT
rem Popups go beside the terminal window
$beside
rem A dialog opened behind the terminal window
popup dialog 380 260 400 200 Select a directory
lower 1
sleep 1000
rem Popups are centred over the terminal window (the default)
$centred
rem The directory history list, opened partly off the screen
popup list 760 500 340 150 Directory history
sleep 1000
popups
screenshot $shot
echo %_console2 %_conemu %_tcmdtab %_winterm %_terminal
quit
SCRIPT
}

status=0
echo "== before: skyhost without the plug-in, below the staged terminal window"
run_half before || status=$?
echo "== after: skyhost with $BUILD_DIR/bin/$DLL, below the staged terminal window"
run_half after || status=$?

# Side by side, each half under its heading, the screen's edge drawn.
COMBINED="$BUILD_DIR/demo-before-after.png"
rm -f "$COMBINED"
if [ -s "$BUILD_DIR/demo-before.png" ] && [ -s "$BUILD_DIR/demo-after.png" ]; then
  HEADED=(-bordercolor '#7f7f7f' -border 2 -background white -gravity north -splice 0x44
    -font DejaVu-Sans -pointsize 24 -fill black -annotate +0+8)
  MARGIN=(-bordercolor white -border 12)
  convert \( "$BUILD_DIR/demo-before.png" "${HEADED[@]}" "Without Skylatch" "${MARGIN[@]}" \) \
    \( "$BUILD_DIR/demo-after.png" "${HEADED[@]}" "With Skylatch" "${MARGIN[@]}" \) \
    +append -strip -define png:exclude-chunks=date,time "$COMBINED"
  echo "== pictures: $PWD/$BUILD_DIR/demo-before.png, $PWD/$BUILD_DIR/demo-after.png"
  echo "   side by side ($(stat -c %s "$COMBINED") bytes): $PWD/$COMBINED"
else
  echo "== a screenshot is missing: no picture" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
