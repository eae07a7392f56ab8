#!/usr/bin/env bash
# svpic round trips, checked with ImageMagick: BMP -> PNG -> RCT -> PNG, a grey RC8, a scrambled
# difference picture, and an alpha map joined as the PNG's alpha.
set -euo pipefail
svpic=$1
fixtures=$2
command -v compare >/dev/null || { echo "ImageMagick not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

same() { [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]] || { echo "differ: $1 $2"; exit 1; }; }

"$svpic" to-png "$fixtures/rgb24.bmp" a.png
same a.png "$fixtures/rgb24.bmp"
"$svpic" from-png a.png a.rct
"$svpic" to-png a.rct b.png
same a.png b.png

convert a.png -colorspace Gray g.png
"$svpic" from-png g.png g.rc8
"$svpic" to-png g.rc8 g2.png
same g.png g2.png

cp a.rct base.rct
convert a.png -fill blue -draw 'point 5,2' c.png
"$svpic" from-png c.png c.rct --base base.rct --scramble --key hello
"$svpic" to-png c.rct c2.png --key hello
same c.png c2.png
[[ $(stat -c %s c.rct) -lt $(stat -c %s a.rct) ]] || { echo "difference picture not smaller"; exit 1; }

# Keys are the scripts' Shift-JIS text, whichever command reads them.
"$svpic" from-png a.png k.rct --scramble --key 合鍵
"$svpic" to-png k.rct k2.png --key 合鍵
same a.png k2.png

convert "$fixtures/rgba32.bmp" r.png
"$svpic" to-png r.png r2.png --with-alpha r_.png
same r.png r2.png

if "$svpic" from-png a.png out.jpg 2>/dev/null; then echo "accepted a .jpg output"; exit 1; fi
echo ok
