#!/bin/bash
# The pictures for people, all drawn by render_frames:
#   docs/gallery/NAME.png       every scene of tests/golden/scenes.txt at 640 x 360
#   docs/gallery/animation.webp four seconds of the default scene at 480 x 270,
#                               20 frames a second, for the top of the README
#   install/icons/gravimorph-SIZE.png  the icon at 48, 128 and 256 pixels
# Needs an X server in DISPLAY, ImageMagick's convert and img2webp (Debian:
# webp); `cmake --build BUILD --target gallery` runs it on a fresh Xvfb.
# usage: tools/make_gallery.sh RENDER_FRAMES SOURCE_DIR
set -euo pipefail
renderer=$1
root=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-gallery.XXXXXX")
trap 'rm -rf "$work"' EXIT

bash "$root/tools/render_scenes.sh" "$renderer" "$root/docs/gallery" 640 360

# The stretch where the funnel turns from blue to rose with its swirl in
# view; a shot every third frame of the 60-frames-a-second clock.
frames=()
for ((ms = 11500; ms < 15500; ms += 50)); do frames+=("$ms:shot"); done
"$renderer" --width 480 --height 270 --out "$work/frame-###.png" "${frames[@]}"
img2webp -loop 0 -lossy -q 90 -m 6 -d 50 "$work"/frame-*.png -o "$root/docs/gallery/animation.webp"
echo "make_gallery: $root/docs/gallery/animation.webp"

# The flame texture without the stars, the view narrowed a little, at a moment
# when the swirl fills the square around the core; drawn large once and
# reduced, so that the small sizes stay smooth.
"$renderer" --width 512 --height 512 --out "$work/icon.png" \
  4500:key:o 4500:key:u 4500:key:.:5 14400:shot
mkdir -p "$root/install/icons"
for size in 48 128 256; do
  # -strip leaves out ImageMagick's time stamps, so the same frame gives the same file.
  convert "$work/icon.png" -resize "${size}x${size}" -strip -depth 8 \
    "png24:$root/install/icons/gravimorph-$size.png"
  echo "make_gallery: $root/install/icons/gravimorph-$size.png"
done
