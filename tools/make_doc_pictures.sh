#!/usr/bin/env bash
# The pictures of the controls in docs/images/, cut out (ImageMagick) from
# the control gallery run headless through a script.
#   tools/make_doc_pictures.sh [GALLERY]          draws them anew into docs/images/
#   tools/make_doc_pictures.sh --check [GALLERY]  fails when one differs from a fresh
#                                                 drawing (KVIS_UPDATE_GOLDEN=1: draws anew)
# GALLERY defaults to build/demos/gallery (after tools/setup.sh). Look at
# each picture before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
[ -n "${KVIS_UPDATE_GOLDEN:-}" ] && check=0
gallery="$(realpath "${1:-build/demos/gallery}")"
images="$PWD/docs/images"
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
(cd "$scratch" && KVIS_DISPLAY=headless KVIS_SCRIPT=script.txt KVIS_HOME="$OLDPWD/data" "$gallery" >/dev/null)
mkdir -p "$scratch/out"
cut() {  # source geometry name
  convert "$scratch/$1" -crop "$2" +repage "$scratch/out/$3"
}
cp "$scratch/used.png" "$scratch/out/gallery.png"
cut used.png 606x30+17+17 window.png
cut used.png 122x152+34+84 list_box.png
cut used.png 26x168+154+86 slider.png
cut typing.png 214x66+194+84 edit_box.png
cut used.png 308x40+34+402 buttons.png

stale=0
for picture in "$scratch"/out/*.png; do
  name="$(basename "$picture")"
  if ((check)); then
    differing=$(compare -metric AE "$picture" "$images/$name" null: 2>&1) || true
    if [ "$differing" != "0" ]; then
      echo "docs/images/$name differs from the controls as drawn now ($differing); KVIS_UPDATE_GOLDEN=1 draws it anew"
      stale=1
    fi
  else
    cp "$picture" "$images/$name"
  fi
done
((check)) || echo "docs/images: $(cd "$scratch/out" && ls | tr '\n' ' ')"
exit "$stale"
