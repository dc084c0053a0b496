#!/usr/bin/env bash
# Builds both DLLs and the release archive dist/Skylatch-<version>.zip, whose
# entries are all under one folder, Skylatch-<version>/: Skylatch-x86.dll,
# Skylatch-x64.dll, the user guide with its pictures, the licence and
# SHA256SUMS. BUILD_DIR and BUILD_DIR_X64 pick the build trees
# (default build and build-x64).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
source scripts/build-trees.sh
build_trees always --target skylatch_plugin >/dev/null
cmake -DX86_BUILD="$BUILD_DIR" -DX64_BUILD="$BUILD_DIR_X64" -DOUT_DIR=dist -P cmake/release.cmake
