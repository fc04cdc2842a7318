#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when all are present.
set -euo pipefail
PACKAGES=(
  cmake ninja-build ccache g++ clang-16 libclang-rt-16-dev llvm-16 pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-qpa-plugins qt6-image-formats-plugins libgl-dev
  qcoro-qt6-dev
  libvips-dev libexif-dev libsodium-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libmicrohttpd-dev libhpdf-dev libqpdf-dev
  qpdf poppler-utils
  libjpeg-dev libglib2.0-dev
  libgtest-dev googletest
  fonts-roboto-unhinted fonts-wqy-zenhei fonts-urw-base35 adwaita-icon-theme
  xvfb xauth
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
