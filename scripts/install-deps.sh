#!/usr/bin/env bash
# Brings every Debian package the build, the tests and the tools need onto a
# fresh Debian 12 machine. Run as root.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build pkg-config
  libvulkan-dev vulkan-validationlayers-dev vulkan-validationlayers mesa-vulkan-drivers
  glslc spirv-tools
  libsdl2-dev libimgui-dev nlohmann-json3-dev libstb-dev libassimp-dev
  libcurl4-openssl-dev libglm-dev
  googletest libgtest-dev xvfb xauth x11-xkb-utils xkb-data
  imagemagick xdotool x11-utils
  libfftw3-dev libvkfft-dev glslang-dev
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
