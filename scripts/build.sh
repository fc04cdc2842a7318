#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info); extra args go to cmake --build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Precompiled headers are cacheable only with these relaxed checks.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
build="${KV_BUILD_DIR:-build}"
# clang-16: GCC 12 miscompiles temporaries that live across a co_await.
compiler=clang++-16
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*$compiler\$" "$build/CMakeCache.txt"; then
  echo "build: $build was configured with another compiler; configuring it afresh"
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=$compiler \
  -DKV_WARNINGS_AS_ERRORS="${KV_WARNINGS_AS_ERRORS:-OFF}" ${KV_SANITIZE:+-DKV_SANITIZE=$KV_SANITIZE} >/dev/null
cmake --build "$build" "$@"
