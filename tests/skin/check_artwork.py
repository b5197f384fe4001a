#!/usr/bin/python3
"""check_artwork.py <assets/skin>

The committed artwork must be what assets/skin/draw.py draws: the script is
run into a temporary folder, and its manifest and every picture's pixels are
compared with the committed ones, the program's icons (assets/icons) too.
(tools/skinpack checks the invariants of each picture at build time.)
"""

import glob
import os
import subprocess
import sys
import tempfile

import cairo


def pixels(path):
    s = cairo.ImageSurface.create_from_png(path)
    return s.get_width(), s.get_height(), bytes(s.get_data())


def main():
    assets = sys.argv[1]
    icons = os.path.join(os.path.dirname(os.path.abspath(assets)), "icons")
    with tempfile.TemporaryDirectory() as tmp:
        drawn_icons = os.path.join(tmp, "icons")
        subprocess.run([sys.executable, os.path.join(assets, "draw.py"), tmp, drawn_icons],
                       check=True, stdout=subprocess.DEVNULL)
        drawn = open(os.path.join(tmp, "manifest.tsv"), encoding="utf-8").read()
        committed = open(os.path.join(assets, "manifest.tsv"), encoding="utf-8").read()
        if drawn != committed:
            print("check_artwork: manifest.tsv differs from what draw.py writes; run draw.py")
            return 1
        bad = []
        for line in committed.splitlines():
            if line.startswith("#"):
                continue
            f = line.split("\t")[2]
            if pixels(os.path.join(tmp, f)) != pixels(os.path.join(assets, f)):
                bad.append(f)
        names = sorted(os.path.basename(f) for f in glob.glob(os.path.join(drawn_icons, "*.png")))
        if names != sorted(os.path.basename(f) for f in glob.glob(os.path.join(icons, "*.png"))):
            print("check_artwork: assets/icons does not hold the icons draw.py draws; run draw.py")
            return 1
        bad += ["icons/" + f for f in names
                if pixels(os.path.join(drawn_icons, f)) != pixels(os.path.join(icons, f))]
        if bad:
            print("check_artwork: differ from draw.py's output: " + ", ".join(bad))
            return 1
    print("check_artwork: the committed pictures are draw.py's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
