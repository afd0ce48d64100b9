#!/usr/bin/env bash
# Installs what is missing, builds (Release), registers the COM libraries for
# the user and starts the program on the demo CD or on the CD folder given.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-release -j "$(nproc)"

bin=build-release/bin
lib=build-release/lib
for server in "$lib/libkivra.so" "$lib/libvelkor.so"; do
  if [ -f "$server" ] && [ -x "$bin/orvo-regsvr" ]; then
    "$bin/orvo-regsvr" "$server"
  fi
done

# The program looks for the CD index first in $ORVO_CD_DIR: the demo CD the
# build writes, or the folder given.
if [ $# -gt 0 ]; then
  if [ ! -d "$1" ]; then
    echo "run.sh: $1 is not a folder (give the folder that holds view.ini)" >&2
    exit 2
  fi
  ORVO_CD_DIR="$(cd "$1" && pwd)"
else
  ORVO_CD_DIR="$PWD/build-release/demo-cd"
fi
export ORVO_CD_DIR
exec "$bin/orvoview"
