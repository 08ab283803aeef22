#!/usr/bin/env bash
# Builds a fuzz target (the save-file reader, or with FUZZ_TARGET=runfile the run-file reader)
# with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer (a signed overflow
# traps), straight from the few sources it needs (no SDL), and runs it from a copy of its seed
# corpus for a bounded number of inputs.
#
#   [FUZZ_TARGET=save|runfile] tests/fuzz/run_fuzz.sh [RUNS] [OUT_DIR]
#     RUNS     inputs to try (default 200000, what CTest's fuzz_save runs)
#     OUT_DIR  where the binary and any crash input go (default: a temporary directory)
#
# The long run, before a release or after touching the reader:
#   tests/fuzz/run_fuzz.sh 10000000 /tmp/save-fuzz
# A crash leaves its input as OUT_DIR/crash-*; replay it with OUT_DIR/save_fuzz FILE (or
# OUT_DIR/runfile_fuzz FILE).
# Each run draws a new seed and prints it; FUZZ_SEED=N replays that whole run (same seed, same
# number of runs, same seed corpus).
# New interesting inputs found on the way stay in the temporary corpus copy and are dropped,
# unless FUZZ_KEEP_CORPUS=1: then the inputs that add coverage are merged (minimised) into
# tests/fuzz/corpus/ (runfile_corpus/) at the end, so the next run starts where this one stopped.
#
# Exits 77 (CTest: skipped) when clang++ or its libFuzzer runtime is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${1:-200000}
cxx=${FUZZ_CXX:-clang++}
seed=${FUZZ_SEED:-$(( $(od -An -N4 -tu4 /dev/urandom) % 2147483647 + 1 ))}
case "$seed" in
  '' | *[!0-9]* | 0) echo "fuzz: FUZZ_SEED must be a whole number from 1 up, not '$seed'" >&2; exit 2 ;;
esac

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found; install clang to run the fuzzer. Skipped."
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
out=${2:-$work/out}
mkdir -p "$out"

# A toolchain without the fuzzer runtime is a missing tool, not a failure of ours.
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$work/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$work/probe.cpp" -o "$work/probe" >/dev/null 2>&1; then
  echo "fuzz: $cxx cannot link -fsanitize=fuzzer (no libFuzzer runtime). Skipped."
  exit 77
fi

target=${FUZZ_TARGET:-save}
case "$target" in
  save)
    sources=("$here/save_fuzz.cpp" "$root/src/platform/storage/Nrbf.cpp" "$root/src/core/PlayerDataCodec.cpp")
    headers=("$root/src/platform/storage/Nrbf.h" "$root/src/core/PlayerDataCodec.h" "$root/src/core/PlayerData.h")
    corpus=$here/corpus ;;
  runfile)
    sources=("$here/runfile_fuzz.cpp" "$root/src/run/RunRecording.cpp" "$root/src/core/RunCode.cpp"
             "$root/src/platform/storage/File.cpp" "$root/src/platform/engine/Random.cpp"
             "$root/src/platform/engine/Log.cpp" "$root/src/platform/engine/LogFile.cpp")
    headers=("$root/src/run/RunRecording.h" "$root/src/core/RunCode.h" "$root/src/platform/engine/Time.h")
    corpus=$here/runfile_corpus ;;
  *) echo "fuzz: FUZZ_TARGET must be save or runfile, not '$target'" >&2; exit 2 ;;
esac
bin=$out/${target}_fuzz
stale=0
[ -x "$bin" ] || stale=1
for f in "${sources[@]}" "${headers[@]}" "$0"; do
  [ "$f" -nt "$bin" ] && stale=1
done
if [ "$stale" -eq 1 ]; then
  echo "fuzz_$target: building $bin"
  "$cxx" -std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -fsanitize-trap=signed-integer-overflow -I"$root/src" "${sources[@]}" -o "$bin"
fi

mkdir -p "$work/corpus"
cp "$corpus"/* "$work/corpus/"
echo "fuzz_$target: $runs runs from $(ls "$work/corpus" | wc -l) seed inputs, random seed $seed"
echo "fuzz_$target: replay this run with FUZZ_TARGET=$target FUZZ_SEED=$seed tests/fuzz/run_fuzz.sh $runs"
"$bin" -seed="$seed" -runs="$runs" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/" "$work/corpus"

if [ "${FUZZ_KEEP_CORPUS:-0}" = 1 ]; then
  before=$(ls "$corpus" | wc -l)
  "$bin" -merge=1 -max_len=4096 "$corpus" "$work/corpus" >"$work/merge.log" 2>&1
  echo "fuzz_$target: corpus kept: $before -> $(ls "$corpus" | wc -l) files in $corpus"
fi
