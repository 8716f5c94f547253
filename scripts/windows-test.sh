#!/usr/bin/env bash
# The Windows leg: cross-builds LogMGR.dll, the tools and the tests with
# mingw-w64 and runs them under wine. In order: a check that the runner
# really runs 32-bit programs and reports their failures; the i686 build,
# its export table and its whole suite under CTest; the Event Log records of
# a logmgrd.exe run, read from wine's trace; the x86_64 build, its export
# table and its suite; for both widths, logmgrd.exe stopped by Ctrl-C, the
# ZIP package and the NSIS installer, run silently with its uninstaller.
# Prints "windows: N passed, M failed" last.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/install-deps.sh --windows

# One wine prefix and one persistent wineserver for the whole leg: without
# it every program pays wine's start-up, and wine's helper processes hold
# CTest's output pipes open.
# The wineserver holds one descriptor per socket and thread of every wine
# process: the tests that open hundreds of connections, run side by side,
# pass 1,024, and a wineserver out of descriptors crashes and takes the
# running tests with it. It starts with a limit of at least 65,536 where
# root may raise the hard limit, else with the hard limit.
if [ "$(ulimit -Hn)" != unlimited ] && [ "$(ulimit -Hn)" -lt 65536 ]; then
  ulimit -Hn 65536 2>/dev/null || true
fi
ulimit -n "$(ulimit -Hn)"
echo "windows: wineserver descriptor limit $(ulimit -n)"
export WINEPREFIX="${LOGMGR_WINEPREFIX:-/tmp/logmgr-wine-$(id -u)}"
export WINEDEBUG=-all
wine wineboot </dev/null >/dev/null 2>&1 || true
wineserver -w
wineserver -p
# This boot starts wine's services.exe, whose standard error the services it
# starts inherit: with the Event Log traced, their entries can be read back
# from this file (wine stores none).
services_trace="$root/build-windows-services.trace"
WINEDEBUG=-all,fixme+advapi,+eventlog wine wineboot </dev/null >/dev/null 2>"$services_trace"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

passed=0
failed=0
pass() { echo "windows: ok: $1"; passed=$((passed + 1)); }
fail() { echo "windows: FAILED: $1"; failed=$((failed + 1)); }

# The runner: through CTest and wine, a test program that exits 0 must pass
# with its output seen, and one that exits 3 must fail, with its output seen.
# A wine without its 32-bit part would run nothing and report success.
runner_check() { # runner_check TRIPLE
  local dir="$root/build-runner-check-$1" log
  log="$dir.log"
  cmake -S scripts/windows/runner_check -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$1.cmake" >"$log" 2>&1 &&
    cmake --build "$dir" >>"$log" 2>&1 || { tail -20 "$log"; fail "runner check ($1): build"; return 1; }
  (cd "$dir" && ctest --output-on-failure) >>"$log" 2>&1 || true
  if grep -q "50% tests passed, 1 tests failed out of 2" "$log" &&
    grep -q "runs_and_fails (Failed)" "$log" && grep -q "exiting 3" "$log"; then
    pass "runner check ($1): CTest under wine runs programs, and a failing one fails"
  else
    tail -30 "$log"
    fail "runner check ($1): CTest under wine did not report the failing program"
  fi
}

build() { # build TRIPLE DIR
  cmake -S "$root" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$1.cmake" \
    -DCMAKE_BUILD_TYPE=Release >"$2.configure.log" 2>&1 &&
    cmake --build "$2" -j"$jobs" >"$2.build.log" 2>&1
}

check_exports() { # check_exports TRIPLE DIR
  if scripts/check-exports.py "$2/bin/LogMGR.dll" include/logmgr "$1-objdump"; then
    pass "$1: LogMGR.dll exports exactly the marked API"
  else
    fail "$1: export table"
  fi
  local dlls others
  dlls=$("$1-objdump" -p "$2/bin/LogMGR.dll" | sed -n 's/^\s*DLL Name: //p')
  others=$(grep -viE '^(KERNEL32|msvcrt|WS2_32|ADVAPI32)\.dll$' <<<"$dlls" || true)
  if [ -n "$others" ]; then
    fail "$1: LogMGR.dll needs more than system DLLs: $(echo $others)"
  else
    pass "$1: LogMGR.dll needs only $(echo $dlls)"
  fi
}

run_suite() { # run_suite TRIPLE DIR
  local log="$2.ctest.log" rc=0 total fails
  (cd "$2" && ctest --output-on-failure -j"$jobs") >"$log" 2>&1 || rc=1
  grep -E "tests passed|Failed|\*\*\*" "$log" | tail -20 || true
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log" | tail -1)
  fails=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  if [ "$rc" = 0 ] && [ "${total:-0}" -gt 0 ]; then
    pass "$1: $total CTest tests under wine"
  else
    tail -60 "$log"
    fail "$1: ${fails:-?} of ${total:-?} CTest tests under wine"
  fi
}

# The records of a logmgrd.exe run in command mode: its child sends one
# record per severity to the event log with zplog.exe.
eventlog_check() { # eventlog_check DIR
  local bin="$1/bin" base marker trace status=0
  base=$(mktemp -d)
  marker="evt-$$-$(date +%s)"
  trace="$1.eventlog.trace"
  local sends=""
  for level in FATAL ERROR WARN INFO DEBUG; do
    local word
    word=$(tr 'A-Z' 'a-z' <<<"$level")
    sends+="zplog.exe -l $level -t ZPLOG_SYSLOG $marker $word record & "
  done
  sends+="exit 0"
  (cd "$bin" && WINEDEBUG=-all,fixme+advapi,+eventlog wine logmgrd.exe \
      --base-dir "Z:$base" syslogThreshold=DEBUG -- cmd /d /c "$sends") \
    >"$trace.out" 2>"$trace" || status=$?
  if [ "$status" = 0 ] && scripts/windows/eventlog_check.py "$trace" "$marker"; then
    pass "event log: five records with their type, category, event id 4096 and text"
  else
    tail -20 "$trace.out" "$trace"
    fail "event log records (logmgrd.exe exited $status)"
  fi
  rm -rf "$base"
}

# logmgrd.exe as a service: 2000 numbered records from zplog.exe, then
# Ctrl-C (a Linux-side SIGINT reaches wine's console handler): it must exit
# 0 with every record in the file, once and in order. The program is started
# with wine's loader itself, so that the signal reaches its process (through
# the wine wrapper a 64-bit program runs under a start.exe of its own).
daemon_stop_check() { # daemon_stop_check DIR LOADER
  local base out port pid status=0 n
  base=$(mktemp -d)
  out="$1.daemon.out"
  (cd "$1/bin" && exec "$2" logmgrd.exe --base-dir "Z:$base") >"$out" 2>&1 &
  pid=$!
  for n in $(seq 1 600); do
    grep -q "running on ZPLOGPORT=" "$out" && break
    sleep 0.1
  done
  port=$(sed -n 's/.*running on ZPLOGPORT=\([0-9]*\).*/\1/p' "$out")
  if [ -z "$port" ]; then
    kill -INT "$pid" 2>/dev/null || true
    wait "$pid" || true
    cat "$out"
    fail "logmgrd.exe did not start"
    return
  fi
  seq 1 2000 | sed 's/^/record /' | (cd "$1/bin" && wine zplog.exe -p "$port") || status=$?
  kill -INT "$pid"
  wait "$pid" || status=$?
  local expected found
  expected=$(seq 1 2000 | sed 's/^/record /')
  found=$(tr -d '\r' <"$base/log/Zephra.log" | sed -n 's/.* | \(record [0-9]*\)$/\1/p')
  if [ "$status" = 0 ] && [ "$found" = "$expected" ]; then
    pass "$(basename "$1"): logmgrd.exe stopped by Ctrl-C wrote all 2000 records in order"
  else
    tail -5 "$out"
    fail "logmgrd.exe daemon: status $status, $(grep -c . <<<"$found") of 2000 records"
  fi
  rm -rf "$base"
}

# The i686 install as a Windows host gets it: the consumer example built
# against the installed package (find_package and pkg-config), run under
# wine with the installed DLL beside it, and the installed files.
consumer_check() { # consumer_check TRIPLE DIR
  local prefix work status=0
  prefix=$(mktemp -d) work=$(mktemp -d)
  cmake --install "$2" --prefix "$prefix" >/dev/null
  cp -r examples/consumer/. "$work/"
  cmake -S "$work" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$1.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work/build.log" 2>&1 &&
    cmake --build "$work/build" >>"$work/build.log" 2>&1 || status=$?
  # shellcheck disable=SC2046
  [ "$status" = 0 ] && "$1-g++-posix" -std=c++17 -static-libgcc -static-libstdc++ \
    -o "$work/build/consumer-pc.exe" "$work/consumer.cpp" \
    $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs logmgr) \
    >>"$work/build.log" 2>&1 || status=1
  cp "$prefix/bin/LogMGR.dll" "$work/build/"
  local files=ok
  for file in bin/LogMGR.dll bin/logmgrd.exe bin/zplog.exe lib/libLogMGR.dll.a \
    lib/cmake/logmgr/logmgrConfig.cmake include/logmgr/logmgr.h; do
    [ -e "$prefix/$file" ] || files="$file missing"
  done
  if [ "$status" = 0 ] && [ "$files" = ok ] &&
    (cd "$work/build" && "$root/cmake/wine-run.sh" consumer.exe &&
      "$root/cmake/wine-run.sh" consumer-pc.exe) >"$work/run.log" 2>&1 &&
    [ "$(grep -c "consumer: ok" "$work/run.log")" = 2 ]; then
    pass "$1: installed package used by an outside host (find_package, pkg-config)"
  else
    for log in "$work/build.log" "$work/run.log"; do
      [ -e "$log" ] && { echo "--- $log"; tail -20 "$log"; }
    done
    fail "$1: installed package ($files)"
  fi
  rm -rf "$prefix" "$work"
}

# The ZIP that cpack makes: bin/ holds the DLL and the two programs and
# nothing else; the import library, CMake package, pkg-config file,
# headers, Python client and README are there; nothing lies outside them.
package_check() { # package_check TRIPLE DIR
  local zip problems
  (cd "$2" && cpack) >"$2.cpack.log" 2>&1 || { tail -20 "$2.cpack.log"; fail "$1: cpack"; return; }
  zip=$(ls "$2"/packages/logmgr-*-win*.zip)
  if problems=$(python3 scripts/windows/package_contents_check.py "$zip"); then
    pass "$1: $problems"
  else
    echo "$problems"
    fail "$1: ZIP package contents"
  fi
}

# The NSIS installer, silent under wine (/S): the files in Program Files,
# the event source's registry values naming the installed DLL, the service
# registered and running, its port file where the installed zplog.exe and
# the Python client (run on Linux) find it. Then the uninstaller (/S, which
# goes on in a copy of itself, so its end is waited for) removes all of it;
# the service, stopped, has written both messages and told the Event Log of
# its start and stop.
installer_check() { # installer_check TRIPLE DIR WIDTH
  local setup programs windir unixdir data marker trace_start problems="" n
  cmake --build "$2" --target installer >"$2.installer.log" 2>&1 ||
    { tail -20 "$2.installer.log"; fail "$1: installer build"; return; }
  setup=$(ls "$2"/packages/logmgr-*-setup.exe)
  programs="Program Files"
  [ "$3" = 64 ] || programs="Program Files (x86)"
  windir="C:\\$programs\\logmgr"
  unixdir="$WINEPREFIX/drive_c/$programs/logmgr"
  data="$WINEPREFIX/drive_c/ProgramData/logmgr"
  marker="setup-$3-$$"
  rm -rf "$data"
  trace_start=$(stat -c %s "$services_trace")
  wine "$setup" /S || problems+="installer exit status $?; "
  for file in bin/LogMGR.dll bin/logmgrd.exe bin/zplog.exe lib/libLogMGR.dll.a \
    include/logmgr/api.h share/logmgr/python/zplog_client.py README.txt uninstall.exe; do
    [ -e "$unixdir/$file" ] || problems+="$file not installed; "
  done
  local source service value key
  source=$(wine reg query 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Zephra' 2>&1 || true)
  for value in "EventMessageFile    REG_EXPAND_SZ    $windir\\bin\\LogMGR.dll" \
    "CategoryMessageFile    REG_EXPAND_SZ    $windir\\bin\\LogMGR.dll" \
    "CategoryCount    REG_DWORD    0x5" "TypesSupported    REG_DWORD    0x7"; do
    grep -qF "$value" <<<"$source" || problems+="event source value '$value' missing; "
  done
  service=$(wine reg query 'HKLM\SYSTEM\CurrentControlSet\Services\logmgrd' 2>&1 || true)
  grep -qF "$windir\\bin\\logmgrd.exe\" --service" <<<"$service" ||
    problems+="service command missing; "
  for n in $(seq 1 100); do
    wine sc query logmgrd | grep -q RUNNING && [ -s "$data/port" ] && break
    sleep 0.1
  done
  (cd "$unixdir/bin" && env -u ZPLOGPORT -u ZPLOGPORT_FILE wine zplog.exe "$marker from zplog.exe") ||
    problems+="the installed zplog.exe did not find the service; "
  env -u ZPLOGPORT ZPLOGPORT_FILE="$data/port" python3 clients/python/zplog_client.py \
    "$marker from Python" || problems+="the Python client did not find the service; "
  wine "$windir\\uninstall.exe" /S || problems+="uninstaller exit status $?; "
  for n in $(seq 1 300); do
    [ -e "$unixdir" ] || break
    sleep 0.1
  done
  [ -e "$unixdir" ] && problems+="$unixdir left behind; "
  for key in 'Services\EventLog\Application\Zephra' 'Services\logmgrd'; do
    wine reg query "HKLM\\SYSTEM\\CurrentControlSet\\$key" >/dev/null 2>&1 &&
      problems+="$key left behind; "
  done
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\logmgr' >/dev/null 2>&1 &&
    problems+="uninstall entry left behind; "
  [ -e "$data/port" ] && problems+="port file left behind; "
  [ "$(tr -d '\r' <"$data/log/Zephra.log" 2>/dev/null | grep -c "| $marker from ")" = 2 ] ||
    problems+="the service's log lacks the messages; "
  python3 scripts/windows/service_events_check.py "$services_trace" "$trace_start" \
    'C:\ProgramData\logmgr\port' 2 || problems+="service events; "
  if [ -z "$problems" ]; then
    pass "$1: installer (/S) put files, event source and running service in place; the uninstaller removed them"
  else
    tail -5 "$2.installer.log"
    fail "$1: installer: $problems"
  fi
}

echo "=== windows: runner check"
runner_check i686-w64-mingw32 || true
runner_check x86_64-w64-mingw32 || true

for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
  dir="$root/build-$triple"
  echo "=== windows: $triple build"
  if ! build "$triple" "$dir"; then
    tail -40 "$dir.configure.log" "$dir.build.log"
    fail "$triple: build"
    continue
  fi
  pass "$triple: DLL, tools and tests built"
  check_exports "$triple" "$dir"
  echo "=== windows: $triple suite under wine"
  run_suite "$triple" "$dir"
  if [ "$triple" = i686-w64-mingw32 ]; then
    echo "=== windows: installed package"
    consumer_check "$triple" "$dir"
    echo "=== windows: event log records"
    eventlog_check "$dir"
    loader=/usr/lib/wine/wine
  else
    loader=/usr/lib/wine/wine64
  fi
  echo "=== windows: $triple logmgrd.exe stopped by Ctrl-C"
  daemon_stop_check "$dir" "$loader"
  echo "=== windows: $triple ZIP package and installer"
  package_check "$triple" "$dir"
  width=32
  [ "$triple" = x86_64-w64-mingw32 ] && width=64
  installer_check "$triple" "$dir" "$width"
done

echo "windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
