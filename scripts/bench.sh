#!/usr/bin/env bash
# Builds the plug-in and its benchmark program and prints every figure:
#   bash scripts/bench.sh          all five figures
#   bash scripts/bench.sh 3        one figure (1 tick, 2 Windows Terminal
#                                  search, 3 reaction time, 4 load, 5 footprint)
# BUILD_DIR picks the build directory (default build). The figures are also
# written to $BUILD_DIR/bench-figures.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

figure=${1:-}
case "$figure" in
  "" | [1-5]) ;;
  *)
    echo "usage: bash scripts/bench.sh [1-5]" >&2
    exit 2
    ;;
esac

bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake --no-warn-unused-cli >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target skylatch_plugin takecmd_host skylatch_bench >/dev/null

figures="$BUILD_DIR/bench-figures.txt"
dll="$BUILD_DIR/bin/Skylatch-x86.dll"
echo "Skylatch benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(wine --version 2>/dev/null)" | tee "$figures"
if [ "$figure" = "" ] || [ "$figure" = 5 ]; then
  {
    echo
    echo "5a. Skylatch-x86.dll: $(stat -c %s "$dll") bytes; imports (DLL, number of functions, names):"
    i686-w64-mingw32-objdump -p "$dll" | awk '
      /DLL Name:/ { if (name != "") print "  " name " (" n "): " list; name = $3; n = 0; list = ""; next }
      name != "" && /^\t[0-9a-f]+\t *[0-9]+ +[A-Za-z_]/ { list = list (n ? ", " : "") $NF; n++ }
      END { if (name != "") print "  " name " (" n "): " list }'
  } | tee -a "$figures"
fi
echo | tee -a "$figures"

WINE_ENV_DIR="$PWD/$BUILD_DIR/wine-bench"
source scripts/wine-env.sh
wine_env_start
# No window manager runs on the display: Wine must not hand windows to one, or
# destroying a window that was once active waits seconds for its answer.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# The program writes its own copy so that nothing of Wine's gets in between.
wine "$BUILD_DIR/bin/skylatch_bench.exe" "$(winepath -w "$PWD/$BUILD_DIR/bench-run.txt" 2>/dev/null)" ${figure:+"$figure"} |
  sed -u "s/\r$//"
cat "$BUILD_DIR/bench-run.txt" | tr -d '\r' >>"$figures"
