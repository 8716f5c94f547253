#!/usr/bin/env bash
# The main job: builds logmgr, starts the log service in an example host that
# logs in-process and from a client process over TCP, then shows the log file
# and the matching journal entries.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/journald.sh start >/dev/null
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DLOGMGR_BUILD_TESTS=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" >/dev/null
logdir=$(mktemp -d /tmp/logmgr-demo-XXXXXX)
build-demo/examples/example_host "$logdir" build-demo/examples/example_client
echo "--- journal entries of source Zephra"
journalctl -D /run/log/journal -t Zephra --no-pager -n 5 -o short
