#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs each for a while.
#   fuzz/run.sh [seconds per target, default 60]
# Not part of the tests: CI never runs it.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_PER_TARGET=${1:-60}
BUILD=${VANT_FUZZ_BUILD:-"$ROOT/build/fuzz"}

# clang, and libFuzzer's runtime (a package of its own).
VANT_ROOT=$ROOT
source "$ROOT/scripts/common.sh"
VANT_PACKAGES=(clang libclang-rt-14-dev)
ensure_packages

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS="-fsanitize=address,undefined,fuzzer-no-link" \
      -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DVANT_FUZZ=ON -DVANT_BUILD_TESTS=OFF -DVANT_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$(nproc)" --target fuzz_read_recording_info fuzz_recording_seeds fuzz_riff_chunks \
    fuzz_fwu_file fuzz_frame_reassembly fuzz_show_archive fuzz_show_seeds fuzz_pad_sound_converter fuzz_pad_sound_seeds

# run_target TARGET [more libFuzzer options]
run_target() {
    local target=$1 corpus="$BUILD/corpus/$1"
    shift
    mkdir -p "$corpus"
    echo "== $target for $SECONDS_PER_TARGET s (corpus $corpus)"
    "$(find "$BUILD/fuzz" -type f -name "$target" | head -1)" "$corpus" \
        -max_total_time="$SECONDS_PER_TARGET" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 "$@"
}

"$(find "$BUILD/fuzz" -type f -name fuzz_recording_seeds | head -1)" "$(mkdir -p "$BUILD/corpus/fuzz_read_recording_info" && echo "$BUILD/corpus/fuzz_read_recording_info")"
run_target fuzz_read_recording_info

# The chunk reader starts from the recording seeds too: they are RIFF files with every chunk kind.
mkdir -p "$BUILD/corpus/fuzz_riff_chunks"
cp -n "$BUILD/corpus/fuzz_read_recording_info"/* "$BUILD/corpus/fuzz_riff_chunks"/ 2> /dev/null || true
run_target fuzz_riff_chunks

run_target fuzz_fwu_file
run_target fuzz_frame_reassembly

# The show loader starts from a small valid show archive and its variants with members named in
# other encodings, and mutates with ZIP and XML tokens.
"$(find "$BUILD/fuzz" -type f -name fuzz_show_seeds | head -1)" "$BUILD/corpus/fuzz_show_archive"
run_target fuzz_show_archive -dict="$ROOT/fuzz/show_archive/show_archive.dict"

# The pad-sound converter starts from short tones in every format, the factory sounds and the MP3
# test files.
"$(find "$BUILD/fuzz" -type f -name fuzz_pad_sound_seeds | head -1)" "$BUILD/corpus/fuzz_pad_sound_converter"
cp "$ROOT"/tests/pad_sounds/mp3/*.mp3 "$BUILD/corpus/fuzz_pad_sound_converter"/
run_target fuzz_pad_sound_converter
