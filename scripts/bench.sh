#!/usr/bin/env bash
# Builds the plug-in and its benchmark program and prints every figure:
#   bash scripts/bench.sh          all five figures
#   bash scripts/bench.sh 3        one figure (1 tick, 2 Windows Terminal
#                                  search, 3 reaction time, 4 load, 5 footprint)
# Figures 1 and 5 (the tick ratio and the footprint, with each DLL's size and
# imports) are measured for both DLLs, Skylatch-x86.dll in a 32-bit prefix
# and Skylatch-x64.dll in a 64-bit one, and printed side by side; the other
# figures are the 32-bit DLL's.
# BUILD_DIR and BUILD_DIR_X64 pick the build trees (default build and
# build-x64). The figures are also written to $BUILD_DIR/bench-figures.txt.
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
BUILD_DIR_X64=${BUILD_DIR_X64:-build-x64}
both=$([ "$figure" = "" ] || [ "$figure" = 1 ] || [ "$figure" = 5 ] && echo 1 || echo 0)
cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake --no-warn-unused-cli >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target skylatch_plugin takecmd_host skylatch_bench >/dev/null
if [ "$both" = 1 ]; then
  cmake -S . -B "$BUILD_DIR_X64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake --no-warn-unused-cli >/dev/null
  cmake --build "$BUILD_DIR_X64" -j "$(nproc)" --target skylatch_plugin takecmd_host skylatch_bench >/dev/null
fi

figures="$BUILD_DIR/bench-figures.txt"
echo "Skylatch benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(wine --version 2>/dev/null)" | tee "$figures"

# A DLL's size and its imports (DLL, number of functions, names).
footprint_text() {
  local dll=$1 objdump=$2
  echo "5a. $(basename "$dll"): $(stat -c %s "$dll") bytes; imports (DLL, number of functions, names):"
  "$objdump" -p "$dll" | awk '
    /DLL Name:/ { if (name != "") print "  " name " (" n "): " list; name = $3; n = 0; list = ""; next }
    name != "" && /^\t[0-9a-f]+\t *[0-9]+ +[A-Za-z_]/ { list = list (n ? ", " : "") $NF; n++ }
    END { if (name != "") print "  " name " (" n "): " list }'
}

if [ "$figure" = "" ] || [ "$figure" = 5 ]; then
  {
    echo
    footprint_text "$BUILD_DIR/bin/Skylatch-x86.dll" i686-w64-mingw32-objdump
    echo
    footprint_text "$BUILD_DIR_X64/bin/Skylatch-x64.dll" x86_64-w64-mingw32-objdump
  } | tee -a "$figures"
fi
echo | tee -a "$figures"

# run_bench BUILD ARCH OUT [FIGURE]: the benchmark in a fresh prefix of ARCH,
# its own copy of the figures in OUT.
run_bench() {
  local build=$1 arch=$2 out=$3 pick=${4:-}
  (
    WINE_ENV_DIR="$PWD/$build/wine-bench"
    WINE_ARCH=$arch
    source scripts/wine-env.sh
    wine_env_start
    # No window manager runs on the display: Wine must not hand windows to
    # one, or destroying a window that was once active waits seconds for its
    # answer.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # The program writes its own copy so that nothing of Wine's gets in between.
    wine "$build/bin/skylatch_bench.exe" "$(winepath -w "$PWD/$out" 2>/dev/null)" ${pick:+"$pick"} >/dev/null
  )
  tr -d '\r' <"$out" >"$out.txt"
}

# The section of a figure's text that begins with "N. ".
section() { awk -v n="$2" '/^[1-5]\. / { on = ($1 == n ".") } on' "$1"; }

echo "== Skylatch-x86.dll, 32-bit prefix"
run_bench "$BUILD_DIR" win32 "$BUILD_DIR/bench-run" "$figure"
tee -a "$figures" <"$BUILD_DIR/bench-run.txt"

if [ "$both" = 1 ]; then
  echo "== Skylatch-x64.dll, 64-bit prefix: figures 1 and 5"
  : >"$BUILD_DIR_X64/bench-both.txt"
  for pick in 1 5; do
    if [ "$figure" = "" ] || [ "$figure" = "$pick" ]; then
      run_bench "$BUILD_DIR_X64" win64 "$BUILD_DIR_X64/bench-run-$pick" "$pick"
      section "$BUILD_DIR_X64/bench-run-$pick.txt" "$pick" >>"$BUILD_DIR_X64/bench-both.txt"
    fi
  done
  : >"$BUILD_DIR/bench-both.txt"
  for pick in 1 5; do
    if [ "$figure" = "" ] || [ "$figure" = "$pick" ]; then
      section "$BUILD_DIR/bench-run.txt" "$pick" >>"$BUILD_DIR/bench-both.txt"
    fi
  done
  {
    echo
    echo "Side by side: Skylatch-x86.dll (32-bit prefix) | Skylatch-x64.dll (64-bit prefix)"
    pr -m -t -w 220 "$BUILD_DIR/bench-both.txt" "$BUILD_DIR_X64/bench-both.txt"
  } | tee -a "$figures"
fi
