#!/usr/bin/env bash
# Hand-over benchmark: 40 desktop wallpapers handed to a new album with batch sizes 5 and 30,
# beside vipsthumbnail making the same 2048 px copies with the same parallelism, and the filter of
# the distribution hand-over over 10,000 picked paths. Installs its inputs when missing, builds
# bench_handover and prints one summary line per case.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
source "$root/bench/support/install_inputs.sh"
install_missing_packages plasma-workspace-wallpapers mate-backgrounds libvips-tools
./scripts/build.sh --target bench_handover >/dev/null

mapfile -t all < <(find /usr/share/wallpapers /usr/share/backgrounds/mate -iname '*.jpg' -size +200k | sort)
[ ${#all[@]} -gt 0 ] || { echo "no wallpaper JPEGs found" >&2; exit 1; }
files=()
while [ ${#files[@]} -lt 40 ]; do files+=("${all[@]}"); done
files=("${files[@]:0:40}")

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# The reference: the same 2048 px copies at quality 75, as many at a time as the hand-over's batch.
reference() {
  local parallel=$1 start i=0
  rm -f "$out"/*.jpg
  start=$(date +%s%N)
  for f in "${files[@]}"; do i=$((i + 1)); printf '%s\0%s\0' "$f" "$out/$i.jpg[Q=75]"; done |
    xargs -0 -n 2 -P "$parallel" sh -c 'vipsthumbnail --size 2048x2048 -o "$1" "$0"'
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}
# One process per case, so that each peak RSS is the case's own. The program's log is kept aside
# and shown only when a case fails.
run_case() {
  QT_QPA_PLATFORM=offscreen build/bin/bench_handover "$@" 2>"$out/log" || { tail -20 "$out/log" >&2; exit 1; }
}
for batch in 5 30; do
  reference_ms=$(reference "$batch")
  run_case album "$batch" "$reference_ms" "${files[@]}"
done
run_case filter
