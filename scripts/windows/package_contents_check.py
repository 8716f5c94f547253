#!/usr/bin/env python3
"""Checks what the Windows ZIP package holds. Usage: package_contents_check.py ZIP

bin/ holds LogMGR.dll, logmgrd.exe and zplog.exe and nothing else; the
import library, the CMake package, the pkg-config file, the headers, the
Python client and README.txt are there; nothing lies outside bin/, lib/,
include/, share/ and README.txt. All under one top directory.
"""
import sys
import zipfile

NEEDED = {"bin/LogMGR.dll", "bin/logmgrd.exe", "bin/zplog.exe", "lib/libLogMGR.dll.a",
          "lib/cmake/logmgr/logmgrConfig.cmake", "lib/pkgconfig/logmgr.pc",
          "include/logmgr/api.h", "include/logmgr/service_port.h",
          "share/logmgr/python/zplog_client.py", "README.txt"}
PLACES = ("bin", "lib", "include", "share", "README.txt")


def main():
    names = [n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/")]
    tops = {n.split("/")[0] for n in names}
    if len(tops) != 1:
        print("package-contents-check: not one top directory: %s" % sorted(tops))
        sys.exit(1)
    files = {n.split("/", 1)[1] for n in names}
    problems = ["missing: " + f for f in sorted(NEEDED - files)]
    problems += ["unexpected in bin/: " + f for f in sorted(files)
                 if f.startswith("bin/") and f not in NEEDED]
    problems += ["unexpected: " + f for f in sorted(files) if f.split("/")[0] not in PLACES]
    for p in problems:
        print("package-contents-check:", p)
    if not problems:
        print("%s holds %d files, as it should" % (sys.argv[1].rsplit("/", 1)[-1], len(files)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
