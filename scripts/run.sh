#!/usr/bin/env bash
# Builds TamselControl and starts it against the built-in simulated units.
# Arguments are passed to the program (--nocustomstyle, --tamselip=ADDRESS).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: starting under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a build/src/TamselControl "$@"
fi
exec build/src/TamselControl "$@"
