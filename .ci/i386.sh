#!/usr/bin/env bash
# CI of the 32-bit Linux build: builds the program and its tests with -m32 and runs, under
# qemu-i386 (user-mode emulation), every test that needs neither a display nor wine; the tests
# that start the program start it through the emulator too. The emulator hands system calls to
# the 64-bit kernel of this machine, which hides what the kernel's 32-bit interface refuses (a
# file beyond 2 GiB opened without 64-bit offsets): where the kernel runs 32-bit programs
# itself, the unit tests run once more without the emulator.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
started=$SECONDS

apt-get update
apt-get install -y --no-install-recommends cmake ninja-build g++ g++-multilib qemu-user \
  googletest libxml2-utils python3-ezdxf

building=$SECONDS

fail() {
  echo "i386 CI: $*" >&2
  exit 1
}

# The toolchain file's default options (no GTK: its 32-bit development files are not
# installed), and -Werror.
cmake --preset i386
cmake --build --preset i386
built=$SECONDS

# An ELF file of class 32 (byte 4 is 1) for the Intel 80386 (machine 3, bytes 18 and 19).
for exe in build-i386/facetor build-i386/tests/facetor_tests; do
  [ "$(od -An -tx1 -j4 -N1 "$exe" | tr -d ' ')" = 01 ] || fail "$exe is not a 32-bit program"
  [ "$(od -An -tx1 -j18 -N2 "$exe" | tr -d ' ')" = 0300 ] || fail "$exe is not for i386"
done

ctest --preset i386
if build-i386/facetor --version >/dev/null 2>&1; then
  echo "this kernel runs 32-bit programs: the unit tests again, without the emulator"
  build-i386/tests/facetor_tests --gtest_brief=1
fi

echo "i386 CI: passed in $((SECONDS - started)) s: configure and build $((built - building)) s," \
  "tests $((SECONDS - built)) s"
