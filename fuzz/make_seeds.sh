#!/usr/bin/env bash
# Assembles the seed inputs of every harness below OUT_DIR, fresh each time:
# the images in tests/data and in any further folders given, sorted by
# format, and a few hand-made sheets for the cut and budget harnesses.
# Nothing here is committed; only regression files are.
#
# Usage: fuzz/make_seeds.sh OUT_DIR [IMAGE_DIR...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out=${1:?usage: make_seeds.sh OUT_DIR [IMAGE_DIR...]}
shift

# Larger files slow every mutation down and add little a small file lacks.
max_bytes=65536

rm -rf "$out"
mkdir -p "$out"/{read_image,tga,bmp,gif,webp,cut,budget,deflate_libdeflate_join,png_direct,atlas}

# copy_images HARNESS PATTERN DIR: files matching PATTERN (case-insensitive)
# below DIR, named after their path so files of the same name stay apart.
copy_images() {
  local harness=$1 pattern=$2 dir=$3
  find "$dir" -type f -iregex "$pattern" -size -"$max_bytes"c -print0 |
    while IFS= read -r -d '' file; do
      local name=${file#"$dir"/}
      cp "$file" "$out/$harness/${name//\//_}"
    done
}

for dir in "$root/tests/data" "$@"; do
  [ -d "$dir" ] || continue
  copy_images read_image '.*\.\(png\|jpe?g\|tga\|bmp\|gif\|webp\)' "$dir"
  copy_images tga '.*\.tga' "$dir"
  copy_images bmp '.*\.bmp' "$dir"
  copy_images gif '.*\.gif' "$dir"
  copy_images webp '.*\.webp' "$dir"
  copy_images png_direct '.*\.png' "$dir"
  copy_images atlas '.*\.\(json\|xml\|atlas\|txt\)' "$dir"
done

# Cut inputs: width, height, format, alignment, background as ARGB
# (least significant byte first), then pixel bytes (missing ones are 0).
cut_seed() { printf "$2" > "$out/cut/$1"; }
# 4 x 3 RGBA on transparent black: three pixels, no two 4-connected.
cut_seed two_sprites_rgba '\x04\x03\x05\x03\x00\x00\x00\x00\xff\x00\x00\xff\x00\x00\x00\x00\x00\xff\x00\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff'
# 8 x 8 grey on white with a diagonal, which cuts into eight sprites.
cut_seed diagonal_grey '\x08\x08\x00\x00\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00'
# The same with --exact --merge 0 (mode bits 0x50): boxes meeting at a corner
# join, so it cuts into one sprite.
cut_seed diagonal_grey_exact_merge '\x08\x08\x00\x50\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00'
# 3 x 3 RGB on magenta: a ring of content around one background pixel.
cut_seed ring_rgb '\x03\x03\x03\x00\xff\x00\xff\xff\x01\x02\x03\x01\x02\x03\x01\x02\x03\x01\x02\x03\xff\x00\xff\x01\x02\x03\x01\x02\x03\x01\x02\x03\x01\x02\x03'
# 64 x 64 alpha-only, empty: every pixel is content for an opaque colour.
cut_seed full_alpha '\x40\x40\x01\x07\x00\x00\xff\xff'

# Deflate inputs: a first byte, then data. Odd: the data is compressed in two
# parts and joined (here at level 6, split after the first byte); even: the
# data is walked as a raw stream (here the bytes of "abcabcabc" at level 6).
printf '\x0b\x04abcabcabcabcxyzzy' > "$out/deflate_libdeflate_join/join_runs"
printf '\x00\x4b\x4c\x4a\x4e\x04\x23\x00' > "$out/deflate_libdeflate_join/walk_fixed"

# Budget inputs: an 8 x 8 checkerboard (one byte a pixel, odd for content)
# after the header. Merged under a budget of 20 (32 groups, more than it
# allows); cut into 2 x 2 grid cells packed on power-of-two pages with an
# extrusion of 1 and a gap of 2; laid out in rows on pages of 4 x 4.
checkers=$(for i in 0 1 2 3; do printf '\\x01\\x00%.0s' 1 2 3 4; printf '\\x00\\x01%.0s' 1 2 3 4; done)
budget_seed() { printf "$2$checkers" > "$out/budget/$1"; }
budget_seed checkers_merged '\x08\x08\x04\x00\x00\x00\x00\x02'
budget_seed checkers_grid_packed '\x08\x08\x10\x11\x0e\x02\x00\x10'
budget_seed checkers_rows_pages '\x08\x08\x00\x00\x01\x01\x11\x20'

for harness in read_image tga bmp gif webp cut budget deflate_libdeflate_join png_direct atlas; do
  echo "$harness: $(find "$out/$harness" -type f | wc -l) seeds"
done
