#!/usr/bin/env bash
# Installs what building, testing and demonstrating logmgr needs on Debian 12.
# Only asks apt when something is missing. With --fuzz, also what the fuzz
# target needs: clang and its libFuzzer runtime.
set -euo pipefail

missing=()
need() { # need COMMAND-or-FILE PACKAGE
  if ! command -v "$1" >/dev/null 2>&1 && [ ! -e "$1" ]; then missing+=("$2"); fi
}
need cmake cmake
need g++ g++
need make make
need pkg-config pkg-config
need python3 python3
need /usr/include/gtest/gtest.h libgtest-dev
need /usr/include/gmock/gmock.h libgmock-dev
need /usr/include/benchmark/benchmark.h libbenchmark-dev
need /lib/systemd/systemd-journald systemd
need journalctl systemd
if [ "${1:-}" = "--fuzz" ]; then
  need clang++ clang
  # libFuzzer's runtime is only a recommendation of Debian 12's clang.
  dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "ok installed" ||
    missing+=(libclang-rt-14-dev)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
