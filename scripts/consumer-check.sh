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
echo "consumer-check: ok (find_package, pkg-config, installed tools)"
