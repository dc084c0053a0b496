#!/usr/bin/env bash
# Builds both DLLs and the release archive dist/Skylatch-<version>.zip:
# Skylatch-x86.dll, Skylatch-x64.dll, the user guide with its pictures, the
# licence and SHA256SUMS. BUILD_DIR and BUILD_DIR_X64 pick the build trees
# (default build and build-x64).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR_X64=${BUILD_DIR_X64:-build-x64}
for pair in "$BUILD_DIR:cmake/mingw-i686.cmake" "$BUILD_DIR_X64:cmake/mingw-x86_64.cmake"; do
  tree=${pair%%:*}
  toolchain=${pair#*:}
  cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" --no-warn-unused-cli >/dev/null
  cmake --build "$tree" -j "$(nproc)" --target skylatch_plugin >/dev/null
done
cmake -DX86_BUILD="$BUILD_DIR" -DX64_BUILD="$BUILD_DIR_X64" -DOUT_DIR=dist -P cmake/release.cmake
