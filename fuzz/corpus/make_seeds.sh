#!/usr/bin/env bash
# Makes the seed corpora of fuzz/corpus/<target>/ from the project's own tools, demo and test
# fixtures, so that every fuzz target starts from valid input. Run from the checkout with a
# built debug (or other) configuration: fuzz/corpus/make_seeds.sh [build/debug]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/debug}" && pwd)
svasm=$build/tools/svasm/svasm svarc=$build/tools/svarc/svarc svpic=$build/tools/svpic/svpic
pictures=$root/tests/graphics/pictures/data
corpus=$root/fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seed() {  # seed TARGET NAME < bytes
  mkdir -p "$corpus/$1"
  cat > "$corpus/$1/$2"
}

# Archives of every version, and the same bytes for the targets that take one at their end.
mkdir -p "$work/set/cg"
printf 'alpha' > "$work/set/a.txt"
printf 'PNGDATA' > "$work/set/cg/bg012.png"
for version in 1 2 3; do
  "$svarc" pack "$work/set" "$work/v$version.arc" --version "$version" 2>/dev/null
  seed fuzz_archive_load "v$version.arc" < "$work/v$version.arc"
done
seed fuzz_file_access v2.arc < "$work/v2.arc"
seed svarc_names_fuzzer names.txt < "$work/v2.arc.names"
printf '../../escape.txt\nA.TXT\nsub/bg012.png\n' | seed svarc_names_fuzzer hostile.txt

# Settings, fastread and read marks.
seed fuzz_settings_file sorven.env < "$root/examples/demo/sorven.env"
printf 'TITLEBAR\tchained\n#chain\tsorven.env\nCLIENT_WIDTH\t800\n[EOF]\n' | seed fuzz_settings_file chain.env
printf '; cache folder\n  cache // here\nsecond\r\nnotepad %%s\n' | seed fuzz_fastread fastread.inf
{ printf 'START.SVO'; head -c 119 /dev/zero; printf '\x03\x00\x00\x00\x11\x00\x00\x00'; head -c 12 /dev/zero; printf '\x05\x00\x00'; } |
  seed fuzz_read_marks one_record.svd

# Objects and sources.
"$svasm" "$root/examples/demo/update/start.svs" -o "$work/start.svo"
"$svasm" "$root/examples/demo/update/start.svs" -o "$work/scrambled.svo" --scramble
for target in svasm_object_fuzzer vm_load_run_fuzzer; do
  seed "$target" start.svo < "$work/start.svo"
  seed "$target" scrambled.svo < "$work/scrambled.svo"
done
seed svasm_source_fuzzer start.svs < "$root/examples/demo/update/start.svs"
printf '$init@GLOBAL\n#booted@GLOBAL\n@flag@GLOBAL\nsystem_end\n; a comment\nnot a name\n' | seed svasm_names_fuzzer names.txt
printf 'name,value\n; comment\n"quoted, field",2\n' | seed fuzz_machine_text fields.txt

# Pictures: the fixtures, and engine pictures made from them.
"$svpic" to-png "$pictures/rgb24.bmp" "$work/a.png"
"$svpic" from-png "$work/a.png" "$work/a.rct"
"$svpic" from-png "$work/a.png" "$work/k.rct" --scramble --key fuzz
cp "$work/a.rct" "$work/base.rct"
"$svpic" from-png "$work/a.png" "$work/d.rct" --base "$work/base.rct" 2>/dev/null
"$svpic" from-png "$pictures/grey_trns.png" "$work/g.rc8" 2>/dev/null
for file in a.rct k.rct d.rct; do seed fuzz_picture_rct "$file" < "$work/$file"; done
seed fuzz_picture_rc8 g.rc8 < "$work/g.rc8"
seed fuzz_picture_rc8 g_.rc8 < "$work/g_.rc8"
for file in rgb24.bmp rgba32.bmp pal8.bmp core.bmp; do seed fuzz_picture_bmp "$file" < "$pictures/$file"; done
for file in col.jpg grey.jpg; do seed fuzz_picture_jpeg "$file" < "$pictures/$file"; done
seed fuzz_picture_png grey_trns.png < "$pictures/grey_trns.png"
seed fuzz_picture_png a.png < "$work/a.png"
seed fuzz_picture_loader d.rct < "$work/d.rct"
seed fuzz_picture_loader a.png < "$work/a.png"

# A glyph cache file: header for "MS Gothic" at 40 x 80, one 2 x 20 glyph for "A" in a 44-byte pool.
{
  printf 'MS Gothic'; head -c 251 /dev/zero
  printf '\x28\x00\x00\x00\x50\x00\x00\x00'
  head -c 65 /dev/zero; printf '\x02'; head -c $((65536 - 66)) /dev/zero
  head -c $((65 * 4)) /dev/zero; printf '\x04\x00\x00\x00'; head -c $((262144 - 66 * 4)) /dev/zero
  printf '\x00\x00\x08\x00\x2c\x00\x00\x00\x00\x00\x00\x00'
  head -c 4 /dev/zero; head -c 40 /dev/zero | tr '\0' '\200'
} | seed fuzz_glyph_cache gothic.fcd

# Save and system files by their layout: one frame in FUZZ.SVO, a global string and an int
# array shared by two records, a string array with one element never assigned.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
zeros() { head -c "$1" /dev/zero; }
pool() {  # string "x" at 0, int array [7] at 14, string array of 2 at 42 with "y" at 74
  le32 1; le32 0; le32 2; printf 'x\0'
  le32 2; le32 14; le32 1; le32 1; le32 1; le32 7; le32 0
  le32 1; le32 42; le32 2; le32 1; le32 1; le32 0; le32 0xFFFFFFFF; le32 74
  le32 1; le32 74; le32 2; printf 'y\0'
}
{
  printf 'SorvenSavV1.105\0'; printf 'chapter\0'; zeros 504
  le32 0; le32 0; le32 0; le32 4; le32 0; le32 2; le32 88
  zeros $((42336 - 556))
  printf 'FUZZ.SVO'; zeros 120; le32 6; le32 1; le32 2; le32 0; le32 3; le32 12; zeros 16
  le32 1; le32 2; le32 0; le32 0; le32 2; le32 3; le32 14; le32 0; le32 3; le32 3; le32 14; le32 0
  le32 4; le32 5; le32 42; le32 0
  le32 0; le32 0; le32 0; le32 0; le32 5; le32 0; le32 0; le32 9
  pool
} | seed fuzz_save_file frame_and_pool.sav
{
  printf 'SorvenSysV1.100\0'; le32 4; le32 88; le32 0x8587C95A; zeros 39996
  le32 1; le32 2; le32 0; le32 0; le32 2; le32 3; le32 14; le32 0; le32 3; le32 3; le32 14; le32 0
  le32 4; le32 5; le32 42; le32 0
  pool
} | seed fuzz_system_file seen_and_pool.svd

# Sounds: the demo's ADPCM voice and Ogg music, and a small 8-bit PCM file.
demo=$root/examples/demo/update
seed fuzz_sound_wav adpcm.wav < "$demo/hello.wav"
seed fuzz_sound_ogg intro.ogg < "$demo/theme_intro.ogg"
if command -v sox >/dev/null; then
  sox -q -n -r 11025 -c 1 -b 8 "$work/pcm8.wav" synth 0.05 sine 440
  seed fuzz_sound_wav pcm8.wav < "$work/pcm8.wav"
fi

# Movies: a few frames of 32 x 24 with a tone, as MPEG-1 program stream, H.264 in MP4 and MJPEG in AVI.
for movie in "mpg|-c:v mpeg1video -c:a mp2 -f mpeg" "mp4|-c:v libx264 -preset ultrafast -c:a aac" \
             "avi|-c:v mjpeg -c:a mp2"; do
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=32x24:rate=25:duration=0.2 \
    -f lavfi -i sine=frequency=440:duration=0.2 ${movie#*|} "$work/seed.${movie%%|*}"
  seed fuzz_movie_decoder "seed.${movie%%|*}" < "$work/seed.${movie%%|*}"
done
