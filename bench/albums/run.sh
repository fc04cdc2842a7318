#!/usr/bin/env bash
# Album benchmark: the PDF of a 50-page album made from the desktop wallpapers, beside
# vipsthumbnail shrinking the same files in two single-threaded processes (the generation's two
# pages at a time), and the listing of 20 albums of 50 pages. Then the album page: its first paint
# with 50 albums of 50 pages, the picker shrinking 20 wallpapers beside one single-threaded
# vipsthumbnail, and an add-pages run of 20 images.
# Installs its inputs when missing, builds bench_albums and prints one summary line per case.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
source "$root/bench/support/install_inputs.sh"
install_missing_packages plasma-workspace-wallpapers mate-backgrounds libvips-tools
./scripts/build.sh --target bench_albums --target bench_album_page >/dev/null

mapfile -t all < <(find /usr/share/wallpapers /usr/share/backgrounds/mate -iname '*.jpg' -size +200k | sort)
[ ${#all[@]} -gt 0 ] || { echo "no wallpaper JPEGs found" >&2; exit 1; }
files=()
while [ ${#files[@]} -lt 50 ]; do files+=("${all[@]}"); done
files=("${files[@]:0:50}")

QT_QPA_PLATFORM=offscreen build/bin/bench_albums "${files[@]}"

# The picker's case: 20 wallpapers over 1 MiB, shrunk one at a time to 2048 px at quality 75.
mapfile -t large < <(find /usr/share/wallpapers /usr/share/backgrounds/mate -iname '*.jpg' -size +1M | sort)
[ ${#large[@]} -gt 0 ] || { echo "no wallpaper JPEG over 1 MiB found" >&2; exit 1; }
picked=()
while [ ${#picked[@]} -lt 20 ]; do picked+=("${large[@]}"); done
picked=("${picked[@]:0:20}")
QT_QPA_PLATFORM=offscreen build/bin/bench_album_page "${picked[@]}"
