#!/usr/bin/env bash
# Release build with benchmarks and tools, installed into a temporary prefix;
# then a tiny host is built against the installed package twice, with
# find_package(logmgr) and with pkg-config, and run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-release"
prefix=$(mktemp -d /tmp/logmgr-prefix-XXXXXX)
work=$(mktemp -d /tmp/logmgr-consumer-XXXXXX)
trap 'rm -rf "$prefix" "$work"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLOGMGR_BUILD_TESTS=OFF \
  -DLOGMGR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >"$build.log" 2>&1 || { tail -50 "$build.log"; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null

# Exported symbols: the API is visible, the platform layer is not.
so="$prefix/lib/liblogmgr.so"
[ -e "$so" ] || so=$(ls "$prefix"/lib*/liblogmgr.so | head -1)
# (Read once: with pipefail, grep -q closing the pipe early fails nm.)
symbols=$(nm -DC --defined-only "$so")
grep -q 'nsCLog::getLevelIntAsEnum' <<<"$symbols" \
  || { echo "consumer-check: API symbol not exported" >&2; exit 1; }
# (Exported classes may name platform types in private members; what must
# not be exported is anything defined in the platform namespace itself.)
if grep -qE '^[0-9a-f]+ [A-Za-z] ((vtable|typeinfo|typeinfo name) for )?logmgr::platform::' <<<"$symbols"; then
  echo "consumer-check: platform internals are exported" >&2; exit 1
fi

# The consumer host: the example under examples/consumer.
cp -r "$root/examples/consumer/." "$work/"
cmake -S "$work" -B "$work/build-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/build-cmake" >/dev/null
LD_LIBRARY_PATH="$prefix/lib" "$work/build-cmake/consumer" | tee "$work/out-cmake.txt"

pcdir=$(dirname "$(find "$prefix" -name logmgr.pc | head -1)")
# shellcheck disable=SC2046
g++ -std=c++17 -o "$work/consumer-pc" "$work/consumer.cpp" \
  $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs logmgr)
LD_LIBRARY_PATH="$prefix/lib" "$work/consumer-pc" | tee "$work/out-pc.txt"
grep -q "consumer: ok" "$work/out-cmake.txt" && grep -q "consumer: ok" "$work/out-pc.txt"

# The installed tools find the installed library through their run path (no
# LD_LIBRARY_PATH); the installed Python client reaches the same service.
for file in bin/logmgrd bin/zplog share/logmgr/python/zplog_client.py \
  share/logmgr/systemd/logmgrd.service share/logmgr/lnav/zephra_log.json \
  share/logmgr/logrotate/logmgr include/logmgr/spdlog_sink.h; do
  [ -e "$prefix/$file" ] || { echo "consumer-check: $file is not installed" >&2; exit 1; }
done
"$prefix/bin/logmgrd" --base-dir "$work" -- sh -c \
  '"$1" "installed zplog works" && python3 "$2" "installed Python client works"' \
  sh "$prefix/bin/zplog" "$prefix/share/logmgr/python/zplog_client.py" 2>"$work/logmgrd.err" \
  || { cat "$work/logmgrd.err" >&2; exit 1; }
grep -q "installed zplog works" "$work/log/Zephra.log" &&
  grep -q "installed Python client works" "$work/log/Zephra.log" \
  || { echo "consumer-check: installed tools did not log" >&2; exit 1; }

# The installed systemd unit: systemd finds nothing to object to in it, and
# the service it describes publishes its port in /run/logmgr/port, where
# the installed zplog and Python client find it with neither ZPLOGPORT nor
# ZPLOGPORT_FILE set. Where systemd runs, the unit itself is started (as a
# runtime unit, gone at the next boot); elsewhere its ExecStart line is run
# as systemd would run it, in the directories it would make. Skipped when a
# logmgr service already owns those directories.
unit="$prefix/share/logmgr/systemd/logmgrd.service"
verified=$(systemd-analyze verify "$unit" 2>&1) && [ -z "$verified" ] ||
  { echo "consumer-check: systemd-analyze verify: $verified" >&2; exit 1; }
if [ -e /run/logmgr ] || [ -e /var/log/logmgr ]; then
  echo "consumer-check: /run/logmgr or /var/log/logmgr exists: the unit's own run is skipped"
else
  marker="unit-check-$$"
  if [ -d /run/systemd/system ]; then
    cp "$unit" /run/systemd/system/logmgrd.service
    systemctl daemon-reload
    systemctl start logmgrd
    stop_unit() { systemctl stop logmgrd; }
  else
    mkdir -m 0755 /run/logmgr /var/log/logmgr
    exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
    # shellcheck disable=SC2086
    $exec_start 2>"$work/unit.err" &
    unit_pid=$!
    stop_unit() { kill -TERM "$unit_pid" && wait "$unit_pid"; }
  fi
  for _ in $(seq 1 100); do [ -s /run/logmgr/port ] && break; sleep 0.1; done
  status=0
  env -u ZPLOGPORT -u ZPLOGPORT_FILE "$prefix/bin/zplog" "$marker from zplog" || status=1
  env -u ZPLOGPORT -u ZPLOGPORT_FILE python3 "$prefix/share/logmgr/python/zplog_client.py" \
    "$marker from Python" || status=1
  stop_unit || status=1
  [ -e /run/logmgr/port ] && { echo "consumer-check: the port file outlived the service" >&2; status=1; }
  [ "$(grep -c "| $marker from " /var/log/logmgr/Zephra.log)" = 2 ] || status=1
  if [ -d /run/systemd/system ]; then
    rm -f /run/systemd/system/logmgrd.service
    systemctl daemon-reload
  fi
  rm -rf /run/logmgr /var/log/logmgr
  [ "$status" = 0 ] || { cat "$work/unit.err" 2>/dev/null >&2; echo "consumer-check: the unit's service" >&2; exit 1; }
fi
echo "consumer-check: ok (find_package, pkg-config, installed tools, systemd unit and its port file)"
