#!/usr/bin/python3
"""Writes small DXF drawings in the layouts of today's CAD programs, with ezdxf.

    reference_drawings.py OUTDIR

Each drawing shows one feature of the reader for any layout: the versions R12 to 2018, three-
and four-corner faces, missing coordinates, index, by-layer and by-block colors, hidden layers
and paper space, blocks placed by INSERTs (moved, scaled, rotated, extruded, in arrays, nested),
polyface and polygon meshes, and binary copies of some of them. The drawings named bad-*.dxf
are broken on purpose and must be refused. Prints the names of the drawings it wrote.
"""

import math
import pathlib
import sys

import ezdxf

VERSIONS = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]


def new(version="R2018"):
    doc = ezdxf.new(dxfversion=version)
    doc.layers.add("WALLS", color=3)
    doc.layers.add("ROOF", color=1)
    doc.layers.add("GLASS", color=150)
    doc.layers.add("WHITE", color=7)
    return doc


def quad(x, y, z=0.0, size=1.0):
    return [(x, y, z), (x + size, y, z), (x + size, y + size, z + 0.25 * size), (x, y + size, z)]


def tri(x, y, z=0.0, size=1.0):
    return [(x, y, z), (x + size, y, z), (x, y + size, z + 0.5 * size)]


def unit_block(doc, name, base=(0, 0, 0)):
    """A block of a by-layer quad on layer 0, a by-block triangle and a quad of color 5."""
    block = doc.blocks.new(name=name, base_point=base)
    block.add_3dface(quad(0.5, 0.5, 0.0, 2.0), dxfattribs={"layer": "0"})
    block.add_3dface(tri(1.0, 3.0, 1.0, 1.5), dxfattribs={"color": 0})
    block.add_3dface(quad(3.0, 0.0, 0.5, 1.0), dxfattribs={"color": 5, "layer": "GLASS"})
    return block


# Drawings of today's CAD programs in every ASCII version: handles, owners, subclass markers
# (from R2000 on), extended data, a true color beside the index, by-layer colors and a block.
def version_drawing(version):
    def build():
        doc = new(version)
        doc.appids.new("FACETOR_TEST")
        msp = doc.modelspace()
        face = msp.add_3dface(quad(0, 0, 0, 3.5), dxfattribs={"layer": "WALLS"})
        face.set_xdata("FACETOR_TEST", [(1000, "a note"), (1040, 2.5), (1070, 3)])
        msp.add_3dface(tri(4, 0, 1, 2.0), dxfattribs={"color": 30})
        if version != "R12":
            colored = msp.add_3dface(quad(7, 1, 2, 1.5), dxfattribs={"color": 6})
            colored.rgb = (10, 200, 30)
        msp.add_3dface(quad(-3, -2, 0.5, 1.25), dxfattribs={"layer": "ROOF", "color": 256})
        unit_block(doc, "UNIT", base=(1, 1, 0))
        msp.add_blockref("UNIT", (10, 5, 0), dxfattribs={"layer": "ROOF", "color": 2})
        # What else such drawings hold, none of it faces.
        msp.add_line((0, 0, 0), (5, 5, 5), dxfattribs={"color": 1})
        msp.add_circle((2, 2, 0), 1.5, dxfattribs={"layer": "WALLS"})
        msp.add_text("facetor", dxfattribs={"height": 0.5, "color": 3})
        msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)], dxfattribs={"color": 4})
        msp.add_polyline2d([(0, 0), (1, 2), (4, 5)], dxfattribs={"color": 5})
        if version != "R12":
            msp.add_lwpolyline([(0, 0), (3, 0), (3, 3)], dxfattribs={"color": 6})
            msp.add_mtext("two\\Plines", dxfattribs={"char_height": 0.4})
        return doc

    return build


def faces():
    """Three- and four-corner faces, a fourth corner equal to the third, colors 1 to 255."""
    doc = new()
    msp = doc.modelspace()
    for color in range(1, 256):
        x, y = (color % 16) * 2.0, (color // 16) * 2.0
        if color % 3 == 0:
            msp.add_3dface(tri(x, y, color * 0.01), dxfattribs={"color": color})
        else:
            msp.add_3dface(quad(x, y, color * 0.01, 1.5), dxfattribs={"color": color})
    # The same colors again, so that each color holds faces of several places in order.
    for color in (1, 7, 255):
        msp.add_3dface(quad(-5, color * 0.1, 2.0), dxfattribs={"color": color})
    return doc


def colors():
    """Explicit, by-layer (no 62 and 256), undefined layer, a layer name beyond ASCII, by-block
    at the top level, true colors beside an index, faces on frozen and off layers and in paper
    space."""
    doc = new()
    doc.layers.add("FROZEN", color=4).freeze()
    doc.layers.add("OFF", color=5).off()
    doc.layers.add("LOCKED", color=40).lock()
    doc.layers.add("Wände", color=45)
    msp = doc.modelspace()
    msp.add_3dface(quad(0, 0), dxfattribs={"color": 9})
    msp.add_3dface(quad(1, 0), dxfattribs={"layer": "WALLS"})
    msp.add_3dface(quad(2, 0), dxfattribs={"layer": "ROOF", "color": 256})
    msp.add_3dface(quad(3, 0), dxfattribs={"layer": "NOWHERE"})
    msp.add_3dface(quad(4, 0), dxfattribs={"layer": "WHITE"})
    msp.add_3dface(quad(5, 0), dxfattribs={"color": 0})
    msp.add_3dface(quad(6, 0), dxfattribs={"layer": "FROZEN"})
    msp.add_3dface(quad(7, 0), dxfattribs={"layer": "OFF", "color": 2})
    msp.add_3dface(quad(8, 0), dxfattribs={"layer": "LOCKED"})
    true_colored = msp.add_3dface(quad(9, 0), dxfattribs={"color": 11})
    true_colored.rgb = (1, 2, 3)
    by_layer_true = msp.add_3dface(quad(10, 0), dxfattribs={"layer": "GLASS"})
    by_layer_true.rgb = (200, 100, 50)
    doc.layout("Layout1").add_3dface(quad(0, 5), dxfattribs={"color": 1})
    # A second paper space layout, whose entities are stored as a block.
    doc.layouts.new("Layout2").add_3dface(quad(0, 7), dxfattribs={"color": 2})
    msp.add_3dface(quad(11, 0), dxfattribs={"layer": "WALLS", "color": 3})
    msp.add_3dface(quad(12, 0), dxfattribs={"layer": "Wände"})
    return doc


def blocks():
    """A block with a base point placed moved, scaled (also negatively), rotated, extruded
    along an arbitrary axis and in column/row arrays; by-block and layer-0 entities inside."""
    doc = new()
    unit_block(doc, "UNIT", base=(0.5, -1.0, 0.25))
    msp = doc.modelspace()
    msp.add_3dface(tri(-4, -4), dxfattribs={"color": 5})
    msp.add_blockref("UNIT", (10, 0, 0), dxfattribs={"layer": "WALLS", "color": 1})
    msp.add_blockref("UNIT", (0, 10, 2), dxfattribs={
        "layer": "ROOF", "xscale": 2.0, "yscale": 0.5, "zscale": 3.0})
    msp.add_blockref("UNIT", (-10, 0, 0), dxfattribs={
        "xscale": -1.0, "yscale": 1.5, "zscale": -2.0, "color": 4})
    msp.add_blockref("UNIT", (5, 5, 5), dxfattribs={"rotation": 33.0, "color": 6})
    msp.add_blockref("UNIT", (2, -3, 1), dxfattribs={
        "extrusion": (0.3, -0.5, 0.8), "rotation": 120.0, "xscale": 1.25, "color": 30})
    msp.add_blockref("UNIT", (1, 1, -1), dxfattribs={"extrusion": (0, 0, -1), "color": 256})
    msp.add_blockref("UNIT", (20, 20, 0), dxfattribs={
        "column_count": 3, "row_count": 2, "column_spacing": 6.0, "row_spacing": -7.5,
        "rotation": 15.0, "layer": "GLASS", "color": 0})
    # An array of scaled blocks: the spacing is not scaled, only rotated.
    msp.add_blockref("UNIT", (-20, 20, 3), dxfattribs={
        "column_count": 2, "row_count": 3, "column_spacing": 9.0, "row_spacing": 8.0,
        "xscale": 2.0, "yscale": -1.5, "zscale": 0.5, "rotation": -30.0, "color": 2})
    # An insert followed by its attributes, and a block of layer 0 entities only.
    tagged = msp.add_blockref("UNIT", (0, -20, 0), dxfattribs={"color": 1})
    tagged.add_attrib("TAG", "value", (0, -20, 0))
    tagged.add_attrib("NOTE", "more", (0, -21, 0))
    msp.add_3dface(tri(-6, -4), dxfattribs={"color": 5})
    return doc


def hidden_insert():
    """An INSERT on a layer that is off: the faces of its block on layer 0 take that layer and
    are left out; a face on a layer of its own that is on stays."""
    doc = new()
    doc.layers.add("OFF", color=4).off()
    block = doc.blocks.new(name="MIXED")
    block.add_3dface(quad(0, 0), dxfattribs={"layer": "0"})
    block.add_3dface(quad(2, 0), dxfattribs={"layer": "WALLS"})
    block.add_3dface(tri(4, 0), dxfattribs={"layer": "0", "color": 6})
    msp = doc.modelspace()
    msp.add_blockref("MIXED", (0, 0, 0), dxfattribs={"layer": "OFF"})
    msp.add_3dface(quad(5, 5), dxfattribs={"color": 1})
    return doc


def nested():
    """Blocks inside blocks, by-block and layer-0 entities taking the color and layer of the
    innermost insert that places them."""
    doc = new()
    doc.layers.add("INNER", color=200)
    unit_block(doc, "LEAF", base=(1, 0, 0))
    middle = doc.blocks.new(name="MIDDLE", base_point=(0, 2, 0))
    middle.add_3dface(quad(0, 0, 0, 1.0), dxfattribs={"color": 0})
    middle.add_blockref("LEAF", (3, 0, 0), dxfattribs={"rotation": 90, "color": 0, "layer": "0"})
    middle.add_blockref("LEAF", (0, 4, 1), dxfattribs={"layer": "INNER", "xscale": 0.5,
                                                       "color": 8})
    top = doc.blocks.new(name="TOP")
    top.add_blockref("MIDDLE", (5, 5, 0), dxfattribs={"rotation": -45, "zscale": 2})
    top.add_blockref("MIDDLE", (-5, 0, 0), dxfattribs={
        "color": 3, "column_count": 2, "column_spacing": 3.0})
    msp = doc.modelspace()
    msp.add_blockref("TOP", (0, 0, 0), dxfattribs={"color": 1, "layer": "ROOF"})
    msp.add_blockref("TOP", (30, 0, 0), dxfattribs={"layer": "WALLS", "rotation": 10,
                                                    "extrusion": (1, 1, 1)})
    return doc


def polyface():
    """Polyface meshes: faces of three and four vertices, invisible edges, per-face colors,
    the mesh's own color for faces without one, by-layer, and inside a block beside a polygon
    mesh, placed twice."""
    doc = new()
    msp = doc.modelspace()
    mesh = msp.add_polyface(dxfattribs={"color": 2})
    cube = [(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0), (0, 0, 2), (2, 0, 2), (2, 2, 2),
            (0, 2, 2)]
    sides = [[0, 1, 2, 3], [4, 5, 6, 7], [0, 1, 5, 4], [1, 2, 6, 5], [3, 2, 6, 7], [0, 3, 7]]
    for number, side in enumerate(sides):
        attribs = {"color": 10 + number} if number % 2 else {}
        mesh.append_face([cube[i] for i in side], dxfattribs=attribs)
    mesh.optimize()
    layered = msp.add_polyface(dxfattribs={"layer": "WALLS"})
    layered.append_faces([[(5, 0, 0), (6, 0, 0), (6, 1, 1)], [(6, 1, 1), (5, 1, 1), (5, 0, 0)]])
    layered.optimize()
    # Invisible edges: negative vertex indices in the face records.
    for vertex in layered.vertices:
        if vertex.is_face_record:
            vertex.dxf.vtx1 = -abs(vertex.dxf.vtx1)
    block = doc.blocks.new(name="MESHES")
    inner = block.add_polyface(dxfattribs={"color": 0})
    inner.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], dxfattribs={"color": 256})
    inner.append_face([(0, 0, 1), (1, 0, 1), (1, 1, 1)])
    inner.optimize()
    grid = block.add_polymesh((3, 3), dxfattribs={"color": 0})
    for i in range(3):
        for j in range(3):
            grid.set_mesh_vertex((i, j), (i, j + 2, 0.2 * i * j))
    grid.close(True, False)
    msp.add_blockref("MESHES", (10, 0, 0), dxfattribs={"color": 40, "layer": "ROOF",
                                                       "rotation": 30})
    msp.add_blockref("MESHES", (0, 10, 0), dxfattribs={
        "color": 41, "xscale": -1, "extrusion": (0.2, 0.9, 0.4)})
    return doc


def polymesh():
    """Polygon meshes of M x N vertices, open, closed in M, in N and in both."""
    doc = new()
    msp = doc.modelspace()
    for number, (m_close, n_close) in enumerate([(False, False), (True, False), (False, True),
                                                 (True, True)]):
        m, n = 4, 3
        mesh = msp.add_polymesh((m, n), dxfattribs={"color": 20 + number})
        for i in range(m):
            for j in range(n):
                angle = 2 * math.pi * i / m
                mesh.set_mesh_vertex((i, j), (number * 10 + 3 * math.cos(angle),
                                              3 * math.sin(angle) + 0.1 * j, j * 1.5 + i * 0.2))
        mesh.close(m_close, n_close)
    layered = msp.add_polymesh((2, 5), dxfattribs={"layer": "GLASS"})
    for i in range(2):
        for j in range(5):
            layered.set_mesh_vertex((i, j), (j, -5 - i, 0.3 * j * i))
    return doc


def order():
    """Faces of one color from the drawing, from blocks and from meshes, interleaved."""
    doc = new()
    block = doc.blocks.new(name="PAIR")
    block.add_3dface(tri(0, 0), dxfattribs={"color": 3})
    block.add_3dface(quad(1, 0), dxfattribs={"color": 3})
    msp = doc.modelspace()
    msp.add_3dface(quad(0, -3), dxfattribs={"color": 3})
    msp.add_blockref("PAIR", (10, 0, 0))
    msp.add_3dface(tri(0, -6), dxfattribs={"color": 3})
    mesh = msp.add_polyface(dxfattribs={"color": 3})
    mesh.append_face([(20, 0, 0), (21, 0, 0), (21, 1, 0)])
    msp.add_blockref("PAIR", (30, 0, 0), dxfattribs={"rotation": 90})
    msp.add_3dface(quad(0, -9), dxfattribs={"color": 3})
    return doc


DRAWINGS = {"version-" + v.lower(): version_drawing(v) for v in VERSIONS}
DRAWINGS.update({
    "faces": faces,
    "colors": colors,
    "blocks": blocks,
    "nested": nested,
    "hidden-insert": hidden_insert,
    "polyface": polyface,
    "polymesh": polymesh,
    "order": order,
})

# Drawings written once more as binary DXF, and with CR LF line ends as on Windows.
BINARY = ["faces", "colors", "blocks", "polyface", "polymesh", "version-r12"]
CRLF = ["blocks", "version-r2000"]


def pair_lines(text):
    lines = text.splitlines()
    return [(lines[i], lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def join_pairs(pairs):
    return "".join(code + "\n" + value + "\n" for code, value in pairs)


def missing_coordinates(outdir):
    """Faces that leave out their fourth corner, or the z of a corner."""
    doc = new("R12")
    msp = doc.modelspace()
    msp.add_3dface(quad(0, 0, 1.0), dxfattribs={"color": 1})
    msp.add_3dface(quad(2, 0, 1.0), dxfattribs={"color": 2})
    msp.add_3dface(quad(4, 0, 1.0), dxfattribs={"color": 3})
    path = outdir / "missing.dxf"
    doc.saveas(path)
    pairs = pair_lines(path.read_text())
    out, count, face = [], 0, 0
    for code, value in pairs:
        code_number = code.strip()
        if code_number == "0":
            count += value.strip() == "3DFACE"
            face = count if value.strip() == "3DFACE" else 0
        # The first face has no fourth corner, the second no z of its second corner and the
        # third no z at all.
        if face == 1 and code_number in ("13", "23", "33"):
            continue
        if face == 2 and code_number == "31":
            continue
        if face == 3 and code_number in ("30", "31", "32", "33"):
            continue
        out.append((code, value))
    path.write_text(join_pairs(out))
    return path.name


def broken(outdir):
    """Drawings that must be refused: a block that inserts itself through another, an insert of
    an unknown block, a file cut inside a pair (text and binary), a code line that is not an
    integer and a drawing whose only face is in paper space."""
    names = []
    doc = new()
    first = doc.blocks.new(name="FIRST")
    first.add_3dface(quad(0, 0), dxfattribs={"color": 1})
    first.add_blockref("SECOND", (1, 0, 0))
    second = doc.blocks.new(name="SECOND")
    second.add_blockref("FIRST", (0, 1, 0))
    doc.modelspace().add_blockref("FIRST", (0, 0, 0))
    doc.saveas(outdir / "bad-recursive.dxf")
    names.append("bad-recursive.dxf")

    doc = new()
    msp = doc.modelspace()
    msp.add_3dface(quad(0, 0), dxfattribs={"color": 1})
    msp.add_blockref("GONE", (0, 0, 0))
    doc.saveas(outdir / "bad-unknown-block.dxf")
    names.append("bad-unknown-block.dxf")

    doc = new()
    doc.modelspace().add_3dface(quad(0, 0, 0, 2), dxfattribs={"color": 1})
    path = outdir / "bad-cut.dxf"
    doc.saveas(path)
    pairs = pair_lines(path.read_text())
    at = next(i for i, (c, v) in enumerate(pairs) if v.strip() == "3DFACE")
    cut = join_pairs(pairs[:at + 6]) + pairs[at + 6][0] + "\n"
    path.write_text(cut)
    names.append(path.name)

    path = outdir / "bad-cut-binary.dxf"
    doc.saveas(path, fmt="bin")
    data = path.read_bytes()
    path.write_bytes(data[:len(data) * 3 // 5])
    names.append(path.name)

    path = outdir / "bad-code.dxf"
    doc.saveas(path)
    pairs = pair_lines(path.read_text())
    at = next(i for i, (c, v) in enumerate(pairs) if v.strip() == "3DFACE")
    pairs[at + 4] = ("1O", pairs[at + 4][1])
    path.write_text(join_pairs(pairs))
    names.append(path.name)

    doc = new()
    msp = doc.modelspace()
    msp.add_line((0, 0, 0), (1, 1, 1))
    msp.add_3dface(quad(0, 0), dxfattribs={"layer": "0"}).dxf.paperspace = 1
    doc.saveas(outdir / "bad-no-faces.dxf")
    names.append("bad-no-faces.dxf")
    return names


def write_all(outdir):
    outdir = pathlib.Path(outdir)
    outdir.mkdir(parents=True, exist_ok=True)
    names = []
    for name, build in DRAWINGS.items():
        doc = build()
        doc.saveas(outdir / (name + ".dxf"))
        names.append(name + ".dxf")
        if name in BINARY:
            doc.saveas(outdir / (name + "-binary.dxf"), fmt="bin")
            names.append(name + "-binary.dxf")
        if name in CRLF:
            text = (outdir / (name + ".dxf")).read_bytes()
            (outdir / (name + "-crlf.dxf")).write_bytes(text.replace(b"\n", b"\r\n"))
            names.append(name + "-crlf.dxf")
    names.append(missing_coordinates(outdir))
    names.extend(broken(outdir))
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
