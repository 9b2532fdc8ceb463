#!/usr/bin/env bash
# What giving freed memory back costs the UI thread, and what it gains: the
# program's heap (given back once the UI thread is quiet) beside the same
# heap giving nothing back, by turns, in the server-growth test's run of
# every kind of server message at its largest. The test writes the server's
# side from a thread of its own, so the UI thread's turns are the client's.
# Each run's event-loop turns of 100 ms or more come from libturnwatch.so:
# how many, how many of 250 ms or more, and how many of those spent most of
# their wall time neither on a processor nor waiting for one (a lock); then
# the pages the UI thread faulted in, and the settled growth, the test's
# own, once each part's messages were handled.
#   bench/giveback-beside.sh [PAIRS]
set -euo pipefail
bin=$(realpath "${TAVEMO_BUILD_DIR:-$(dirname "$0")/../build}")/bin
pairs=${1:-3}
for test in app_servergrowth_uitest app_servergrowth_kept libturnwatch.so; do
  [ -e "$bin/$test" ] || { echo "no $bin/$test: build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-4s %-6s %8s %8s %8s %9s %9s %s\n' run heap '>=100ms' '>=250ms' blocked 'ui faults' growth load
for i in $(seq "$pairs"); do
  for heap in given kept; do
    test=app_servergrowth_uitest
    [ "$heap" = kept ] && test=app_servergrowth_kept
    rm -f "$work/turns"
    load=$(cut -d' ' -f1 /proc/loadavg)
    TAVEMO_TURNWATCH="$work/turns" TAVEMO_TURNWATCH_MS=100 \
      LD_PRELOAD="$bin/libturnwatch.so" QT_QPA_PLATFORM=offscreen \
      "$bin/$test" --gtest_filter='*EveryKindInTurn*' >"$work/out" 2>&1 || true
    growth=$(sed -n 's/.*most resident growth \([0-9]*\) MB.*/\1 MB/p' "$work/out")
    faults=$(sed -n 's/.*: \([0-9]*\) pages faulted in on the UI thread.*/\1/p' "$work/out")
    touch "$work/turns"
    # Fields: end, own, processor, wall (ms), faults.
    read -r long longer blocked < <(awk '$4 >= 100 { n++ } $4 >= 250 { m++ }
      $4 >= 100 && $4 - $3 > $4 / 2 && $2 - $3 > $4 / 2 { b++ }
      END { print n + 0, m + 0, b + 0 }' "$work/turns")
    printf '%-4s %-6s %8s %8s %8s %9s %9s %s\n' "$i" "$heap" "$long" "$longer" "$blocked" "${faults:-?}" \
      "${growth:-?}" "$load-$(cut -d' ' -f1 /proc/loadavg)"
  done
done
