#!/usr/bin/env bash
# Renders the product icons from icons/icon.svg (the source drawing): the
# PNG sizes of the bundle and the Windows .ico. The outputs
# are committed; run this after changing the drawing.
set -euo pipefail
bash "$(dirname "$0")/install_packages.sh" make_icons librsvg2-bin imagemagick
cd "$(dirname "$0")/../icons"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 48 128 256; do
  rsvg-convert -w "$size" -h "$size" icon.svg -o "$work/$size.png"
done
cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png
convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/256.png" icon.ico
