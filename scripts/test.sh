#!/usr/bin/env bash
# Builds both plug-ins and everything else and runs every test under Wine,
# installing what is missing first, in three passes:
#   1. the 32-bit build (Skylatch-x86.dll) in a 32-bit prefix;
#   2. the 64-bit build (Skylatch-x64.dll) in a 64-bit prefix;
#   3. the 32-bit build's end-to-end tests (label e2e) in a 64-bit prefix, as
#      64-bit Windows runs a 32-bit TCC.
# With no arguments (as CI runs it) both build trees are configured, the
# release archive is made, and each pass gets a fresh Wine prefix and
# display, stopped at its end. Arguments go to every ctest run and make a
# quick rerun, for example
#   bash scripts/test.sh -R command_tests
# which builds what changed and reuses the trees' configuration and their
# running Wine prefixes and displays (started when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# BUILD_DIR and BUILD_DIR_X64 let several work trees or sessions build side
# by side.
source scripts/build-trees.sh
build_trees "$([ $# -eq 0 ] && echo always || echo when-new)"
# The release archive, which the release_archive test opens.
if [ $# -eq 0 ]; then
  BUILD_DIR=$BUILD_DIR BUILD_DIR_X64=$BUILD_DIR_X64 bash scripts/release.sh
fi
fresh=$([ $# -eq 0 ] && echo 1 || echo 0)

# Windows' name for a folder of this machine (Wine maps Z: to /).
windows_path() {
  local full
  full=$(cd "$1" && pwd)
  printf 'Z:%s' "${full//\//\\}"
}

failed=()
# run_pass NAME ARCH BUILD OTHER_BUILD ENV_DIR [ctest arguments...]
run_pass() {
  local name=$1 arch=$2 build=$3 other=$4 env_dir=$5
  shift 5
  echo "== $name"
  (
    WINE_ENV_DIR="$PWD/$env_dir"
    WINE_ARCH=$arch
    source scripts/wine-env.sh
    # The test programs' emulator (scripts/wine-run.sh) uses this prefix
    # rather than the build tree's own.
    export SKYLATCH_TEST_WINEARCH=$arch SKYLATCH_TEST_WINE_ENV_DIR=$WINE_ENV_DIR
    if [ "$fresh" = 1 ]; then
      wine_env_start
    else
      wine_env_up
    fi
    # The other width's build, for skyhost given a plug-in of the wrong width.
    SKYLATCH_OTHER_WIDTH_BIN=$(windows_path "$other/bin")
    export SKYLATCH_OTHER_WIDTH_BIN
    status=0
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=$?
    # Wine now and then fails to make a test its console; the tests ask
    # again and print each failed attempt (tests/support/own_console.h).
    # Say how often, so that it shows in every run and not only in the log.
    retries=$(grep "^MakeOwnConsole: " "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true)
    if [ -n "$retries" ]; then
      echo "== Wine failed to make a test's console $(wc -l <<<"$retries") time(s), asked again:"
      echo "$retries"
    fi
    exit "$status"
  ) || failed+=("$name")
}

start=$SECONDS
run_pass "Skylatch-x86.dll, 32-bit prefix" win32 "$BUILD_DIR" "$BUILD_DIR_X64" "$BUILD_DIR/wine" "$@"
run_pass "Skylatch-x64.dll, 64-bit prefix" win64 "$BUILD_DIR_X64" "$BUILD_DIR" "$BUILD_DIR_X64/wine" "$@"
run_pass "Skylatch-x86.dll end to end, 64-bit prefix" win64 "$BUILD_DIR" "$BUILD_DIR_X64" "$BUILD_DIR/wine-win64" \
  -L e2e "$@"
echo "== the three passes took $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s"

if [ ${#failed[@]} -gt 0 ]; then
  printf 'failed: %s\n' "${failed[@]}"
  exit 1
fi
