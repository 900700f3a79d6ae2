#!/usr/bin/env bash
# Writes the demo tracks of a drive folder (once; existing files are kept): a WAV, a FLAC and an
# MP3 of known content, each a steady tone with a noise click on every beat, tagged with title,
# artist, album, genre and tempo. Used by scripts/run.sh and the end-to-end tests.
#   make-demo-drive.sh <drive folder>
set -euo pipefail
drive=${1:?usage: make-demo-drive.sh <drive folder>}
mkdir -p "$drive/Demo"

# demo <file> <bpm> <tone Hz> <title> <seconds> <ffmpeg output options...>
demo() {
  local file=$1 bpm=$2 tone=$3 title=$4 seconds=$5
  shift 5
  [ -s "$drive/Demo/$file" ] && return 0
  local beat
  beat=$(awk -v b="$bpm" 'BEGIN { printf "%.9f", 60 / b }')
  # A tone at -10 dB plus a decaying noise click at each beat (deterministic seed).
  local expr="0.3*sin(2*PI*${tone}*t)+0.5*(2*random(0)-1)*exp(-40*mod(t\\,${beat}))"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "aevalsrc=${expr}|${expr}:s=44100:d=${seconds}" \
    -metadata title="$title" -metadata artist="QB24 Demo" -metadata album="Demo Drive" \
    -metadata genre="Test" "$@" "$drive/Demo/$file.tmp.${file##*.}"
  mv "$drive/Demo/$file.tmp.${file##*.}" "$drive/Demo/$file"
}

demo "Demo Beat 120.wav" 120 440 "Demo Beat 120" 60 -c:a pcm_s16le
demo "Demo Tone 124.flac" 124 330 "Demo Tone 124" 60 -c:a flac -sample_fmt s16 -metadata BPM=124
demo "Demo Pulse 128.mp3" 128 550 "Demo Pulse 128" 60 -c:a libmp3lame -b:a 192k -id3v2_version 3 -metadata TBPM=128
echo "Demo tracks in $drive/Demo"
