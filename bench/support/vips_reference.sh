#!/usr/bin/env bash
# The reference of the image benchmarks: vipsthumbnail doing an image job's work with the job's
# parallelism. The app runs one libvips thread per job and a fixed number of jobs at once, so the
# files are dealt in turn to WORKERS processes, each one vipsthumbnail over its whole share with
# VIPS_CONCURRENCY=1 (its start-up paid once per worker, not per file).
# Each STEP is "SIZE:QUALITY", SIZE as vipsthumbnail's --size takes it ("1080x>", "2048x2048>");
# a second step works on the copies of the first (the distribution's thumbnails come from its copies).
# vipsthumbnail keeps the metadata, as the app does, and always resizes with lanczos3.
# Usage: vips_reference.sh WORKERS STEP... -- FILE...
# Prints one line: the wall time in ms, then what the reference was.
set -euo pipefail
workers=$1
shift
steps=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  steps+=("$1")
  shift
done
[ $# -gt 1 ] && [ ${#steps[@]} -gt 0 ] && [ "$workers" -gt 0 ] ||
  { echo "usage: vips_reference.sh WORKERS SIZE:QUALITY... -- FILE..." >&2; exit 2; }
shift
files=("$@")
[ "$workers" -le ${#files[@]} ] || workers=${#files[@]}

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# Numbered links as inputs: wallpapers of equal names keep copies of their own.
for ((i = 0; i < ${#files[@]}; i++)); do
  mkdir -p "$out/$((i % workers))/0"
  ln -s "$(realpath "${files[$i]}")" "$out/$((i % workers))/0/$(printf '%05d' "$i").jpg"
done

worker() {
  local folder=$1 step s=0
  for step in "${steps[@]}"; do
    mkdir "$folder/$((s + 1))"
    VIPS_CONCURRENCY=1 VIPS_NOVECTOR=1 vipsthumbnail --size "${step%:*}" -o "$folder/$((s + 1))/%s.jpg[Q=${step##*:}]" \
      "$folder/$s"/*.jpg 2>>"$folder/log"
    s=$((s + 1))
  done
}

start=$(date +%s%N)
pids=()
for ((w = 0; w < workers; w++)); do
  worker "$out/$w" &
  pids+=($!)
done
for ((w = 0; w < workers; w++)); do
  wait "${pids[$w]}" || { echo "vipsthumbnail failed:" >&2; grep -v 'VIPS-WARNING\|^$' "$out/$w/log" >&2; exit 1; }
done
ms=$(( ($(date +%s%N) - start) / 1000000 ))

what=""
for step in "${steps[@]}"; do
  [ -z "$what" ] || what+=" then"
  what+=" ${step%:*} q${step##*:}"
done
fewest=$(( ${#files[@]} / workers ))
most=$(( (${#files[@]} + workers - 1) / workers ))
share=$fewest
[ "$most" -eq "$fewest" ] || share="$fewest–$most"
echo "$ms vipsthumbnail$what (lanczos3), VIPS_CONCURRENCY=1, VIPS_NOVECTOR=1, $workers processes × $share files"
