#!/usr/bin/env bash
# Makes the MP3 test tones in this folder: half a second of a 440 Hz sine at half scale, at
# 22.05 kHz (MPEG-2: 576 samples a frame), 32, 44.1 and 48 kHz (MPEG-1: 1152), mono and stereo,
# synthesised with sox and encoded with lame at its lowest VBR quality. lame's Info frame records
# the encoder's delay and padding, so a gapless decoder gives back exactly rate / 2 frames.
# The same sox and lame give the same bytes on every run (no dither, no dates in the files).
#
# intensity-stereo-576.mp3 is not made here: libFuzzer found it (starting from lame's output) as a
# file on which the framework's MP3 decoder indexes one past a 576-float array in its intensity
# stereo step.
set -euo pipefail

out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for rate in 22050 32000 44100 48000; do
    khz=$(awk "BEGIN { print $rate / 1000 }")
    for channels in 1 2; do
        sox -D -R -n -r "$rate" -c "$channels" -b 16 "$work/tone.wav" synth 0.5 sine 440 vol 0.5
        lame --quiet --noreplaygain -V 9 --resample "$khz" "$work/tone.wav" "$out/tone-$rate-$channels.mp3"
    done
done

ls -l "$out"
