#!/usr/bin/python3
"""contact_sheet.py <packed stream> <output.png>

Draws a contact sheet of every picture in the packed skin store, read back
from the stream itself (with tests/skin/skinstream.py), so the sheet shows
what the program links in: the background with the five keys set on it
(normal, and pressed with the one-pixel shift), then each picture at 2x on a
checkerboard that shows its transparency, labelled with its order, name,
size and draw mode.
"""

import os
import sys

import cairo

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "skin"))
import skinstream  # noqa: E402


def surface_of(block):
    w, h, px = skinstream.decode_picture(block)
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    data = s.get_data()
    stride = s.get_stride()
    for i, (a, r, g, b) in enumerate(px):
        o = (i // w) * stride + 4 * (i % w)
        # cairo holds premultiplied B, G, R, A bytes.
        data[o:o + 4] = bytes((b * a // 255, g * a // 255, r * a // 255, a))
    s.mark_dirty()
    return s


def checker(cr, x, y, w, h, cell=6):
    """Graphite squares: the pictures are made for the dark bezel."""
    cr.save()
    cr.rectangle(x, y, w, h)
    cr.clip()
    cr.set_source_rgb(0.17, 0.18, 0.20)
    cr.paint()
    cr.set_source_rgb(0.23, 0.24, 0.26)
    for j in range(0, h // cell + 1):
        for i in range(0, w // cell + 1):
            if (i + j) % 2:
                cr.rectangle(x + i * cell, y + j * cell, cell, cell)
    cr.fill()
    cr.restore()


def blit(cr, s, x, y, scale=1, src=None):
    cr.save()
    cr.translate(x, y)
    cr.scale(scale, scale)
    if src:
        sx, sy, sw, sh = src
        cr.rectangle(0, 0, sw, sh)
        cr.clip()
        cr.set_source_surface(s, -sx, -sy)
    else:
        cr.set_source_surface(s, 0, 0)
    cr.get_source().set_filter(cairo.FILTER_NEAREST)
    cr.paint()
    cr.restore()


def label(cr, text, x, y, size=11, bold=False, color=(0.15, 0.15, 0.15)):
    cr.select_font_face("WenQuanYi Zen Hei", cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    cr.set_source_rgb(*color)
    cr.move_to(x, y)
    cr.show_text(text)


def main():
    stream, out = sys.argv[1], sys.argv[2]
    root, _ = skinstream.read_stream(open(stream, "rb").read())
    pics = skinstream.pictures(root)
    surfaces = {name: surface_of(block) for name, _, _, _, block in pics}

    W = 1560
    margin = 24
    # Layout of the grid below the panel: rows of cells as wide as needed.
    cells = []
    x, y, row_h = margin, 0, 0
    for order, (name, _, mode, _, _) in enumerate(pics, 1):
        if name in ("背景", "Close", "Reset", "prev", "next", "about"):
            continue  # shown with the panel above
        s = surfaces[name]
        scale = 2 if s.get_width() <= 300 else 1
        w = max(s.get_width() * scale, 200) + 16
        h = s.get_height() * scale + 40
        if x + w > W - margin:
            x, y, row_h = margin, y + row_h + 14, 0
        cells.append((order, name, mode, s, scale, x, y))
        x += w + 14
        row_h = max(row_h, h)
    grid_top = 60 + 378 * 2 + 40
    H = grid_top + y + row_h + margin

    sheet = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
    cr = cairo.Context(sheet)
    cr.set_source_rgb(0.97, 0.97, 0.96)
    cr.paint()
    label(cr, "Skin pictures: %d in the packed store (%s)" % (len(pics), os.path.basename(stream)),
          margin, 34, 18, True)

    # The panel at 2x: the background with the keys, "Reset" pressed.
    bg = surfaces["背景"]
    px, py = margin, 60
    blit(cr, bg, px, py, 2)
    for i, key in enumerate(("Close", "Reset", "prev", "next", "about")):
        pressed = key == "Reset"
        kx = 36 + 122 * i + (1 if pressed else 0)
        blit(cr, surfaces[key], px + kx * 2, py + 269 * 2, 2,
             (88 if pressed else 0, 0, 88, 84))
    label(cr, "84 背景 648x378, keys set on it (2x)",
          px + 648 * 2 + 16, py + 14, 12, True)
    # Both frames of each key beside the panel.
    for i, key in enumerate(("Close", "Reset", "prev", "next", "about")):
        kx, ky = px + 648 * 2 + 16, py + 30 + i * 144
        checker(cr, kx, ky, 176, 84)
        blit(cr, surfaces[key], kx, ky)
        label(cr, "%d %s 176x84, 2 frames" % (85 + i, key), kx, ky + 100, 11)

    for order, name, mode, s, scale, x, y in cells:
        top = grid_top + y
        w, h = s.get_width() * scale, s.get_height() * scale
        checker(cr, x, top, w, h)
        blit(cr, s, x, top, scale)
        label(cr, "%d %s" % (order, name), x, top + h + 14, 11, True)
        label(cr, "%dx%d %s" % (s.get_width(), s.get_height(), mode or "dmOpaque"),
              x, top + h + 28, 10, color=(0.35, 0.35, 0.35))
    sheet.write_to_png(out)
    print("contact_sheet: %d pictures -> %s" % (len(pics), out))


if __name__ == "__main__":
    main()
