#!/usr/bin/env bash
# Real consumers of facetor's documents, and a real independent DXF writer:
# - drawings written by ezdxf's fast R12 writer (LF and CR LF) convert with every face present;
# - every document is valid X3D 3.0 (schema and DTD), loads in tovrmlx3d without warnings
#   (but those about the quoted viewpoint descriptions, which are the documents' fixed text),
#   imports in assimp as one triangle mesh per color with the document's triangle counts,
#   and renders in view3dscene under Xvfb with each material's color on screen;
# - the scene as drawn frames the drawings of tools/scene_drawings.py and the README's house
#   (the scale box off): from the first viewpoint a tenth of the picture or more is drawing and
#   nothing touches its border; the letter F shows the right way round, and mirrored in the
#   classic scene.
#
#   bash .ci/consumers.sh           run the checks (uses ./build, building it when absent)
#   bash .ci/consumers.sh --docs    also render docs/plate.png from examples/plate.dxf, and
#                                   docs/house.png and docs/dining.png in the scene as drawn
#                                   from the drawings of tools/readme_drawing.py and
#                                   tools/scene_drawings.py
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
repo=$PWD
python=/usr/bin/python3 # Debian's, with python3-ezdxf and python3-pil
helper=$repo/tests/consumers/consumers.py
started=$SECONDS

apt_install() {
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "$@" >/dev/null
}
apt-get update -qq -o DPkg::Lock::Timeout=600
apt_install view3dscene assimp-utils python3-ezdxf python3-pil xvfb libgl1-mesa-dri \
  libxml2-utils
if [ ! -x build/facetor ] || [ ! -x build/dxfgen ]; then
  apt_install cmake ninja-build g++ pkg-config libgtk-3-dev libgtest-dev
  cmake -S . -B build -G Ninja && cmake --build build
fi
echo "consumers: packages and build ready after $((SECONDS - started)) s"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the binary, so that its settings file is the default one it writes on first run,
# and one whose settings file leaves out the scale box.
mkdir "$work/bin" "$work/bin-no-box" "$work/docs"
cp build/facetor "$work/bin/"
cp build/facetor "$work/bin-no-box/"
printf '%s\r\n' "#facetor.cfg4facetor.exe DXF 3DFACE to X3D converter (Don't remove this header)." \
  BEGIN_WITHOUT_SCALEBOX END_WITH_ROTATION >"$work/bin-no-box/facetor.cfg"
cfg=$work/bin/facetor.cfg
docs=$work/docs
convert_to() { # BIN NAME DRAWING.dxf [OPTIONS...]: converts with BIN/facetor into $docs/NAME.x3d
  "$1/facetor" "${@:4}" "$3" >/dev/null
  mv "${3%.dxf}.x3d" "$docs/$2.x3d"
}
convert() { # DRAWING.dxf [OPTIONS...]: converts it beside itself, then keeps the document in $docs
  local name=${1##*/}
  convert_to "$work/bin" "${name%.dxf}" "$@"
}

# The documents: the golden one, the sample drawing, ezdxf's drawings and a dxfgen drawing
# whose colors above 12 take random materials.
cp tests/data/plate.x3d "$docs/golden.x3d"
cp examples/plate.dxf "$work/plate.dxf"
convert "$work/plate.dxf"
mkdir "$work/ezdxf"
$python "$helper" drawings "$work/ezdxf"
for drawing in "$work"/ezdxf/*.dxf; do convert "$drawing"; done
build/dxfgen --faces 400 --colors 20 --spread --seed 7 "$work/spread.dxf" >/dev/null
convert "$work/spread.dxf"
# The README's house, as today's CAD programs store it, read with layers, blocks and the
# standard palette.
$python tools/readme_drawing.py "$work/house.dxf"
convert "$work/house.dxf" --layout=any --palette=aci
# The scene as drawn: the drawings of every size and place without the scale box, the letter F
# in both scenes, the README's drawings with the scale box.
$python tools/scene_drawings.py "$work/scenes" >/dev/null
cp "$work/house.dxf" "$work/scenes/house.dxf"
drawn=(upright plan site tiny wide letter lying house dining)
for name in "${drawn[@]}"; do
  options=(--scene=as-drawn)
  case $name in house | dining) options+=(--layout=any --palette=aci) ;; esac
  convert_to "$work/bin-no-box" "drawn-$name" "$work/scenes/$name.dxf" "${options[@]}"
done
convert_to "$work/bin-no-box" classic-letter "$work/scenes/letter.dxf" --scene=classic
for name in upright house dining; do
  options=(--scene=as-drawn)
  case $name in house | dining) options+=(--layout=any --palette=aci) ;; esac
  convert_to "$work/bin" "drawn-box-$name" "$work/scenes/$name.dxf" "${options[@]}"
done

# Every face ezdxf wrote is in the document, and CR LF reads exactly like LF.
for doc in "$docs"/*-lf.x3d "$docs"/*-crlf.x3d; do
  $python "$helper" triangles "$doc" "$work/ezdxf/expected.json"
done
for lf in "$docs"/*-lf.x3d; do
  diff <(grep -v '<meta ' "$lf") <(grep -v '<meta ' "${lf%-lf.x3d}-crlf.x3d") >/dev/null ||
    { echo "consumers: ${lf##*/} and its CR LF twin differ" >&2; exit 1; }
done
# The flat drawing is the one whose scale box has T = 0.
grep -q "string='\"x:0 y:0 z:0\"'" "$docs/flat-lf.x3d" ||
  { echo "consumers: flat-lf.x3d has no scale box at T = 0" >&2; exit 1; }
# The portal of 210 x 95.5 x 80 standing on the origin: its centre in the head, its extents on
# the scale box's label.
for expected in "<meta name='DrawingCentre' content='105 47.75 40'/>" \
  "string='\"x:210 y:95.5 z:80\"'"; do
  grep -qF "$expected" "$docs/drawn-box-upright.x3d" ||
    { echo "consumers: drawn-box-upright.x3d has no $expected" >&2; exit 1; }
done

sh tests/validate_documents.sh tests/x3d-schemas "$docs"

# tovrmlx3d: the one warning allowed is about the viewpoints' descriptions, which facetor
# writes in double quotes inside the attribute; the viewer strips them.
allowed=$work/allowed-warnings
for description in Front/Before Front2 Top; do
  printf '%s\n' "tovrmlx3d: Warning: X3D: X3D XML: found extra quotes around SFString value. \
Assuming this is a mistake, and stripping quotes from '\"$description\"'. Fix your model: \
SFString field values should not be enclosed in extra quotes!"
done >"$allowed"
loaded=0
filtered=0
for doc in "$docs"/*.x3d; do
  if ! timeout 120 tovrmlx3d "$doc" --encoding=classic >/dev/null 2>"$work/log"; then
    cat "$work/log" >&2
    echo "consumers: tovrmlx3d cannot load ${doc##*/}" >&2
    exit 1
  fi
  if grep -vxF -f "$allowed" "$work/log" >&2; then
    echo "consumers: tovrmlx3d warns about ${doc##*/}" >&2
    exit 1
  fi
  loaded=$((loaded + 1))
  filtered=$((filtered + $(grep -cxF -f "$allowed" "$work/log" || true)))
done
echo "consumers: tovrmlx3d loads $loaded documents; its only warnings, $filtered in all," \
  "are the allowed ones about the quoted viewpoint descriptions"

for doc in "$docs"/*.x3d; do $python "$helper" assimp "$doc"; done

# Renders under a private X server, with a private HOME for the viewer's settings.
export HOME=$work/home
mkdir "$HOME"
exec 3>"$work/display"
# -noreset: otherwise the server resets, dropping newcomers, whenever its last client leaves.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY

sed "s/^tovrmlx3d:/view3dscene:/" "$allowed" >"$work/allowed-view3dscene"
render() { # SCENE PNG SIZE [OPTIONS...]
  local scene=$1 png=$2 size=$3
  shift 3
  rm -f "$png"
  if ! timeout 120 view3dscene "$scene" --screenshot 0 "$png" --geometry "$size" "$@" \
    >"$work/log" 2>&1 ||
    grep -vxF -f "$work/allowed-view3dscene" "$work/log" >&2 || [ ! -s "$png" ]; then
    echo "consumers: view3dscene did not render ${scene##*/} cleanly" >&2
    exit 1
  fi
}
# In 400 x 300 pixels every color below covers about 5000 pixels; a lost triangle of the plate
# or of a panel takes 1200 or more.
min_pixels=4000
render "$docs/plate.x3d" "$work/plate.png" 400x300
$python "$helper" pixels "$work/plate.png" "$cfg" $min_pixels 1
render "$docs/panels-lf.x3d" "$work/panels.png" 400x300
$python "$helper" pixels "$work/panels.png" "$cfg" $min_pixels 1 2 4 5 6
# With T = 0 both viewpoints stand in the drawing's own plane; look down on it instead.
$python "$helper" above "$docs/flat-lf.x3d" "$docs/flat-above.x3d"
render "$docs/flat-above.x3d" "$work/flat.png" 400x300
$python "$helper" pixels "$work/flat.png" "$cfg" $min_pixels 1 2 5

# The scene as drawn, from the first viewpoint: Top for the flat drawings, Front for the others.
# The letters, thin strokes within their box, need only be whole in the picture.
$python "$helper" empty "$work/empty.x3d"
render "$work/empty.x3d" "$work/empty.png" 400x300
for name in "${drawn[@]}"; do
  case $name in plan | site | wide | lying) first=Top ;; *) first=Front/Before ;; esac
  case $name in letter | lying) percent=1 ;; *) percent=10 ;; esac
  $python "$helper" viewpoint "$docs/drawn-$name.x3d" "$first"
  render "$docs/drawn-$name.x3d" "$work/drawn-$name.png" 400x300
  $python "$helper" framed "$work/drawn-$name.png" "$work/empty.png" $percent
done
# The F from the front: its stem on the left as drawn, on the right in the mirrored classic scene.
# Lying on the plan, it shows the same from the top, north up.
$python "$helper" letter "$work/drawn-letter.png" "$work/empty.png" left
$python "$helper" letter "$work/drawn-lying.png" "$work/empty.png" left
render "$docs/classic-letter.x3d" "$work/classic-letter.png" 400x300
$python "$helper" letter "$work/classic-letter.png" "$work/empty.png" right

if [ "${1:-}" = --docs ]; then
  mkdir -p docs
  render "$docs/plate.x3d" docs/plate.png 800x600 --viewpoint 1 --anti-alias 4
  echo "consumers: wrote docs/plate.png ($(stat -c %s docs/plate.png) bytes)"
  for name in house dining; do
    # The corner view; view3dscene finds a viewpoint by its number (from 0).
    corner=$(grep -o "<Viewpoint [^>]*>" "$docs/drawn-box-$name.x3d" | grep -n Front2 | cut -d: -f1)
    render "$docs/drawn-box-$name.x3d" "docs/$name.png" 960x600 --viewpoint $((corner - 1)) \
      --anti-alias 4
    echo "consumers: wrote docs/$name.png ($(stat -c %s "docs/$name.png") bytes)"
  done
fi
echo "consumers: every check passed in $((SECONDS - started)) s"
