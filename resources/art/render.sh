#!/bin/sh
# SPDX-License-Identifier: MIT
# Renders the pictures and icons from their SVG sources here, at 1x and at 2x (the @2x files Qt
# takes on a screen scaled to 150 % and more), and the window icon at 16 to 256 pixels. The PNG
# files are kept in the repository, so building needs none of this; run it after changing an
# SVG. Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
cd "$(dirname "$0")/.."

render() { # source, size across, size down, output
    rsvg-convert --width "$2" --height "$3" --output "$4" "$1"
}

render art/142.svg 16 16 bitmaps/142.png
render art/158.svg 90 135 bitmaps/158.png
# The sawtooth and the square are drawn pixel by pixel at 1x; their SVGs follow the same lines.
for id in 142 144 146; do
    render "art/$id.svg" 32 32 "bitmaps/$id@2x.png"
done
render art/158.svg 180 270 bitmaps/158@2x.png
for id in 131 132 159 160; do
    render "art/$id.svg" 16 16 "icons/$id.png"
    render "art/$id.svg" 32 32 "icons/$id@2x.png"
done
# The application's icon: icon 128 in every size a window manager or task bar asks for, and
# icon 153, the small one, at 16 pixels.
for size in 16 24 32 48 64 128 256; do
    render icons/quavon.svg "$size" "$size" "icons/128-$size.png"
done
render icons/quavon.svg 16 16 icons/153.png
render icons/quavon.svg 32 32 icons/153@2x.png
