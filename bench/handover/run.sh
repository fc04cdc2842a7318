#!/usr/bin/env bash
# Hand-over benchmark: 40 desktop wallpapers handed to a new album with batch sizes 5 and 30,
# beside vipsthumbnail making the same 2048 px copies in the run's batches (and without them), and
# the filter of the distribution hand-over over 10,000 picked paths. Installs its inputs when
# missing, builds bench_handover and prints one summary line per case.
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
# One process per case, so that each peak RSS is the case's own. The program's log is kept aside
# and shown only when a case fails.
run_case() {
  QT_QPA_PLATFORM=offscreen build/bin/bench_handover "$@" 2>"$out/log" || { tail -20 "$out/log" >&2; exit 1; }
}
for batch in 5 30; do
  run_case album "$batch" "${files[@]}"
done
run_case filter
