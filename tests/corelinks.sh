#!/usr/bin/env bash
# Fails when a program that must run without a display needs a display
# library: every file listed in $1 is checked with readelf.
set -u
status=0
while IFS= read -r binary; do
  [ -n "$binary" ] || continue
  if [ ! -f "$binary" ]; then
    echo "missing: $binary"
    status=1
    continue
  fi
  bad=$(readelf -d "$binary" | grep NEEDED | grep -oE 'libQt6(Gui|Widgets|Multimedia|OpenGL)[^]]*')
  if [ -n "$bad" ]; then
    echo "$binary needs: $bad"
    status=1
  fi
done <"$1"
[ $status -eq 0 ] && echo "$(grep -c . "$1") programs need no display library"
exit $status
