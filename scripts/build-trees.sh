# Sourced by the scripts: the two build trees, one per width.
#   BUILD_DIR      the 32-bit tree (default build)
#   BUILD_DIR_X64  the 64-bit tree (default build-x64)
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR_X64=${BUILD_DIR_X64:-build-x64}

# build_trees CONFIGURE [cmake --build arguments...]
#   Configures each tree (always when CONFIGURE is "always", else only a tree
#   not configured yet) and builds it with the arguments given.
build_trees() {
  local configure=$1 pair tree toolchain
  shift
  for pair in "$BUILD_DIR:cmake/mingw-i686.cmake" "$BUILD_DIR_X64:cmake/mingw-x86_64.cmake"; do
    tree=${pair%%:*}
    toolchain=${pair#*:}
    if [ "$configure" = always ] || [ ! -f "$tree/CMakeCache.txt" ]; then
      cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" --no-warn-unused-cli >/dev/null
    fi
    cmake --build "$tree" -j "$(nproc)" "$@"
  done
}
