#!/usr/bin/env bash
# Sync benchmark: a project of real photos synced through the photo-selection container, the real
# plug-ins and the store, beside vipsthumbnail making the same copies.
# The photos are the desktop wallpapers as the packages give them (up to 5640×3172, some
# progressive), each under a name of its own (hard links where the file system allows, else
# copies); with --crops, each one re-encoded with a small crop of its own instead, so that no two
# are alike.
# Usage: bench/sync/run.sh [--crops] [photos...]   (default 300)
# Each count runs in a process of its own (its peak RSS is that count's) and prints its lines;
# with more than one count, a last line per later count compares it with the first.
set -euo pipefail
kind=originals
if [ "${1:-}" = "--crops" ]; then
  kind=crops
  shift
fi
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(300)
most=0
for count in "${counts[@]}"; do
  [[ "$count" =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/sync/run.sh [--crops] [photos...]" >&2; exit 2; }
  [ "$count" -le "$most" ] || most=$count
done
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
source "$root/bench/support/install_inputs.sh"
install_missing_packages plasma-workspace-wallpapers mate-backgrounds libvips-tools
./scripts/build.sh -j3 --target bench_sync >/dev/null

mapfile -t all < <(find /usr/share/wallpapers /usr/share/backgrounds -iname '*.jpg' -size +100k | sort)
[ ${#all[@]} -gt 0 ] || { echo "no wallpaper JPEGs found" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Gives photo I of the list (taken again from its start when it runs out) the name photo_I.jpg
# in FOLDER, for I below COUNT: a hard link where the file system allows, else a copy. One process
# for them all: thousands of ln processes take minutes on a busy machine.
name_photos() { # COUNT FOLDER FILE...
  perl -e '
    my ($count, $folder, @files) = @ARGV;
    for my $i (0 .. $count - 1) {
      my ($from, $to) = ($files[$i % @files], sprintf("%s/photo_%05d.jpg", $folder, $i));
      link($from, $to) or system("cp", $from, $to) == 0 or die "cannot copy $from\n";
    }' "$@"
}
make_crop() {
  local i="$1" src="$2" dst="$3"
  local w h d
  w=$(vipsheader -f width "$src")
  h=$(vipsheader -f height "$src")
  d=$(( i % 24 + 1 ))
  vips crop "$src" "${dst}[Q=90]" "$d" "$d" $(( w - 2 * d )) $(( h - 2 * d ))
}
export -f make_crop

# Every count takes the first photos of the same list.
photos=("${all[@]}")
if [ "$kind" = crops ]; then
  mkdir "$work/crops"
  for ((i = 0; i < most; i++)); do
    printf '%s\0%s\0%s/crops/photo_%05d.jpg\0' "$i" "${all[$((i % ${#all[@]}))]}" "$work" "$i"
  done | xargs -0 -n 3 -P "$(nproc)" bash -c 'make_crop "$@"' make_crop
  photos=("$work"/crops/photo_*.jpg)
fi

for count in "${counts[@]}"; do
  inputs="$work/$count/$kind"
  mkdir -p "$inputs"
  name_photos "$count" "$inputs" "${photos[@]}"
  QT_QPA_PLATFORM=offscreen build/bin/bench_sync --figures "$work/$count.figures" "$inputs"
  rm -rf "$inputs"
done

# Figures: photos photos/s peak-RSS-MB stall-ms most-UI-CPU-ms pool-reference-photos/s all-cores-photos/s
first="${counts[0]}"
for count in "${counts[@]:1}"; do
  awk -v kind="$kind" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
    NR == 1 { n1 = $1; r1 = $2; m1 = $3; b1 = $5; q1 = $2 / $6 }
    NR == 2 {
      printf "sync %d -> %d photos (%s), each in a process of its own: peak RSS %.0f -> %.0f MB, ratio %.2f " \
             "(aim <= 1.15); %.1f -> %.1f photos/s, ratio %.2f (aim >= 0.9); longest UI stall at %d %.1f ms " \
             "(aim <= 50); most UI-thread CPU between two beats %.1f -> %.1f ms, ratio %.2f (aim: flat); " \
             "ratio to the same-pool reference %.2f -> %.2f; load average %s\n",
             n1, $1, kind, m1, $3, $3 / m1, r1, $2, $2 / r1, $1, $4, b1, $5, $5 / b1, q1, $2 / $6, load
    }' "$work/$first.figures" "$work/$count.figures"
done
