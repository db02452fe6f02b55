#!/usr/bin/env bash
# Builds the release game and starts it.
set -euo pipefail
cd "$(dirname "$0")"
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target vanterrow
exec ./build/release/vanterrow "$@"
