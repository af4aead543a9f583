#!/usr/bin/env bash
# Installs what is missing, builds, starts simulated devices on a private virtual HID bus and opens
# the companion application against them (./run.sh firmlane: the updater). Without a display the
# program runs under Xvfb, a screenshot is saved after a few seconds and its path printed.
set -euo pipefail
VANT_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$VANT_ROOT/scripts/common.sh"

build="$VANT_ROOT/build/release"
case "${1:-halvex}" in
    halvex|"Halvex Pro")
        program="$build/source/ui/HalvexPro_artefacts/Release/Halvex Pro"; target=HalvexPro
        simulators=("console demo") ;;
    firmlane)
        program="$build/updater/ui/Firmlane_artefacts/Release/Firmlane"; target=Firmlane
        simulators=("product kq7" "product orvane" "product halvex") ;;
    *) echo "usage: $0 [firmlane]" >&2; exit 2 ;;
esac

ensure_packages
configure_and_build "$build" "$target" vant-devsim -- -DCMAKE_BUILD_TYPE=Release -DVANT_BUILD_TESTS=OFF -DVANT_BUILD_BENCH=OFF

export VANT_HID_BUS
VANT_HID_BUS=$(mktemp -d /tmp/vbus-XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    stop_display
    rm -rf "$VANT_HID_BUS"
}
trap cleanup EXIT

# Each simulator keeps its state under build/ so that a demo survives restarts.
for s in "${simulators[@]}"; do
    state="$build/devsim-state/${s// /-}"
    mkdir -p "$state"
    # shellcheck disable=SC2086
    "$build/sim/vant-devsim" $s --state "$state" < /dev/null > "$build/devsim-${s// /-}.log" 2>&1 &
    pids+=($!)
done

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "$program"
else
    start_display
    "$program" &
    app=$!
    pids+=("$app")
    sleep "${VANT_SCREENSHOT_DELAY:-5}"
    shot="$VANT_ROOT/build/screenshot-${1:-halvex}.png"
    import -window root "$shot"
    kill -INT "$app" 2>/dev/null || true
    echo "Screenshot: $shot"
fi
