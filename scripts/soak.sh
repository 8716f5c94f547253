#!/usr/bin/env bash
# soak.sh [--asan] [SOAK OPTIONS]: builds the soak program and runs it: many
# clients churning against an in-process service, then a check of the log
# file for lost, repeated, mangled and reordered messages. Without options it
# runs 1000 clients and 1,000,000 messages. --asan builds with
# AddressSanitizer+UBSan instead of a plain Release build.
#   SOAK OPTIONS: --clients N --messages M --seed S --max-length L
#                 --max-session K --keep
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
dir=build-soak
if [ "${1:-}" = "--asan" ]; then
  shift
  sanitize=address
  dir=build-soak-asan
fi
[ $# -gt 0 ] || set -- --clients 1000 --messages 1000000

scripts/install-deps.sh
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DLOGMGR_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir" --target logmgr_soak -j"$(nproc)" >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$dir/tests/logmgr_soak" "$@"
