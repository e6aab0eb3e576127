#!/usr/bin/python3
"""Times the program against the floor of any converter: reading every byte of the drawing
once and writing every byte of the document once.

    floor_bench.py [--runs N] [--work DIR] FACETOR DXFGEN

Two drawings are written into a temporary folder (or DIR, where they are kept and reused):
- fixed.dxf, 44 MB in the fixed layout, 8 colors (DXFGEN --size 44M --colors 8);
- modern.dxf, 31 MB of today's layout written by ezdxf (tools/floor_drawing.py), read with
  --layout=any --palette=aci.
Each is converted in the classic scene and in the scene as drawn, as a user runs the program
(`facetor --ui=console DRAWING -o DOCUMENT`: the document written, flushed to disk and moved
into place). The floor is `wc -l DRAWING` (every byte read) plus `cat DOCUMENT > COPY` (every
byte written to a new file). Both write a new file: the document of the run before, and the
copy, are removed before each timed run. After one untimed run of each (the page cache
warm), the conversion and the floor are run in turn N times (15 by default); the ratio of each
conversion to the floor run right after it is reported as the median and its spread (the
lowest and highest), with the medians of both times and the program's largest peak RSS.
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent


def run(argv, stdout_path=None):
    """Runs argv to its end: its wall time in seconds and its peak RSS in KiB."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, stdout_path or os.devnull,
                os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"floor_bench: {' '.join(argv)} failed")
    return seconds, usage.ru_maxrss


def remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def which(name):
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        candidate = pathlib.Path(folder) / name
        if os.access(candidate, os.X_OK):
            return str(candidate)
    sys.exit(f"floor_bench: no {name} on the PATH")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("facetor")
    parser.add_argument("dxfgen")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--work", help="a folder to keep the drawings in and reuse")
    args = parser.parse_args()
    facetor = str(pathlib.Path(args.facetor).resolve())
    dxfgen = str(pathlib.Path(args.dxfgen).resolve())

    temporary = None
    if args.work:
        work = pathlib.Path(args.work)
        work.mkdir(parents=True, exist_ok=True)
    else:
        temporary = tempfile.TemporaryDirectory(prefix="floor_bench_")
        work = pathlib.Path(temporary.name)

    fixed = work / "fixed.dxf"
    modern = work / "modern.dxf"
    if not fixed.exists():
        subprocess.run([dxfgen, "--size", "44M", "--colors", "8", str(fixed)], check=True,
                       stdout=subprocess.DEVNULL)
    if not modern.exists():
        subprocess.run([sys.executable, str(HERE.parent / "tools" / "floor_drawing.py"),
                        str(modern)], check=True, stdout=subprocess.DEVNULL)

    wc, cat = which("wc"), which("cat")
    cases = [
        ("fixed layout, classic", fixed, []),
        ("fixed layout, as drawn", fixed, ["--scene=as-drawn"]),
        ("any layout, classic", modern, ["--layout=any", "--palette=aci"]),
        ("any layout, as drawn", modern, ["--layout=any", "--palette=aci", "--scene=as-drawn"]),
    ]
    print(f"{'drawing and scene':<24} {'MB in':>6} {'MB out':>6} {'facetor':>8} {'floor':>7} "
          f"{'ratio':>6} {'spread':>11} {'peak RSS':>9}")
    for name, drawing, options in cases:
        document = work / "document.x3d"
        copy = work / "copy.x3d"
        convert = [facetor, "--ui=console", *options, str(drawing), "-o", str(document)]

        def floor():
            remove(copy)
            read, _ = run([wc, "-l", str(drawing)])
            written, _ = run([cat, str(document)], str(copy))
            return read + written

        remove(document)
        run(convert)
        floor()
        times, floors, ratios, rss = [], [], [], 0
        for _ in range(args.runs):
            remove(document)
            seconds, peak = run(convert)
            bottom = floor()
            times.append(seconds)
            floors.append(bottom)
            ratios.append(seconds / bottom)
            rss = max(rss, peak)
        size_in = drawing.stat().st_size / 1e6
        size_out = document.stat().st_size / 1e6
        print(f"{name:<24} {size_in:6.1f} {size_out:6.1f} {statistics.median(times):7.3f}s "
              f"{statistics.median(floors):6.3f}s {statistics.median(ratios):6.2f} "
              f"{min(ratios):5.2f}-{max(ratios):<5.2f} {rss / 1024:6.1f} MiB", flush=True)
        remove(document)
        remove(copy)


if __name__ == "__main__":
    main()
