#!/bin/sh
# The packing fill of every sheet in a folder: for the rows and packed
# layouts without a size limit and without padding, the sum of the sprite
# boxes' areas over the page's area, as a Markdown table.
#
# Usage: bench/fill_table.sh TOOL SHEET...   (backgrounds found with "auto")
set -eu
tool=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "| sheet | sprites | rows page | rows fill | packed page | packed fill |"
echo "|---|---:|---:|---:|---:|---:|"
for sheet in "$@"; do
  line="| $(basename "$sheet")"
  for layout in rows packed; do
    rm -rf "$work/out"
    "$tool" --quiet --background auto --pad 0 --layout "$layout" --json --out "$work/out" "$sheet" >/dev/null
    line="$line$(python3 - "$work/out"/*_result.json "$layout" <<'PY'
import json, sys
atlas = json.load(open(sys.argv[1]))
boxes = sum(f["frame"]["w"] * f["frame"]["h"] for f in atlas["frames"].values())
size = atlas["meta"]["size"]
count = "" if sys.argv[2] == "packed" else " | %d" % len(atlas["frames"])
print("%s | %dx%d | %.1f %%" % (count, size["w"], size["h"], 100.0 * boxes / (size["w"] * size["h"])), end="")
PY
)"
  done
  echo "$line |"
done
