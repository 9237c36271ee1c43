#!/bin/sh
# Writes the golden transcript of the seeded online match again (tests/session/golden/online_match.txt):
# builds the session tests and ginrummy-server, plays the match over the server on a loopback port and keeps
# the messages the master saw. Review the difference before committing it; CI compares against the file.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
ninja -C "$build" -j4 session_tests ginrummy-server
GR_WRITE_GOLDEN=1 "$build/tests/session/session_tests" --gtest_filter='OnlineEndToEnd.AWholeSeededMatch*'
git --no-pager diff --stat -- tests/session/golden
