#!/usr/bin/env bash
# Builds every benchmark (Release) and runs each three times (ROUNDS), printing
# the machine once and one line per figure: its median over the runs, the spread
# [lowest-highest] and, where the benchmark prints a target, whether it holds;
# so that a figure quoted in a note can be checked again on this machine.
#   bench/run-all.sh [BUILD_DIR]     (default build-bench; run on an idle machine)
#   ONLY=orvo-bench-refresh bench/run-all.sh   runs the benchmarks whose names match
#   BUSY=1 bench/run-all.sh   runs each benchmark pinned to two cores (CORES, by
#     default the last two), idle and then with two spinning processes on each of
#     them (what a build or a second heavy program does), and prints the idle
#     and busy figures side by side: the processor is not always the program's
#   SWITCHES=0 bench/run-all.sh   leaves out the runs with a background thread
#     off: by default a benchmark that one of them serves also runs with each
#     of them turned off (ORVO_DECODE_AHEAD=0, ORVO_FAULT_IN=0,
#     ORVO_FILTER_BANDS=0), round by round beside its normal runs, and prints
#     those figures apart, so that a thread's gain or cost is seen in one run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
jobs=${JOBS:-3}
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
rounds=${ROUNDS:-3}
benches=()
for f in "$root"/bench/*.cpp; do
  b=$(basename "$f" .cpp)
  [[ -z ${ONLY:-} || $b == *${ONLY}* ]] && benches+=("$b")
done
ninja -C "$build" -j"$jobs" "${benches[@]}" >/dev/null

export QT_QPA_PLATFORM=offscreen
bin=$build/bin
work=$(mktemp -d)
busy=${BUSY:-0}
cores=${CORES:-$(($(nproc) - 2)),$(($(nproc) - 1))}
spinners=()
stop_spinners() {
  local p
  for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${spinners[@]}"; do wait "$p" 2>/dev/null || true; done
  spinners=()
}
trap 'stop_spinners; rm -rf "$work"' EXIT
mkdir -p "$work/registry"
pyd=/usr/lib/python3/dist-packages/pydicom/data/test_files

# The decoding benchmark's files: native, 12-bit extended JPEG, baseline and
# lossless JPEG, JPEG-LS and RLE, made by DCMTK from pydicom's slices (JPEG 2000
# by GDCM, which DCMTK cannot read: ours alone).
# A 512 x 512 CT slice with a scanner's grain (pydicom's CT_small enlarged) in
# the same forms: large slices as well as small ones.
decode_files=()
py=/usr/bin/python3
[ -x "$py" ] || py=python3
sources=()
for src in CT_small MR_small; do [ -f "$pyd/$src.dcm" ] && sources+=("$pyd/$src.dcm"); done
"$py" "$root/bench/support/large_ct.py" "$work/CT_large.dcm" 2>/dev/null && sources+=("$work/CT_large.dcm")
for file in "${sources[@]}"; do
  src=$(basename "$file" .dcm)
  cp "$file" "$work/${src}_native.dcm" && decode_files+=("$work/${src}_native.dcm")
  dcmcjpeg +ee "$file" "$work/${src}_extended12.dcm" 2>/dev/null && decode_files+=("$work/${src}_extended12.dcm")
  dcmcjpeg +el "$file" "$work/${src}_lossless.dcm" 2>/dev/null && decode_files+=("$work/${src}_lossless.dcm")
  dcmcrle "$file" "$work/${src}_rle.dcm" 2>/dev/null && decode_files+=("$work/${src}_rle.dcm")
  dcmcjpls "$file" "$work/${src}_jpegls.dcm" 2>/dev/null && decode_files+=("$work/${src}_jpegls.dcm")
  gdcmconv --j2k "$file" "$work/${src}_j2k.dcm" 2>/dev/null && decode_files+=("$work/${src}_j2k.dcm")
done
if [ -f "$pyd/SC_rgb.dcm" ]; then
  dcmcjpeg +eb "$pyd/SC_rgb.dcm" "$work/SC_rgb_baseline.dcm" 2>/dev/null && decode_files+=("$work/SC_rgb_baseline.dcm")
fi
head -c $((64 << 20)) /dev/urandom > "$work/crc.bin"


# The background threads a benchmark's figures depend on, each turned off in
# runs of its own.
switches_of() {
  [ "${SWITCHES:-1}" = 0 ] && return
  case $1 in
    orvo-bench-walk | orvo-bench-grid | orvo-bench-refresh | orvo-bench-fullscreen | orvo-bench-cine)
      echo ORVO_DECODE_AHEAD=0 ORVO_FAULT_IN=0 ;;
    orvo-bench-unsharp | orvo-bench-filter33) echo ORVO_FILTER_BANDS=0 ORVO_FAULT_IN=0 ;;
    orvo-bench-decode | orvo-bench-display | orvo-bench-paint) echo ORVO_FAULT_IN=0 ;;
  esac
}

# tag name command: $rounds runs, each output kept in $work/name.tag.N; with
# each of the name's switches, as many runs of its own, one after each normal
# run (in $work/name=SWITCH.tag.N).
rounds_of() {
  local tag=$1 name=$2; shift 2
  local r v
  for ((r = 1; r <= rounds; r++)); do
    for v in "" $(switches_of "$name"); do
      local out=$work/$name${v:+=$v}.$tag.$r
      if env ${v:+"$v"} "$@" >"$out.body" 2>&1; then echo "exit 0" >"$out"; else echo "exit $?" >"$out"; fi
      cat "$out.body" >>"$out"
    done
  done
}

outs() { printf "$work/$name$2.$1.%d\n" $(seq 1 "$rounds"); }

# The summary lines of name's normal runs, then of its runs with each switch.
summarize() {
  local v
  for v in "" $(switches_of "$name"); do
    local s=${v:+=$v}
    if [ "$busy" = 0 ]; then
      python3 "$root/bench/support/summarize.py" "$name${v:+ [$v]}" $(outs all "$s")
    else
      python3 "$root/bench/support/summarize.py" "$name${v:+ [$v]}" $(outs idle "$s") -- $(outs busy "$s")
    fi
  done
}

# name: command; run $rounds times (with BUSY, pinned: idle, then busy), then one
# summary line per figure.
run() {
  local name=$1; shift
  if [ "$busy" = 0 ]; then
    rounds_of all "$name" "$@"
    summarize
    return
  fi
  rounds_of idle "$name" taskset -c "$cores" "$@"
  local c
  for c in ${cores//,/ }; do
    for _ in 1 2; do
      taskset -c "$c" bash -c 'while :; do :; done' &
      spinners+=($!)
    done
  done
  rounds_of busy "$name" taskset -c "$cores" "$@"
  stop_spinners
  summarize
}

# A virtual machine's processors need not run at one speed, nor keep it (a
# core shared with another machine's work ran a plain loop 1.7 times slower
# than its neighbour, minutes later as fast): each core's time for one fixed
# loop, against the fastest, at the start and at the end, so that a ratio that
# moved with the host can be told from one that moved with the code.
core_speeds() {
  local list=$cores c t
  [ "$busy" = 0 ] && list=$(seq -s, 0 $(($(nproc) - 1)))
  for c in ${list//,/ }; do
    t=$(taskset -c "$c" "$py" -c 'import time
t = time.process_time(); s = 0
for i in range(3000000): s += i
print(time.process_time() - t)')
    echo "$c $t"
  done | awk '{c[NR] = $1; t[NR] = $2; if (NR == 1 || $2 < m) m = $2}
    END {printf "processor speed %s (a fixed loop'"'"'s time on each core, the fastest 1.00):", tag
         for (i = 1; i <= NR; i++) printf "%s core %s %.2f", (i > 1 ? "," : ""), c[i], t[i] / m; print ""}' tag="$1"
}

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, load average at start $(cut -d' ' -f1-3 /proc/loadavg); $rounds runs each"
[ "$busy" = 0 ] || echo "idle: pinned to cores $cores; busy: the same cores, two spinning processes on each"
core_speeds "at the start"
for b in "${benches[@]}"; do
  case $b in
    orvo-bench-crc) run "$b" "$bin/$b" "$work/crc.bin" ;;
    orvo-bench-decode) run "$b" "$bin/$b" --repeat 30 "${decode_files[@]}" ;;
    orvo-bench-album) ORVO_KIVRA=$build/lib/libkivra.so ORVO_REGISTRY_DIR=$work/registry run "$b" "$bin/$b" ;;
    orvo-bench-scout) run "$b" "$bin/$b" "$build/lib/libkivra.so" "$build/lib/libvelkor.so" ;;
    orvo-bench-grid | orvo-bench-refresh | orvo-bench-display | orvo-bench-cine | orvo-bench-fullscreen | orvo-bench-walk | \
      orvo-bench-unsharp)
      run "$b" "$bin/$b" "$build/lib/libkivra.so" ;;
    *) run "$b" "$bin/$b" ;;
  esac
done
core_speeds "at the end"
