#!/usr/bin/env bash
# Draws the pictures of the controls in docs/images/ from the control gallery
# (build/demos/gallery, after tools/setup.sh), run headless through a script,
# and cut out with ImageMagick. Run it by hand after the controls' look
# changed, and look at each picture before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/docs/images"
scratch="$(mktemp -d /tmp/kvis-doc-pictures.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
cat >"$scratch/script.txt" <<SCRIPT
key END
type  and more
shot $scratch/typing.png
pick 40 90 3
key DOWN
click 450 300
slide 160 90 forward
click 450 300
shot $scratch/used.png
key ESC
SCRIPT
(cd "$scratch" && KVIS_DISPLAY=headless KVIS_SCRIPT=script.txt KVIS_HOME="$OLDPWD/data" \
  "$OLDPWD/build/demos/gallery" >/dev/null)
cut() {  # source geometry name
  convert "$scratch/$1" -crop "$2" +repage "$out/$3"
}
cp "$scratch/used.png" "$out/gallery.png"
cut used.png 606x30+17+17 window.png
cut used.png 122x152+34+84 list_box.png
cut used.png 26x168+154+86 slider.png
cut typing.png 214x66+194+84 edit_box.png
cut used.png 308x40+34+402 buttons.png
echo "docs/images: gallery.png window.png list_box.png slider.png edit_box.png buttons.png"
