#!/usr/bin/env bash
# The main job: builds logmgr, starts logmgrd with a temporary directory
# around a short demo script that logs through zplog and the Python client,
# then prints the log file and the matching journal entries.
#
#   scripts/demo.sh                          builds into build-demo first
#   LOGMGR_BUILD_DIR=DIR scripts/demo.sh     uses (and builds) DIR instead
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${LOGMGR_BUILD_DIR:-$root/build-demo}

scripts/install-deps.sh
scripts/journald.sh start >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLOGMGR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target logmgrd zplog >/dev/null

work=$(mktemp -d /tmp/logmgr-demo-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Marks this run's entries, so that older ones in the journal are not shown.
marker="demo-$$-$(date +%s)"

cat >"$work/demo-script.sh" <<'SCRIPT'
#!/bin/sh
# Runs as the command of logmgrd, so ZPLOGPORT is already set.
set -e
marker=$1
echo "demo script: the service listens on ZPLOGPORT=$ZPLOGPORT"
zplog "$marker: hello from zplog"
printf '%s\n' "$marker: piped line one" "$marker: piped line two" | zplog -l warn
zplog -t syslog -l error "$marker: an error for the journal, from zplog"
python3 - "$marker" <<'PY'
import sys
from zplog_client import ZplogClient, zplog

marker = sys.argv[1]
zplog(marker + ": hello from Python")
with ZplogClient() as log:
    log.log(marker + ": a Python debug line", level="debug")
    log.log(marker + ": a Python warning for the journal", level="warn", target="syslog")
PY
SCRIPT

echo "=== logmgrd --base-dir $work -- sh demo-script.sh"
PATH="$build/tools:$PATH" PYTHONPATH="$root/clients/python" PYTHONDONTWRITEBYTECODE=1 \
  "$build/tools/logmgrd" --base-dir "$work" -- sh "$work/demo-script.sh" "$marker"

echo "=== log file $work/log/Zephra.log"
cat "$work/log/Zephra.log"
echo "=== journal entries of this run (journalctl -D /run/log/journal -t Zephra -g $marker)"
# journald stores entries shortly after they are sent: wait for the two.
for _ in $(seq 1 50); do
  count=$(journalctl -D /run/log/journal -t Zephra --no-pager -o cat -g "$marker" | wc -l)
  [ "$count" -ge 2 ] && break
  sleep 0.1
done
journalctl -D /run/log/journal -t Zephra --no-pager -o short -g "$marker"
