#!/usr/bin/env bash
# Sync benchmark: a project of real photos synced through the photo-selection container, the real
# plug-ins and the store, beside vipsthumbnail making the same copies.
# The photos are the desktop wallpapers as the packages give them (up to 5640×3172, some
# progressive), each under a name of its own (hard links where the file system allows, else
# copies); with --crops, each one re-encoded with a small crop of its own instead, so that no two
# are alike.
# Usage: bench/sync/run.sh [--crops] [--runs K] [photos...]   (default 300, one run)
# Each count runs in a process of its own (its peak RSS is that count's) and prints its lines;
# with --runs K, the counts run in turn K times over. With more than one count, a last line per
# later count compares it with the first, by the median of each figure over the runs: peak RSS
# moves by a fifth between runs of the same code.
set -euo pipefail
usage() { echo "usage: bench/sync/run.sh [--crops] [--runs K] [photos...]" >&2; exit 2; }
kind=originals
runs=1
while [ $# -gt 0 ]; do
  case "$1" in
    --crops) kind=crops; shift ;;
    --runs) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage; runs=$2; shift 2 ;;
    *) break ;;
  esac
done
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(300)
most=0
for count in "${counts[@]}"; do
  [[ "$count" =~ ^[1-9][0-9]*$ ]] || usage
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

for ((run = 1; run <= runs; run++)); do
  for count in "${counts[@]}"; do
    inputs="$work/$count/$kind"
    mkdir -p "$inputs"
    name_photos "$count" "$inputs" "${photos[@]}"
    QT_QPA_PLATFORM=offscreen build/bin/bench_sync --figures "$work/$count.$run.figures" "$inputs"
    rm -rf "$inputs"
  done
done

# Figures: photos photos/s peak-RSS-MB stall-ms most-UI-CPU-ms pool-reference-photos/s all-cores-photos/s
# UI-CPU-of-999-in-1000-beats-ms busiest-of-1000-beats-ms UI-CPU-a-photo-ms. Each figure's median over
# the runs of one count, on one line, with an eleventh: the median of each run's ratio to its own
# same-pool reference.
median_figures() { # FILE...
  perl -e '
    my @columns;
    for my $file (@ARGV) {
      open(my $in, "<", $file) or die "cannot read $file\n";
      my @figures = split " ", scalar <$in>;
      push @figures, $figures[1] / $figures[5];
      push @{$columns[$_]}, $figures[$_] for 0 .. $#figures;
    }
    my @medians = map {
      my @sorted = sort { $a <=> $b } @$_;
      my $middle = int(@sorted / 2);
      @sorted % 2 ? $sorted[$middle] : ($sorted[$middle - 1] + $sorted[$middle]) / 2
    } @columns;
    print "@medians\n";' "$@"
}
first="${counts[0]}"
for count in "${counts[@]:1}"; do
  { median_figures "$work/$first".*.figures; median_figures "$work/$count".*.figures; } | awk -v kind="$kind" \
      -v runs="$runs" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
    NR == 1 { n1 = $1; r1 = $2; m1 = $3; b1 = $5; t1 = $8; w1 = $9; c1 = $10; q1 = $11 }
    NR == 2 {
      printf "sync %d -> %d photos (%s), each in a process of its own, medians of %d runs: peak RSS %.0f -> %.0f MB, ratio %.2f " \
             "(aim <= 1.15); %.1f -> %.1f photos/s, ratio %.2f (aim >= 0.9); longest UI stall at %d %.1f ms " \
             "(aim <= 50); most UI-thread CPU between two beats %.1f -> %.1f ms, ratio %.2f (aim: flat), in all " \
             "but the busiest thousandth of the beats %.1f -> %.1f ms, ratio %.2f, the busiest of each thousand " \
             "%.1f -> %.1f ms, ratio %.2f; UI-thread CPU a photo %.2f -> %.2f ms, ratio %.2f; ratio to the " \
             "same-pool reference %.2f -> %.2f; load average %s\n",
             n1, $1, kind, runs, m1, $3, $3 / m1, r1, $2, $2 / r1, $1, $4, b1, $5, $5 / b1, t1, $8, $8 / t1,
             w1, $9, $9 / w1, c1, $10, $10 / c1, q1, $11, load
    }'
done
