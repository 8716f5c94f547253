#!/usr/bin/env bash
# Checks that every C++ file of the project (src, include, tools, tests,
# bench, fuzz, examples, scripts) is laid out as .clang-format says, with
# clang-format 14 (Debian 12's): prints each file that is not and exits 1.
# With --fix it formats them in place instead.
# Usage: check-format.sh [--fix] [SOURCE_DIR]
set -euo pipefail
fix=no
if [ "${1:-}" = "--fix" ]; then fix=yes; shift; fi
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
format=clang-format-14
command -v "$format" >/dev/null || { echo "check-format: $format is not installed" >&2; exit 2; }

mapfile -t files < <(cd "$root" && find src include tools tests bench fuzz examples scripts \
  -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
unformatted=0
for file in "${files[@]}"; do
  if ! "$format" "$root/$file" | cmp -s - "$root/$file"; then
    unformatted=$((unformatted + 1))
    if [ "$fix" = yes ]; then
      "$format" -i "$root/$file"
    else
      echo "$file"
    fi
  fi
done
if [ "$fix" = yes ]; then
  echo "check-format: ${#files[@]} files, $unformatted formatted"
  exit 0
fi
echo "check-format: ${#files[@]} files, $unformatted not laid out as .clang-format says" \
  "(scripts/check-format.sh --fix formats them)"
[ "$unformatted" = 0 ]
