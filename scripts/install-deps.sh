#!/usr/bin/env bash
# Installs what building, testing and demonstrating logmgr needs on Debian 12.
# Only asks apt when something is missing. With --fuzz, also what the fuzz
# target needs: clang and its libFuzzer runtime. With --windows, the
# mingw-w64 cross compilers (windmc for the event message table included),
# wine, 32-bit wine included (without it a 32-bit program exits 0 without
# running), and NSIS's makensis for the installer.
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
# The tools the service is tested with: Python's packaging (pip installs
# clients/python offline into a venv that sees the system's setuptools),
# spdlog, lnav and logrotate.
need /usr/lib/python3/dist-packages/setuptools python3-setuptools
need /usr/lib/python3/dist-packages/wheel python3-wheel
need /usr/lib/python3/dist-packages/pip python3-pip
dpkg-query -W -f='${Status}' python3-venv 2>/dev/null | grep -q "ok installed" ||
  missing+=(python3-venv)
need /usr/include/spdlog/spdlog.h libspdlog-dev
need lnav lnav
need /usr/sbin/logrotate logrotate
# The layout check (scripts/check-format.sh) needs this very version.
need clang-format-14 clang-format-14
if [ "${1:-}" = "--fuzz" ]; then
  need clang++ clang
  # libFuzzer's runtime is only a recommendation of Debian 12's clang.
  dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "ok installed" ||
    missing+=(libclang-rt-14-dev)
fi

windows_i386=no
if [ "${1:-}" = "--windows" ]; then
  need /usr/bin/i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix
  need /usr/bin/x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
  need /usr/bin/i686-w64-mingw32-objdump binutils-mingw-w64-i686
  need /usr/bin/i686-w64-mingw32-windmc binutils-mingw-w64-i686
  need /usr/bin/x86_64-w64-mingw32-windmc binutils-mingw-w64-x86-64
  need /usr/bin/makensis nsis
  need /usr/bin/wine wine
  need /usr/lib/wine/wine64 wine64
  need /usr/src/googletest/CMakeLists.txt googletest
  [ -e /usr/lib/wine/wine ] || windows_i386=yes
fi

if [ "$windows_i386" = yes ]; then
  echo "install-deps: installing wine32:i386"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --add-architecture i386
  missing+=(wine32:i386)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if [ "${1:-}" = "--windows" ]; then
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
fi
