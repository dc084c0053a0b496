#!/usr/bin/env bash
# Builds both plug-ins and everything else and runs every test under Wine,
# installing what is missing first, in three passes:
#   1. the 32-bit build (Skylatch-x86.dll) in 32-bit prefixes;
#   2. the 64-bit build (Skylatch-x64.dll) in 64-bit prefixes;
#   3. the 32-bit build's end-to-end tests (label e2e) in 64-bit prefixes, as
#      64-bit Windows runs a 32-bit TCC.
# Each pass starts several Wine environments and CTest runs its tests in
# them side by side (docs/testing.md); a table of the phases' times ends the
# run. With no arguments (as CI runs it) both build trees are configured,
# the release archive is made, and each pass gets fresh environments,
# stopped at its end. Arguments go to every pass's ctest and make a quick
# rerun, for example
#   bash scripts/test.sh -R command_tests
# which builds the plug-in, the stand-in host and the programs of the tests
# that -R selects, and runs them in each pass's environments, left running
# for the next rerun (`bash scripts/wine-run.sh --stop` stops them).
#   SKYLATCH_WINE_ENVS    Wine environments per pass (default 4)
#   SKYLATCH_TEST_JOBS    tests run at once, ctest -j (default: one more than
#                         the environments, so that tests that share an
#                         environment run beside those that hold one)
#   SKYLATCH_TEST_PASSES  the passes to run (default "1 2 3")
set -euo pipefail
cd "$(dirname "$0")/.."

envs=${SKYLATCH_WINE_ENVS:-4}
jobs=${SKYLATCH_TEST_JOBS:-$((envs + 1))}
passes=${SKYLATCH_TEST_PASSES:-1 2 3}
# A test takes one slot of an environment, or all of them when it needs the
# environment to itself (LOCKS in tests/CMakeLists.txt).
slots=2
fresh=$([ $# -eq 0 ] && echo 1 || echo 0)

times=()
phase_start=$SECONDS
phase_done() {
  times+=("$(printf '%-54s %5d s' "$1" $((SECONDS - phase_start)))")
  phase_start=$SECONDS
}
print_times() {
  echo "== times"
  printf '   %s\n' "${times[@]}"
  printf '   %-54s %5d s\n' total "$SECONDS"
}
trap print_times EXIT

# The -R expression of a rerun, if any.
regex=""
args=("$@")
for ((i = 0; i < $#; i++)); do
  case ${args[i]} in
    -R | --tests-regex) regex=${args[i + 1]:-} ;;
    -R?*) regex=${args[i]#-R} ;;
  esac
done

# rerun_targets TREE: what a rerun of the tests that $regex selects needs
# built in TREE: the plug-in, the stand-in host and the targets of each
# program or test in the tree's table (tests/CMakeLists.txt) whose name, or
# the name of one of whose discovered tests, $regex matches. Nothing when it
# matches none.
rerun_targets() {
  local name tests targets found=()
  while IFS=$'\t' read -r name tests targets; do
    if grep -qE -e "$regex" <<<"$name" ||
      { [ -f "$tests" ] && sed -n 's/^add_test( *\[=\[\([^]]*\)\]=\].*/\1/p' "$tests" | grep -qE -e "$regex"; }; then
      # shellcheck disable=SC2206
      found+=($targets)
    fi
  done <"$1/test-programs.txt"
  [ ${#found[@]} -eq 0 ] || echo skylatch_plugin takecmd_host skyhost "${found[@]}"
}

bash scripts/setup.sh
phase_done "install"
# BUILD_DIR and BUILD_DIR_X64 let several work trees or sessions build side
# by side.
source scripts/build-trees.sh
for tree in "$BUILD_DIR" "$BUILD_DIR_X64"; do
  targets=""
  if [ "$fresh" = 1 ]; then
    configure_tree "$tree" always
  else
    configure_tree "$tree" when-new
    if [ -n "$regex" ]; then
      targets=$(rerun_targets "$tree")
      [ -n "$targets" ] || echo "== -R '$regex' names no test program of $tree: building all of it"
    fi
  fi
  # shellcheck disable=SC2086
  cmake --build "$tree" -j "$(nproc)" ${targets:+--target $targets}
  phase_done "build $tree"
done
# The release archive, which the release_archive test opens.
if [ "$fresh" = 1 ]; then
  BUILD_DIR=$BUILD_DIR BUILD_DIR_X64=$BUILD_DIR_X64 bash scripts/release.sh
  phase_done "release archive"
fi

# Windows' name for a folder of this machine (Wine maps Z: to /).
windows_path() {
  local full
  full=$(cd "$1" && pwd)
  printf 'Z:%s' "${full//\//\\}"
}

failed=()
# run_pass NAME ARCH BUILD OTHER_BUILD WINE_DIR [ctest arguments...]
run_pass() {
  local name=$1 arch=$2 build=$3 other=$4 wine_dir listed
  wine_dir=$(realpath -m "$5")
  shift 5
  if [ "$fresh" = 0 ]; then
    # ctest -N lists the selected tests without running them (it only lists
    # the cases of a program built anew, in the tree's own environment).
    listed=$(ctest --test-dir "$build" -N "$@" | sed -n 's/^Total Tests: //p')
    if [ "${listed:-0}" = 0 ]; then
      echo "== $name: no test selected"
      phase_done "$name"
      return 0
    fi
  fi
  echo "== $name"
  (
    WINE_ARCH=$arch
    source scripts/wine-env.sh
    started=$SECONDS
    if [ "$fresh" = 1 ]; then
      trap 'wine_envs_stop "$wine_dir"' EXIT
      wine_envs_up "$wine_dir" "$envs" fresh || exit 1
    else
      wine_envs_up "$wine_dir" "$envs" || exit 1
    fi
    # CTest's resource spec: each environment offers $slots slots of the
    # resource "wine".
    spec=$(for ((i = 0; i < envs; i++)); do printf '{"id": "env%d", "slots": %d}\n' "$i" "$slots"; done | paste -sd,)
    echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"wine\": [$spec]}]}" >"$wine_dir/resources.json"
    echo "== $envs Wine environments running in $wine_dir (started in $((SECONDS - started)) s)"
    # scripts/wine-run.sh runs each test in the environment CTest gives it;
    # a test that needs an environment to itself takes all its slots.
    export SKYLATCH_TEST_WINEARCH=$arch SKYLATCH_TEST_WINE_DIR=$wine_dir SKYLATCH_TEST_WINE_SLOTS=$slots
    # The other width's build, for skyhost given a plug-in of the wrong width.
    SKYLATCH_OTHER_WIDTH_BIN=$(windows_path "$other/bin")
    export SKYLATCH_OTHER_WIDTH_BIN
    status=0
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --resource-spec-file "$wine_dir/resources.json" "$@" ||
      status=$?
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
  phase_done "$name"
}

for pass in $passes; do
  case $pass in
    1) run_pass "pass 1: Skylatch-x86.dll, 32-bit prefixes" win32 "$BUILD_DIR" "$BUILD_DIR_X64" "$BUILD_DIR/wine" "$@" ;;
    2) run_pass "pass 2: Skylatch-x64.dll, 64-bit prefixes" win64 "$BUILD_DIR_X64" "$BUILD_DIR" "$BUILD_DIR_X64/wine" "$@" ;;
    3) run_pass "pass 3: Skylatch-x86.dll end to end, 64-bit prefixes" win64 "$BUILD_DIR" "$BUILD_DIR_X64" \
      "$BUILD_DIR/wine-win64" -L e2e "$@" ;;
  esac
done

if [ ${#failed[@]} -gt 0 ]; then
  printf 'failed: %s\n' "${failed[@]}"
  exit 1
fi
