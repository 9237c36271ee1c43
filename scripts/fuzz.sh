#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for SECONDS (default 20), several at a time
# (GR_FUZZ_JOBS, default one per core). A target's seed inputs, and every crashing input found and fixed
# since, live in tests/<folder>/corpus/<target>/; they are replayed first and never written to. New inputs
# a run finds go to a scratch folder that is removed afterwards; the inputs of a failure are kept and named.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${GR_FUZZ_SECONDS:-20}}
fuzz_build=${GR_FUZZ_BUILD_DIR:-$here/build-fuzz}
jobs=${GR_FUZZ_JOBS:-$(nproc)}
case "$seconds" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2;; esac

if [ "${GR_FUZZ_RUN_ONE:-}" = 1 ]; then
  # One target (called by the loop below): $2 is its program.
  target=$2
  name=$(basename "$target")
  folder=$(basename "$(dirname "$target")")
  seeds="$here/tests/$folder/corpus/$name"
  scratch=$(mktemp -d)
  args=("$scratch")
  [ -d "$seeds" ] && args+=("$seeds")
  if "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$scratch/" "${args[@]}" \
      >"$scratch.log" 2>&1; then
    echo "fuzz: $name ${seconds}s, $(grep -E '^stat::number_of_executed_units' "$scratch.log" | awk '{print $2}') inputs"
    rm -rf "$scratch" "$scratch.log"
    exit 0
  fi
  tail -n 50 "$scratch.log"
  for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
    [ -e "$crash" ] && echo "input that failed: $crash (kept)"
  done
  echo "fuzz target $name failed"
  exit 1
fi

"$here/scripts/deps.sh"
cmake -S "$here" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DGR_FUZZ=ON -DGR_TESTS=OFF >/dev/null
# The target list is read whole first: with pipefail, grep -q closing the pipe early would fail the listing.
targets_known=$(cmake --build "$fuzz_build" --target help)
if ! grep -q '^fuzzers:' <<<"$targets_known"; then
  echo "no fuzz targets"; exit 0
fi
cmake --build "$fuzz_build" --target fuzzers

targets=$(find "$fuzz_build/tests" -maxdepth 2 -type f -name '*_fuzz' -perm -u+x | sort)
echo "fuzz: $(wc -w <<<"$targets") targets, ${seconds}s each, $jobs at a time"
export GR_FUZZ_RUN_ONE=1
# shellcheck disable=SC2086
if ! printf '%s\n' $targets | xargs -P "$jobs" -I{} "$0" "$seconds" {}; then
  echo "fuzzing failed"
  exit 1
fi
