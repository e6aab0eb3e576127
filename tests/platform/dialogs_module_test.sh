#!/usr/bin/env bash
# The program links none of the desktop's libraries, and loads its dialogs module only to show
# dialogs. Each run converts the sample on the console without a display, the program copied
# into a folder of its own with, beside it:
#   - nothing: --ui=gui warns that the module cannot be loaded and names it; unasked (a display
#     named, no terminal) the console is used without a word;
#   - a module of another version: --ui=gui refuses it with a warning;
#   - the module: it loads, and --ui=gui warns that no display can be opened.
# A build without the dialogs has no module: --ui=gui warns of the display alone.
#
# usage: dialogs_module_test.sh FACETOR SAMPLE.dxf GOLDEN.x3d MODULE|none STALE_MODULE|none
#                               [EMULATOR...]
set -euo pipefail

facetor=$1 sample=$2 golden=$3 module=$4 stale=$5
shift 5
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The C and C++ runtimes alone, and the sanitizers' in a sanitized build.
needed=$(readelf -d "$facetor" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf lists no library the program needs"
unexpected=$(grep -Ev '^lib(c|m|dl|pthread|stdc\+\+|gcc_s|asan|ubsan)\.so\.[0-9]+$' <<<"$needed") &&
  fail "the program links $(tr '\n' ' ' <<<"$unexpected")"
if [ "$module" != none ]; then
  readelf -d "$module" | grep -q '(NEEDED).*\[libgtk-3\.so' || fail "the module does not link GTK"
fi

mkdir "$work/drawings"
cp "$sample" "$work/drawings/plate.dxf"
mask() { sed -e '5,7d' "$1"; }
# Runs the program in $work/FOLDER on the sample: converts FOLDER EXPECTED [NAME=VALUE...]
# [-- OPTION...], with no display named but for the given environment. It must convert, and
# standard error must be empty or, when EXPECTED is given, its one line match EXPECTED (an
# extended regular expression).
converts() {
  local folder=$work/$1 expected=$2 environment=() options=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do environment+=("$1"); shift; done
  [ $# = 0 ] || { shift; options=("$@"); }
  local run="$(basename "$folder") ${environment[*]} ${options[*]}"
  rm -f "$work/drawings/plate.x3d"
  (cd "$work/drawings" && env -u DISPLAY -u WAYLAND_DISPLAY "${environment[@]}" \
    "${emulator[@]}" "$folder/facetor" "${options[@]}" plate.dxf </dev/null >"$work/out" \
    2>"$work/err") || fail "$run: the conversion failed: $(cat "$work/err")"
  cmp -s <(mask "$work/drawings/plate.x3d") <(mask "$golden") || fail "$run: another document"
  grep -qx 'facetor Conversion Completed !!' "$work/out" || fail "$run: no completion report"
  if [ -z "$expected" ]; then
    [ ! -s "$work/err" ] || fail "$run: unexpected message: $(cat "$work/err")"
  else
    [ "$(wc -l <"$work/err")" = 1 ] && grep -Eqx "$expected" "$work/err" ||
      fail "$run: standard error is \"$(cat "$work/err")\", expected $expected"
  fi
}
place() {
  mkdir "$work/$1"
  cp "$facetor" "$work/$1/facetor"
  [ $# = 1 ] || cp "$2" "$work/$1/$(basename "$module")"  # the module, or one in its place
}
quoted() { sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$1"; }
no_display=$(quoted 'facetor: warning: no display can be opened; using the console')

if [ "$module" = none ]; then
  place alone
  converts alone "$no_display" -- --ui=gui
  echo "passed"
  exit 0
fi

name=$(basename "$module")
cannot_load='facetor: warning: cannot load the dialogs from'
console='; using the console'
place alone
converts alone "$cannot_load $(quoted "$work/alone/$name") \\(.+\\)$console" -- --ui=gui
converts alone '' DISPLAY=:9999

place stale "$stale"
converts stale "$cannot_load $(quoted "$work/stale/$name") \\(a module of another version: \
.*facetor_open_desktop_dialogs_v[0-9]+\\)$console" -- --ui=gui

place beside "$module"
converts beside "$no_display" -- --ui=gui
echo "passed"
