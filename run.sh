#!/usr/bin/env bash
# Builds the release game alone (no test or benchmark packages needed) and
# starts it.
set -euo pipefail
cd "$(dirname "$0")"
cmake --preset play >/dev/null
cmake --build --preset play -j "${JOBS:-$(nproc)}" --target vanterrow
exec ./build/release/vanterrow "$@"
