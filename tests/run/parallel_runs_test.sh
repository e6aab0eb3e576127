#!/usr/bin/env bash
# Many runs at once, as `xargs -P` starts them: 200 conversions, four at a time, of drawings in
# one folder beside a copy of the program that has no settings file yet. Every document must
# be the one a single run writes (but for its export time and date and the drawing's name),
# the settings file the whole default one, and nothing else may be left in the folder.
#
# usage: parallel_runs_test.sh FACETOR [EMULATOR...]
set -euo pipefail

facetor=$1
shift
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# One face of each color with a built-in material (1 to 12), so that no material is random.
drawing() {
  printf '0\r\nSECTION\r\n2\r\nENTITIES\r\n'
  for color in $(seq 1 12); do
    printf '0\r\n3DFACE\r\n8\r\n0\r\n62\r\n%s\r\n' "$color"
    printf '10\r\n%s.0\r\n20\r\n0.0\r\n30\r\n0.0\r\n11\r\n%s.5\r\n21\r\n0.0\r\n31\r\n1.0\r\n' \
      "$color" "$color"
    printf '12\r\n%s.5\r\n22\r\n2.0\r\n32\r\n1.0\r\n13\r\n%s.0\r\n23\r\n2.0\r\n33\r\n0.0\r\n' \
      "$color" "$color"
  done
  printf '0\r\nENDSEC\r\n0\r\nEOF\r\n'
}

# The reference: one run alone, in a folder of its own.
mkdir "$work/alone" "$work/many"
cp "$facetor" "$work/alone/facetor"
drawing >"$work/alone/d.dxf"
(cd "$work/alone" && "${emulator[@]}" ./facetor --ui=console d.dxf >/dev/null)
masked() { sed -e '/ExportTime/d' -e '/ExportDate/d' -e '/OriginalFile/d' "$1"; }
masked "$work/alone/d.x3d" >"$work/reference"

cp "$facetor" "$work/many/facetor"
for i in $(seq -w 1 200); do cp "$work/alone/d.dxf" "$work/many/d$i.dxf"; done
cd "$work/many"
status=0
printf '%s\n' d*.dxf |
  xargs -P 4 -n 1 "${emulator[@]}" ./facetor --ui=console >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 0 ] || fail "xargs ended with status $status: $(head "$work/err")"
[ ! -s "$work/err" ] || fail "messages on standard error: $(head "$work/err")"
[ "$(grep -c '^facetor Conversion Completed !!$' "$work/out")" = 200 ] ||
  fail "not 200 completion reports"

for i in $(seq -w 1 200); do
  [ -f "d$i.x3d" ] || fail "d$i.x3d is missing"
  masked "d$i.x3d" | cmp -s - "$work/reference" || fail "d$i.x3d differs from a single run's"
done
cmp -s facetor.cfg "$work/alone/facetor.cfg" || fail "the settings file is not the default one"
expected=$( (printf '%s\n' facetor facetor.cfg; for i in $(seq -w 1 200); do
  printf '%s\n' "d$i.dxf" "d$i.x3d"; done) | sort)
[ "$(ls -A | sort)" = "$expected" ] || fail "more in the folder: $(ls -A | grep -v '^d[0-9]*\.\(dxf\|x3d\)$')"
echo "passed: 200 runs, four at a time"
