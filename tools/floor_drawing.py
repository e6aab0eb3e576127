#!/usr/bin/python3
"""Writes the drawing of today's layout that the floor benchmark converts, with ezdxf.

    floor_drawing.py OUTPUT.dxf

An R2018 drawing of 200,000 faces: 150,000 3DFACEs in model space and a block of 100
triangles placed by 500 INSERTs. Layers L0 to L7 have colors 1 to 8; the model-space faces
take their layer's color (they have none of their own), L0 to L7 in turn. Corners are uniform
in x and y from -50 to 50 and in z from 0 to 40, rounded to 4 decimals; every third face is a
triangle (its fourth corner the third). The block's triangles are on layer 0 with the color
by block; the INSERTs stand at random points within 500 of the origin, at scale 0.5 and a
random rotation, on the layers in turn. The seed is fixed, so every run writes the same
faces.
"""

import math
import random
import sys

import ezdxf

MODEL_FACES = 150_000
BLOCK_TRIANGLES = 100
INSERTS = 500
LAYERS = 8


def corner(rng):
    return (
        round(rng.uniform(-50, 50), 4),
        round(rng.uniform(-50, 50), 4),
        round(rng.uniform(0, 40), 4),
    )


def main():
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    rng = random.Random(20261213)
    doc = ezdxf.new("R2018")
    for index in range(LAYERS):
        doc.layers.add(f"L{index}", color=index + 1)

    block = doc.blocks.new("PART")
    for _ in range(BLOCK_TRIANGLES):
        a, b, c = corner(rng), corner(rng), corner(rng)
        block.add_3dface([a, b, c, c], dxfattribs={"layer": "0", "color": 0})

    msp = doc.modelspace()
    for index in range(MODEL_FACES):
        a, b, c = corner(rng), corner(rng), corner(rng)
        d = c if index % 3 == 2 else corner(rng)
        msp.add_3dface([a, b, c, d], dxfattribs={"layer": f"L{index % LAYERS}"})

    for index in range(INSERTS):
        radius = 500 * math.sqrt(rng.random())
        angle = rng.uniform(0, 2 * math.pi)
        msp.add_blockref(
            "PART",
            (radius * math.cos(angle), radius * math.sin(angle), 0),
            dxfattribs={
                "layer": f"L{index % LAYERS}",
                "xscale": 0.5,
                "yscale": 0.5,
                "zscale": 0.5,
                "rotation": rng.uniform(0, 360),
            },
        )
    doc.saveas(sys.argv[1])
    print(sys.argv[1])


if __name__ == "__main__":
    main()
