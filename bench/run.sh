#!/usr/bin/env bash
# Builds the benchmarks in a Release configuration and runs them (all, or those named), each
# printing its ratios against its peer. Not part of the tests.
#   bench/run.sh [console_exchange full_reread upload_conversion upload_end_to_end export flash_halvex show_transfer card_watch sounds_cache]
set -euo pipefail
VANT_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$VANT_ROOT/scripts/common.sh"

names=("$@")
[ ${#names[@]} -gt 0 ] || names=(console_exchange full_reread upload_conversion upload_end_to_end export flash_halvex show_transfer card_watch sounds_cache)

targets=()
for n in "${names[@]}"; do targets+=("bench_$n"); done

ensure_packages
build="$VANT_ROOT/build/bench"
configure_and_build "$build" "${targets[@]}" -- -DCMAKE_BUILD_TYPE=Release -DVANT_BUILD_TESTS=OFF

export VANT_HID_BUS
VANT_HID_BUS=$(mktemp -d /tmp/vbus-XXXXXX)
trap 'rm -rf "$VANT_HID_BUS"' EXIT

# The show benchmark opens progress windows.
if [ -z "${DISPLAY:-}" ]; then
    start_display
    trap 'stop_display; rm -rf "$VANT_HID_BUS"' EXIT
fi

for n in "${names[@]}"; do
    echo "== $n"
    "$build/bench/$n/bench_$n"
done
