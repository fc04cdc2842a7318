#!/usr/bin/env bash
# Runs every benchmark once, one after the other, and prints each one's summary lines under its
# command with the load average at its start. Usage: bench/run-all.sh [log file]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root" || exit 1
log="${1:-/dev/null}"
./scripts/build.sh -j"$(nproc)" --target bench_store bench_download bench_portfolio >/dev/null || exit 1

run() {
  echo "## $* (load $(cut -d' ' -f1-3 /proc/loadavg))"
  "$@" 2>>"$log" || echo "FAILED: $*"
}
export QT_QPA_PLATFORM=offscreen
run build/bin/bench_store --nodes 10000,50000
run build/bin/bench_download
run build/bin/bench_portfolio
run bench/import/run.sh
run bench/albums/run.sh
run bench/distribution/run.sh
run bench/grid/run.sh
run bench/sync/run.sh 300 2000 5000
run bench/handover/run.sh
