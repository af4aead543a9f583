#!/usr/bin/env bash
# Installs what is missing, builds the sanitized test configuration, and runs every test.
set -euo pipefail
VANT_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$VANT_ROOT/scripts/common.sh"

ensure_packages
configure_and_build "$VANT_ROOT/build/ci" -- -DCMAKE_BUILD_TYPE=Debug -DVANT_SANITIZE=ON

trap stop_display EXIT
start_display
cd "$VANT_ROOT/build/ci"
ctest -j "$(nproc)" --output-on-failure --timeout 300 "$@"
