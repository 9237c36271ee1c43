#!/usr/bin/env bash
# Installs what is missing, then configures and builds the project into build/ (or $GR_BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GR_BUILD_DIR:-$here/build}
"$here/scripts/deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${GR_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build"
