#!/usr/bin/env bash
# Distribution benchmark: installs its inputs when missing (wallpaper JPEGs and vipsthumbnail),
# builds, and runs build/bin/bench_distribution on the JPEGs under /usr/share/wallpapers and
# /usr/share/backgrounds.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/bench/support/install_inputs.sh"
install_missing_packages plasma-workspace-wallpapers mate-backgrounds libvips-tools
cd "$root"
./scripts/build.sh -j3 --target bench_distribution >/dev/null
exec "${KV_BUILD_DIR:-build}/bin/bench_distribution" /usr/share/wallpapers /usr/share/backgrounds
