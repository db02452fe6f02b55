#!/usr/bin/env bash
# Builds and runs every test: the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer), the threaded host code under ThreadSanitizer,
# and the release build's tests (the release build is also what run.sh plays).
# Warnings are errors here (and so in CI).
set -euo pipefail
cd "$(dirname "$0")"
jobs=${JOBS:-$(nproc)}
export VANTERROW_QUIET=1
for preset in debug tsan release; do
  cmake --preset "$preset" -DVT_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
