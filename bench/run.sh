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

# On a virtual machine a wake-up across processors costs more than a whole exchange on the
# simulated bus, and it falls on the peer's rounds and ours at random. The benchmarks that set a
# report ping-pong beside their peer run on one processor, so both pay the same for each hand-over
# and the ratio shows the work each side does.
pinned=" console_exchange full_reread upload_end_to_end flash_halvex "
processor=$(( $(nproc) - 1 ))

for n in "${names[@]}"; do
    echo "== $n"
    if [[ "$pinned" == *" $n "* ]]; then
        echo "(on processor $processor alone)"
        taskset -c "$processor" "$build/bench/$n/bench_$n"
    else
        "$build/bench/$n/bench_$n"
    fi
done
