#!/usr/bin/env bash
# Installs the library into a fresh prefix and builds the example program against it with
# find_package(facetor), as a project of its own would; the program then converts the sample.
#
# usage: library_consumer_test.sh CMAKE BUILD_DIR SOURCE_DIR [TOOLCHAIN_FILE [EMULATOR...]]
# A cross build's library is built against with its toolchain file, and the example program
# runs through EMULATOR and its arguments.
set -euo pipefail

cmake=$1 build=$2 source=$3
shift 3
toolchain=() emulator=()
if [ $# -gt 0 ]; then
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$1")
  shift
  emulator=("$@")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/prefix" --component Development >/dev/null
for file in include/facetor/facetor.h lib/libfacetor.a lib/cmake/facetor/facetorConfig.cmake; do
  [ -f "$work/prefix/$file" ] || fail "$file is not installed"
done
# The library's own headers stay inside it: the one header, and no include folder of the build.
[ "$(find "$work/prefix/include" -type f | wc -l)" = 1 ] || fail "more than the one header installed"
! grep -q -e "$source/src" -e "$source/resources" "$work"/prefix/lib/cmake/facetor/*.cmake ||
  fail "the installed package names the build's own headers"

"$cmake" -S "$source/examples/library" -B "$work/example" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" >/dev/null ||
  fail "the example does not configure"
"$cmake" --build "$work/example" >/dev/null || fail "the example does not build"

cp "$source/examples/plate.dxf" "$work/plate.dxf"
printf 'hello\r\n' >"$work/notes.dxf"
# The drawing converted from its file, then from its bytes read into memory (--memory).
for how in file --memory; do
  flag=()
  [ "$how" = file ] || flag=("$how")
  out=$("${emulator[@]}" "$work/example/dxf2x3d" "${flag[@]}" "$work/plate.dxf" \
        "$work/plate-${how#--}.x3d") || fail "the example failed ($how)"
  [ "$out" = "2 triangles from 38 lines" ] || fail "the example said ($how): $out"

  # A drawing that fails is described in the program's words.
  if "${emulator[@]}" "$work/example/dxf2x3d" "${flag[@]}" "$work/notes.dxf" "$work/notes.x3d" \
       2>"$work/err"; then
    fail "a drawing without faces converted ($how)"
  fi
  grep -q "^Probably Not DXF file:" "$work/err" ||
    fail "the failure was described ($how) as: $(cat "$work/err")"
done
# The same document as the program's, but for the clock and the settings file it has not read.
grep -q "debug bits (x|x|x|v|c|a|b|r)= 00010011 -->" "$work/plate-file.x3d" || fail "wrong debug bits"
diff <(grep -v -e ExportTime -e ExportDate -e 'debug bits' -e OriginalFile "$work/plate-file.x3d") \
     <(grep -v -e ExportTime -e ExportDate -e 'debug bits' -e OriginalFile \
           "$source/tests/data/plate.x3d") >/dev/null || fail "the document differs"
# The bytes in memory give the very document of the file.
cmp -s "$work/plate-file.x3d" "$work/plate-memory.x3d" || fail "the document from memory differs"
echo "the installed library builds and converts"
