#!/usr/bin/env bash
# Builds the fuzz targets with clang under AddressSanitizer and UBSan and runs
# each for SECONDS (default 60), at most JOBS (default 3) at once. Crashes are
# left in build-fuzz/fuzz-findings/<target>/; copy each into
# tests/fuzz/regressions/<target>/ once its fault is mended.
#   scripts/fuzz.sh [SECONDS] [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(dicom imagefile metafile registry avi overlay exam velkor dispatch)
jobs=${JOBS:-3}
build=${FUZZ_BUILD:-$root/build-fuzz}

# clang with libFuzzer and the sanitizer runtimes, for this script only.
need=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update && $sudo apt-get install -y "${need[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
  # -O1 and line tables only: the usual fuzzing build, and far quicker to compile.
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DORVO_FUZZ=ON -DCMAKE_BUILD_TYPE=Fuzz \
    -DCMAKE_C_FLAGS_FUZZ="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_FUZZ="-O1 -gline-tables-only"
fi
ninja -C "$build" -j"$jobs" fuzz_seeds "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Findings of earlier runs stay in the folders: only those newer than this count.
stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT
running=0
for t in "${targets[@]}"; do
  corpus=$build/fuzz-corpus/$t findings=$build/fuzz-findings/$t
  mkdir -p "$corpus" "$findings" "$build/fuzz-seeds/$t"
  # A client may ask the control for images of any size: capped, they fail at
  # once instead of being filtered for minutes under the sanitizers.
  cap=""; [ "$t" = dispatch ] && cap=":max_allocation_size_mb=64"
  (
    ASAN_OPTIONS="$ASAN_OPTIONS$cap" "$build/bin/fuzz_$t" "$corpus" "$build/fuzz-seeds/$t" "$root/tests/fuzz/regressions/$t" \
      -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=2048 -timeout=30 \
      -artifact_prefix="$findings/" -print_final_stats=1 > "$build/fuzz-$t.log" 2>&1 && rc=0 || rc=$?
    echo "$t: exit $rc ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$t.log" | grep -o '[0-9]*$') runs," \
         "$(find "$findings" -type f -newer "$stamp" | wc -l) new findings)"
  ) &
  running=$((running + 1))
  # A target that found a crash stops; the others go on.
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait
