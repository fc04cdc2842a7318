#!/bin/sh
# Builds and runs the import benchmark. Its inputs (1,000 photo files) are made in a private
# temporary folder on each run and removed afterwards.
set -e
cd "$(dirname "$0")/../.."
./scripts/build.sh -j3 --target bench_import >/dev/null
exec ./build/bin/bench_import
