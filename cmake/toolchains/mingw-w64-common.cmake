# Shared by the mingw-w64 toolchain files: Debian's cross compilers with the
# posix thread model for LOGMGR_MINGW_TRIPLE. Programs run under wine
# (cmake/wine-run.sh), so CTest and gtest discovery work on the build machine.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${LOGMGR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOGMGR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LOGMGR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LOGMGR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh)
