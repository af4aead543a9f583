#!/usr/bin/env bash
# Installs what is missing, builds the sanitized test configuration, and runs every test in
# parallel. It prints the tests that fail, their output and a summary; the whole log is
# build/ci/test.log. Arguments go to ctest (./test.sh -R Name runs the tests that match).
set -euo pipefail
VANT_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$VANT_ROOT/scripts/common.sh"

ensure_packages
configure_and_build "$VANT_ROOT/build/ci" -- -DCMAKE_BUILD_TYPE=Debug -DVANT_SANITIZE=ON

trap stop_display EXIT
start_display
cd "$VANT_ROOT/build/ci"
"$VANT_ROOT/scripts/run-tests.sh" "$VANT_ROOT/build/ci/test.log" -j "$(nproc)" --timeout 300 "$@"
