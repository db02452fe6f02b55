#!/usr/bin/env bash
# Builds the release game alone (no test or benchmark packages needed) and
# starts it. Missing packages are named, with the line that installs them.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
need_packages play
cmake --preset play >/dev/null
cmake --build --preset play -j "${JOBS:-$(nproc)}" --target vanterrow
exec ./build/release/vanterrow "$@"
