#!/usr/bin/env bash
# The real program's table burst with sounds on and off, by turns, to set
# beside tableburst_bench: each client is a fresh program signed on through
# bench/linkpartner.sh (the stand-in in a process of its own, the burst
# written by tavemo-linkpartner, another process), on the current X display;
# run it through tests/x11/withdesktop.sh for Xvfb with a window manager.
# Prints each client's median frames a second, each pair's on/off and the
# pairs' median with their range, and the machine's load before and after.
# With --beside-bench, each real pair is followed by one pair of
# tableburst_bench, so that both meet the same load, and both are printed.
#   tests/x11/withdesktop.sh bench/tableburst-real.sh [--pairs N] [--hands N] [--rounds N] [--beside-bench]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${TAVEMO_BUILD_DIR:-build}/bin

pairs=5
hands=3000
rounds=4
beside=
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift 2 ;;
    --hands) hands=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --beside-bench) beside=1; shift ;;
    *) echo "tableburst-real.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

# One client's median frames a second, its bursts' lines on stderr.
client() {
  local out
  out=$(bench/linkpartner.sh --sounds "$1" -- --table-burst "$hands" --rounds "$rounds" 2>&1) || {
    echo "$out" >&2
    return 1
  }
  grep '^burst ' <<<"$out" | sed "s/^/  sounds $1: /" >&2
  sed -n 's/.* a burst: median \([0-9]*\) frames\/s.*/\1/p' <<<"$out"
}

# One pair of the benchmark's: its on/off, its lines on stderr.
bench_pair() {
  local out
  out=$(TAVEMO_BURST_PAIRS=1 "$bin/tableburst_bench" 2>&1) || {
    echo "$out" >&2
    return 1
  }
  grep -E '^  (sounds|the UI)' <<<"$out" | sed 's/^/  bench: /' >&2
  sed -n 's/.*on as a share of off, each pair: median \([0-9]*\)%.*/\1/p' <<<"$out" | awk '{ printf "%.3f", $1 / 100 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

load_before=$(cut -d' ' -f1 /proc/loadavg)
ons=() offs=() ratios=() benches=()
for ((i = 1; i <= pairs; i++)); do
  on=$(client on)
  off=$(client off)
  ons+=("$on") offs+=("$off")
  ratios+=("$(ratio "$on" "$off")")
  line="pair $i: on $on, off $off frames/s: on/off ${ratios[-1]}"
  if [ -n "$beside" ]; then
    benches+=("$(bench_pair)")
    line+="; the benchmark's pair beside it: ${benches[-1]}"
  fi
  echo "$line (load $(cut -d' ' -f1 /proc/loadavg))"
done
load_after=$(cut -d' ' -f1 /proc/loadavg)

# median, least and most of the arguments
spread() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "median %g (%g to %g)", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2, v[1], v[NR] }'; }
echo "$hands hands in one write, $pairs programs with sounds on and $pairs off by turns; load $load_before before, $load_after after, on $(nproc) processors:"
echo "  sounds on:  frames/s $(spread "${ons[@]}")"
echo "  sounds off: frames/s $(spread "${offs[@]}")"
echo "  on/off:     $(spread "${ratios[@]}")"
[ -n "$beside" ] && echo "  tableburst_bench beside it, on/off: $(spread "${benches[@]}")"
exit 0
