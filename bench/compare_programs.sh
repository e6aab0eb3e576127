#!/usr/bin/env bash
# Times two builds of the program on convert_bench's drawings, their runs interleaved, and
# prints each one's median and the ratio of the medians: the way to tell whether a change made
# a conversion slower.
#
#   bash bench/compare_programs.sh OLD_PROGRAM NEW_PROGRAM DXFGEN [RUNS]
#
# The drawings (100 MB with 8 colors, 10 MB with 64 colors in the fixed layout, and 100 MB
# with 16 colors in the layout of today's CAD programs, read with --layout=any) are written by
# DXFGEN into a temporary folder and removed at the end. Each program converts each drawing
# RUNS times (15 by default), in turn with the other, after one conversion each to warm the
# page cache.
set -euo pipefail
old=$1 new=$2 dxfgen=$3 runs=${4:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$dxfgen" --size 100M --colors 8 "$work/fixed8.dxf" >/dev/null
"$dxfgen" --size 10M --colors 64 "$work/fixed64.dxf" >/dev/null
"$dxfgen" --size 100M --colors 16 --modern "$work/modern16.dxf" >/dev/null

# Seconds one conversion takes.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v start="$start" -v end="$end" 'BEGIN { print end - start }'
}
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

printf '%-10s %10s %10s %8s\n' drawing old new new/old
for name in fixed8 fixed64 modern16; do
  options=(--ui=console)
  [ "$name" = modern16 ] && options+=(--layout=any --palette=aci)
  drawing=$work/$name.dxf
  "$old" "${options[@]}" "$drawing" >/dev/null
  "$new" "${options[@]}" "$drawing" >/dev/null
  : >"$work/old.times"
  : >"$work/new.times"
  for _ in $(seq "$runs"); do
    seconds "$old" "${options[@]}" "$drawing" >>"$work/old.times"
    seconds "$new" "${options[@]}" "$drawing" >>"$work/new.times"
  done
  o=$(median <"$work/old.times")
  n=$(median <"$work/new.times")
  printf '%-10s %9.3fs %9.3fs %8.3f\n' "$name" "$o" "$n" "$(awk -v n="$n" -v o="$o" 'BEGIN { print n / o }')"
done
