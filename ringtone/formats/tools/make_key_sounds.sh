#!/usr/bin/env bash
# Speaks the keypad's key names (espeak-ng) and converts them to 8 kHz 16-bit mono WAVE
# (sox): "00.wav" to "09.wav", "AST.wav" and "SHA.wav" in data/Ringtone/sounds/.
# Usage: make_key_sounds.sh [output folder]
set -euo pipefail

out=${1:-"$(cd "$(dirname "$0")/../../.." && pwd)/data/Ringtone/sounds"}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

speak() {  # file name, words
    espeak-ng -v en -s 170 -w "$tmp/raw.wav" "$2"
    sox "$tmp/raw.wav" -r 8000 -b 16 -c 1 "$out/$1.wav"
}

words=(zero one two three four five six seven eight nine)
for i in "${!words[@]}"; do
    speak "0$i" "${words[$i]}"
done
speak AST star
speak SHA hash
