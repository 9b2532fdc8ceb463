#!/usr/bin/env bash
# What a partner on a direct link costs the real program, measured on the
# current X display: run it through tests/x11/withdesktop.sh, which starts
# Xvfb and a window manager. Starts the stand-in and the program (Alice, her
# event-loop turns timed by libturnwatch.so, links accepted at once), signs
# her on through tavemo-linkpartner, which then plays Bob as its arguments
# say (tavemo-linkpartner --help) and prints the figures.
#   tests/x11/withdesktop.sh bench/linkpartner.sh [--width PX] [--then COMMAND] -- PARTNER-ARGS...
# --width PX   the conversation window's width once the link is up
# --then CMD   run CMD (with WORK, HOME_ALICE and WINDOW set) once the link is
#              up, e.g. to have the member send a file through the window;
#              what it writes to $WORK/marks.txt is printed at the end
# --sounds on|off  on: the program plays its sounds into a PulseAudio server
#              of the run's own with a null sink (as tableburst_bench does);
#              off: the member's sounds are switched off. Unset: neither.
# With TAVEMO_LINKPARTNER_KEEP set, the work folder (the program's data, its
# turns, the logs and a screenshot at the end, screen.png) is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${TAVEMO_BUILD_DIR:-build}/bin

width=
then_cmd=
sounds=
while [ $# -gt 0 ]; do
  case $1 in
    --width) width=$2; shift 2 ;;
    --then) then_cmd=$2; shift 2 ;;
    --sounds) sounds=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "linkpartner.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
command -v xdotool >/dev/null || { echo "linkpartner.sh: xdotool is missing" >&2; exit 1; }

work=$(mktemp -d)
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${TAVEMO_LINKPARTNER_KEEP:-}" ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap stop EXIT

# The port a starting process prints in FILE, matched by the sed pattern.
port_in() {
  local file=$1 pattern=$2 port=
  for _ in $(seq 100); do
    port=$(sed -n "$pattern" "$file")
    [ -n "$port" ] && { echo "$port"; return; }
    sleep 0.1
  done
  cat "$file" >&2
  return 1
}

"$bin/tavemo-standin" --port 0 --data "$work/server" >"$work/standin.log" 2>&1 &
pids+=($!)
server=$(port_in "$work/standin.log" 's/^tavemo-standin listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p')

"$bin/tavemo-linkpartner" --server "$server" --proxy 0 --pid-file "$work/tavemo.pid" \
  --home "$work/alice" --turns "$work/turns.txt" "$@" >"$work/partner.out" 2>&1 &
partner=$!
pids+=($partner)
proxy=$(port_in "$work/partner.out" 's/^proxy on \([0-9]*\).*/\1/p')

"$bin/tavemo-seed" --home "$work/alice" --port "$proxy" --account Alice
sed -i 's/^\[%General\]$/&\nautoaccept=1/' "$work/alice/settings.ini"
case $sounds in
  off) printf '\n[Sounds]\nPlay=0\n' >>"$work/alice/settings.ini" ;;
  on)
    mkdir "$work/pulse"
    HOME=$work/pulse XDG_RUNTIME_DIR=$work/pulse pulseaudio --daemonize=no --exit-idle-time=-1 \
      --use-pid-file=no -n --log-level=notice --log-target=stderr \
      -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
      -L "module-null-sink sink_name=tavemo_bench" 2>"$work/pulse.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -S "$work/pulse/native" ] && break; sleep 0.1; done
    [ -S "$work/pulse/native" ] || { cat "$work/pulse.log" >&2; exit 1; }
    export PULSE_SERVER=unix:$work/pulse/native
    ;;
  '') ;;
  *) echo "linkpartner.sh: --sounds takes on or off" >&2; exit 2 ;;
esac
TAVEMO_HOME=$work/alice LD_PRELOAD=$(realpath "$bin/libturnwatch.so") TAVEMO_TURNWATCH=$work/turns.txt \
  "$bin/tavemo" >"$work/tavemo.log" 2>&1 &
pids+=($!)
echo $! >"$work/tavemo.pid"

# The login window, then the password prompt (no keyring answers here),
# which has the same title; tried again where a loaded machine lost a key.
signed_on() { grep -q 'signed on' "$work/partner.out"; }
login=$(xdotool search --sync --onlyvisible --name '^Tavemo Chat Login\.$' | head -n1)
prompt() { xdotool search --onlyvisible --name '^Tavemo Chat Login\.$' | grep -vx "$login" | head -n1 || true; }
for _ in 1 2 3 4 5; do
  signed_on && break
  if [ -z "$(prompt)" ]; then
    sleep 0.5
    xdotool windowactivate --sync "$login" key Return || true
    for _ in $(seq 50); do [ -n "$(prompt)" ] && break; sleep 0.2; done
  fi
  p=$(prompt)
  [ -n "$p" ] && { xdotool windowactivate --sync "$p" && xdotool type --delay 20 alice-pass && xdotool key Return || true; }
  for _ in $(seq 75); do signed_on && break; sleep 0.2; done
done
signed_on || { echo "linkpartner.sh: the member did not sign on" >&2; exit 1; }

if [ -n "$width$then_cmd" ]; then
  until grep -q 'ready for the member' "$work/partner.out" 2>/dev/null; do
    kill -0 "$partner" 2>/dev/null || break
    sleep 0.2
  done
  window=$(xdotool search --onlyvisible --name '^Private Messages' | head -n1 || true)
  if [ -n "$width" ] && [ -n "$window" ]; then
    height=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    xdotool windowsize "$window" "$width" "$height"
  fi
  if [ -n "$then_cmd" ]; then
    WORK=$work HOME_ALICE=$work/alice WINDOW=$window bash -c "$then_cmd" &
    then_pid=$!
  fi
fi

status=0
wait "$partner" || status=$?
[ -n "${then_pid:-}" ] && { wait "$then_pid" || true; }
cat "$work/partner.out"
[ -f "$work/marks.txt" ] && cat "$work/marks.txt"
[ "$status" -eq 0 ] || { echo "--- program:"; tail -20 "$work/tavemo.log"; }
exit "$status"
