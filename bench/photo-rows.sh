#!/usr/bin/env bash
# The time until the real program shows a partner's photo, and what it and
# its picture decoder take in memory meanwhile, for photos as cameras and
# phones write them: one run of bench/linkpartner.sh a row, on the current X
# display (run it through tests/x11/withdesktop.sh). The photos are made with
# ImageMagick, mostly in one colour with some grain, so that the partner can
# tell from the screen when one shows.
#   tests/x11/withdesktop.sh bench/photo-rows.sh [ROW...]
# With TAVEMO_BUILD_DIR set, that build's program is measured.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "photo-rows.sh: ImageMagick's convert is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
colour='#c828c8'

# Writes the JPEG $1 again with $3 inserted at byte $2.
insert_at() {
  local file=$1 at=$2 extra=$3
  { head -c "$at" "$file"; cat "$extra"; tail -c +"$((at + 1))" "$file"; } >"$file.new"
  mv "$file.new" "$file"
}

# 1.2 MB of XMP in APP1 segments right after the start of image.
metadata_first() {
  local body=$work/app1
  # The length counts itself: 2 + 29 + 63000 = 0xf637.
  { printf '\xff\xe1\xf6\x37'; printf 'http://ns.adobe.com/xap/1.0/\0'; head -c 63000 /dev/zero | tr '\0' ' '; } >"$body"
  for _ in $(seq 19); do cat "$body"; done >"$work/segments"
  insert_at "$1" 2 "$work/segments"
}

# Two stray bytes after the first segment.
stray_bytes() {
  local length
  length=$(od -An -tu1 -j4 -N2 "$1" | awk '{print $1 * 256 + $2}')
  printf '\0\0' >"$work/stray"
  insert_at "$1" "$((4 + length))" "$work/stray"
}

# name size format alteration convert-options...
rows=(
  "Baseline420At12Mpx 4000x3000 jpg - -sampling-factor 2x2 -quality 92"
  "Progressive444At12Mpx 4000x3000 jpg - -sampling-factor 1x1 -interlace Plane -quality 92"
  "Progressive444At16Mpx 4608x3456 jpg - -sampling-factor 1x1 -interlace Plane -quality 92"
  "Progressive444At24Mpx 6000x4000 jpg - -sampling-factor 1x1 -interlace Plane -quality 92"
  "Progressive420At24Mpx 6000x4000 jpg - -sampling-factor 2x2 -interlace Plane -quality 92"
  "Baseline444At24Mpx 6000x4000 jpg - -sampling-factor 1x1 -quality 92"
  "Baseline420At40Mpx 7300x5475 jpg - -sampling-factor 2x2 -quality 92"
  "Baseline420At48Mpx 8000x6000 jpg - -sampling-factor 2x2 -quality 92"
  "Baseline420At50Mpx 8160x6120 jpg - -sampling-factor 2x2 -quality 92"
  "ProgressiveCmykAt12Mpx 4000x3000 jpg - -colorspace CMYK -interlace Plane -quality 92"
  "MetadataBeforeTheFrame 4000x3000 jpg metadata_first -sampling-factor 2x2 -quality 92"
  "StrayBytesBetweenSegments 4000x3000 jpg stray_bytes -sampling-factor 2x2 -quality 92"
  "Png16Bit 3000x3000 png - -depth 16"
)

for row in "${rows[@]}"; do
  read -r name size format alteration options <<<"$row"
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
  photo=$work/photo.$format
  # shellcheck disable=SC2086 # the options are words
  convert -size "$size" "xc:$colour" -attenuate 0.15 +noise Gaussian $options "$photo"
  [ "$alteration" = - ] || "$alteration" "$photo"
  echo "== $name: $(stat -c %s "$photo") bytes"
  bench/linkpartner.sh -- --picture-file "$photo" --colour "$colour" 2>&1 |
    grep -E 'shown|resident peak|with the picture decoder|program processor|load before' || true
done
