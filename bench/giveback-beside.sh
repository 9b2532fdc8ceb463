#!/usr/bin/env bash
# What giving freed memory back costs the UI thread, and what it gains: the
# program's heap as it runs (jemalloc's background threads give back what
# a burst freed) beside the same heap giving nothing back, by turns, in the
# server-growth test's run of every kind of server message at its largest.
# Each run's event-loop turns of 100 ms or more come from libturnwatch.so:
# how many, how many of 250 ms or more, and how many of those spent most of
# their wall time neither on a processor nor waiting for one (a lock); the
# settled growth is the test's own, once each part's messages were handled.
#   bench/giveback-beside.sh [PAIRS]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${TAVEMO_BUILD_DIR:-build}/bin
pairs=${1:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-6s %-8s %9s %9s %8s %9s %s\n' run heap '>=100ms' '>=250ms' blocked 'growth' 'load'
for i in $(seq "$pairs"); do
  for heap in given kept; do
    conf=()
    [ "$heap" = kept ] && conf=("MALLOC_CONF=background_thread:false,dirty_decay_ms:-1,muzzy_decay_ms:-1")
    rm -f "$work/turns"
    load=$(cut -d' ' -f1 /proc/loadavg)
    env "${conf[@]}" TAVEMO_TURNWATCH="$work/turns" TAVEMO_TURNWATCH_MS=100 \
      LD_PRELOAD="$(realpath "$bin/libturnwatch.so")" QT_QPA_PLATFORM=offscreen \
      "$bin/app_servergrowth_uitest" --gtest_filter='*EveryKindInTurn*' >"$work/out" 2>&1 || true
    growth=$(sed -n 's/.*most resident growth \([0-9]*\) MB.*/\1 MB/p' "$work/out")
    touch "$work/turns"
    # Fields: end, own, processor, wall (ms).
    read -r long longer blocked < <(awk '$4 >= 100 { n++ } $4 >= 250 { m++ }
      $4 >= 100 && $4 - $3 > $4 / 2 && $2 - $3 > $4 / 2 { b++ }
      END { print n + 0, m + 0, b + 0 }' "$work/turns")
    printf '%-6s %-8s %9s %9s %8s %9s %s\n' "$i" "$heap" "$long" "$longer" "$blocked" "${growth:-?}" \
      "$load-$(cut -d' ' -f1 /proc/loadavg)"
  done
done
