#!/usr/bin/env bash
# Fails when the program needs a library that it is meant to load only when
# first used (network and web requests, media, printing, keyring): checked
# with readelf on $1.
set -u
bad=$(readelf -d "$1" | grep NEEDED | grep -oE 'lib(Qt6(Network|Multimedia|PrintSupport)|qt6keychain|curl)[^]]*')
if [ -n "$bad" ]; then
  echo "$1 needs at start: $bad"
  exit 1
fi
echo "$1 loads its network, media, printing and keyring libraries when first used"
