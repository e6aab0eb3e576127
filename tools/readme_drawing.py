#!/usr/bin/python3
"""Writes the drawing of the README's picture with ezdxf: a small house as a CAD program of
today stores it, with its colors on layers and windows and trees as blocks placed by INSERTs.

    readme_drawing.py OUTPUT.dxf
"""

import sys

import ezdxf


def box(layout, x0, y0, z0, x1, y1, z1, **attribs):
    """The six sides of an axis-aligned box as 3DFACEs."""
    corners = {
        "bottom": [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0)],
        "top": [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)],
        "front": [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)],
        "back": [(x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)],
        "left": [(x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (x0, y0, z1)],
        "right": [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)],
    }
    for face in corners.values():
        layout.add_3dface(face, dxfattribs=attribs)


def window_block(doc):
    """A window 1.2 wide and 1.0 high in the plane y = 0, its base point at the bottom middle:
    a frame colored by the insert (by block) and a pane on the layer GLASS."""
    block = doc.blocks.new(name="WINDOW", base_point=(0, 0, 0))
    frame = {"layer": "0", "color": 0}
    w, h, t = 0.6, 1.0, 0.08
    for x0, z0, x1, z1 in [(-w, 0, w, t), (-w, h - t, w, h), (-w, 0, -w + t, h),
                           (w - t, 0, w, h), (-0.04, 0, 0.04, h)]:
        box(block, x0, -0.1, z0, x1, 0.0, z1, **frame)
    block.add_3dface([(-w, -0.05, 0), (w, -0.05, 0), (w, -0.05, h), (-w, -0.05, h)],
                     dxfattribs={"layer": "GLASS"})
    return block


def tree_block(doc):
    """A tree: a trunk on the layer TRUNK and a crown of layer 0, which takes the layer of the
    insert that places the tree."""
    block = doc.blocks.new(name="TREE", base_point=(0, 0, 0))
    box(block, -0.15, -0.15, 0, 0.15, 0.15, 1.2, layer="TRUNK")
    ring = [(1.0, 0.0), (0.5, 0.87), (-0.5, 0.87), (-1.0, 0.0), (-0.5, -0.87), (0.5, -0.87)]
    for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1]):
        block.add_3dface([(ax, ay, 1.0), (bx, by, 1.0), (0, 0, 3.6)],
                         dxfattribs={"layer": "0"})
        block.add_3dface([(ax, ay, 1.0), (bx, by, 1.0), (0, 0, 1.0)],
                         dxfattribs={"layer": "0"})
    return block


def house():
    doc = ezdxf.new(dxfversion="R2018")
    # Every color is above 13: the default settings file gives 0 to 13 materials of its own,
    # and leaves the others to the palette.
    for name, color in [("GROUND", 84), ("SLAB", 253), ("WALLS", 31), ("ROOF", 22),
                        ("GLASS", 151), ("DOOR", 34), ("TRUNK", 32), ("TREES", 94),
                        ("HEDGE", 74)]:
        doc.layers.add(name, color=color)
    window_block(doc)
    tree_block(doc)
    msp = doc.modelspace()

    msp.add_3dface([(-8, -6, -0.3), (8, -6, -0.3), (8, 6, -0.3), (-8, 6, -0.3)],
                   dxfattribs={"layer": "GROUND"})
    box(msp, -5.3, -3.3, -0.3, 5.3, 3.3, 0, layer="SLAB")
    # Walls 0.3 thick and 3 high around a room of 10 by 6.
    box(msp, -5, -3, 0, 5, -2.7, 3, layer="WALLS")
    box(msp, -5, 2.7, 0, 5, 3, 3, layer="WALLS")
    box(msp, -5, -2.7, 0, -4.7, 2.7, 3, layer="WALLS")
    box(msp, 4.7, -2.7, 0, 5, 2.7, 3, layer="WALLS")
    # Gables and a roof reaching past the walls.
    for x in (-5, 5):
        msp.add_3dface([(x, -3, 3), (x, 3, 3), (x, 0, 5)], dxfattribs={"layer": "WALLS"})
    for side in (-1, 1):
        msp.add_3dface([(-5.6, 3.6 * side, 2.6), (5.6, 3.6 * side, 2.6), (5.6, 0, 5.05),
                        (-5.6, 0, 5.05)], dxfattribs={"layer": "ROOF"})
    box(msp, -0.6, -3.12, 0, 0.6, -3.0, 2.2, layer="DOOR")
    box(msp, 2.5, -1.0, 3.5, 3.1, -0.4, 5.8, color=14)  # the chimney, in an explicit color

    # Windows: white frames (by block), placed on every wall.
    frames = {"color": 255}
    for x in (-3.2, 2.6):
        msp.add_blockref("WINDOW", (x, -3, 1.0), dxfattribs=frames)
    msp.add_blockref("WINDOW", (-3, 3, 1.0), dxfattribs={
        "rotation": 180, "column_count": 3, "column_spacing": -3.0, **frames})
    for y in (-1.2, 1.2):
        msp.add_blockref("WINDOW", (5, y, 1.0), dxfattribs={"rotation": 90, **frames})
        msp.add_blockref("WINDOW", (-5, y, 1.0), dxfattribs={"rotation": 270, **frames})

    # Trees of several sizes, and a row of small ones as a hedge.
    for x, y, scale in [(-6.8, -4.2, 1.2), (6.6, -4.4, 1.0), (6.0, 4.0, 2.6), (-6.8, 4.5, 1.5)]:
        msp.add_blockref("TREE", (x, y, -0.3), dxfattribs={
            "layer": "TREES", "xscale": scale, "yscale": scale, "zscale": scale})
    msp.add_blockref("TREE", (-4.5, -5.2, -0.3), dxfattribs={
        "layer": "HEDGE", "xscale": 0.4, "yscale": 0.4, "zscale": 0.3,
        "column_count": 10, "column_spacing": 1.0})
    return doc


def main(argv):
    if len(argv) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    house().saveas(argv[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
