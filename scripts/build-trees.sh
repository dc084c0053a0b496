# Sourced by the scripts: the two build trees, one per width.
#   BUILD_DIR      the 32-bit tree (default build)
#   BUILD_DIR_X64  the 64-bit tree (default build-x64)
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR_X64=${BUILD_DIR_X64:-build-x64}

# configure_tree TREE CONFIGURE
#   Configures the tree with its width's toolchain: always when CONFIGURE is
#   "always", else only when it is not configured yet.
configure_tree() {
  local tree=$1 toolchain=cmake/mingw-i686.cmake
  [ "$tree" != "$BUILD_DIR_X64" ] || toolchain=cmake/mingw-x86_64.cmake
  if [ "$2" = always ] || [ ! -f "$tree/CMakeCache.txt" ]; then
    cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" --no-warn-unused-cli >/dev/null
  fi
}

# build_trees CONFIGURE [cmake --build arguments...]
#   Configures each tree (see configure_tree) and builds it with the
#   arguments given.
build_trees() {
  local configure=$1 tree
  shift
  for tree in "$BUILD_DIR" "$BUILD_DIR_X64"; do
    configure_tree "$tree" "$configure"
    cmake --build "$tree" -j "$(nproc)" "$@"
  done
}
