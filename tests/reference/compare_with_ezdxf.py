#!/usr/bin/python3
"""Converts drawings written by ezdxf with facetor and compares the documents with ezdxf's own
reading of the same drawings.

    compare_with_ezdxf.py SOURCE_DIR PROGRAM [EMULATOR...]
    compare_with_ezdxf.py --fixed SOURCE_DIR PROGRAM [EMULATOR...]

Per color, the triangles of the document (count, order and corners) must be those of ezdxf:
its drawing front end walks the model space, places blocks with their transforms, arrays and
nesting, and resolves by-layer and by-block colors and the layers of entities on layer 0;
POLYLINE meshes become faces through ezdxf's own virtual entities. Only the split of a face
into triangles is facetor's: corners 0-1-2 and 2-3-0, one triangle when the fourth corner is
the third. Corners must lie within 1e-4 of the drawing's extent (facetor keeps 32-bit floats).
Each drawing is converted in both scenes: in the classic one the X3D point of a DXF corner
(x, y, z) is (-x, z, -y); in the scene as drawn it is (x - cx, z - cz, -(y - cy)), where c, the
head's DrawingCentre, must be the centre of the box around ezdxf's corners. The drawings of
tools/scene_drawings.py (a site in survey coordinates among them, whose centimetres a 32-bit
float loses) are compared in the scene as drawn too.

Beyond the triangles: every document must be valid X3D 3.0; a binary drawing must give the
document of its ASCII twin; with the standard palette every material is the palette's color;
the markers of the settings file switch the same as the command line; broken drawings are
refused without a document.

With --fixed, only drawings in the fixed layout (the repository's test drawings) are converted,
without the switches, which tries this comparison on the reader of the fixed layout.
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

import ezdxf
from ezdxf.addons.drawing.frontend import Frontend
from ezdxf.addons.drawing.properties import RenderContext, layer_key
from ezdxf.addons.drawing.debug_backend import BasicBackend
from ezdxf.colors import aci2rgb
from ezdxf.entities import Face3d

SETTINGS_HEADER = ("#facetor.cfg4facetor.exe DXF 3DFACE to X3D converter "
                   "(Don't remove this header).")

failures = []


def fail(drawing, text):
    failures.append("%s: %s" % (drawing, text))
    print("FAIL %s: %s" % (drawing, text))


# ---------------------------------------------------------------------------------------------
# ezdxf's reading


class IndexColors(RenderContext):
    """ezdxf's property resolution, with every color an index: the palette of this context
    gives each index a "#0000nn" color of its own, so that the resolved color names the index."""

    def _aci_to_true_color(self, aci):
        return "#%06x" % aci

    def set_current_layout(self, layout, ctb=""):
        super().set_current_layout(layout, ctb)
        # Entities on layers of color 7, and by-block entities at the top level.
        self.current_layout_properties.set_colors("#000000", "#000007")

    def resolve_visible(self, entity, *, resolved_layer=None):
        if isinstance(entity, Face3d):
            # ezdxf's renderer judges a 3DFACE by its edges alone; a converter draws the
            # surface, which goes with its layer.
            layer = self.layers.get(resolved_layer or layer_key(self.resolve_layer(entity)))
            return layer is None or layer.is_visible
        return super().resolve_visible(entity, resolved_layer=resolved_layer)


def color_index(hex_color):
    value = int(hex_color[1:7], 16)
    # A layer that the LAYER table does not define is white in ezdxf: index 7.
    return 7 if value == 0xFFFFFF else value


class FaceRecorder(Frontend):
    """Collects the faces the front end would draw, in drawing order, with their colors."""

    def __init__(self, ctx):
        super().__init__(ctx, BasicBackend())
        self.faces = []  # (color, [corners])

    def draw_solid_entity(self, entity, properties):
        if not isinstance(entity, Face3d):
            return
        dxf = entity.dxf
        corners = [corner(dxf.vtx0), corner(dxf.vtx1), corner(dxf.vtx2)]
        # A face written with three corners has its fourth corner on the third.
        corners.append(corner(dxf.vtx3) if dxf.hasattr("vtx3") else corners[2])
        self.faces.append((color_index(properties.color), corners))

    def draw_polyline_entity(self, entity, properties):
        if entity.dxftype() == "POLYLINE" and (entity.is_polygon_mesh or
                                               entity.is_poly_face_mesh):
            # ezdxf's faces of the mesh: 3DFACEs with the mesh's properties, and with those of
            # the face record where it has its own.
            self.draw_entities(entity.virtual_entities())


def corner(v):
    return (float(v[0]), float(v[1]), float(v[2]))


def ezdxf_triangles(path):
    """Triangles per color, in drawing order, from ezdxf's reading of the model space."""
    doc = ezdxf.readfile(path)
    # The index is the color: a true color (420) beside it does not count.
    for entity in doc.entitydb.values():
        if entity.dxf.is_supported("true_color") and entity.dxf.hasattr("true_color"):
            entity.dxf.discard("true_color")
    recorder = FaceRecorder(IndexColors(doc))
    recorder.draw_layout(doc.modelspace(), finalize=True)
    groups = {}
    for color, c in recorder.faces:
        triangles = groups.setdefault(color, [])
        triangles.append((c[0], c[1], c[2]))
        if c[3] != c[2]:
            triangles.append((c[2], c[3], c[0]))
    return groups


# ---------------------------------------------------------------------------------------------
# facetor's document


def drawing_centre(text):
    """The DrawingCentre of the head of a document in the scene as drawn, or None."""
    match = re.search(r"<meta name='DrawingCentre' content='([^ ']+) ([^ ']+) ([^ ']+)'/>", text)
    return tuple(float(v) for v in match.groups()) if match else None


def document_triangles(text, centre=None):
    """Triangles per color of a document, as DXF corners. The X3D point is (-x, z, -y) in the
    classic scene, (x - cx, z - cz, -(y - cy)) in the scene as drawn (with its centre c)."""
    if centre is None:
        def dxf(x, y, z):
            return (-x, -z, y)
    else:
        def dxf(x, y, z):
            return (x + centre[0], centre[1] - z, y + centre[2])
    groups = {}
    for match in re.finditer(r"<Transform DEF='Color(-?\d+)Group'><Shape>\s*"
                             r"<IndexedFaceSet[^>]*coordIndex='([^']*)'>\s*"
                             r"<Coordinate point='([^']*)'", text):
        color = int(match.group(1))
        numbers = [float(v) for v in match.group(3).split()]
        points = [dxf(*numbers[i:i + 3]) for i in range(0, len(numbers), 3)]
        triangles = []
        for line in match.group(2).strip().splitlines():
            a, b, c, end = (int(v) for v in line.split())
            assert end == -1, line
            triangles.append((points[a], points[b], points[c]))
        groups[color] = triangles
    return groups


def materials(text):
    return {int(m.group(1)): m.group(2) for m in re.finditer(
        r"<ProtoDeclare name='dxfColor(-?\d+)'>\s*<ProtoBody><Material containerField='material'"
        r" ([^/]*)/>", text)}


def corners(groups):
    return [p for triangles in groups.values() for t in triangles for p in t]


def extent(groups):
    points = corners(groups)
    if not points:
        return 1.0
    return max(max(p[i] for p in points) - min(p[i] for p in points) for i in range(3)) or 1.0


def box_centre(groups):
    points = corners(groups)
    return tuple((min(p[i] for p in points) + max(p[i] for p in points)) / 2 for i in range(3))


def compare_as_drawn(drawing, expected, text):
    """The document of the scene as drawn against ezdxf's triangles: its centre, then every
    corner."""
    centre = drawing_centre(text)
    if centre is None:
        fail(drawing, "as drawn: no DrawingCentre in the head")
        return
    want = box_centre(expected)
    if not close([centre], [want], 1e-4 * extent(expected)):
        fail(drawing, "as drawn: the centre is (%.17g %.17g %.17g), the box around ezdxf's "
             "corners has (%.17g %.17g %.17g)" % (centre + want))
    compare_triangles(drawing + " as drawn", expected, document_triangles(text, centre))


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for p, q in zip(a, b) for x, y in zip(p, q))


def compare_triangles(drawing, expected, actual):
    tolerance = 1e-4 * extent(expected)
    if sorted(expected) != sorted(actual):
        fail(drawing, "colors %s, ezdxf has %s" % (sorted(actual), sorted(expected)))
    for color in sorted(set(expected) & set(actual)):
        want, have = expected[color], actual[color]
        if len(want) != len(have):
            fail(drawing, "color %d: %d triangles, ezdxf has %d" % (color, len(have), len(want)))
            continue
        for number, (w, h) in enumerate(zip(want, have)):
            if not close(w, h, tolerance):
                fail(drawing, "color %d, triangle %d: %s, ezdxf has %s" %
                     (color, number, fmt(h), fmt(w)))
                break


def fmt(triangle):
    return "(" + ", ".join("(%.10g %.10g %.10g)" % p for p in triangle) + ")"


# ---------------------------------------------------------------------------------------------
# Runs of the program


class Program:
    """The program, copied into a folder of its own so that its settings file is the test's."""

    def __init__(self, program, emulator, folder):
        self.folder = folder / "bin"
        self.folder.mkdir()
        self.path = self.folder / "facetor"
        shutil.copy2(program, self.path)
        self.emulator = emulator
        self.settings()

    def settings(self, markers=()):
        # No material pairs: every color keeps its built-in, random or palette material.
        lines = list(markers) + [SETTINGS_HEADER, "BEGIN_WITH_SCALEBOX", "END_WITH_ROTATION"]
        (self.folder / "facetor.cfg").write_bytes("".join(l + "\r\n" for l in lines).encode())

    def convert(self, drawing, *switches):
        output = drawing.with_suffix(".x3d")
        if output.exists():
            output.unlink()
        run = subprocess.run(self.emulator + [str(self.path), "--ui=console", *switches,
                                              str(drawing)],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        message = run.stdout.decode(errors="replace").strip()
        text = output.read_text() if output.exists() else None
        return run.returncode, message, text


def keep(text, documents, name):
    (documents / name).write_text(text)


def without_time(text):
    return re.sub(r"<meta name='(ExportTime|ExportDate)' content='[^']*'/>", "", text)


def without_run_details(text):
    """The document without what differs from run to run or between an ASCII drawing and its
    binary twin: the time, the file name and the count of lines or pairs read."""
    text = re.sub(r"<meta name='(ExportTime|ExportDate|OriginalFile)' content='[^']*'/>", "",
                  text)
    return re.sub(r"<!-- \d+ ([^\n]*-->)\s*$", r"<!-- \1", text)


def check_palette(drawing, text):
    found = materials(text)
    for color, material in found.items():
        if not 1 <= color <= 255:
            continue
        match = re.fullmatch(r"diffuseColor='([^ ]+) ([^ ]+) ([^ ]+)'", material)
        if not match:
            fail(drawing, "color %d: material %s is not a palette color" % (color, material))
            continue
        for component, value in zip(match.groups(), aci2rgb(color)):
            if not re.fullmatch(r"0\.\d*|1\.", component) or \
                    abs(float(component) - value / 255) > 0.005:
                fail(drawing, "color %d: %s is not the palette's %s" %
                     (color, material, aci2rgb(color)))
                break
    return len(found)


def convert_as_drawn(run, drawing, switches, expected, documents):
    status, message, text = run.convert(drawing, *switches, "--scene=as-drawn")
    if status != 0 or text is None:
        fail(drawing.name, "as drawn: status %d: %s" % (status, message))
        return
    keep(text, documents, drawing.stem + "-drawn.x3d")
    compare_as_drawn(drawing.name, expected, text)


def bad_code_line(drawing):
    """The number of the line that holds the code that is not an integer."""
    lines = drawing.read_text().splitlines()
    return next(number for number, line in enumerate(lines, 1) if line == "1O")


def main(argv):
    fixed = argv[:1] == ["--fixed"]
    if fixed:
        argv = argv[1:]
    source = pathlib.Path(argv[0])
    program, emulator = argv[1], argv[2:]
    sys.path.insert(0, str(source / "tools"))
    import reference_drawings
    import scene_drawings

    with tempfile.TemporaryDirectory(prefix="facetor-reference-") as temp:
        temp = pathlib.Path(temp)
        run = Program(program, emulator, temp)
        drawings = temp / "drawings"
        documents = temp / "documents"
        documents.mkdir()
        if fixed:
            drawings.mkdir()
            names = []
            for name in ("colors.dxf", "walls.dxf"):
                shutil.copy(source / "tests" / "data" / name, drawings / name)
                names.append(name)
            switches = []
        else:
            names = reference_drawings.write_all(drawings)
            switches = ["--layout=any"]

        compared = 0
        for name in names:
            drawing = drawings / name
            status, message, text = run.convert(drawing, *switches)
            if name.startswith("bad-"):
                if status == 0 or text is not None:
                    fail(name, "converted (status %d), expected a refusal" % status)
                elif status != 255:
                    # Failures end the run with -1; anything else is a crash or a sanitizer.
                    fail(name, "ended with status %d: %s" % (status, message))
                elif not message:
                    fail(name, "refused without a message")
                elif name != "bad-no-faces.dxf" and not re.search(r"\d", message):
                    fail(name, "refused without a line or position: %r" % message)
                elif name.endswith("-binary.dxf") and not re.search(r"byte \d+", message):
                    # A binary drawing has no lines: its messages give the byte offset.
                    fail(name, "the message gives no byte offset: %r" % message)
                elif name == "bad-code.dxf" and "line %d" % bad_code_line(drawing) not in message:
                    fail(name, "the message does not name line %d: %r" %
                         (bad_code_line(drawing), message))
                else:
                    print("refused %s: %s" % (name, " | ".join(message.splitlines())))
                    drawn = run.convert(drawing, *switches, "--scene=as-drawn")
                    if drawn != (status, message, None):
                        fail(name, "as drawn: status %d, %r, %s document; classic: %d, %r" %
                             (drawn[0], drawn[1], "a" if drawn[2] else "no", status, message))
                continue
            if status != 0 or text is None:
                fail(name, "status %d: %s" % (status, message))
                continue
            keep(text, documents, drawing.stem + ".x3d")
            expected = ezdxf_triangles(drawing)
            compare_triangles(name, expected, document_triangles(text))
            convert_as_drawn(run, drawing, switches, expected, documents)
            compared += 1

        # The drawings of every size and place, in the scene as drawn; the dining set is not
        # in the fixed layout.
        scenes = temp / "scenes"
        for name in scene_drawings.write_all(scenes):
            if not (fixed and name == "dining.dxf"):
                convert_as_drawn(run, scenes / name, switches, ezdxf_triangles(scenes / name),
                                 documents)
                compared += 1

        if not fixed:
            # A binary drawing, or one with CR LF line ends, gives the document of its twin; the
            # standard palette makes their materials the same, run after run.
            for name in names:
                if name.startswith("bad-") or not name.endswith(("-binary.dxf", "-crlf.dxf")):
                    continue
                twin = name.replace("-binary", "").replace("-crlf", "")
                results = [run.convert(drawings / n, *switches, "--palette=aci")
                           for n in (twin, name)]
                if any(status != 0 or text is None for status, _, text in results):
                    fail(name, "with the palette: %s" % [r[:2] for r in results])
                    continue
                keep(results[1][2], documents, pathlib.Path(name).stem + "-palette.x3d")
                if without_run_details(results[0][2]) != without_run_details(results[1][2]):
                    fail(name, "the document differs from the one of " + twin)

            # The palette gives every color its table color.
            status, message, text = run.convert(drawings / "faces.dxf", *switches,
                                                "--palette=aci")
            if status != 0 or text is None:
                fail("faces.dxf", "with the palette: status %d: %s" % (status, message))
            else:
                keep(text, documents, "faces-palette.x3d")
                if check_palette("faces.dxf", text) != 255:
                    fail("faces.dxf", "not 255 materials with the palette")

            # A drawing in the fixed layout gives the same document with either reader.
            for name in ("colors.dxf", "walls.dxf"):
                drawing = drawings / ("fixed-" + name)
                shutil.copy(source / "tests" / "data" / name, drawing)
                results = [run.convert(drawing, *layout, "--palette=aci")
                           for layout in ([], ["--layout=any"])]
                if any(status != 0 or text is None for status, _, text in results):
                    fail(name, "in the fixed layout: %s" % [r[:2] for r in results])
                elif without_time(results[0][2]) != without_time(results[1][2]):
                    fail(name, "the reader for any layout writes another document than the "
                         "reader of the fixed layout")

            # The markers of the settings file switch as the command line does.
            status, message, by_switches = run.convert(drawings / "blocks.dxf", "--layout=any",
                                                       "--palette=aci")
            run.settings(["READ_ANY_LAYOUT", "ACI_PALETTE"])
            status2, message2, by_markers = run.convert(drawings / "blocks.dxf")
            run.settings()
            if by_switches is None or by_markers is None:
                fail("blocks.dxf", "switches: %s; markers: %s" % (message, message2))
            elif without_run_details(by_switches) != without_run_details(by_markers):
                fail("blocks.dxf", "the settings markers give another document than the "
                     "command line switches")
            else:
                keep(by_markers, documents, "blocks-markers.x3d")

        validate = subprocess.run(["sh", str(source / "tests" / "validate_documents.sh"),
                                   str(source / "tests" / "x3d-schemas"), str(documents)],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        print(validate.stdout.decode(errors="replace").strip())
        if validate.returncode != 0:
            fail("documents", "not valid X3D 3.0")

    print("%d drawings compared with ezdxf, %d failures" % (compared, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
