# Shared by run.sh and test.sh: installing what is missing, building, and a private X display.

VANT_PACKAGES=(
    cmake g++ make pkg-config git
    juce-modules-source
    libgtest-dev libgmock-dev
    xvfb xauth openbox x11-utils imagemagick libxtst-dev
    fonts-lato fonts-roboto-unhinted fonts-noto-cjk fonts-dejavu-core fontconfig
    sox lame libmpg123-dev libsndfile1-dev
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=()
    for p in "${VANT_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# configure_and_build BUILD_DIR TARGETS... -- CMAKE_ARGS...
# The build's output goes to BUILD_DIR/build.log and is shown only when something went wrong.
configure_and_build() {
    local dir=$1; shift
    local targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
    [ "${1:-}" = "--" ] && shift
    mkdir -p "$dir"
    local log="$dir/build.log"
    local target_args=()
    for t in "${targets[@]}"; do target_args+=(--target "$t"); done
    echo "Building ${targets[*]:-everything} in $dir (log: $log)"
    if ! { cmake -S "$VANT_ROOT" -B "$dir" "$@" && cmake --build "$dir" -j "$(nproc)" "${target_args[@]}"; } > "$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "The build failed; the whole output is in $log" >&2
        return 1
    fi
}

# stop_process PID SIGNAL SECONDS: sends the signal, gives the process that long to end, then kills it.
# Only a child of this shell can be waited for, so only those are asked for.
stop_process() {
    local pid=$1 signal=$2 seconds=$3 i
    kill "-$signal" "$pid" 2>/dev/null || true
    for ((i = 0; i < seconds * 10; ++i)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Starts Xvfb with a window manager on a free display and exports DISPLAY; stop_display ends them.
start_display() {
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    VANT_XVFB_PID=$!
    export DISPLAY=":$n"
    local ready=0
    for _ in $(seq 1 200); do
        if xdpyinfo >/dev/null 2>&1; then
            ready=1
            break
        fi
        sleep 0.05
    done
    if [ "$ready" != 1 ]; then
        echo "The virtual display $DISPLAY did not start (Xvfb)" >&2
        return 1
    fi
    openbox >/dev/null 2>&1 &
    VANT_WM_PID=$!
}

stop_display() {
    [ -n "${VANT_WM_PID:-}" ] && stop_process "$VANT_WM_PID" TERM 5
    [ -n "${VANT_XVFB_PID:-}" ] && stop_process "$VANT_XVFB_PID" TERM 5
    VANT_WM_PID= VANT_XVFB_PID=
}
