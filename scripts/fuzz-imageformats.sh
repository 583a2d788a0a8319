#!/usr/bin/env bash
# Builds the image format fuzzing harness with clang 14, AddressSanitizer and
# UBSan in build/fuzz, then fuzzes each format for a while from the test
# fixtures. Not part of .ci/run.
#   scripts/fuzz-imageformats.sh [seconds per format, default 120] [formats...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
shift || true
formats=("$@")
((${#formats[@]})) || formats=(jpg tif png exr hdr cin dpx sgi pic iff tga j2c)
build=$root/build/fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all" \
  -DNELO_FUZZ=ON -DNELO_TESTS=OFF -DNELO_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_image_formats
data=$root/imageformats/tests/data
# The inputs are a few kilobytes and the harness reads them with a pixel
# budget whose pictures fit the limits: a reader that takes hundreds of
# megabytes for one (a line buffer, a library's structures or canvas, a
# frame no data fills) has not bound its allocation by what the file holds
# or by the budget. That is a finding of the memory limits below, never a
# quietly failed allocation, so allocations may not return null.
# AddressSanitizer's quarantine of freed blocks is kept small, so that the
# limits measure the readers.
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64
# UBSan stops at its first report as AddressSanitizer does; a harness built
# elsewhere without -fno-sanitize-recover stops too.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The logs and the harnesses' scratch folders go in a folder of this run's
# own under TMPDIR, removed at the end, also after a harness that stopped
# at a finding without running the exit handler that removes its folder.
logs=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-imageformats.XXXXXX")
trap 'rm -rf "$logs"' EXIT
# A run fails when its whole output holds a sanitizer's or libFuzzer's
# report, whatever its status and wherever the report stands in it; only
# the end is shown.
run() {
  local name=$1 log=$logs/$1.log
  shift
  local run_status=0
  TMPDIR=$logs "$@" >"$log" 2>&1 || run_status=$?
  tail -n 12 "$log"
  if ((run_status)) || grep -qE 'runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer' "$log"; then
    echo "fuzz-imageformats.sh: $name: a finding (status $run_status); the report:" >&2
    grep -m 5 -E 'runtime error:|ERROR: |SUMMARY: ' "$log" >&2 || true
    status=1
  fi
}
# A finding in one format does not stop the others; the script fails at the end.
status=0
for format in "${formats[@]}"; do
  corpus=$build/corpus/$format
  mkdir -p "$corpus"
  case $format in
    mov) continue ;;
    sgi) cp "$data"/*.sgi "$root"/imageformats/legacy/tests/data/*.sgi "$corpus"/ ;;
    jpg | tif | png | exr | hdr | cin | dpx | pic | iff | tga | j2c) cp "$data"/*."$format" "$corpus"/ ;;
    *) echo "fuzz-imageformats.sh: no format $format (formats: jpg tif png exr hdr cin dpx sgi pic iff tga j2c)" >&2
       exit 2 ;;
  esac
  echo "== $format for ${seconds}s"
  NELO_FUZZ_FORMAT=$format run "$format" "$build/imageformats/fuzz_image_formats" "$corpus" \
    -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=256 -timeout=20 \
    -artifact_prefix="$build/crash-$format-" -print_final_stats=1
done

# QuickTime movies (format "mov", run by default): read, written again, read
# back. The seeds are movies ffmpeg makes, when it is there.
if ((!$#)) || [[ " ${formats[*]} " == *" mov "* ]]; then
  cmake --build "$build" -j2 --target fuzz_quicktime
  corpus=$build/corpus/mov
  mkdir -p "$corpus"
  if command -v ffmpeg >/dev/null; then
    for flags in "-c:v rawvideo -pix_fmt rgb24" "-c:v mjpeg" "-c:v rawvideo -pix_fmt rgb24 -movflags frag_keyframe+empty_moov"; do
      # shellcheck disable=SC2086
      ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=16x8:rate=25 -frames:v 3 $flags -f mov \
        "$corpus/seed-${#flags}.mov" || true
    done
  fi
  echo "== mov for ${seconds}s"
  run mov "$build/movie/quicktime/fuzz_quicktime" "$corpus" -max_total_time="$seconds" -rss_limit_mb=512 \
    -timeout=20 -artifact_prefix="$build/crash-mov-" -print_final_stats=1
fi
exit "$status"
