#!/usr/bin/env bash
# Builds and runs every test: the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer), the threaded host code under ThreadSanitizer,
# and the release build's tests. Missing packages are named, with the line
# that installs them.
#
# The release build is run.sh's own folder, built on as it stands: the game
# run.sh built is not built again, only the tests and benchmarks are added.
# Warnings are errors in the other two builds, and in a release folder this
# script makes itself (as CI's fresh clone does).
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
need_packages test
jobs=${JOBS:-$(nproc)}
export VANTERROW_QUIET=1
for preset in debug tsan release; do
  werror=(-DVT_WERROR=ON)
  if [ "$preset" = release ] && [ -f build/release/CMakeCache.txt ]; then werror=(); fi
  cmake --preset "$preset" "${werror[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
