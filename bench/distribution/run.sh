#!/usr/bin/env bash
# Distribution benchmark: installs its inputs when missing (wallpaper JPEGs and vipsthumbnail),
# builds, and runs build/bin/bench_distribution on the JPEGs under /usr/share/wallpapers and
# /usr/share/backgrounds.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
missing=()
for p in plasma-workspace-wallpapers mate-backgrounds libvips-tools; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cd "$root"
./scripts/build.sh -j3 --target bench_distribution >/dev/null
exec "${KV_BUILD_DIR:-build}/bin/bench_distribution" /usr/share/wallpapers /usr/share/backgrounds
