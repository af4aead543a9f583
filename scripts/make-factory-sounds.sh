#!/usr/bin/env bash
# Makes the eight factory sounds in resources/factory-sounds: short mono MP3 files, each beginning
# with an ID3 tag, synthesised with sox and encoded with lame. The same sox and lame give the same
# bytes on every run (no dither, fixed bit rate, no dates in the tag).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/resources/factory-sounds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=24000

# tone NAME SECONDS SYNTH-ARGUMENTS... : one mono segment at the working rate
tone() {
    local name=$1 seconds=$2; shift 2
    sox -D -R -n -r "$rate" -c 1 -b 16 "$work/$name.wav" synth "$seconds" "$@"
}

# silence NAME SECONDS
silence() {
    sox -D -R -n -r "$rate" -c 1 -b 16 "$work/$1.wav" trim 0 "$2"
}

# join NAME PART... : the parts one after the other
join() {
    local name=$1; shift
    local parts=()
    for p in "$@"; do parts+=("$work/$p.wav"); done
    sox -D -R "${parts[@]}" "$work/$name.wav"
}

# mix NAME PART... : the parts played together
mix() {
    local name=$1; shift
    local parts=()
    for p in "$@"; do parts+=("$work/$p.wav"); done
    sox -D -R -m "${parts[@]}" "$work/$name.wav"
}

# encode STEM TITLE : the finished sound as an MP3 with an ID3v2 tag in front
encode() {
    local stem=$1 title=$2
    sox -D -R "$work/$stem.wav" "$work/$stem-final.wav" norm -3
    lame --quiet --noreplaygain -m m -b 48 --resample 24 --id3v2-only \
        --tt "$title" --ta "Vant" --tl "Halvex Pro factory sounds" \
        "$work/$stem-final.wav" "$out/$stem.mp3"
}

mkdir -p "$out"

# Intro Outro: a rising arpeggio over a held chord.
i=0
for note in C4 E4 G4 C5 E5 G5 C6; do
    tone "arp$i" 0.3 pluck "$note" fade 0 0.3 0.2
    i=$((i + 1))
done
join arpeggio arp0 arp1 arp2 arp3 arp4 arp5 arp6
tone chord 3.5 sine C3 sine E3 sine G3 fade 0.4 3.5 1.2 vol 0.5
silence tail 1.4
join arpeggio-long arpeggio tail
mix intro_outro chord arpeggio-long
encode intro_outro "Intro Outro"

# Laughter: falling bursts of a buzzy voice.
i=0
for pitch in 320 300 290 270 260 240; do
    tone "ha$i" 0.16 sawtooth "$pitch" fade 0.02 0.16 0.08
    silence "gap$i" 0.09
    i=$((i + 1))
done
join ha ha0 gap0 ha1 gap1 ha2 gap2 ha3 gap3 ha4 gap4 ha5 gap5
sox -D -R "$work/ha.wav" "$work/laughter.wav" lowpass 1800 repeat 1
encode laughter "Laughter"

# Applause: filtered noise with a fast, uneven clapping tremolo.
tone claps 3 pinknoise tremolo 11 70 fade 0.3 3 1
tone claps-slow 3 whitenoise tremolo 7 60 fade 0.4 3 1 vol 0.4
mix applause-raw claps claps-slow
sox -D -R "$work/applause-raw.wav" "$work/applause.wav" highpass 400
encode applause "Applause"

# Sad Trombone: four falling notes, the last one long and wavering.
tone tb0 0.45 sawtooth 293.7 fade 0.03 0.45 0.1
tone tb1 0.45 sawtooth 277.2 fade 0.03 0.45 0.1
tone tb2 0.45 sawtooth 261.6 fade 0.03 0.45 0.1
tone tb3 1.6 sawtooth 246.9-233.1 tremolo 6 40 fade 0.03 1.6 0.5
join trombone-raw tb0 tb1 tb2 tb3
sox -D -R "$work/trombone-raw.wav" "$work/sad_trombone.wav" lowpass 1200
encode sad_trombone "Sad Trombone"

# Rim Shot: two drum hits and a cymbal.
tone drum1 0.18 sine 180-60 fade 0 0.18 0.15
tone drum2 0.18 sine 160-50 fade 0 0.18 0.15
silence beat 0.12
tone cymbal 1.0 whitenoise fade 0 1.0 0.95 highpass 5000
join rim_shot drum1 beat drum2 beat cymbal
encode rim_shot "Rim Shot"

# Scary: a low drone under two clashing tones that slowly swell.
tone drone 4 sine 55 sine 58 fade 1 4 1
tone clash 4 sine 466.2 sine 493.9 tremolo 3 50 fade 2 4 1 vol 0.4
mix scary-raw drone clash
sox -D -R "$work/scary-raw.wav" "$work/scary.wav" reverb 60
encode scary "Scary"

# Crickets: high chirps in groups of three, with pauses.
tone chirp 0.05 sine 4500 fade 0.005 0.05 0.02
silence between 0.04
silence pause 0.45
join chirps chirp between chirp between chirp pause
sox -D -R "$work/chirps.wav" "$work/crickets.wav" repeat 4
encode crickets "Crickets"

# Harp: a plucked glissando up the scale and a ringing last note.
i=0
parts=()
for note in C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5 G5; do
    tone "h$i" 0.09 pluck "$note" fade 0 0.09 0.02
    parts+=("h$i")
    i=$((i + 1))
done
tone ring 1.5 pluck C6 fade 0 1.5 1.2
join harp "${parts[@]}" ring
encode harp "Harp"

ls -l "$out"
