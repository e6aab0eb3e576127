#!/usr/bin/env bash
# The HTML page in a real browser: Debian's chromium, headless, WebGL through SwiftShader,
# driven by playwright-core from npm (tests/page, its version pinned by package-lock.json; no
# browser download). Pages of the sample (classic scene and as drawn), the README's house and
# the dining set of tools/scene_drawings.py are opened from their file:// address with every
# request that is neither file: nor data: refused; every material's color must show on screen,
# and pressing a viewpoint's button must change the picture.
#
#   bash .ci/page.sh           run the checks (uses ./build, building it when absent)
#   bash .ci/page.sh --docs    also take docs/page.png: the house's page as drawn, corner view
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
repo=$PWD
python=/usr/bin/python3 # Debian's, with python3-ezdxf
started=$SECONDS

apt_install() {
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "$@" >/dev/null
}
apt-get update -qq -o DPkg::Lock::Timeout=600
apt_install chromium python3-ezdxf fonts-dejavu-core ca-certificates
# Debian's node and npm, unless a node with its own npm is installed already.
command -v npm >/dev/null || apt_install nodejs npm
if [ ! -x build/facetor ]; then
  apt_install cmake ninja-build g++ pkg-config libgtk-3-dev libgtest-dev
  cmake -S . -B build -G Ninja && cmake --build build --target facetor
fi
(cd tests/page && npm ci --no-audit --no-fund --loglevel=error)
echo "page: packages and build ready after $((SECONDS - started)) s"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/plate.dxf "$work/plate.dxf"
$python tools/readme_drawing.py "$work/house.dxf"
$python tools/scene_drawings.py "$work/scenes" >/dev/null
cp "$work/scenes/dining.dxf" "$work/dining.dxf"

convert() {
  "$repo/build/facetor" --ui=console --page=yes "$@" >/dev/null
}
convert "$work/plate.dxf"
convert --scene=as-drawn -o "$work/plate-drawn.x3d" "$work/plate.dxf"
convert --scene=as-drawn --layout=any --palette=aci "$work/house.dxf" "$work/dining.dxf"

cd tests/page
node page_test.js \
  "$work/plate.html:$work/plate.x3d" \
  "$work/plate-drawn.html:$work/plate-drawn.x3d" \
  "$work/house.html:$work/house.x3d" \
  "$work/dining.html:$work/dining.x3d"

if [ "${1:-}" = --docs ]; then
  node page_test.js --docs "$repo/docs/page.png" --viewpoint Front2 "$work/house.html"
fi
echo "page: every check passed in $((SECONDS - started)) s"
