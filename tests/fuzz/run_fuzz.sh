#!/usr/bin/env bash
# Builds the save-file fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, straight from the few sources it needs (no engine, no SDL), and
# runs it from a copy of the seed corpus for a bounded number of inputs.
#
#   tests/fuzz/run_fuzz.sh [RUNS] [OUT_DIR]
#     RUNS     inputs to try (default 200000, what CTest's fuzz_save runs)
#     OUT_DIR  where the binary and any crash input go (default: a temporary directory)
#
# The long run, before a release or after touching the reader:
#   tests/fuzz/run_fuzz.sh 10000000 /tmp/save-fuzz
# A crash leaves its input as OUT_DIR/crash-*; replay it with OUT_DIR/save_fuzz FILE.
# Each run draws a new seed and prints it; FUZZ_SEED=N replays that whole run (same seed, same
# number of runs, same seed corpus).
# New interesting inputs found on the way stay in the temporary corpus copy and are dropped,
# unless FUZZ_KEEP_CORPUS=1: then the inputs that add coverage are merged (minimised) into
# tests/fuzz/corpus/ at the end, so the next run starts where this one stopped.
#
# Exits 77 (CTest: skipped) when clang++ or its libFuzzer runtime is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${1:-200000}
cxx=${FUZZ_CXX:-clang++}
seed=${FUZZ_SEED:-$(( $(od -An -N4 -tu4 /dev/urandom) % 2147483647 + 1 ))}
case "$seed" in
  '' | *[!0-9]* | 0) echo "fuzz_save: FUZZ_SEED must be a whole number from 1 up, not '$seed'" >&2; exit 2 ;;
esac

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz_save: $cxx not found; install clang to run the fuzzer. Skipped."
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
out=${2:-$work/out}
mkdir -p "$out"

# A toolchain without the fuzzer runtime is a missing tool, not a failure of ours.
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$work/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$work/probe.cpp" -o "$work/probe" >/dev/null 2>&1; then
  echo "fuzz_save: $cxx cannot link -fsanitize=fuzzer (no libFuzzer runtime). Skipped."
  exit 77
fi

sources=("$here/save_fuzz.cpp" "$root/src/platform/storage/Nrbf.cpp" "$root/src/core/PlayerDataCodec.cpp")
headers=("$root/src/platform/storage/Nrbf.h" "$root/src/core/PlayerDataCodec.h" "$root/src/core/PlayerData.h")
bin=$out/save_fuzz
stale=0
[ -x "$bin" ] || stale=1
for f in "${sources[@]}" "${headers[@]}" "$0"; do
  [ "$f" -nt "$bin" ] && stale=1
done
if [ "$stale" -eq 1 ]; then
  echo "fuzz_save: building $bin"
  "$cxx" -std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$root/src" "${sources[@]}" -o "$bin"
fi

mkdir -p "$work/corpus"
cp "$here"/corpus/* "$work/corpus/"
echo "fuzz_save: $runs runs from $(ls "$work/corpus" | wc -l) seed inputs, random seed $seed"
echo "fuzz_save: replay this run with FUZZ_SEED=$seed tests/fuzz/run_fuzz.sh $runs"
"$bin" -seed="$seed" -runs="$runs" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/" "$work/corpus"

if [ "${FUZZ_KEEP_CORPUS:-0}" = 1 ]; then
  before=$(ls "$here/corpus" | wc -l)
  "$bin" -merge=1 -max_len=4096 "$here/corpus" "$work/corpus" >"$work/merge.log" 2>&1
  echo "fuzz_save: corpus kept: $before -> $(ls "$here/corpus" | wc -l) files in $here/corpus"
fi
