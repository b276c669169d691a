#!/usr/bin/env bash
# Checks of the CI script and the test presets, run against stub tools:
#
#   ci_tests.sh steps SOURCE_DIR    .ci/run fails when any one step fails,
#                                    and passes when none does
#   ci_tests.sh presets SOURCE_DIR  each test preset fails when its filter
#                                    matches no test
set -euo pipefail
what=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

steps() {
  # A copy of the script in a tree of its own, whose tools all log their call
  # and fail when it is the one named by $FAIL_STEP.
  mkdir -p "$work/tree/.ci" "$work/tree/fuzz" "$work/stubs"
  cp "$source_dir/.ci/run" "$work/tree/.ci/run"
  cat >"$work/stubs/tool" <<'STUB'
#!/bin/sh
call="${0##*/} $*"
[ -n "${VANDREL_BUILD:-}" ] && call="VANDREL_BUILD=$VANDREL_BUILD $call"
echo "$call" >>"$STEP_LOG"
[ "$call" = "${FAIL_STEP:-}" ] && exit 1
case "$call" in
  *"-N -R ^python_tests\$"*) echo "  Test #1: python_tests" ;;
  # A fuzzing run's summary, which the script shows.
  "run.sh "*) echo "fuzz_$1: $2 s" >&2 ;;
esac
exit 0
STUB
  chmod +x "$work/stubs/tool"
  for t in cmake ctest git apt-get clang-format-14 g++ clang++; do
    ln -s tool "$work/stubs/$t"
  done
  ln -s ../../stubs/tool "$work/tree/fuzz/run.sh"

  run() {
    : >"$work/log"
    # The stubs see what the script sets, not what this test was run with
    # (CI runs the suite once more under VANDREL_BUILD=generic).
    env -u VANDREL_BUILD FAIL_STEP="$1" STEP_LOG="$work/log" PATH="$work/stubs:$PATH" \
      bash "$work/tree/.ci/run" >/dev/null 2>&1
  }
  # The whole run, with nothing failing: every step is called once.
  run "" || fail "the run fails although no step does"
  mapfile -t calls <"$work/log"
  [ "${#calls[@]}" -ge 15 ] || fail "only ${#calls[@]} steps were called"
  # The fuzzing runs close the script: the last one is of the list's last harness.
  last=$(sed -n 's/^for target in \(.*\); do$/\1/p' "$source_dir/.ci/run" | awk '{print $NF}')
  [ -n "$last" ] || fail "no list of fuzzing harnesses in .ci/run"
  [ "${calls[-1]}" = "run.sh $last 60" ] || fail "the last step was '${calls[-1]}'"
  # Each step in turn fails: the run must fail and stop there.
  for i in "${!calls[@]}"; do
    step=${calls[$i]}
    # The one call whose output is looked at rather than its status.
    [[ "$step" == *"-V" ]] && continue
    if run "$step"; then fail "the run passes although '$step' failed"; fi
    # The file listing feeds the format check in one pipeline.
    [[ "$step" == "git ls-files"* ]] && continue
    [ "$(tail -n 1 "$work/log")" = "$step" ] || fail "the run went on after '$step' failed"
  done
}

presets() {
  # The repository's presets on a tiny project with one test, labelled
  # nothing: a filter that matches no test must fail.
  mkdir -p "$work/project"
  cp "$source_dir/CMakePresets.json" "$work/project/"
  cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(presets_check NONE)
enable_testing()
add_test(NAME one COMMAND ${CMAKE_COMMAND} -E true)
CMAKE
  cd "$work/project"
  for preset in release asan tsan; do
    cmake --preset "$preset" -Wno-dev >/dev/null 2>&1 || fail "cannot configure preset $preset"
    if ctest --preset "$preset" -R '^no_such_test$' >/dev/null 2>&1; then
      fail "ctest --preset $preset passes when no test matches"
    fi
  done
  # The release preset itself runs the project's test.
  ctest --preset release >/dev/null 2>&1 || fail "ctest --preset release fails on a passing test"
  # tsan keeps only the tests labelled threads: here none.
  if ctest --preset tsan >/dev/null 2>&1; then fail "ctest --preset tsan passes with no threads test"; fi
}

"$what"
