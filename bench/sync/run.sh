#!/usr/bin/env bash
# Sync benchmark: a project of real photos (desktop wallpapers, each copy re-encoded with its own
# small crop so that no two are alike) synced through the photo-selection container, the real
# plug-ins and the store, beside vipsthumbnail making the same copies.
# Usage: bench/sync/run.sh [photos]   (default 200; prints one summary line)
set -euo pipefail
count="${1:-200}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
source "$root/bench/support/install_inputs.sh"
install_missing_packages plasma-workspace-wallpapers mate-backgrounds libvips-tools
./scripts/build.sh -j3 --target bench_sync >/dev/null

mapfile -t all < <(find /usr/share/wallpapers /usr/share/backgrounds -iname '*.jpg' -size +100k | sort)
[ ${#all[@]} -gt 0 ] || { echo "no wallpaper JPEGs found" >&2; exit 1; }

inputs="$(mktemp -d)"
trap 'rm -rf "$inputs"' EXIT
make_one() {
  local i="$1" src="$2" dst="$3"
  local w h d
  w=$(vipsheader -f width "$src")
  h=$(vipsheader -f height "$src")
  d=$(( i % 24 + 1 ))
  vips crop "$src" "$dst[Q=90]" "$d" "$d" $(( w - 2 * d )) $(( h - 2 * d ))
}
export -f make_one
for ((i = 0; i < count; i++)); do
  printf '%s\0%s\0%s\0' "$i" "${all[$((i % ${#all[@]}))]}" "$(printf '%s/photo_%04d.jpg' "$inputs" "$i")"
done | xargs -0 -n 3 -P "$(nproc)" bash -c 'make_one "$0" "$1" "$2"'

QT_QPA_PLATFORM=offscreen build/bin/bench_sync "$inputs"
