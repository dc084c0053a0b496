#!/usr/bin/env bash
# Builds everything and runs every test under Wine, installing what is missing
# first. With no arguments (as CI runs it) the build tree is configured and
# the tests get a fresh Wine prefix and display, stopped at the end.
# Arguments go to ctest and make a quick rerun, for example
#   bash scripts/test.sh -R command_tests
# which builds what changed and reuses the build tree's configuration and its
# running Wine prefix and display (started when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# BUILD_DIR lets several work trees or sessions build side by side.
BUILD_DIR=${BUILD_DIR:-build}
if [ $# -eq 0 ] || [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake --no-warn-unused-cli >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$(nproc)"
# The release archive, which the release_archive test opens.
if [ $# -eq 0 ]; then
  bash scripts/release.sh
fi

WINE_ENV_DIR="$PWD/$BUILD_DIR/wine"
source scripts/wine-env.sh
if [ $# -eq 0 ]; then
  wine_env_start
else
  wine_env_up
fi
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
