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

# The fuzz targets build with clang and libFuzzer in a build of their own.
cmake -S "$here" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DGR_FUZZ=ON -DGR_TESTS=OFF >/dev/null
if cmake --build "$fuzz_build" --target help | grep -q '^fuzzers:'; then
  cmake --build "$fuzz_build" --target fuzzers
  for target in $(find "$fuzz_build/tests" -maxdepth 2 -type f -name '*_fuzz' -perm -u+x | sort); do
    echo "fuzz: $(basename "$target") for ${fuzz_seconds}s"
    corpus=$(mktemp -d)
    "$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1 || {
      tail -n 50 "$corpus.log"; echo "fuzz target $(basename "$target") failed"; exit 1; }
    rm -rf "$corpus" "$corpus.log"
  done
fi
echo "all tests passed"
