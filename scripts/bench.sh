#!/usr/bin/env bash
# Builds the plug-in and its benchmark program and prints every figure:
#   bash scripts/bench.sh          all five figures
#   bash scripts/bench.sh 3        one figure (1 tick, 2 Windows Terminal
#                                  search and the other pseudo-console
#                                  terminals' search, 3 reaction time, 4 load,
#                                  5 footprint)
# Figures 1, 3 and 5 (the tick ratio and the hook's costs, the reaction
# times, the footprint with each DLL's size and imports) are measured for
# both DLLs, Skylatch-x86.dll in a 32-bit prefix and Skylatch-x64.dll in a
# 64-bit one, and printed side by side; the other figures are the 32-bit
# DLL's.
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
both=$([ "$figure" = "" ] || [ "$figure" = 1 ] || [ "$figure" = 3 ] || [ "$figure" = 5 ] && echo 1 || echo 0)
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

# Figure 1's rows as "label<TAB>ratio med X p99 Y", figure 3's as
# "label<TAB>p99 ..." (3a, the timer alone) or "label<TAB>in place ..." and
# "label<TAB>to foreground ..." (3b, placed before the first show), figure
# 5's as "label<TAB>before ... growth ...", from a benchmark's copy of its
# figures.
rows() {
  awk -v n="$2" '
    /^[1-5]\. / { on = ($1 == n ".") }
    on && n == 1 && /ratio med/ && !/hook.s cost/ {
      label = substr($0, 1, index($0, " n=") - 1); sub(/^ +/, "", label); sub(/ +$/, "", label)
      ratio = $0; sub(/.*\| ratio /, "", ratio); sub(/ \|.*/, "", ratio)
      verdict = $0; sub(/.*: /, "", verdict)
      print "1. tick/floor, " label "\t" ratio ", " verdict
    }
    on && n == 1 && /hook.s cost med/ {
      label = substr($0, 1, index($0, " n=") - 1); sub(/^ +/, "", label); sub(/ +$/, "", label)
      cost = $0; sub(/.*hook.s cost med /, "", cost); sub(/ a call.*/, "", cost)
      ratio = ""
      if ($0 ~ /\| ratio med/) { ratio = $0; sub(/.*\| ratio /, "", ratio); sub(/ \|.*/, "", ratio); ratio = ", " ratio }
      verdict = $0; sub(/.*: /, "", verdict)
      print "1. " label "\t" cost ratio ", " verdict
    }
    on && n == 3 && /^   3[ab]\. / { part = $1 }
    on && n == 3 && /TimerMS +[0-9]+: n=/ {
      timer = $0; sub(/: n=.*/, "", timer); sub(/^ +/, "", timer); gsub(/ +/, " ", timer)
      verdict = $0; sub(/.*: /, "", verdict)
      if (part == "3a.") {
        p99 = $0; sub(/ x TimerMS \([0-9.]+ ms\)  max.*/, "", p99); sub(/.*p99 /, "", p99)
        print "3a. timer alone, " timer ", to in place\tp99 " p99 " x TimerMS, " verdict
      } else {
        inplace = $0; sub(/.*first shown in place [0-9]+ \(/, "", inplace); sub(/\).*/, "", inplace)
        print "3b. placed before show, " timer ", in place at first show\t" inplace ", " verdict
      }
    }
    on && n == 3 && /show -> foreground/ {
      p99 = $0; sub(/.*show -> foreground median [0-9.]+ ms p99 /, "", p99); sub(/ ms.*/, "", p99)
      goal = $0; sub(/.*goal p99 <= /, "", goal); sub(/ ms.*/, "", goal)
      verdict = $0; sub(/.*: /, "", verdict)
      print "3b. placed before show, " timer ", show to foreground\tp99 " p99 " ms (goal " goal "), " verdict
    }
    on && n == 5 && / growth [-+]/ {
      label = $0; sub(/ +before.*/, "", label); sub(/^ +/, "", label)
      growth = $0; sub(/.*growth /, "", growth); sub(/ *\|.*/, "", growth)
      verdict = $0; sub(/.*: /, "", verdict)
      print "5. " label "\t" growth ", " verdict
    }' "$1"
}
echo "== Skylatch-x86.dll, 32-bit prefix"
run_bench "$BUILD_DIR" win32 "$BUILD_DIR/bench-run" "$figure"
tee -a "$figures" <"$BUILD_DIR/bench-run.txt"

if [ "$both" = 1 ]; then
  echo "== Skylatch-x64.dll, 64-bit prefix: figures 1, 3 and 5"
  : >"$BUILD_DIR/bench-x86-rows.txt"
  : >"$BUILD_DIR/bench-x64-rows.txt"
  for pick in 1 3 5; do
    if [ "$figure" = "" ] || [ "$figure" = "$pick" ]; then
      run_bench "$BUILD_DIR_X64" win64 "$BUILD_DIR_X64/bench-run-$pick" "$pick"
      rows "$BUILD_DIR/bench-run.txt" "$pick" >>"$BUILD_DIR/bench-x86-rows.txt"
      rows "$BUILD_DIR_X64/bench-run-$pick.txt" "$pick" >>"$BUILD_DIR/bench-x64-rows.txt"
    fi
  done
  {
    echo
    echo "Figures 1, 3 and 5 side by side (ratios: median and 99th percentile, goal median <= 1.3, for" \
      "SendMessage with the hook <= 1.05; reaction times and their goals; growth over 100,000 ticks, goal" \
      "none; each with met or missed):"
    printf '%-64s %-36s %s\n' "" "Skylatch-x86.dll" "Skylatch-x64.dll"
    paste "$BUILD_DIR/bench-x86-rows.txt" "$BUILD_DIR/bench-x64-rows.txt" |
      awk -F '\t' '{ printf "%-64s %-36s %s\n", $1, $2, ($3 == $1 ? $4 : $4 " (" $3 ")") }'
    if [ "$figure" = "" ] || [ "$figure" = 5 ]; then
      echo "Sizes: Skylatch-x86.dll $(stat -c %s "$BUILD_DIR/bin/Skylatch-x86.dll") bytes," \
        "Skylatch-x64.dll $(stat -c %s "$BUILD_DIR_X64/bin/Skylatch-x64.dll") bytes (imports: 5a above)"
    fi
  } | tee -a "$figures"
fi
