#!/usr/bin/env bash
# Installs, builds and runs every test: the unit and scenario tests, then each fuzz target for a short run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GR_BUILD_DIR:-$here/build}
fuzz_build=${GR_FUZZ_BUILD_DIR:-$here/build-fuzz}
fuzz_seconds=${GR_FUZZ_SECONDS:-20}
jobs=$(nproc)

GR_BUILD_DIR=$build "$here/scripts/build.sh" -DGR_WERROR=ON
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The fuzz targets build with clang and libFuzzer in a build of their own, each run for a short time.
GR_FUZZ_BUILD_DIR=$fuzz_build "$here/scripts/fuzz.sh" "$fuzz_seconds"
echo "all tests passed"
