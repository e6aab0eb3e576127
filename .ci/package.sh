#!/usr/bin/env bash
# CI of the release packages.
# - The Debian package: built with CPack from the deb preset, checked by lintian (no error),
#   installed with apt-get as a user would, used (version, conversions, the settings file found
#   through the links, a normal user, a deleted conffile), upgraded with an edited conffile,
#   then purged: no file of it may remain.
# - The Windows zip: built by tools/build-windows.sh, listed and checked.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
repo=$PWD
started=$SECONDS

apt_install() {
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "$@" >/dev/null
}
apt-get update -qq -o DPkg::Lock::Timeout=600
apt_install cmake ninja-build g++ pkg-config libgtk-3-dev dpkg-dev lintian desktop-file-utils \
  man-db g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest unzip

fail() {
  echo "package CI: $*" >&2
  exit 1
}

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  rm -rf "$work"
  # A failed run leaves no package installed behind it.
  if grep -q installed <<<"$(dpkg-query -W -f='${Status}' facetor 2>/dev/null)"; then
    apt-get purge -y -qq -o DPkg::Lock::Timeout=600 facetor >/dev/null || true
  fi
}
trap cleanup EXIT

# --- Build and lint -----------------------------------------------------------------------
rm -f build-deb/facetor_*.deb
cmake --workflow --preset deb
debs=(build-deb/facetor_*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-deb/CMakeCache.txt)
[ "$version" = "$project_version" ] || fail "the package is $version, the project $project_version"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
# Errors and warnings fail the run; informational tags are shown.
lintian --display-info --fail-on error,warning "$deb" || fail "lintian rejects $deb"

# --- Install and use ----------------------------------------------------------------------
if grep -q installed <<<"$(dpkg-query -W -f='${Status}' facetor 2>/dev/null)"; then
  apt-get purge -y -qq facetor >/dev/null
fi
apt-get install -y -qq -o DPkg::Lock::Timeout=600 "./$deb" >/dev/null
grep -q '^ /etc/facetor/facetor.cfg ' <<<"$(dpkg-query -W -f='${Conffiles}\n' facetor)" ||
  fail "the settings file is no conffile"
grep -qx /etc/facetor/facetor.cfg /var/lib/dpkg/info/facetor.conffiles ||
  fail "dpkg lists no conffile of facetor"
dpkg -L facetor | sort >"$work/files"
grep -q '^Files: third_party/x3dom/\*$' /usr/share/doc/facetor/copyright ||
  fail "the package's copyright does not name the X3D runtime that the pages carry"

[ "$(command -v facetor)" = /usr/bin/facetor ] || fail "facetor is not /usr/bin/facetor"
[ "$(facetor --version)" = "facetor $version" ] || fail "facetor --version says $(facetor --version)"
[ "$(readlink /usr/lib/facetor/facetor.cfg)" = /etc/facetor/facetor.cfg ] ||
  fail "the settings file beside the program is no link to the conffile"
desktop-file-validate /usr/share/applications/facetor.desktop
grep -qx 'Exec=/usr/bin/facetor %F' /usr/share/applications/facetor.desktop ||
  fail "the desktop entry runs $(grep ^Exec /usr/share/applications/facetor.desktop)"
# The help names the settings file the installed program reads, where its link leads, and what
# the package's file switches on.
facetor --help >"$work/help"
grep -qxF '  /usr/lib/facetor/facetor.cfg -> /etc/facetor/facetor.cfg' "$work/help" ||
  fail "the help does not name the package's settings file: $(tail -n 5 "$work/help")"
for marker in READ_ANY_LAYOUT ACI_PALETTE AS_DRAWN; do
  grep -q "^  $marker: " "$work/help" || fail "the help does not name $marker"
done
[ "$(man -w facetor)" = /usr/share/man/man1/facetor.1.gz ] || fail "man finds $(man -w facetor)"
warnings=$(MANWIDTH=80 man --warnings facetor 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has faults: $warnings"

# The same program, built in the tree, beside a copy of the package's settings file: the
# reference for the documents of the installed program.
mkdir "$work/reference" "$work/run"
cp build-deb/facetor "$work/reference/facetor"
cp packaging/debian/facetor.cfg "$work/reference/facetor.cfg"
cp examples/plate.dxf "$work/run/plate.dxf"
unclocked() { grep -v -e "<meta name='ExportTime'" -e "<meta name='ExportDate'" "$1"; }
(cd "$work/run" && "$work/reference/facetor" --ui=console plate.dxf >/dev/null)
mv "$work/run/plate.x3d" "$work/reference.x3d"

# Converts plate.dxf in $work/run with the installed program as the given user (root when
# none); stderr is kept in $work/err.
convert_installed() {
  local as=()
  [ $# = 0 ] || as=(runuser -u "$1" --)
  rm -f "$work/run/plate.x3d"
  (cd "$work/run" && "${as[@]}" /usr/bin/facetor --ui=console plate.dxf >"$work/out" \
    2>"$work/err") || fail "the installed program failed: $(cat "$work/err")"
  [ -s "$work/run/plate.x3d" ] || fail "the installed program wrote no document"
}
only_package_files() {
  [ "$(LC_ALL=C ls -A /usr/lib/facetor)" = "$(printf 'facetor\nfacetor-gtk.so\nfacetor.cfg')" ] ||
    fail "/usr/lib/facetor holds $(ls -A /usr/lib/facetor | tr '\n' ' ')"
}

convert_installed
[ ! -s "$work/err" ] || fail "unexpected message: $(cat "$work/err")"
# The program links no desktop library; the dialogs module beside it does, and the program
# loads it when asked for dialogs: without a display it then says that none can be opened.
! ldd /usr/lib/facetor/facetor | grep -E 'gtk|gdk|glib|gobject|X11' ||
  fail "the installed program links desktop libraries"
grep -q 'libgtk-3\.so' <<<"$(ldd /usr/lib/facetor/facetor-gtk.so)" || fail "the module links no GTK"
grep -q 'libgtk-3-0' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "the package does not depend on GTK"
(cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/facetor --ui=gui plate.dxf \
  >/dev/null 2>"$work/err") || fail "the installed program failed: $(cat "$work/err")"
[ "$(cat "$work/err")" = 'facetor: warning: no display can be opened; using the console' ] ||
  fail "the installed program, asked for dialogs: $(cat "$work/err")"
cmp <(unclocked "$work/run/plate.x3d") <(unclocked "$work/reference.x3d") ||
  fail "the installed program's document differs from the build's with the package settings"
only_package_files

# A normal user, who may read the conffile but not write beside the program.
chmod 777 "$work/run"
convert_installed nobody
[ ! -s "$work/err" ] || fail "unexpected message for a normal user: $(cat "$work/err")"
only_package_files

# The edited conffile is what the program reads, through the link beside it.
sed -i 's/^BEGIN_WITH_SCALEBOX$/BEGIN_WITHOUT_SCALEBOX/' /etc/facetor/facetor.cfg
convert_installed
! grep -q "DEF='ScaleBox'" "$work/run/plate.x3d" || fail "the edited conffile was not read"
cp /etc/facetor/facetor.cfg "$work/edited.cfg"

# An upgrade keeps the edit: a package of a later version with the same conffile.
mkdir "$work/upgrade"
cpack --config build-deb/CPackConfig.cmake -G DEB -B "$work/upgrade" \
  -D CPACK_DEBIAN_PACKAGE_VERSION="$version+1" >/dev/null
chmod 755 "$work/upgrade" # apt reads the local package as its own unprivileged user
apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$work/upgrade/facetor_${version}+1_"*.deb \
  >/dev/null
[ "$(dpkg-query -W -f='${Version}' facetor)" = "$version+1" ] || fail "the upgrade did not happen"
cmp /etc/facetor/facetor.cfg "$work/edited.cfg" || fail "the upgrade lost the conffile's edit"
[ ! -e /etc/facetor/facetor.cfg.dpkg-dist ] || fail "the upgrade left a .dpkg-dist file"

# A deleted conffile: the program warns, uses its built-in settings and writes nothing beside
# itself; a reinstall that asks for missing conffiles brings the file back.
rm /etc/facetor/facetor.cfg
convert_installed
expected="facetor: warning: Can't Find / Write cfg in the very Application folder: /usr/lib/facetor/facetor.cfg"
[ "$(cat "$work/err")" = "$expected" ] || fail "a deleted conffile gave: $(cat "$work/err")"
grep -q "DEF='ScaleBox'" "$work/run/plate.x3d" || fail "the built-in settings were not used"
only_package_files
apt-get install -y -qq --reinstall -o DPkg::Lock::Timeout=600 \
  -o Dpkg::Options::=--force-confmiss "$work/upgrade/facetor_${version}+1_"*.deb >/dev/null
cmp /etc/facetor/facetor.cfg packaging/debian/facetor.cfg || fail "the conffile did not come back"

# --- Purge --------------------------------------------------------------------------------
apt-get purge -y -qq -o DPkg::Lock::Timeout=600 facetor >/dev/null
if grep -q installed <<<"$(dpkg-query -W -f='${Status}' facetor 2>/dev/null)"; then
  fail "facetor is still installed"
fi
while read -r path; do
  if [ -L "$path" ] || { [ -e "$path" ] && [ ! -d "$path" ]; }; then
    fail "$path is left after the purge"
  fi
done <"$work/files"
for dir in /etc/facetor /usr/lib/facetor /usr/share/doc/facetor; do
  [ ! -e "$dir" ] || fail "$dir is left after the purge"
done
echo "package CI: $deb: lintian clean, installed, used, upgraded and purged"

# --- The Windows zip ----------------------------------------------------------------------
zip=$(tools/build-windows.sh | tail -n 1)
[ "$(basename "$zip")" = "facetor-$project_version-win32.zip" ] || fail "the zip is $zip"
unzip -l "$zip"
top=facetor-$project_version-win32
[ "$(unzip -Z1 "$zip" | grep -v '/$' | sort | tr '\n' ' ')" = \
  "$top/LICENSE.txt $top/README.txt $top/X3DOM-LICENSE.txt $top/facetor.cfg $top/facetor.exe " ] ||
  fail "the zip holds $(unzip -Z1 "$zip" | tr '\n' ' ')"
mkdir "$work/zip"
unzip -q "$zip" -d "$work/zip"
cmp "$work/zip/$top/facetor.cfg" resources/facetor.cfg || fail "the zip's facetor.cfg is not the default"
grep -q 'file format pei-i386' <<<"$(i686-w64-mingw32-objdump -f "$work/zip/$top/facetor.exe")" ||
  fail "the zip's facetor.exe is not a 32-bit program"
version_hex=$(printf '%s' "$project_version" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 |
  tr -d ' \n')
grep -q "$version_hex" <<<"$(od -An -v -tx1 "$work/zip/$top/facetor.exe" | tr -d ' \n')" ||
  fail "the zip's facetor.exe carries no version $project_version"
[ "$(head -c 9 "$work/zip/$top/README.txt")" = "# facetor" ] || fail "README.txt is not the README"
grep -q $'\r$' "$work/zip/$top/LICENSE.txt" || fail "LICENSE.txt has no Windows line ends"
grep -q 'Copyright (c) 2009-2020 X3DOM' "$work/zip/$top/X3DOM-LICENSE.txt" ||
  fail "X3DOM-LICENSE.txt is not the X3D runtime's licence"

echo "package CI: passed in $((SECONDS - started)) s"
