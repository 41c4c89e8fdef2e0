#!/bin/sh
# Makes the README's pictures from the example sheet with the built tool:
# docs/example_preview.png (every cut box outlined and numbered) and
# docs/example_packed.png (the sprites packed, 1 pixel apart).
#
# Usage: docs/make_pictures.sh [TOOL]   (default build/spritestrip)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$top/build/spritestrip}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" --quiet --background 255,0,255 --layout packed --pad 1 --preview --out "$work" \
  "$top/examples/roguelike_characters_magenta.png" >/dev/null
cp "$work/roguelike_characters_magenta_preview.png" "$top/docs/example_preview.png"
cp "$work/roguelike_characters_magenta_result.png" "$top/docs/example_packed.png"
