#!/usr/bin/env bash
# Builds one libFuzzer harness and runs it for a while:
#
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]
#
# TARGET is one of: sgl bin dat form engine args csv uff58 sound. The harness starts from
# its seed corpus (fuzz/corpus/TARGET, read only) and from what earlier runs
# found (build-fuzz/corpus/TARGET, where new inputs go), with the
# dictionary fuzz/dict/TARGET.dict when there is one. A crash, leak,
# undefined behaviour, timeout or out-of-memory stops the run with a
# non-zero exit and leaves the input in build-fuzz/artifacts/TARGET/;
# once mended, it belongs in fuzz/corpus/TARGET as a regression input.
# Needs clang and its runtime (Debian: clang, libclang-rt-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

targets="sgl bin dat form engine args csv uff58 sound"
if [ $# -lt 2 ] || ! [[ " $targets " == *" $1 "* ]] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh TARGET SECONDS [libFuzzer options...]" >&2
  echo "targets: $targets" >&2
  exit 1
fi
target=$1
seconds=$2
shift 2

[ -f build-fuzz/CMakeCache.txt ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_$target" >/dev/null

work=build-fuzz/corpus/$target
artifacts=build-fuzz/artifacts/$target
mkdir -p "$work" "$artifacts"
options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
  -artifact_prefix="$artifacts/")
[ -f "fuzz/dict/$target.dict" ] && options+=(-dict="fuzz/dict/$target.dict")

echo "fuzz_$target: ${seconds} s over fuzz/corpus/$target and $work" >&2
exec "build-fuzz/bin/fuzz_$target" "${options[@]}" "$@" "$work" "fuzz/corpus/$target"
