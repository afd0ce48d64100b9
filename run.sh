#!/usr/bin/env bash
# Installs what is missing, builds (Release), registers the COM libraries for
# the user and starts the newest front end on the given files or the demo CD.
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

if [ -x "$bin/orvoview" ]; then
  exec "$bin/orvoview" "$@"
elif [ -x "$bin/orvo-view" ]; then
  exec "$bin/orvo-view" "$@"  # without files it opens pydicom's CT_small.dcm
else
  echo "The OrvoView program is not built yet; the libraries and their tests are (./test.sh runs them)."
  files=("$@")
  if [ ${#files[@]} -eq 0 ]; then
    demo=/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm
    [ -f "$demo" ] && files=("$demo")
  fi
  if [ -x "$bin/orvo-dump" ] && [ ${#files[@]} -gt 0 ]; then
    echo "What it can show now: the DICOM data sets as Kivra reads them."
    "$bin/orvo-dump" "${files[@]}"
  fi
fi
