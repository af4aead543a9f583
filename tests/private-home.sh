#!/bin/sh
# Runs one test process (and whatever it starts) in a home of its own: HOME and the XDG folders
# point into a fresh folder that only this user can enter, removed when the process ends, so that
# no test reads or writes the user's own folders or meets what another test left there. A test
# that sets these itself keeps its own.
root=$(mktemp -d "${TMPDIR:-/tmp}/vant-test-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

for folder in home config cache data runtime; do
    mkdir -m 700 "$root/$folder" || exit 1
done

HOME="$root/home" \
XDG_CONFIG_HOME="$root/config" \
XDG_CACHE_HOME="$root/cache" \
XDG_DATA_HOME="$root/data" \
XDG_RUNTIME_DIR="$root/runtime" \
"$@"
