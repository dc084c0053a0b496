#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# BUILD_DIR lets several work trees or sessions build side by side.
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

WINE_ENV_DIR="$PWD/$BUILD_DIR/wine"
source scripts/wine-env.sh
wine_env_start
# Extra arguments go to ctest, for example: -R command_tests
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
