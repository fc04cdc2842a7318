#!/usr/bin/env bash
# Builds into build-asan/ with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer and
# runs every test there; extra args go to ctest (e.g. -L channels, or -R MethodChannel).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-deps.sh"
KV_BUILD_DIR=build-asan KV_SANITIZE=ON "$root/scripts/build.sh" -j"${KV_JOBS:-$(nproc)}"
cd "$root/build-asan"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions="$root/tests/sanitizer/lsan.supp":print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-16
ctest --output-on-failure --no-tests=error -j"${KV_JOBS:-$(nproc)}" "$@"
