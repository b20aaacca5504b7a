#!/bin/sh
# Remakes the Windows build's two images in install/windows/ from the Debian package's
# icons and the README's screenshot, with ImageMagick's convert and icoutils' icotool:
#   gravimorph.ico   the programs', the installer's and the uninstaller's icon, at 16 to
#                    256 pixels (the two largest stored as PNG, as Windows Vista and later
#                    read them; the others as bitmaps, which every Windows reads)
#   wizard.bmp       the installer's welcome and finish pages' picture, 164 x 314 pixels:
#                    the funnel from docs/screenshot.png
# usage: tools/make_windows_images.sh
set -eu
repo=$(cd -- "$(dirname -- "$0")/.." && pwd)
out=$repo/install/windows
work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-windows-images.XXXXXX")
trap 'rm -rf "$work"' EXIT

bitmaps=''
for size in 16 20 24 32 40 48 64; do
  convert "$repo/install/icons/gravimorph-256.png" -filter Lanczos -resize "${size}x${size}" \
    -alpha on -define png:color-type=6 -strip "$work/$size.png"
  bitmaps="$bitmaps $work/$size.png"
done
for size in 128 256; do
  convert "$repo/install/icons/gravimorph-$size.png" -alpha on -define png:color-type=6 -strip \
    "$work/$size.png"
done
# shellcheck disable=SC2086
icotool -c -o "$out/gravimorph.ico" $bitmaps -r "$work/128.png" -r "$work/256.png"

convert "$repo/docs/screenshot.png" -crop 330x632+445+60 +repage -resize 164x314! \
  -colors 256 -type Palette -strip "BMP3:$out/wizard.bmp"
echo "wrote $out/gravimorph.ico and $out/wizard.bmp"
