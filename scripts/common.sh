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
# A display number freed a moment ago may still be torn down by its old server when the new one
# takes it, so that nothing can connect: the pair is then started again, on another number.
start_display() {
    local attempt
    for attempt in 1 2 3; do
        start_display_once && return 0
        stop_display
    done
    echo "The virtual display did not start (Xvfb with openbox)" >&2
    return 1
}

start_display_once() {
    # Xvfb picks a free display number itself (stale lock files of killed servers included) and
    # writes it to the file once it accepts connections.
    local number_file n=""
    number_file=$(mktemp /tmp/vant-display-XXXXXX)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    VANT_XVFB_PID=$!
    for _ in $(seq 1 600); do
        n=$(head -n 1 "$number_file")
        [ -n "$n" ] || ! kill -0 "$VANT_XVFB_PID" 2>/dev/null && break
        sleep 0.05
    done
    rm -f "$number_file"
    export DISPLAY=":$n"
    [ -n "$n" ] && xdpyinfo >/dev/null 2>&1 || return 1
    # The window manager keeps its log and sessions in a home of its own, not in the user's.
    VANT_WM_HOME=$(mktemp -d /tmp/vant-wm-XXXXXX)
    HOME="$VANT_WM_HOME" XDG_CONFIG_HOME="$VANT_WM_HOME/config" XDG_CACHE_HOME="$VANT_WM_HOME/cache" \
        XDG_DATA_HOME="$VANT_WM_HOME/data" openbox >/dev/null 2>&1 &
    VANT_WM_PID=$!
    # A window mapped before the manager has taken the display may never be shown: wait until it
    # announces itself on the root window.
    for _ in $(seq 1 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        kill -0 "$VANT_WM_PID" 2>/dev/null || break
        sleep 0.05
    done
    return 1
}

stop_display() {
    [ -n "${VANT_WM_PID:-}" ] && stop_process "$VANT_WM_PID" TERM 5
    [ -n "${VANT_XVFB_PID:-}" ] && stop_process "$VANT_XVFB_PID" TERM 5
    [ -n "${VANT_WM_HOME:-}" ] && rm -rf "$VANT_WM_HOME"
    VANT_WM_PID= VANT_XVFB_PID= VANT_WM_HOME=
}
