#!/usr/bin/env bash
# Builds the frame reader's fuzz target (clang, libFuzzer, ASan+UBSan) and runs it.
#
#   scripts/fuzz.sh [RUNS]        a reproducible run (-seed=1, fresh corpus from
#                                 fuzz/corpus), 200000 executions by default: for CI
#   scripts/fuzz.sh --long [SECS] an open-ended run (until Ctrl-C, or SECS seconds)
#                                 that keeps growing its corpus in build-fuzz/corpus
#
# A failed check or a sanitizer finding stops the run with status 1 and leaves
# the input in build-fuzz/artifacts/; reproduce it with
#   build-fuzz/frame_reader_fuzz build-fuzz/artifacts/crash-...
# and once fixed, add it to fuzz/corpus/ as a regression seed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
mode=ci
runs=200000
seconds=0
case "${1:-}" in
  --long) mode=long; seconds=${2:-0} ;;
  '') ;;
  *[!0-9]*) echo "usage: $0 [RUNS] | --long [SECONDS]" >&2; exit 2 ;;
  *) runs=$1 ;;
esac

"$root/scripts/install-deps.sh" --fuzz
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j2 >/dev/null

mkdir -p "$build/artifacts"
# One worker only: a single in-process job. Memory stays bounded: the reader
# keeps at most one incomplete frame.
common=(-max_len=4096 -rss_limit_mb=512 -malloc_limit_mb=64 -print_final_stats=1
        "-artifact_prefix=$build/artifacts/")
if [ "$mode" = ci ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$build/frame_reader_fuzz" "${common[@]}" -seed=1 -runs="$runs" "$work" "$root/fuzz/corpus"
else
  mkdir -p "$build/corpus"
  "$build/frame_reader_fuzz" "${common[@]}" -max_total_time="$seconds" \
    "$build/corpus" "$root/fuzz/corpus"
fi
