#!/usr/bin/env bash
# Installs what is missing, builds both plug-ins and runs every test under
# Wine: the 32-bit build in a 32-bit prefix, the 64-bit build in a 64-bit
# prefix, and the 32-bit build's end-to-end tests (label e2e) in the 64-bit
# prefix as well, as 64-bit Windows runs a 32-bit TCC.
# Extra arguments go to every ctest run, for example: -R command_tests
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# BUILD_DIR lets several work trees or sessions build side by side; the
# 64-bit tree is BUILD_DIR_X64 (default: BUILD_DIR/x64).
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR_X64=${BUILD_DIR_X64:-$BUILD_DIR/x64}
cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
cmake -S . -B "$BUILD_DIR_X64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
cmake --build "$BUILD_DIR_X64" -j "$(nproc)"

# Windows' name for a folder of this machine (Wine maps Z: to /).
windows_path() { local full; full=$(cd "$1" && pwd); printf 'Z:%s' "${full//\//\\}"; }

failed=()
# run_phase NAME WINE_ARCH BUILD OTHER_BUILD [ctest arguments...]
run_phase() {
  local name=$1 arch=$2 build=$3 other=$4
  shift 4
  echo "== $name"
  (
    WINE_ENV_DIR="$PWD/$build/wine-$arch"
    WINE_ARCH=$arch
    source scripts/wine-env.sh
    wine_env_start
    # The other width's build, for the test of a plug-in given to the wrong skyhost.
    SKYLATCH_OTHER_WIDTH_BIN=$(windows_path "$other/bin")
    export SKYLATCH_OTHER_WIDTH_BIN
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
  ) || failed+=("$name")
}

start=$SECONDS
run_phase "Skylatch-x86.dll, 32-bit prefix" win32 "$BUILD_DIR" "$BUILD_DIR_X64" "$@"
run_phase "Skylatch-x64.dll, 64-bit prefix" win64 "$BUILD_DIR_X64" "$BUILD_DIR" "$@"
run_phase "Skylatch-x86.dll end to end, 64-bit prefix" win64 "$BUILD_DIR" "$BUILD_DIR_X64" -L e2e "$@"
echo "== tests took $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s"

if [ ${#failed[@]} -gt 0 ]; then
  printf 'failed: %s\n' "${failed[@]}"
  exit 1
fi
