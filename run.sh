#!/usr/bin/env bash
# Installs what is missing, builds, starts simulated devices on a private virtual HID bus and opens
# the companion application against them (./run.sh firmlane: the updater). Without a display the
# program runs under Xvfb, a screenshot is saved a few seconds after its window appears and its
# path printed.
#
# With a display, each simulator reads its commands (plug, unplug, dump, dump log, ...) from a
# control FIFO whose path is printed at the start: echo unplug > /tmp/vant-run-XXXXXX/console-demo.control
# Without one the program ends after its screenshot, and the FIFOs with it: only the logs are named.
#
# VANT_BUILD_DIR (default build/release) is the build folder; with VANT_NO_BUILD=1 the binaries
# already built there are used as they are. VANT_SCREENSHOT_DELAY is in seconds (default 5).
set -euo pipefail
VANT_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$VANT_ROOT/scripts/common.sh"

build="${VANT_BUILD_DIR:-$VANT_ROOT/build/release}"
# Each entry of simulators is the argument list of one vant-devsim process.
case "${1:-halvex}" in
    halvex|"Halvex Pro")
        name=halvex; program_name="Halvex Pro"; window_title="Halvex Pro"
        artefacts="$build/source/ui/HalvexPro_artefacts"; target=HalvexPro
        simulators=("console demo") ;;
    firmlane)
        name=firmlane; program_name=Firmlane; window_title="Vant Firmware Updater"
        artefacts="$build/updater/ui/Firmlane_artefacts"; target=Firmlane
        simulators=("product kq7" "product orvane" "product halvex") ;;
    *) echo "usage: $0 [firmlane]" >&2; exit 2 ;;
esac

if [ "${VANT_NO_BUILD:-0}" != 1 ]; then
    ensure_packages
    configure_and_build "$build" "$target" vant-devsim -- -DCMAKE_BUILD_TYPE=Release -DVANT_BUILD_TESTS=OFF -DVANT_BUILD_BENCH=OFF
fi

# The program lies in a folder named after the build type.
program=$(find "$artefacts" -maxdepth 2 -type f -name "$program_name" -perm -u+x -print -quit 2>/dev/null || true)
if [ -z "$program" ]; then
    echo "$program_name is not built in $build" >&2
    exit 1
fi

run_folder=$(mktemp -d /tmp/vant-run-XXXXXX)
export VANT_HID_BUS="$run_folder/bus"
mkdir "$VANT_HID_BUS"
app=
simulator_pids=()

cleanup() {
    local status=$?
    trap - EXIT INT TERM
    # The program first, given the time to save its settings; the simulators then save their state.
    [ -n "$app" ] && stop_process "$app" INT 10
    for p in "${simulator_pids[@]}"; do stop_process "$p" TERM 5; done
    stop_display
    rm -rf "$run_folder"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# With a display the program stays open until it is closed; without one it ends after the screenshot.
headless=1
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    headless=0
    echo "Bus folder: $VANT_HID_BUS"
fi

# Each simulator keeps its state under the build folder so that a demo survives restarts, and
# reads its commands from a FIFO it holds open itself, so that a writer closing it is no end of input.
for s in "${simulators[@]}"; do
    id=${s// /-}
    state="$build/devsim-state/$id"
    log="$build/devsim-$id.log"
    control="$run_folder/$id.control"
    mkdir -p "$state"
    mkfifo "$control"
    # shellcheck disable=SC2086
    "$build/sim/vant-devsim" $s --state "$state" <> "$control" > "$log" 2>&1 &
    simulator_pids+=($!)
    if [ "$headless" = 1 ]; then
        echo "Simulator $s: log in $log"
    else
        echo "Simulator $s: commands to $control, log in $log"
    fi
done

# The companion lists a copy of the sample recordings as a card, so that the demo's deletions keep
# the originals; VANT_VOLUMES set by the caller wins.
if [ "$target" = HalvexPro ] && [ -z "${VANT_VOLUMES:-}" ]; then
    [ -d "$build/sample-card" ] || cp -r "$VANT_ROOT/resources/sample-card" "$build/sample-card"
    export VANT_VOLUMES="$build/sample-card"
fi

if [ "$headless" = 0 ]; then
    "$program" &
    app=$!
    wait "$app" || true
    app=
else
    start_display
    "$program" &
    app=$!

    # The picture is taken once the program's window is on the screen, and the delay after that;
    # a picture of an empty screen would tell nothing.
    shown=0
    for _ in $(seq 1 300); do
        kill -0 "$app" 2>/dev/null || break
        window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$window_title\":" | awk '{ print $1; exit }' || true)
        if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; then
            shown=1
            break
        fi
        sleep 0.1
    done
    [ "$shown" = 1 ] && sleep "${VANT_SCREENSHOT_DELAY:-5}"

    if ! kill -0 "$app" 2>/dev/null; then
        wait "$app" || true
        app=
        echo "$program_name ended before the screenshot (its own message is above)" >&2
        exit 1
    fi
    if [ "$shown" != 1 ]; then
        echo "$program_name showed no window within 30 s: no screenshot" >&2
        exit 1
    fi
    shot="$build/screenshot-$name.png"
    import -window root "$shot"
    echo "Screenshot: $shot"
fi
