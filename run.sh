#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kavisto.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "kavisto: no display found (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session or under Xvfb." >&2
  exit 1
fi
exec "$root/build/bin/kavisto" "$@"
