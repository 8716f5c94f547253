#!/bin/sh
# Runs a Windows program under wine: the emulator CMake uses for CTest and
# for gtest discovery. Programs are linked against the GCC runtime statically;
# WINEPATH still names its directories so a program built otherwise runs too.
# WINEPREFIX and a persistent wineserver come from the caller
# (scripts/windows-test.sh).
for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
  WINEPATH="${WINEPATH:+$WINEPATH;}Z:/usr/lib/gcc/$triple/12-posix;Z:/usr/$triple/lib"
done
export WINEPATH
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
