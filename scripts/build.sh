#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info).
# Arguments of the form -DNAME=VALUE are configure settings (deployment settings such as
# -DKV_CLOUD_PROJECT_ID=my-studio); they stay in build/ for every later build, ./run.sh and
# ./test.sh included. Every other argument goes to cmake --build.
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

settings=()
build_args=()
for arg in "$@"; do
  case "$arg" in
    -D*) settings+=("$arg") ;;
    *) build_args+=("$arg") ;;
  esac
done

cache="$build/CMakeCache.txt"
fresh_reason=""
if [ -f "$cache" ]; then
  if ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*$compiler\$" "$cache"; then
    fresh_reason="was configured with another compiler"
  elif [ ! -f "$build/build.ninja" ]; then
    fresh_reason="holds a configure that did not finish"
  fi
fi
if [ -n "$fresh_reason" ]; then
  # The deployment settings (KV_* values but the two this script sets) outlive the fresh
  # configure; settings given now win.
  kept=()
  while IFS= read -r line; do
    kept+=("-D${line%%:*}=${line#*=}")
  done < <(grep -E '^KV_[A-Z0-9_]+:[A-Z]+=' "$cache" | grep -Ev '^KV_(WARNINGS_AS_ERRORS|SANITIZE):' || true)
  echo "build: $build $fresh_reason; configuring it afresh, keeping its deployment settings"
  rm -rf "$cache" "$build/CMakeFiles"
  settings=("${kept[@]}" "${settings[@]}")
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=$compiler \
  -DKV_WARNINGS_AS_ERRORS="${KV_WARNINGS_AS_ERRORS:-OFF}" ${KV_SANITIZE:+-DKV_SANITIZE=$KV_SANITIZE} \
  "${settings[@]}" >/dev/null
cmake --build "$build" "${build_args[@]}"
