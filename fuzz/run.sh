#!/usr/bin/env bash
# Builds every harness with clang, libFuzzer and the address and
# undefined-behaviour sanitizers, then fuzzes each for SECONDS, as many at a
# time as there are cores. The corpus each run grows is kept in the build
# directory for the next run; a crashing input lands in crashes/<harness>/
# and makes the script fail. Keep such an input as
# fuzz/regressions/<harness>/<cause>.<ext> once it is fixed.
#
# Usage: fuzz/run.sh SECONDS [IMAGE_DIR...]   (extra folders of seed images)
# SPRITESTRIP_FUZZ_BUILD overrides the build directory (default build-fuzz);
# SPRITESTRIP_FUZZ_HARNESSES names the harnesses to run (default all ten).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=${1:?usage: fuzz/run.sh SECONDS [IMAGE_DIR...]}
shift
build=${SPRITESTRIP_FUZZ_BUILD:-$root/build-fuzz}
read -r -a harnesses <<<"${SPRITESTRIP_FUZZ_HARNESSES:-read_image tga bmp gif webp cut budget deflate_libdeflate_join png_direct atlas}"
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSPRITESTRIP_FUZZ=ON -DSPRITESTRIP_SANITIZE=ON -DSPRITESTRIP_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${harnesses[@]/#/fuzz_}"

"$root/fuzz/make_seeds.sh" "$build/seeds" "$@"

# One harness: grows corpus/<name> from its seeds and the regression files.
# A decode may take seconds (a JPEG may claim 2^28 pixels and be filled in
# with grey), so only a far slower input counts as a hang.
fuzz_one() {
  local name=$1
  mkdir -p "$build/corpus/$name" "$build/crashes/$name"
  local dirs=("$build/corpus/$name" "$build/seeds/$name")
  [ -d "$root/fuzz/regressions/$name" ] && dirs+=("$root/fuzz/regressions/$name")
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$name/" "${dirs[@]}" \
    >"$build/fuzz_$name.log" 2>&1
}

# Each harness leaves its exit status in a file: libFuzzer's is 0 unless it
# found something.
for name in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzzing $name for ${seconds}s"
  { fuzz_one "$name" && status=0 || status=$?; echo "$status" >"$build/fuzz_$name.status"; } &
done
wait

failed=0
for name in "${harnesses[@]}"; do
  status=$(cat "$build/fuzz_$name.status")
  log="$build/fuzz_$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  # libFuzzer names the time only when the run lasted its full length.
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1 s/p' "$log")
  coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  echo "$name: ${runs:-?} runs in ${took:-less than ${seconds} s}, ${coverage:-no coverage line}, status $status"
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -n 40 "$log"
    grep -o 'Test unit written to .*' "$log" || true
  fi
done
exit "$failed"
