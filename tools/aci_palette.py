#!/usr/bin/python3
"""Writes the standard index palette of DXF colors 1 to 255 as a C++ table.

    aci_palette.py [SOURCE_DIR]          writes SOURCE_DIR/src/materials/aci_palette.cc
    aci_palette.py --check [SOURCE_DIR]  compares the committed table with ezdxf's palette

The palette is the one of Debian's python3-ezdxf (ezdxf.colors.aci2rgb). The table is
committed, so that building the program needs no Python; --check reads the RGB triples back
out of the committed file and fails on any entry that differs from ezdxf's.
"""

import pathlib
import re
import sys

from ezdxf.colors import aci2rgb

TABLE_FILE = pathlib.Path("src/materials/aci_palette.cc")
PER_LINE = 5

HEAD = """\
// Written by tools/aci_palette.py from ezdxf.colors.aci2rgb; do not edit by hand.

#include "materials/aci_palette.h"

#include <array>

#include "materials/color_table.h"

namespace facetor {
namespace {

// The RGB of colors 1 to 255, in that order.
constexpr std::array<PaletteColor, 255> kPalette = {{
"""

TAIL = """\
}};

// A component 0 to 255 over 255, in the number form of the random materials; 255 itself is
// the full component, "1.".
std::string paletteComponent(std::uint8_t value) {
  return value == 255 ? std::string("1.") : formatComponent(value / 255.0);
}

}  // namespace

std::optional<PaletteColor> paletteColor(std::int32_t color) {
  if (color < 1 || color > 255) return std::nullopt;
  return kPalette[static_cast<std::size_t>(color - 1)];
}

std::optional<std::string> paletteMaterial(std::int32_t color) {
  std::optional<PaletteColor> rgb = paletteColor(color);
  if (!rgb) return std::nullopt;
  return "diffuseColor='" + paletteComponent(rgb->r) + " " + paletteComponent(rgb->g) + " " +
         paletteComponent(rgb->b) + "'";
}

}  // namespace facetor
"""


def palette():
    return [tuple(aci2rgb(index)) for index in range(1, 256)]


def table_text():
    entries = ["{%d, %d, %d}," % rgb for rgb in palette()]
    lines = []
    for first in range(0, len(entries), PER_LINE):
        row = "".join(entry.ljust(17) for entry in entries[first:first + PER_LINE])
        last = min(first + PER_LINE, len(entries))
        lines.append("    %s  // %d-%d" % (row.rstrip().ljust(84), first + 1, last))
    return HEAD + "\n".join(lines) + "\n" + TAIL


def check(path):
    text = path.read_text()
    body = text[text.index("kPalette"):]
    body = body[:body.index("}};")]
    body = re.sub(r"//[^\n]*", "", body)
    committed = [tuple(int(v) for v in m) for m in re.findall(r"\{(\d+), (\d+), (\d+)\}", body)]
    expected = palette()
    if len(committed) != len(expected):
        print("%s: %d entries, ezdxf has %d" % (path, len(committed), len(expected)))
        return 1
    wrong = [(i + 1, c, e) for i, (c, e) in enumerate(zip(committed, expected)) if c != e]
    for index, have, want in wrong:
        print("%s: color %d is %s, ezdxf gives %s" % (path, index, have, want))
    if wrong:
        return 1
    print("%s: all %d colors match ezdxf" % (path, len(expected)))
    return 0


def main(argv):
    checking = "--check" in argv
    rest = [a for a in argv if a != "--check"]
    root = pathlib.Path(rest[0]) if rest else pathlib.Path(__file__).resolve().parent.parent
    path = root / TABLE_FILE
    if checking:
        return check(path)
    path.write_text(table_text())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
