#!/usr/bin/env bash
# Checks the sources first: no #include reaches up a layer
# (scripts/check-layers.py), and every C++ file is laid out as .clang-format
# says (scripts/check-format.sh). Then builds logmgr and runs every test: the
# suite under AddressSanitizer+UBSan, again under ThreadSanitizer, then an
# install into a temporary prefix with an outside consumer built against it
# (CMake package and pkg-config), and a short run of the frame reader's fuzz
# target; last, the Windows leg: the DLL, tools and tests cross-built with
# mingw-w64 and run under wine (scripts/windows-test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/install-deps.sh
journald=$(scripts/journald.sh start)
trap '[ "$journald" = started ] && scripts/journald.sh stop' EXIT
# Keep the kernel from handing the service's ports (34364-34463) out as
# ephemeral source ports while the tests run; best effort.
sysctl -q -w net.ipv4.ip_local_reserved_ports=34364-34463 2>/dev/null || true

passed=0
failed=0
run_suite() { # run_suite SANITIZER
  local san=$1
  local dir="$root/build-$san" log
  echo "=== $san: build"
  cmake -S "$root" -B "$dir" -DLOGMGR_SANITIZE="$san" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1 -g" >/dev/null
  cmake --build "$dir" -j"$jobs" >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; return 1; }
  echo "=== $san: ctest"
  log="$dir.ctest.log"
  local rc=0
  (cd "$dir" && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$log" || rc=1
  local total fails
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log" | tail -1)
  fails=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  passed=$((passed + ${total:-0} - ${fails:-0}))
  failed=$((failed + ${fails:-1}))
  return $rc
}

status=0
echo "=== layers: no #include reaches up a layer"
if python3 scripts/check-layers.py; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi
echo "=== format: every C++ file laid out as .clang-format says"
if scripts/check-format.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
run_suite address || status=1
run_suite thread || status=1

echo "=== release build, install and outside consumer"
if scripts/consumer-check.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi

echo "=== fuzz: frame reader, 200000 runs"
if scripts/fuzz.sh >"$root/build-fuzz.log" 2>&1; then
  grep -E "^(Done|DONE)|stat::number_of_executed_units" "$root/build-fuzz.log" || true
  passed=$((passed + 1))
else
  tail -40 "$root/build-fuzz.log"; failed=$((failed + 1)); status=1
fi

echo "=== windows: cross-build with mingw-w64, suite under wine"
windows_log="$root/build-windows.log"
scripts/windows-test.sh 2>&1 | tee "$windows_log" || status=1
windows_passed=$(sed -n 's/^windows: \([0-9]*\) passed, \([0-9]*\) failed$/\1/p' "$windows_log" | tail -1)
windows_failed=$(sed -n 's/^windows: \([0-9]*\) passed, \([0-9]*\) failed$/\2/p' "$windows_log" | tail -1)
passed=$((passed + ${windows_passed:-0}))
failed=$((failed + ${windows_failed:-1}))

echo "$passed passed, $failed failed"
exit $status
