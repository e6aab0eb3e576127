#!/usr/bin/env bash
# Builds the release artifacts of the 32-bit Windows program with the MinGW-w64 cross compiler
# (Debian: cmake, ninja-build, g++-mingw-w64-i686-posix, googletest): build-win32/facetor.exe
# and the zip build-win32/facetor-VERSION-win32.zip, which holds it with its default settings
# file, README.txt, LICENSE.txt and X3DOM-LICENSE.txt. Prints the zip's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -f build-win32/facetor-*-win32.zip
cmake --workflow --preset windows32
zips=(build-win32/facetor-*-win32.zip)
echo "$(pwd)/build-win32/facetor.exe"
echo "$(pwd)/${zips[0]}"
