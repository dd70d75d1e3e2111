#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the fuzz target's seed corpus: tiny files of each kind the input check meets.
set -euo pipefail
cd "$(dirname "$0")/corpus"
sox -n -r 44100 -b 16 -c 1 mono16.wav synth 0.002 sine 440
sox -n -r 22050 -b 24 -c 2 stereo24.wav synth 0.001 square 300
sox -n -r 8000 -b 8 -c 1 -e unsigned-integer mono8.wav synth 0.00137 sine 100
sox -n -r 44100 -e a-law -c 1 alaw.wav synth 0.001 sine 440
sox -n -r 44100 -e floating-point -b 32 -c 1 float.wav synth 0.001 sine 440
sox -n -r 44100 -b 16 -c 1 tone.aiff synth 0.001 sine 440
sox -n -r 44100 -b 16 -c 1 tone.flac synth 0.002 sine 440
sox -n -r 44100 -b 16 -c 3 -e signed-integer -t wavpcm three.wav synth 0.0005 sine 200
head -c 44 mono16.wav >noframes.wav # a header without samples
head -c 100 mono16.wav >cut.wav     # samples cut short of what the header claims
