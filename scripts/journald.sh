#!/usr/bin/env bash
# journald.sh start|stop: makes sure a systemd-journald accepts entries on
# /run/systemd/journal/socket. start launches one only when none runs and
# then prints "started"; a caller that saw it calls stop to end that one.
set -u
pidfile=/tmp/logmgr-journald.pid
socket=/run/systemd/journal/socket

case "${1:-}" in
start)
  if [ -S "$socket" ] && pgrep -x systemd-journal >/dev/null 2>&1; then exit 0; fi
  mkdir -p /run/systemd/journal /run/log/journal
  /lib/systemd/systemd-journald >/tmp/logmgr-journald.out 2>&1 &
  echo $! >"$pidfile"
  for _ in $(seq 1 100); do
    if [ -S "$socket" ]; then echo started; exit 0; fi
    sleep 0.1
  done
  echo "journald.sh: systemd-journald did not create $socket" >&2
  exit 1
  ;;
stop)
  if [ -f "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  fi
  ;;
*)
  echo "usage: journald.sh start|stop" >&2
  exit 2
  ;;
esac
