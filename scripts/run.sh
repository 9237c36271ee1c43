#!/usr/bin/env bash
# Installs, builds and starts the game. Arguments go to the game.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GR_BUILD_DIR:-$here/build}
"$here/scripts/build.sh"
exec "$build/apps/ginrummy/ginrummy" "$@"
