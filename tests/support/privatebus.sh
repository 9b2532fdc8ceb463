#!/usr/bin/env bash
# Runs a test program on a session bus of its own (privatebus.conf), stopped
# when the program ends, so a keyring test reaches only the Secret Service it
# starts itself, never the keyring of the machine. TAVEMO_PRIVATE_BUS holds
# the bus's address, for the test to check that it runs on it.
#   privatebus.sh PROGRAM [ARGS...]
set -euo pipefail
if ! command -v dbus-run-session >/dev/null; then
  echo "privatebus.sh: dbus-run-session is missing (scripts/setup installs it)" >&2
  exit 1
fi
# Freed memory is overwritten at once (glibc: no per-thread cache and a fill
# byte; AddressSanitizer: its fill), so that a use after free inside the
# keyring's own libraries, which no sanitizer watches, crashes the test.
export GLIBC_TUNABLES=glibc.malloc.tcache_count=0 MALLOC_PERTURB_=165
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_free_fill_size=4096:free_fill_byte=165"
exec dbus-run-session --config-file="$(dirname "$0")/privatebus.conf" -- \
  sh -c 'TAVEMO_PRIVATE_BUS=$DBUS_SESSION_BUS_ADDRESS exec "$@"' privatebus "$@"
