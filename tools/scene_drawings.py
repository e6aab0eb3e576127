#!/usr/bin/python3
"""Writes the drawings that show the scene as drawn, with ezdxf: drawings of every size and
place, and a dining set for the README.

    scene_drawings.py OUTDIR

- upright.dxf  a portal standing on z = 0, 210 wide (x), 95.5 deep (y) and 80 high (z);
- plan.dxf     a floor plan of 3DFACEs, every z = 0;
- site.dxf     houses on a terrain in survey coordinates (x near 500,000, y near 5,400,000)
               with centimetre detail;
- tiny.dxf     a chip 2 mm wide with its legs;
- wide.dxf     hills 20 km wide;
- letter.dxf   a letter F standing in the x-z plane (the front view), its bars pointing to +x;
- lying.dxf    the same F lying in the plane z = 0 (the plan), its top to +y;
- dining.dxf   a table, two chairs and a vase, colored by layers (read with --layout=any and
               --palette=aci).

All but the dining set are in the fixed 3DFACE layout, which both readers take. The drawings
are the same on every run. Prints the names of the drawings it wrote.
"""

import math
import pathlib
import sys

import ezdxf
from ezdxf.addons import r12writer


def box(x0, y0, z0, x1, y1, z1):
    """The six sides of an axis-aligned box, as corner lists."""
    return [
        [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0)],
        [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)],
        [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)],
        [(x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)],
        [(x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (x0, y0, z1)],
        [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)],
    ]


def grid(x0, y0, width, depth, steps, height):
    """A terrain of steps x steps quads over the rectangle, its height given by height(x, y)."""
    dx, dy = width / steps, depth / steps
    for i in range(steps):
        for j in range(steps):
            xs, ys = (x0 + i * dx, x0 + (i + 1) * dx), (y0 + j * dy, y0 + (j + 1) * dy)
            yield [(x, y, height(x, y)) for x, y in
                   ((xs[0], ys[0]), (xs[1], ys[0]), (xs[1], ys[1]), (xs[0], ys[1]))]


def upright():
    """A portal on a slab: two pillars and a lintel; the whole is 210 x 95.5 x 80."""
    faces = [(3, f) for f in box(0, 0, 0, 210, 95.5, 6)]
    for x in (15, 155):
        faces += [(1, f) for f in box(x, 20, 6, x + 40, 75.5, 64)]
    faces += [(5, f) for f in box(5, 15, 64, 205, 80.5, 80)]
    return faces


def plan():
    """Four rooms, a hall and the walls between them, all at height 0."""
    faces = []
    rooms = [(0, 0, 5, 4, 2), (5, 0, 9, 4, 4), (0, 4, 4, 8, 6), (6, 4, 9, 8, 1),
             (4, 4, 6, 8, 8)]
    for x0, y0, x1, y1, color in rooms:
        faces.append((color, [(x0, y0, 0), (x1, y0, 0), (x1, y1, 0), (x0, y1, 0)]))
    wall = 0.2
    for x0, y0, x1, y1 in [(-wall, -wall, 9 + wall, 0), (-wall, 8, 9 + wall, 8 + wall),
                           (-wall, 0, 0, 8), (9, 0, 9 + wall, 8), (0, 4, 3.2, 4 + wall),
                           (4.8, 4, 9, 4 + wall), (5, 0, 5 + wall, 3)]:
        faces.append((7, [(x0, y0, 0), (x1, y0, 0), (x1, y1, 0), (x0, y1, 0)]))
    return faces


SITE = (500000.0, 5400000.0)


def site():
    """A gently sloping terrain of 240 x 160 m with three houses and a fence of posts 6 cm
    thick, placed to the centimetre."""
    x0, y0 = SITE[0] + 12.34, SITE[1] + 56.78

    def height(x, y):
        return round(0.02 * (x - x0) + 0.01 * (y - y0), 2)

    faces = [(3, f) for f in grid(x0, y0, 240, 160, 8, height)]
    for k, (dx, dy) in enumerate([(40.25, 30.5), (110.75, 42.13), (170.08, 95.61)]):
        x, y = x0 + dx, y0 + dy
        base = height(x, y)
        faces += [(1 + k, f) for f in box(x, y, base, x + 18.37, y + 11.29, base + 7.45)]
    for post in range(40):
        x, y = x0 + 10.01 + 5.5 * post, y0 + 5.07
        faces += [(8, f) for f in box(x, y, height(x, y), x + 0.06, y + 0.06, height(x, y) + 1.2)]
    return faces


def tiny():
    """A chip 2 mm wide: its body, and eight legs bent down to z = 0."""
    faces = [(8, f) for f in box(0.25, 0.2, 0.1, 1.75, 1.2, 0.45)]
    for k in range(4):
        x = 0.4 + 0.38 * k
        for y0, y1 in ((0.0, 0.2), (1.2, 1.4)):
            faces += [(7, f) for f in box(x, y0, 0.0, x + 0.12, y1, 0.15)]
    faces += [(1, [(0.35, 0.3, 0.45), (0.5, 0.3, 0.45), (0.5, 0.45, 0.45), (0.35, 0.45, 0.45)])]
    return faces


def wide():
    """Hills over 20 x 14 km, up to 800 high, with a lake at height 0."""
    def height(x, y):
        return round(400 + 400 * math.sin(x / 2500) * math.cos(y / 1900), 3)

    faces = [(3, f) for f in grid(0, 0, 20000, 14000, 24, height)]
    faces.append((5, [(2000, 9000, 0), (6000, 9000, 0), (6000, 12500, 0), (2000, 12500, 0)]))
    return faces


def letter():
    """An F 7 wide and 10 high in the plane y = 0: a stem at x 0 to 2, bars to x = 7 at the
    top and to x = 5 in the middle."""
    def rect(x0, z0, x1, z1):
        return (1, [(x0, 0, z0), (x1, 0, z0), (x1, 0, z1), (x0, 0, z1)])

    return [rect(0, 0, 2, 10), rect(2, 8, 7, 10), rect(2, 4.5, 5, 6.5)]


def lying():
    """The F of letter() turned down onto the plan: its z becomes y."""
    return [(color, [(x, z, y) for x, y, z in corners]) for color, corners in letter()]


def write_faces(path, faces):
    with r12writer(str(path)) as dxf:
        for color, corners in faces:
            dxf.add_3dface(corners, color=color, layer="0")


def revolve(profile, segments):
    """The faces of the surface turned from a profile of (radius, z) points about the z axis."""
    for (r0, z0), (r1, z1) in zip(profile, profile[1:]):
        for k in range(segments):
            a, b = (2 * math.pi * s / segments for s in (k, k + 1))
            yield [(r0 * math.cos(a), r0 * math.sin(a), z0),
                   (r1 * math.cos(a), r1 * math.sin(a), z1),
                   (r1 * math.cos(b), r1 * math.sin(b), z1),
                   (r0 * math.cos(b), r0 * math.sin(b), z0)]


def chair(msp, x, y, facing):
    """A chair 45 x 45 with a seat 46 high and a backrest to 95; facing is +1 when the sitter
    looks along +y, -1 along -y."""
    back = y - 22.5 * facing
    parts = [("WOOD", (x - 22.5, y - 22.5, 0, x - 18.5, y - 18.5, 44)),
             ("WOOD", (x + 18.5, y - 22.5, 0, x + 22.5, y - 18.5, 44)),
             ("WOOD", (x - 22.5, y + 18.5, 0, x - 18.5, y + 22.5, 44)),
             ("WOOD", (x + 18.5, y + 18.5, 0, x + 22.5, y + 22.5, 44)),
             ("WOOD", (x - 22.5, y - 22.5, 44, x + 22.5, y + 22.5, 46)),
             ("CUSHION", (x - 20, y - 20, 46, x + 20, y + 20, 50))]
    for post in (-1, 1):
        parts.append(("WOOD", (x + 18.5 * post - 2, min(back, back + 4 * facing), 46,
                               x + 18.5 * post + 2, max(back, back + 4 * facing), 95)))
    for z in (62, 75, 88):
        parts.append(("WOOD", (x - 16.5, min(back, back + 3 * facing), z,
                               x + 16.5, max(back, back + 3 * facing), z + 6)))
    for layer, corners in parts:
        for face in box(*corners):
            msp.add_3dface(face, dxfattribs={"layer": layer})


def dining():
    """A table of 120 x 80 and 75 high, a chair on either long side and a vase on the table,
    on a rug; every color comes from a layer."""
    doc = ezdxf.new(dxfversion="R2018")
    for name, color in [("RUG", 252), ("WOOD", 33), ("TABLETOP", 43), ("CUSHION", 172),
                        ("VASE", 152), ("FLOWERS", 221)]:
        doc.layers.add(name, color=color)
    msp = doc.modelspace()
    msp.add_3dface([(-90, -100, 0), (90, -100, 0), (90, 100, 0), (-90, 100, 0)],
                   dxfattribs={"layer": "RUG"})
    for x in (-55, 51):
        for y in (-35, 31):
            for face in box(x, y, 0, x + 4, y + 4, 71):
                msp.add_3dface(face, dxfattribs={"layer": "WOOD"})
    for face in box(-60, -40, 71, 60, 40, 75):
        msp.add_3dface(face, dxfattribs={"layer": "TABLETOP"})
    chair(msp, -10, -62, 1)
    chair(msp, 15, 62, -1)
    profile = [(0, 0), (5, 0), (7, 4), (8, 10), (6.5, 17), (3, 23), (3.5, 26), (0, 26)]
    for face in revolve([(r, z + 75) for r, z in profile], 24):
        msp.add_3dface([(px + 20, py, pz) for px, py, pz in face], dxfattribs={"layer": "VASE"})
    for k in range(7):
        a = 2 * math.pi * k / 7
        cx, cy = 20 + 6 * math.cos(a), 6 * math.sin(a)
        msp.add_3dface([(20, 0, 99), (cx + 3 * math.sin(a), cy - 3 * math.cos(a), 112),
                        (cx - 3 * math.sin(a), cy + 3 * math.cos(a), 112)],
                       dxfattribs={"layer": "FLOWERS"})
    return doc


FACES = {"upright": upright, "plan": plan, "site": site, "tiny": tiny, "wide": wide,
         "letter": letter, "lying": lying}


def write_all(outdir):
    outdir = pathlib.Path(outdir)
    outdir.mkdir(parents=True, exist_ok=True)
    names = []
    for name, build in FACES.items():
        write_faces(outdir / (name + ".dxf"), build())
        names.append(name + ".dxf")
    # Fixed times and ids in the header, and the classes in one order (ezdxf adds them from a
    # set), so that the file too is the same on every run.
    ezdxf.options.write_fixed_meta_data_for_testing = True
    doc = dining()
    doc.classes.add_required_classes(doc.dxfversion)
    doc.classes.classes = dict(sorted(doc.classes.classes.items()))
    doc.saveas(outdir / "dining.dxf")
    names.append("dining.dxf")
    return names


def main(argv):
    if len(argv) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for name in write_all(argv[0]):
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
