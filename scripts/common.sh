# Shared by run.sh and test.sh: installing what is missing, building, and a private X display.

VANT_PACKAGES=(
    cmake g++ make pkg-config git
    juce-modules-source
    libgtest-dev libgmock-dev
    xvfb xauth openbox x11-utils imagemagick libxtst-dev
    fonts-lato fonts-roboto-unhinted fonts-noto-cjk fonts-dejavu-core fontconfig
    sox lame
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
configure_and_build() {
    local dir=$1; shift
    local targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
    [ "${1:-}" = "--" ] && shift
    cmake -S "$VANT_ROOT" -B "$dir" "$@" >/dev/null
    local target_args=()
    for t in "${targets[@]}"; do target_args+=(--target "$t"); done
    cmake --build "$dir" -j "$(nproc)" "${target_args[@]}"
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
    for _ in $(seq 1 100); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.05
    done
    openbox >/dev/null 2>&1 &
    VANT_WM_PID=$!
}

stop_display() {
    [ -n "${VANT_WM_PID:-}" ] && kill "$VANT_WM_PID" 2>/dev/null || true
    [ -n "${VANT_XVFB_PID:-}" ] && kill "$VANT_XVFB_PID" 2>/dev/null || true
}
