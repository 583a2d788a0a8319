#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (run as root).
set -euo pipefail
packages=(
  cmake ninja-build pkg-config g++ clang-14 libclang-rt-14-dev lld flex libfl-dev bison
  libgtest-dev libgmock-dev libbenchmark-dev
  libimath-dev zlib1g-dev libsasl2-dev libattr1-dev libncurses-dev
  locales zsh groff-base
  python3 python3-numpy
  libopenexr-dev libopenjp2-7-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev
  libaudiofile-dev ffmpeg
  xvfb xauth libgl1-mesa-dri libglx-mesa0 libgl-dev libglu1-mesa-dev libglx-dev libx11-dev x11-common
  qt6-base-dev qt6-5compat-dev libqt6opengl6-dev xdotool
  glslang-tools imagemagick
  # djpeg, which the JPEG benchmark runs beside our reader
  libjpeg-turbo-progs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# A locale with a decimal comma, for the tests that check numbers in files stay locale-free.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
