#!/usr/bin/env bash
# Installs the cross toolchain, Wine and Xvfb when any of them is missing.
# Safe to run again: when everything is present it only checks and returns.
set -euo pipefail

need=()
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686-posix mingw-w64-i686-dev)
# The 64-bit plug-in: the x86-64 cross toolchain and Wine's 64-bit side.
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)
command -v wine >/dev/null 2>&1 || need+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
dpkg -s wine64 >/dev/null 2>&1 || need+=(wine64)
command -v Xvfb >/dev/null 2>&1 || need+=(xvfb)
command -v xauth >/dev/null 2>&1 || need+=(xauth)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ctest >/dev/null 2>&1 || need+=(cmake)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
# Wine's X11 driver loads these at run time; without them it runs with one
# monitor and no window-manager extras.
for lib in libxinerama1 libxrandr2 libxrender1 libxcursor1 libxi6 libxcomposite1 libxfixes3; do
  dpkg -s "$lib:i386" >/dev/null 2>&1 || need+=("$lib:i386")
  dpkg -s "$lib:amd64" >/dev/null 2>&1 || need+=("$lib:amd64")
done
# Xorg with the dummy video driver gives the multi-monitor tests two screens
# side by side, which Xvfb cannot place.
dpkg -s xserver-xorg-core >/dev/null 2>&1 || need+=(xserver-xorg-core)
dpkg -s xserver-xorg-video-dummy >/dev/null 2>&1 || need+=(xserver-xorg-video-dummy)
# zlib for skyhost's PNG screenshots.
[ -f /usr/i686-w64-mingw32/lib/libz.a ] && [ -f /usr/x86_64-w64-mingw32/lib/libz.a ] || need+=(libz-mingw-w64-dev)
# The test runner's reports of a Wine process that hangs or dies by a signal
# (scripts/wine-diagnose.sh): stacks from a live process or a core.
command -v gdb >/dev/null 2>&1 || need+=(gdb)
command -v file >/dev/null 2>&1 || need+=(file)
# Screenshots of the demo run: Wine's own fonts (Marlett draws the caption
# buttons, which show as letters without it), ImageMagick and a font for the
# headings of the before/after picture.
command -v xwd >/dev/null 2>&1 || need+=(x11-apps)
command -v convert >/dev/null 2>&1 && convert -version 2>/dev/null | grep -q ImageMagick || need+=(imagemagick)
dpkg -s fonts-wine >/dev/null 2>&1 || need+=(fonts-wine)
dpkg -s fonts-dejavu-core >/dev/null 2>&1 || need+=(fonts-dejavu-core)

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${need[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
