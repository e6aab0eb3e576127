#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as a user would: the program beside its
# settings file, its dialogs module in lib/facetor, the desktop entry, the icon and the manual
# page.
#
# usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR MODULE_NAME|none [EMULATOR...]
# MODULE_NAME is the file name of the dialogs module, none for a build without it. A program
# built for another machine runs through EMULATOR and its arguments.
set -euo pipefail

cmake=$1 build=$2 source=$3 module=$4
shift 4
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
prefix=$work/prefix
for file in bin/facetor bin/facetor.cfg share/applications/facetor.desktop \
            share/icons/hicolor/scalable/apps/facetor.svg share/man/man1/facetor.1; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
if [ "$module" != none ]; then
  [ -f "$prefix/lib/facetor/$module" ] || fail "lib/facetor/$module is not installed"
fi

# The installed settings file is the one the program makes when it has none.
mkdir "$work/fresh"
cp "$build/facetor" "$work/fresh/facetor"
(cd "$work/fresh" && "${emulator[@]}" ./facetor --ui=console missing.dxf >/dev/null 2>&1) || true
cmp "$work/fresh/facetor.cfg" "$prefix/bin/facetor.cfg" ||
  fail "the installed facetor.cfg is not the default settings file"

# A conversion with the installed program reads that file and leaves it alone.
chmod a-w "$prefix/bin" "$prefix/bin/facetor.cfg"
cp "$source/examples/plate.dxf" "$work/plate.dxf"
(cd "$work" &&
  "${emulator[@]}" "$prefix/bin/facetor" --ui=console plate.dxf >"$work/out" 2>"$work/err") ||
  fail "the installed program failed: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "unexpected message: $(cat "$work/err")"
cmp -s <(sed -e '5,7d' "$work/plate.x3d") <(sed -e '5,7d' "$source/tests/data/plate.x3d") ||
  fail "the installed program wrote another document"
cmp -s "$work/fresh/facetor.cfg" "$prefix/bin/facetor.cfg" || fail "the conversion changed the settings file"
chmod u+w "$prefix/bin"

# Started through a link from elsewhere, as /usr/bin/facetor starts the Debian package's
# program, facetor reads the settings file beside the program itself, through a link when the
# file is one; it writes nothing beside the link.
mkdir "$work/elsewhere" "$work/etc"
ln -s "$prefix/bin/facetor" "$work/elsewhere/facetor"
sed 's/^BEGIN_WITH_SCALEBOX/BEGIN_WITHOUT_SCALEBOX/' "$work/fresh/facetor.cfg" >"$work/etc/facetor.cfg"
chmod u+w "$prefix/bin/facetor.cfg"
rm "$prefix/bin/facetor.cfg"
ln -s "$work/etc/facetor.cfg" "$prefix/bin/facetor.cfg"
run_linked() {
  (cd "$work" && "${emulator[@]}" "$work/elsewhere/facetor" --ui=console plate.dxf >"$work/out" \
    2>"$work/err") || fail "the program started through a link failed: $(cat "$work/err")"
}
run_linked
[ ! -s "$work/err" ] || fail "unexpected message: $(cat "$work/err")"
! grep -q "DEF='ScaleBox'" "$work/plate.x3d" || fail "the linked settings file was not read"
# The file the link names is gone: a warning, the built-in settings, and no file made.
rm "$work/etc/facetor.cfg"
run_linked
grep -qF "Can't Find / Write cfg in the very Application folder: $prefix/bin/facetor.cfg" \
  "$work/err" || fail "no warning about the missing settings file: $(cat "$work/err")"
grep -q "DEF='ScaleBox'" "$work/plate.x3d" || fail "the built-in settings were not used"
[ -L "$prefix/bin/facetor.cfg" ] && [ ! -e "$work/etc/facetor.cfg" ] ||
  fail "a settings file was made in place of the missing one"
[ "$(ls -A "$work/elsewhere")" = facetor ] || fail "a file was made beside the link"

# The installed program finds its dialogs module, also through the link: asked for dialogs
# without a display, it says that no display can be opened.
if [ "$module" != none ]; then
  for program in "$prefix/bin/facetor" "$work/elsewhere/facetor"; do
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "${emulator[@]}" "$program" --ui=gui \
      plate.dxf >"$work/out" 2>"$work/err") || fail "$program --ui=gui failed: $(cat "$work/err")"
    grep -qx 'facetor: warning: no display can be opened; using the console' "$work/err" ||
      fail "$program --ui=gui: $(cat "$work/err")"
  done
fi

entry=$prefix/share/applications/facetor.desktop
grep -qx "Exec=$prefix/bin/facetor %F" "$entry" || fail "the desktop entry runs $(grep ^Exec "$entry")"
grep -qx 'MimeType=image/vnd.dxf;image/x-dxf;' "$entry" || fail "the desktop entry takes other types"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
fi
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/facetor.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page has faults: $warnings"
fi
echo "passed"
