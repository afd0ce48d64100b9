#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. ORVO_SANITIZE=1 builds
# with AddressSanitizer and UndefinedBehaviorSanitizer into its own folder;
# ORVO_WERROR=1 turns compiler warnings into errors; ORVO_CI=1 writes line tables
# only in place of full debug information (a quicker cold build).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc)
# Keep memory in bounds on small machines: about 1.5 GiB per compile job.
mem_kb=$(awk '/MemAvailable/ {print $2}' /proc/meminfo)
max_jobs=$(( mem_kb / 1500000 ))
[ "$max_jobs" -lt 1 ] && max_jobs=1
[ "$jobs" -gt "$max_jobs" ] && jobs=$max_jobs

build=build
extra=()
# CI builds with warnings as errors.
[ "${ORVO_WERROR:-0}" = "1" ] && extra+=(-DORVO_WERROR=ON)
# Said every time, so a developer's run after a CI run is debuggable again.
if [ "${ORVO_CI:-0}" = "1" ]; then extra+=(-DORVO_CI=ON); else extra+=(-DORVO_CI=OFF); fi
if [ "${ORVO_SANITIZE:-0}" = "1" ]; then
  build=build-asan
  extra+=(-DORVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
fi

cmake -S . -B "$build" -G Ninja "${extra[@]}"
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
