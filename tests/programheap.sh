#!/usr/bin/env bash
# Fails when the program does not run on its own heap, jemalloc with the
# thread that gives back what a burst of messages freed once the UI thread
# is quiet (set up in src/app/heap): a link that drops the library or the
# setup leaves the program holding the size of its largest burst. $1,
# started on the offscreen platform over an empty data folder, must show
# that thread among its own.
set -u
home=$(mktemp -d)
TAVEMO_HOME=$home XDG_CONFIG_HOME=$home DBUS_SESSION_BUS_ADDRESS=unix:path=$home/no-bus \
  QT_QPA_PLATFORM=offscreen "$1" >"$home/log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 600); do
  if cat /proc/"$pid"/task/*/comm 2>/dev/null | grep -qx 'heap giveback'; then
    echo "$1 gives freed memory back on its heap's own thread"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
echo "$1 runs no thread that gives its heap's freed memory back:"
cat "$home/log"
exit 1
