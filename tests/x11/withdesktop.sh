#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own (Xvfb) with a window
# manager (openbox), as a member's desktop would place, frame, minimise and
# restore its windows; both are stopped when the program ends. Listing the
# tests needs no display. The screen is 1280x1024 unless TAVEMO_SCREEN names
# another size (WIDTHxHEIGHT).
#   withdesktop.sh PROGRAM [ARGS...]
set -uo pipefail
case " $* " in
  *" --gtest_list_tests"*) exec "$@" ;;
esac
for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "withdesktop.sh: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done

screen=${TAVEMO_SCREEN:-1280x1024}
if ! [[ $screen =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "withdesktop.sh: TAVEMO_SCREEN=$screen is no WIDTHxHEIGHT" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=
wm_pid=
stop() {
  # A test may have left it held (stopped): it ends only once it runs again.
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && kill -CONT "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT

# await PID TEST...: waits up to a minute for TEST to hold while PID lives.
await() {
  local pid=$1
  shift
  for _ in $(seq 1200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  "$@"
}

# Xvfb picks a free display and writes its number once it accepts clients.
# On a loaded machine it may take many seconds; where two start at once both
# may pick one display, and the later one ends: it is started again.
for attempt in 1 2 3; do
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  await "$xvfb_pid" test -s "$work/display" && break
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  echo "withdesktop.sh: Xvfb did not start (try $attempt):" >&2
  cat "$work/xvfb.log" >&2
done
if [ ! -s "$work/display" ]; then
  echo "withdesktop.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
# The window manager runs its start-up command once it has taken the screen.
HOME="$work" openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
wm_pid=$!
if ! await "$wm_pid" test -e "$work/wm-ready"; then
  cat "$work/openbox.log" >&2
  echo "withdesktop.sh: the window manager did not start" >&2
  exit 1
fi

# The tests that hold the window manager, as a loaded machine does, find it here.
TAVEMO_WM_PID=$wm_pid QT_QPA_PLATFORM=xcb "$@"
status=$?
if [ "$status" -ne 0 ] && [ -s "$work/openbox.log" ]; then
  echo "--- window manager log:" >&2
  cat "$work/openbox.log" >&2
fi
exit "$status"
