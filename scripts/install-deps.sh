#!/usr/bin/env bash
# Installs what building, testing and demonstrating logmgr needs on Debian 12.
# Only asks apt when something is missing.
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

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
