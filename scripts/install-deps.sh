#!/usr/bin/env bash
# Installs every Debian package OrvoView builds, runs and tests with.
# Skips what is installed; refreshes the package lists only when something is missing.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config ccache
  # the programs' allocator
  libmimalloc-dev
  # Qt 6 (Gui, Widgets, Multimedia)
  qt6-base-dev qt6-multimedia-dev libgl-dev libxcb1-dev
  # codecs and image files
  libjpeg62-turbo-dev libgdcm-dev libpng-dev libtiff-dev zlib1g-dev
  libcharls-dev libopenjp2-7-dev
  # DICOM (the localizer library, and the oracles' library)
  libdcmtk-dev
  # video
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # fonts with fixed metrics
  fonts-dejavu-core fonts-liberation2
  # tests
  libgtest-dev libgmock-dev
  # format check (scripts/check-format.sh)
  clang-format
  # oracles and screenshots
  dcmtk dicom3tools libgdcm-tools openjph-tools python3-pydicom imagemagick ffmpeg xvfb xauth openbox xdotool x11-utils libxml2-utils strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo)
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run: sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
