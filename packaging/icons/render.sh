#!/usr/bin/env bash
# Renders the PNG sizes of the icon from vantor.svg (needs ImageMagick); run after editing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    convert -background none -density 384 vantor.svg -resize "${size}x${size}" "vantor-${size}.png"
done
