#!/usr/bin/env bash
# Grid benchmark: installs its photos when missing (the desktop wallpapers), builds bench_grid and
# runs it offscreen on the wallpaper JPEGs. Arguments go before the photos, e.g.
# bench/grid/run.sh --files 2000 or bench/grid/run.sh --only distribution
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
source "$root/bench/support/install_inputs.sh"
install_missing_packages plasma-workspace-wallpapers mate-backgrounds
./scripts/build.sh -j3 --target bench_grid >/dev/null

mapfile -t photos < <(find /usr/share/wallpapers /usr/share/backgrounds -iname '*.jpg' -size +100k | sort)
[ ${#photos[@]} -ge 20 ] || { echo "fewer than 20 wallpaper JPEGs found" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen exec "${KV_BUILD_DIR:-build}/bin/bench_grid" "$@" "${photos[@]}"
