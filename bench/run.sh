#!/usr/bin/env bash
# Builds spritestrip and the benchmarks in Release (build-bench/), generates
# the benchmark sheets there, and prints in Markdown:
#   1. per sheet, the whole job: the tool against the floor (decode the sheet
#      and encode the expected strip, nothing else), timed alternately in the
#      same run, medians of several runs; the tool's peak resident memory;
#      and whether the tool's result equals the floor's pixel for pixel;
#   2. the cut loop alone on sheets of 1024² to 8192² pixels;
#   3. the PNG writer alone on each expected strip and each corpus sheet: the
#      floor's encoder (libpng at level 9, one core) against the writer with
#      one thread, with all cores (default), and with the fast and best
#      compressions, with times and file sizes; then the CPU time of the
#      default and best on two colours in noise, 16384 x 7000;
#   4. --jobs 2 over 20 copies of the smallest sheet against the same tool
#      with --jobs 1 over them, medians of five runs each, timed alternately.
#   5. --png auto against RGBA on the packed result of every sheet of the
#      corpus (../shared/corpus/sheets beside the clone, or $SPRITESTRIP_CORPUS):
#      the writer alone, bytes and times at the default and fast compressions.
#   6. every frame of two animated WebP files read by the tool and by
#      libwebp's animation decoder: times and peak resident memory.
#   7. --grid auto's detector against the cut, per sheet pixel, on square
#      sheets and on a strip 400,000 pixels long.
#   8. reading atlases of many tiny frames in every format, from 16,384 frames
#      to the largest an atlas file may hold, with the exponent of time
#      against size ("bench/run.sh atlas").
#   9. pages: random sets of 1,000 to 65,536 sizes packed onto 256 x 256
#      pages against maxrects-packer (needs node and "npm ci" in bench/;
#      "bench/run.sh pages", skipped otherwise).
#  10. many files, one atlas: 1,000 and 10,000 small PNG files packed by
#      --atlas --whole against free-tex-packer-core (needs node and "npm ci"
#      in bench/; "bench/run.sh many", skipped otherwise).
# A full run takes about fifteen minutes. Needs GNU time (Debian package time).
# "bench/run.sh writer" runs the third alone, "bench/run.sh jobs" the fourth,
# "bench/run.sh palette" the fifth, "bench/run.sh webp" the sixth,
# "bench/run.sh grid" the seventh.
#
# Usage: bench/run.sh [writer|jobs|palette|webp|grid|atlas|pages|many]
set -euo pipefail
only=${1:-}
cd "$(dirname "$0")/.."
build=$PWD/build-bench
sheets=$build/bench/sheets
out=$build/bench/out

log=$build/bench-build.log
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSPRITESTRIP_BENCH=ON -DSPRITESTRIP_TESTS=OFF >"$log" 2>&1 ||
  { cat "$log"; exit 1; }
cmake --build "$build" -j2 >>"$log" 2>&1 || { cat "$log"; exit 1; }

mkdir -p "$sheets" "$out"
# The palette part works on the corpus alone.
if [ "$only" != palette ] && [ "$only" != webp ] && [ "$only" != grid ] && [ "$only" != atlas ] && [ "$only" != pages ] && [ "$only" != many ] && { [ ! -s "$sheets/manifest.txt" ] || [ "$build/bench/bench_make_sheets" -nt "$sheets/manifest.txt" ]; }; then
  echo "generating sheets in $sheets ..." >&2
  "$build/bench/bench_make_sheets" "$sheets" 2>/dev/null
fi

# Seconds since the epoch, to the microsecond.
now() { echo "${EPOCHREALTIME/,/.}"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

echo "## Machine"
echo
echo "- $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) memory"
echo "- load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
missed=()
if [ -z "$only" ]; then
echo "## Whole job"
echo
echo "| sheet | sprites | strip | runs | tool s | floor s | tool / floor | --threads 1 s | / floor | tool CPU s | floor CPU s | tool peak MiB | sheet + strip as RGBA, MiB | peak / (sheet + strip) | same pixels |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |"
while read -r -u 3 name width height channels sprites stripWidth stripHeight; do
  sheet=$sheets/$name.png
  runs=3
  [ $((width * height)) -le $((2048 * 2048)) ] && runs=5
  [ $((width * height)) -le $((1024 * 1024)) ] && runs=15
  toolTimes=() floorTimes=() oneTimes=() toolCpu=() floorCpu=() peaks=()
  for ((run = 0; run < runs; ++run)); do
    # One answer line: the default colour, magenta.
    start=$(now)
    printf '\n' | /usr/bin/time -f '%M %U %S' -o "$out/usage" "$build/spritestrip" "$sheet" >/dev/null
    toolTimes+=("$(calc %.3f "$(now) - $start")")
    read -r kib user system < <(tail -1 "$out/usage")
    peaks+=("$kib")
    toolCpu+=("$(calc %.2f "$user + $system")")
    start=$(now)
    /usr/bin/time -f '%U %S' -o "$out/usage" "$build/bench/bench_floor" "$sheet" "$sheets/$name.strip" "$out/$name.png"
    floorTimes+=("$(calc %.3f "$(now) - $start")")
    read -r user system < <(tail -1 "$out/usage")
    floorCpu+=("$(calc %.2f "$user + $system")")
    start=$(now)
    printf '\n' | "$build/spritestrip" --threads 1 "$sheet" >/dev/null
    oneTimes+=("$(calc %.3f "$(now) - $start")")
  done
  same=no
  "$build/bench/bench_same_pixels" "$build/${name}_result.png" "$out/$name.png" && same=yes

  tool=$(median "${toolTimes[@]}")
  floor=$(median "${floorTimes[@]}")
  peak=$(calc %.1f "$(median "${peaks[@]}") / 1024")
  rgba=$(calc %.1f "($width * $height + $stripWidth * $stripHeight) * 4 / 1048576")
  one=$(median "${oneTimes[@]}")
  echo "| $name | $sprites | $stripWidth × $stripHeight | $runs | $tool | $floor | $(calc %.3f "$tool / $floor") | $one | $(calc %.3f "$one / $floor") | $(median "${toolCpu[@]}") | $(median "${floorCpu[@]}") | $peak | $rgba | $(calc %.2f "$peak / $rgba") | $same |"

  # Targets: on one thread within 2 % of the floor (on the smallest sheet,
  # within 20 ms); on every core at most 0.62 × the floor on the sheets of
  # 4096² and more; peak memory at most 1.5 × (sheet + strip as RGBA) + 32 MiB.
  if [ "$width" -le 512 ]; then
    [ "$(calc %d "($one - $floor) <= 0.020")" = 1 ] || missed+=("$name: --threads 1 more than 20 ms slower than the floor")
  else
    [ "$(calc %d "$one <= 1.02 * $floor")" = 1 ] || missed+=("$name: --threads 1 above 1.02 × floor")
  fi
  if [ $((width * height)) -ge $((4096 * 4096)) ]; then
    [ "$(calc %d "$tool <= 0.62 * $floor")" = 1 ] || missed+=("$name: tool on every core above 0.62 × floor")
  fi
  [ "$(calc %d "$peak <= 1.5 * $rgba + 32")" = 1 ] || missed+=("$name: peak memory above 1.5 × (sheet + strip) + 32 MiB")
  [ "$same" = yes ] || missed+=("$name: the tool's result differs from the floor's")
done 3<"$sheets/manifest.txt"

echo
echo "## With --json --split"
echo
echo "The 4096² sheet of 65,536 sprites again, also writing the atlas and every sprite as its own PNG:"
echo
echo "| sheet | runs | tool s | floor s | tool / floor | tool peak MiB | files written |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
name=cells_4096
toolTimes=() floorTimes=() peaks=()
for ((run = 0; run < 3; ++run)); do
  rm -rf "$out/split"
  start=$(now)
  /usr/bin/time -f '%M' -o "$out/usage" "$build/spritestrip" --background 255,0,255 --json --split --out "$out/split" \
    "$sheets/$name.png" >/dev/null
  toolTimes+=("$(calc %.3f "$(now) - $start")")
  peaks+=("$(tail -1 "$out/usage")")
  start=$(now)
  "$build/bench/bench_floor" "$sheets/$name.png" "$sheets/$name.strip" "$out/$name.png"
  floorTimes+=("$(calc %.3f "$(now) - $start")")
done
tool=$(median "${toolTimes[@]}")
floor=$(median "${floorTimes[@]}")
echo "| $name | 3 | $tool | $floor | $(calc %.3f "$tool / $floor") | $(calc %.1f "$(median "${peaks[@]}") / 1024") | $(find "$out/split" -type f | wc -l) |"

echo
echo "## Cut loop alone"
echo
"$build/bench/bench_cut_scaling" 2>"$out/scaling.md" >/dev/null
cat "$out/scaling.md"
# The default mode's rows: ns per sheet pixel is the 11th field.
mapfile -t perPixel < <(awk -F'|' 'NR > 2 && $2 ~ /default/ { print $11 + 0 }' "$out/scaling.md")
first=${perPixel[0]} last=${perPixel[${#perPixel[@]} - 1]}
[ "$(calc %d "$last <= 1.3 * $first")" = 1 ] || missed+=("cut loop: ns per pixel at the largest sheet above 1.3 × the smallest")
[ "$(calc %d "$last < 10")" = 1 ] || missed+=("cut loop: 10 ns per pixel or more")
fi

if [ -z "$only" ] || [ "$only" = jobs ]; then
echo
echo "## Sheets side by side"
echo
name=shapes_512
copies=20
rm -rf "$out/jobs"
mkdir -p "$out/jobs/in"
for ((i = 0; i < copies; ++i)); do cp "$sheets/$name.png" "$out/jobs/in/$(printf 'sheet%02d.png' "$i")"; done
oneTimes=() twoTimes=()
for ((run = 0; run < 5; ++run)); do
  for jobs in 1 2; do
    rm -rf "$out/jobs/out$jobs"
    start=$(now)
    "$build/spritestrip" --jobs "$jobs" -q -b 255,0,255 -o "$out/jobs/out$jobs" "$out/jobs/in"/*.png >"$out/jobs/lines$jobs"
    if [ "$jobs" = 1 ]; then oneTimes+=("$(calc %.3f "$(now) - $start")"); else twoTimes+=("$(calc %.3f "$(now) - $start")"); fi
  done
done
one=$(median "${oneTimes[@]}")
two=$(median "${twoTimes[@]}")
same=no
cmp -s "$out/jobs/lines1" "$out/jobs/lines2" && diff -r "$out/jobs/out1" "$out/jobs/out2" >/dev/null && same=yes
echo "$copies copies of $name, --background 255,0,255 --out DIR, medians of five runs:"
echo
echo "| sheets | --jobs 1 s | --jobs 2 s | ratio | same lines and files |"
echo "| ---: | ---: | ---: | ---: | --- |"
echo "| $copies | $one | $two | $(calc %.3f "$two / $one") | $same |"
# Target: two at once take at most 0.6 × the time of one at a time.
[ "$(calc %d "$two <= 0.6 * $one")" = 1 ] || missed+=("--jobs 2 above 0.6 × --jobs 1")
[ "$same" = yes ] || missed+=("--jobs 2 printed or wrote other than --jobs 1")
fi

if [ -z "$only" ] || [ "$only" = writer ]; then
corpus=${SPRITESTRIP_CORPUS:-$PWD/../shared/corpus}/sheets
echo
echo "## PNG writer"
echo
echo "The result strip of each sheet, then each corpus sheet as it is (decoded to RGBA), encoded in memory, medians of"
echo "several runs (best: one run). Ratios are to the floor's encoder: libpng at zlib level 9 with its default filters on"
echo "one core. threads=1 and default: zlib level 9 in ranges (one thread; all $(nproc) cores); fast: libdeflate level 6;"
echo "best: every filter strategy and libdeflate level 12 while the effort budget holds them."
echo
header=yes
smallBest=0
# Targets: all cores at most 0.62 × the floor on the big sheets, one
# thread at most 1.02 ×, fast at most 0.2 ×; sizes at most 1.001 × the
# floor's, best never larger than the floor's or the default's (and at most
# 0.95 × the floor's on three strips of five).
checkWriterRow() { # name pixels row
  local name=$1 pixels=$2
  IFS='|' read -r _ _ _ _ _ _ one oneSize _ all allSize _ fast fastSize _ _ best same _ <<<"$3"
  if [ "$pixels" -ge $((4096 * 4096)) ]; then
    [ "$(calc %d "$all <= 0.62")" = 1 ] || missed+=("$name: writer on all cores above 0.62 × the floor")
    [ "$(calc %d "$one <= 1.02")" = 1 ] || missed+=("$name: writer on one thread above 1.02 × the floor")
    [ "$(calc %d "$fast <= 0.2")" = 1 ] || missed+=("$name: fast writer above 0.2 × the floor")
  fi
  [ "$(calc %d "$oneSize <= 1.001 && $allSize <= 1.001")" = 1 ] || missed+=("$name: writer's file above 1.001 × the floor's")
  [ "$(calc %d "$best <= 1 && $best <= $allSize")" = 1 ] || missed+=("$name: best writer's file larger than the floor's or the default's")
  [ "$(echo $same)" = yes ] || missed+=("$name: a written file does not decode to the strip")
}
while read -r -u 3 name width height channels sprites stripWidth stripHeight; do
  runs=1
  [ $((stripWidth * stripHeight)) -le $((4 * 1024 * 1024)) ] && runs=3
  row=$("$build/bench/bench_encode_modes" "$runs" "$sheets/$name.strip")
  if [ "$header" = yes ]; then echo "$row"; header=no; else echo "$row" | tail -1; fi
  checkWriterRow "$name" $((width * height)) "$(echo "$row" | tail -1)"
  IFS='|' read -r _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ best _ <<<"$(echo "$row" | tail -1)"
  [ "$(calc %d "$best <= 0.95")" = 1 ] && smallBest=$((smallBest + 1))
done 3<"$sheets/manifest.txt"
[ "$smallBest" -ge 3 ] || missed+=("best writer at most 0.95 × the floor's size on $smallBest sheets of five, not three")
for sheet in "$corpus"/*.png; do
  row=$("$build/bench/bench_encode_modes" 3 "$sheet" | tail -1)
  echo "$row"
  checkWriterRow "$(basename "$sheet" .png)" 0 "$row"
done
echo
echo "Two colours in noise, the content that makes zlib's level 9 slowest, as a 101 KB sheet can ask for it (the writer"
echo "alone, one run each, CPU of all threads):"
echo
noise=$("$build/bench/bench_encode_modes" --noise 16384 7000)
echo "$noise"
# Target: the effort budget holds the pathological sheet to some 30 s of
# CPU by default, twice that with best.
while IFS='|' read -r _ _ setting cpu _ _ same _; do
  most=30
  [ "$(echo $setting)" = best ] && most=60
  [ "$(calc %d "$cpu <= $most")" = 1 ] || missed+=("noise, $(echo $setting): $cpu s of CPU, above $most")
  [ "$(echo $same)" = yes ] || missed+=("noise, $(echo $setting): the file does not decode to the pixels")
done < <(echo "$noise" | tail -n +3)
fi

if [ -z "$only" ] || [ "$only" = palette ]; then
corpus=${SPRITESTRIP_CORPUS:-$PWD/../shared/corpus}/sheets
echo
echo "## Palette PNGs"
echo
echo "The packed result of each corpus sheet (--background auto --layout packed) written in memory as RGBA and with"
echo "--png auto, medians of five runs, at the default compression (zlib level 9 on all cores) and with --compression fast."
echo
rm -rf "$out/palette"
mkdir -p "$out/palette"
for sheet in "$corpus"/*.png; do
  "$build/spritestrip" --quiet --background auto --layout packed --out "$out/palette" "$sheet" </dev/null >/dev/null
done
rows=$("$build/bench/bench_palette_png" 5 "$out/palette"/*_result.png)
echo "$rows"
# Targets: every image of at most 256 colours smaller as a palette, every
# other one the RGBA file byte for byte, and the same pixels throughout.
while IFS='|' read -r _ name _ colours rgbaBytes autoBytes _ _ _ _ _ _ _ _ _ _ same _; do
  name=$(echo $name) colours=$(echo $colours)
  if [ "$colours" = "> 256" ]; then
    [ "$rgbaBytes" -eq "$autoBytes" ] || missed+=("$name: --png auto with more than 256 colours not the RGBA file")
  else
    [ "$autoBytes" -lt "$rgbaBytes" ] || missed+=("$name: --png auto not smaller than RGBA")
  fi
  [ "$(echo $same)" = yes ] || missed+=("$name: a palette file does not decode to the image")
done < <(echo "$rows" | tail -n +3)
fi

if [ -z "$only" ] || [ "$only" = webp ]; then
echo
echo "## Animated WebP frames"
echo
echo "Every frame read by the tool, which composites them itself, and by libwebp's animation decoder, each canvas"
echo "copied into a zeroed sheet (how the tool read them before); medians of nine reads, peak memory of one."
echo
rows=$("$build/bench/bench_webp_frames" 9)
echo "$rows"
# Target: the tiny frames on the huge canvas cost the tool under 64 MiB.
peak=$(echo "$rows" | awk -F'|' '$2 ~ /16384/ && $4 ~ /the tool/ { print $6 + 0 }')
[ "$(calc %d "$peak < 64")" = 1 ] || missed+=("WebP: tiny frames on a 16384 x 8192 canvas took $peak MiB, 64 or more")
fi

if [ -z "$only" ] || [ "$only" = grid ]; then
echo
echo "## Grid detection"
echo
echo "--grid auto's detector against the cut of the same sheet, CPU medians of five runs: square sheets of one"
echo "shape in every 32 x 32 cell, and the strip of the largest one's sprites."
echo
rows=$("$build/bench/bench_grid_detect_cost")
echo "$rows"
# Target: on every shape of sheet, the detector within 2 x the cut.
worst=$(echo "$rows" | awk -F'|' 'NR > 2 { if ($8 + 0 > w) w = $8 + 0 } END { print w + 0 }')
[ "$(calc %d "$worst <= 2")" = 1 ] || missed+=("grid detection: $worst x the cut on some sheet, more than 2 x")
fi

if [ -z "$only" ] || [ "$only" = atlas ]; then
echo
echo "## Atlas reading"
echo
echo "--from-atlas's reader alone on atlases of 2 x 2 frames, best of three reads; the exponent is of time against bytes"
echo "from the row before (1: linear)."
echo
rows=$("$build/bench/bench_atlas_read_scaling")
echo "$rows"
# Target: every step from 262,144 frames on within 1.3 of linear.
worst=$(echo "$rows" | awk -F'|' '$3 + 0 >= 1048576 && $7 + 0 > w { w = $7 + 0 } END { print w + 0 }')
[ "$(calc %d "$worst <= 1.3")" = 1 ] || missed+=("atlas reading: an exponent of $worst past a million frames")
fi

if [ "$only" = pages ]; then
echo
echo "## Pages against maxrects-packer"
echo
PAGES=256x256 node bench/pack_compare.mjs "$build/spritestrip" "$build/bench/bench_pack_sizes"
fi

if [ "$only" = many ]; then
echo
echo "## Many files, one atlas, against free-tex-packer-core"
echo
rows=$(node bench/many_files.mjs "$build/spritestrip" 1000 10000)
echo "$rows"
# At least 5 x quicker than the peer, and at least its fill.
while IFS='|' read -r _ files toolS _ _ toolFill peerS _ _ peerFill _; do
  [[ "$files" =~ [0-9] ]] || continue
  [ "$(calc %d "$peerS >= 5 * $toolS")" = 1 ] || missed+=("many files: $files files in $toolS s against the peer's $peerS s, less than 5 x quicker")
  [ "$(calc %d "$toolFill >= $peerFill")" = 1 ] || missed+=("many files: fill $toolFill on $files files, below the peer's $peerFill")
done <<<"$rows"
fi

echo
if [ ${#missed[@]} -eq 0 ]; then
  echo "All targets hold."
else
  echo "Targets missed:"
  printf -- '- %s\n' "${missed[@]}"
fi
