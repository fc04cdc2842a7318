#!/usr/bin/env bash
# Distribution grid benchmark: installs its photos when missing (the desktop wallpapers), builds
# bench_distribution_grid and runs it offscreen on the wallpaper JPEGs.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
missing=()
for p in plasma-workspace-wallpapers mate-backgrounds; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cd "$root"
./scripts/build.sh -j3 --target bench_distribution_grid >/dev/null
mapfile -t photos < <(find /usr/share/wallpapers /usr/share/backgrounds -iname '*.jpg' -size +100k | sort)
[ ${#photos[@]} -ge 20 ] || { echo "fewer than 20 wallpaper JPEGs found" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen exec "${KV_BUILD_DIR:-build}/bin/bench_distribution_grid" "${photos[@]}"
