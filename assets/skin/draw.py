#!/usr/bin/python3
"""Draws the skin's 89 pictures and writes them, with their manifest, here;
and the program's icon, at 48, 64, 128 and 256 pixels, into assets/icons.

    /usr/bin/python3 assets/skin/draw.py [output folder [icon folder]]

The look: a reflective LCD instrument in a dark graphite
bezel. Pale matte glass for the labels, five pressable keys in a shallow
tray, and small controls (menus, check boxes, scroll bars...) in the same
graphite, with a pale ink and a muted amber for hot and pressed states.

Every picture is drawn at 1x with cairo (Debian's python3-cairo). Edges of
rectangles sit on pixel boundaries and strokes of odd width on pixel centres.
The manifest (manifest.tsv) gives tools/skinpack each picture's name, file,
draw mode, size, frames and the invariants it checks.
"""

import math
import os
import sys

import cairo

# --- palette ------------------------------------------------------------------

def rgb(hexcode, alpha=1.0):
    h = hexcode.lstrip("#")
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, alpha)


BEZEL_TOP = rgb("#33373c")      # graphite, lit from above
BEZEL_BOTTOM = rgb("#272a2e")
BAND_TOP = rgb("#25282c")       # the title band, a shade deeper
BAND_BOTTOM = rgb("#2b2e32")
GROOVE = rgb("#17191c")         # cut edges and shadows
RIM = rgb("#474c53")            # the lit edge of a cut
GLASS_TOP = rgb("#c9d2b4")      # the LCD glass
GLASS_BOTTOM = rgb("#bcc6a5")
TRAY = rgb("#222528")           # the recess under the keys
CAP_TOP = rgb("#4b5057")        # key caps
CAP_BOTTOM = rgb("#3b3f45")
CAP_DOWN_TOP = rgb("#383c42")
CAP_DOWN_BOTTOM = rgb("#31353a")
LIP = rgb("#1c1e21")
INK_LIGHT = rgb("#dfe3d8")      # light glyphs on graphite
INK_DIM = rgb("#8a9088")        # disabled glyphs
INK_DARK = rgb("#1c1f1b")       # dark marks on the glass tone
AMBER = rgb("#e0a84a")          # hot and pressed
AMBER_DEEP = rgb("#b9843a")
SURFACE = rgb("#2f3338")        # control faces
SURFACE_HOT = rgb("#3a3f45")
SURFACE_DOWN = rgb("#26292d")
EDGE = rgb("#555b63")           # control outlines
EDGE_DIM = rgb("#41464c")

W_BG, H_BG = 648, 378

# --- drawing helpers ----------------------------------------------------------


def new_surface(w, h, opaque=False):
    fmt = cairo.FORMAT_RGB24 if opaque else cairo.FORMAT_ARGB32
    s = cairo.ImageSurface(fmt, w, h)
    return s, cairo.Context(s)


def set_color(cr, c):
    cr.set_source_rgba(*c)


def round_rect(cr, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def vgrad(y0, y1, c0, c1):
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgba(0, *c0)
    g.add_color_stop_rgba(1, *c1)
    return g


def fill_round(cr, x, y, w, h, r, source):
    round_rect(cr, x, y, w, h, r)
    if isinstance(source, tuple):
        set_color(cr, source)
    else:
        cr.set_source(source)
    cr.fill()


def stroke_round(cr, x, y, w, h, r, color, width=1.0):
    """Outlines a rectangle of whole pixels with a hairline on pixel centres."""
    half = width / 2
    round_rect(cr, x + half, y + half, w - width, h - width, max(r - half, 0))
    set_color(cr, color)
    cr.set_line_width(width)
    cr.stroke()


def soft_shadow(cr, x, y, w, h, r, spread, alpha, color=(0, 0, 0)):
    """A shadow of a rounded rectangle that fades over `spread` pixels."""
    for i in range(spread, 0, -1):
        a = alpha * (1 - i / (spread + 1)) ** 2 / spread * 2.2
        round_rect(cr, x - i, y - i, w + 2 * i, h + 2 * i, r + i)
        cr.set_source_rgba(color[0], color[1], color[2], min(a, 1))
        cr.fill()


def line_style(cr, color, width, cap=cairo.LINE_CAP_ROUND):
    set_color(cr, color)
    cr.set_line_width(width)
    cr.set_line_cap(cap)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


def chevron(cr, cx, cy, size, direction, color, width=1.5):
    """An open arrow head pointing "up", "down", "left" or "right"."""
    s = size
    pts = {
        "down": [(-s, -s / 2), (0, s / 2), (s, -s / 2)],
        "up": [(-s, s / 2), (0, -s / 2), (s, s / 2)],
        "right": [(-s / 2, -s), (s / 2, 0), (-s / 2, s)],
        "left": [(s / 2, -s), (-s / 2, 0), (s / 2, s)],
    }[direction]
    cr.move_to(cx + pts[0][0], cy + pts[0][1])
    for px, py in pts[1:]:
        cr.line_to(cx + px, cy + py)
    line_style(cr, color, width)
    cr.stroke()


def triangle(cr, cx, cy, size, direction, color):
    """A small solid arrow, for scroll bars and spin buttons."""
    s = size
    pts = {
        "down": [(-s, -s / 2), (s, -s / 2), (0, s / 2)],
        "up": [(-s, s / 2), (s, s / 2), (0, -s / 2)],
        "right": [(-s / 2, -s), (-s / 2, s), (s / 2, 0)],
        "left": [(s / 2, -s), (s / 2, s), (-s / 2, 0)],
    }[direction]
    cr.move_to(cx + pts[0][0], cy + pts[0][1])
    for px, py in pts[1:]:
        cr.line_to(cx + px, cy + py)
    cr.close_path()
    set_color(cr, color)
    cr.fill()


def cross(cr, cx, cy, r, color, width):
    cr.move_to(cx - r, cy - r)
    cr.line_to(cx + r, cy + r)
    cr.move_to(cx + r, cy - r)
    cr.line_to(cx - r, cy + r)
    line_style(cr, color, width)
    cr.stroke()


def tick(cr, cx, cy, s, color, width):
    cr.move_to(cx - s, cy)
    cr.line_to(cx - s / 3, cy + s * 0.65)
    cr.line_to(cx + s, cy - s * 0.7)
    line_style(cr, color, width)
    cr.stroke()


def text_centered(cr, text, cx, cy, size, color, family="DejaVu Sans", bold=True):
    cr.select_font_face(family, cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    ext = cr.text_extents(text)
    cr.move_to(cx - ext.x_bearing - ext.width / 2, cy - ext.y_bearing - ext.height / 2)
    set_color(cr, color)
    cr.show_text(text)


def strip(frame_w, frame_h, states, draw):
    """A strip of frames side by side; draw(cr, state) draws one frame at the origin."""
    s, cr = new_surface(frame_w * len(states), frame_h)
    for i, state in enumerate(states):
        cr.save()
        cr.rectangle(i * frame_w, 0, frame_w, frame_h)
        cr.clip()
        cr.translate(i * frame_w, 0)
        draw(cr, state)
        cr.restore()
    return s


def single(w, h, draw):
    s, cr = new_surface(w, h)
    draw(cr)
    return s


# --- the background "背景" ----------------------------------------------------

GLASS = (40, 54, 490, 196)          # x, y, w, h: pixels 40..529 x 54..249
TRAY_RECT = (26, 262, 596, 98)      # under the five keys
KEY_Y = 269                         # keys at picture x = 36 + 122 i, 88 x 84
KEY_X = [36 + 122 * i for i in range(5)]


def draw_background(cr):
    # Bezel: a vertical gradient only, so the first and last columns match
    # and the picture tiles. A very soft sheen sits across the upper third.
    g = cairo.LinearGradient(0, 27, 0, H_BG)
    g.add_color_stop_rgba(0.0, *BEZEL_TOP)
    g.add_color_stop_rgba(0.18, *rgb("#34383d"))
    g.add_color_stop_rgba(1.0, *BEZEL_BOTTOM)
    cr.rectangle(0, 0, W_BG, H_BG)
    cr.set_source(g)
    cr.fill()

    # Title band, rows 0-26: a deeper shade, closed by a groove (row 26) and
    # a lit edge (row 27).
    cr.rectangle(0, 0, W_BG, 26)
    cr.set_source(vgrad(0, 26, BAND_TOP, BAND_BOTTOM))
    cr.fill()
    cr.rectangle(0, 26, W_BG, 1)
    set_color(cr, GROOVE)
    cr.fill()
    cr.rectangle(0, 27, W_BG, 1)
    set_color(cr, rgb("#3d4147"))
    cr.fill()
    engrave(cr, "天气 · 疫情", 14, 18, 12, "WenQuanYi Zen Hei")

    draw_glass(cr)
    draw_side_mark(cr)
    draw_tray(cr)


def engrave(cr, text, x, baseline, size, family, bold=False):
    """Text cut into the bezel: a dark edge above, a lit edge below."""
    cr.select_font_face(family, cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    for dy, color in ((1, rgb("#4a4f55", 0.9)), (0, rgb("#141618", 0.9))):
        cr.move_to(x, baseline + dy)
        set_color(cr, color)
        cr.show_text(text)
    cr.move_to(x, baseline + 0.5)
    set_color(cr, rgb("#33373c"))
    cr.show_text(text)


def draw_glass(cr):
    x, y, w, h = GLASS
    # The cut in the bezel: a dark groove all round, its lower edge lit.
    fill_round(cr, x - 3, y - 3, w + 6, h + 6, 7, GROOVE)
    round_rect(cr, x - 3, y - 2, w + 6, h + 5, 7)
    cr.save()
    cr.clip()
    cr.rectangle(x - 3, y + h + 1, w + 6, 2)
    set_color(cr, rgb("#4a4f56"))
    cr.fill()
    cr.restore()
    fill_round(cr, x - 1, y - 1, w + 2, h + 2, 5, rgb("#101214"))
    # The glass: pale, matte, grey-green, darker towards the bottom.
    fill_round(cr, x, y, w, h, 4, vgrad(y, y + h, GLASS_TOP, GLASS_BOTTOM))
    # Inner shadow along the top and left edges, a hairline highlight along
    # the bottom: the glass sits below the bezel.
    cr.save()
    round_rect(cr, x, y, w, h, 4)
    cr.clip()
    for i, a in enumerate((0.30, 0.14, 0.05)):
        cr.rectangle(x, y + i, w, 1)
        cr.rectangle(x + i, y + i + 1, 1, h - i - 1)
        cr.set_source_rgba(0.09, 0.11, 0.07, a)
        cr.fill()
    cr.rectangle(x + 2, y + h - 1, w - 4, 1)
    cr.set_source_rgba(1, 1, 0.94, 0.35)
    cr.fill()
    cr.restore()


def draw_side_mark(cr):
    # Right of the glass: a small engraved name, a quiet amber pilot light and
    # a speaker grille, like a desk instrument.
    cx = 588
    engrave(cr, "ZU-15", cx - 18, 76, 11, "DejaVu Sans", bold=True)
    # Pilot light: an amber dot in a dark ring.
    cr.arc(cx, 100, 5, 0, 2 * math.pi)
    set_color(cr, GROOVE)
    cr.fill()
    glow = cairo.RadialGradient(cx - 1, 99, 0.5, cx, 100, 4)
    glow.add_color_stop_rgba(0, *rgb("#f6d28c"))
    glow.add_color_stop_rgba(1, *AMBER_DEEP)
    cr.arc(cx, 100, 3.5, 0, 2 * math.pi)
    cr.set_source(glow)
    cr.fill()
    # Grille: 5 x 9 holes, each a dark hole with a lit lower edge.
    for row in range(9):
        for col in range(5):
            hx = cx - 24 + col * 12
            hy = 138 + row * 12
            cr.arc(hx + 0.5, hy + 1.2, 2.2, 0, 2 * math.pi)
            set_color(cr, rgb("#464b51", 0.8))
            cr.fill()
            cr.arc(hx + 0.5, hy + 0.5, 2.2, 0, 2 * math.pi)
            set_color(cr, rgb("#141618"))
            cr.fill()


def draw_tray(cr):
    x, y, w, h = TRAY_RECT
    fill_round(cr, x, y - 1, w, h + 1, 11, GROOVE)
    fill_round(cr, x, y, w, h, 10, TRAY)
    # Inner shadow along the top; a lit lip along the bottom edge.
    cr.save()
    round_rect(cr, x, y, w, h, 10)
    cr.clip()
    for i, a in enumerate((0.45, 0.25, 0.10)):
        round_rect(cr, x, y + i - h, w, h, 10)
        cr.rectangle(x, y + i, w, 1)
        cr.set_source_rgba(0, 0, 0, a)
        cr.fill()
    cr.restore()
    cr.rectangle(x + 10, y + h, w - 20, 1)
    set_color(cr, rgb("#3e4248"))
    cr.fill()


def background():
    s, cr = new_surface(W_BG, H_BG, opaque=True)
    draw_background(cr)
    return s


# --- the five keys ------------------------------------------------------------

CAP_W, CAP_H = 72, 68
FRAME_W, FRAME_H = 88, 84
CAP_X = (FRAME_W - 1 - CAP_W) // 2     # 7: the last column stays clear
CAP_Y = 6


def glyph_power(cr, cx, cy, color):
    line_style(cr, color, 3)
    cr.arc(cx, cy + 1, 12, math.radians(-58), math.radians(238))
    cr.stroke()
    cr.move_to(cx, cy - 14)
    cr.line_to(cx, cy - 2)
    cr.stroke()


def glyph_weather(cr, cx, cy, color, cap_color):
    # A sun behind a cloud.
    sx, sy = cx + 6, cy - 6
    line_style(cr, color, 3)
    cr.arc(sx, sy, 6, 0, 2 * math.pi)
    cr.stroke()
    cr.set_line_width(2.5)
    # Only the rays the cloud leaves clear: up, upper right, right, upper left.
    for k in (0, 1, 2, 7):
        a = math.radians(-90 + 45 * k)
        cr.move_to(sx + math.cos(a) * 9.5, sy + math.sin(a) * 9.5)
        cr.line_to(sx + math.cos(a) * 12, sy + math.sin(a) * 12)
    cr.stroke()
    # The cloud: a flat base and three bumps, filled with the cap colour so it
    # hides the sun behind it, then outlined.
    def cloud_path():
        bx, by = cx - 14, cy + 11
        cr.new_path()
        cr.move_to(bx + 4, by)
        cr.arc(bx + 4, by - 5, 5, math.pi / 2, 3 * math.pi / 2)
        cr.arc(bx + 11, by - 11, 7, math.radians(200), math.radians(330))
        cr.arc(bx + 19, by - 6, 6, math.radians(250), math.pi / 2)
        cr.close_path()
    cloud_path()
    cr.set_line_width(7)
    set_color(cr, cap_color)
    cr.stroke_preserve()
    cr.fill()
    cloud_path()
    line_style(cr, color, 3)
    cr.stroke()


def glyph_chart(cr, cx, cy, color):
    line_style(cr, color, 3, cairo.LINE_CAP_BUTT)
    base = cy + 12
    for dx, hgt in ((-10.5, 9), (-3.5, 16), (3.5, 12), (10.5, 22)):
        cr.move_to(cx + dx, base)
        cr.line_to(cx + dx, base - hgt)
    cr.stroke()
    cr.set_line_width(2)
    cr.move_to(cx - 15, base + 2)
    cr.line_to(cx + 15, base + 2)
    cr.stroke()


def glyph_next(cr, cx, cy, color):
    line_style(cr, color, 3)
    cr.move_to(cx - 5, cy - 12)
    cr.line_to(cx + 7, cy)
    cr.line_to(cx - 5, cy + 12)
    cr.stroke()


def glyph_info(cr, cx, cy, color):
    line_style(cr, color, 3)
    cr.arc(cx, cy, 14, 0, 2 * math.pi)
    cr.stroke()
    cr.arc(cx, cy - 7, 2, 0, 2 * math.pi)
    set_color(cr, color)
    cr.fill()
    line_style(cr, color, 3, cairo.LINE_CAP_BUTT)
    cr.move_to(cx, cy - 2)
    cr.line_to(cx, cy + 9)
    cr.stroke()


GLYPHS = {
    "Close": lambda cr, cx, cy, c, cap: glyph_power(cr, cx, cy, c),
    "Reset": glyph_weather,
    "prev": lambda cr, cx, cy, c, cap: glyph_chart(cr, cx, cy, c),
    "next": lambda cr, cx, cy, c, cap: glyph_next(cr, cx, cy, c),
    "about": lambda cr, cx, cy, c, cap: glyph_info(cr, cx, cy, c),
}


def key_strip(name, index, bg):
    """A key's two frames, drawn over the background that lies under it, so
    its anti-aliased edge blends into the real tray colour while every pixel
    stays fully opaque or fully clear."""
    out = cairo.ImageSurface(cairo.FORMAT_ARGB32, 2 * FRAME_W, FRAME_H)
    ocr = cairo.Context(out)
    for frame, pressed in enumerate((False, True)):
        art = cairo.ImageSurface(cairo.FORMAT_ARGB32, FRAME_W, FRAME_H)
        mask = cairo.ImageSurface(cairo.FORMAT_A8, FRAME_W, FRAME_H)
        cr, mcr = cairo.Context(art), cairo.Context(mask)
        cr.set_source_surface(bg, -KEY_X[index], -KEY_Y)
        cr.paint()
        cy = CAP_Y + (2 if pressed else 0)
        if pressed:
            # Pressed: lower, darker, no lip, a tight shadow.
            soft_shadow(cr, CAP_X, cy, CAP_W, CAP_H, 6, 2, 0.5)
            soft_shadow(mcr, CAP_X, cy, CAP_W, CAP_H, 6, 2, 1.0)
            face = vgrad(cy, cy + CAP_H, CAP_DOWN_TOP, CAP_DOWN_BOTTOM)
        else:
            soft_shadow(cr, CAP_X, cy + 3, CAP_W, CAP_H, 6, 4, 0.55)
            soft_shadow(mcr, CAP_X, cy + 3, CAP_W, CAP_H, 6, 4, 1.0)
            fill_round(cr, CAP_X, cy + 3, CAP_W, CAP_H, 6, LIP)
            face = vgrad(cy, cy + CAP_H, CAP_TOP, CAP_BOTTOM)
        fill_round(cr, CAP_X, cy, CAP_W, CAP_H, 6, face)
        stroke_round(cr, CAP_X, cy, CAP_W, CAP_H, 6, rgb("#15171a", 0.9))
        # The top-lit rim: a hairline just inside the upper edge.
        cr.save()
        round_rect(cr, CAP_X + 1, cy + 1, CAP_W - 2, CAP_H - 2, 5)
        cr.clip()
        cr.rectangle(CAP_X + 1, cy + 1, CAP_W - 2, 1)
        cr.set_source_rgba(1, 1, 1, 0.06 if pressed else 0.16)
        cr.fill()
        cr.restore()
        cap_mid = CAP_DOWN_TOP if pressed else rgb("#44494f")
        GLYPHS[name](cr, CAP_X + CAP_W / 2, cy + CAP_H / 2, AMBER if pressed else INK_LIGHT,
                     cap_mid)
        # Mask: whatever the key or its shadow touches is opaque.
        fill_round(mcr, CAP_X - 1, cy - 1, CAP_W + 2, CAP_H + (2 if pressed else 5), 7,
                   (0, 0, 0, 1))
        art.flush()
        mask.flush()
        binarize(art, mask)
        ocr.set_source_surface(art, frame * FRAME_W, 0)
        ocr.paint()
    return out


def binarize(art, mask):
    """Alpha 255 where the mask has any coverage, 0 elsewhere (colour 0)."""
    w, h = art.get_width(), art.get_height()
    data = art.get_data()
    m = mask.get_data()
    astride, mstride = art.get_stride(), mask.get_stride()
    for y in range(h):
        for x in range(w):
            i = y * astride + 4 * x
            if m[y * mstride + x] == 0 or x == w - 1:
                data[i:i + 4] = b"\0\0\0\0"
            else:
                data[i + 3] = 255  # the background under it is opaque already
    art.mark_dirty()


# --- small controls -----------------------------------------------------------

def checkbox(cr, state, checked, size=18):
    """A check box at the origin: normal, hot, pressed, disabled."""
    b = 2 if size == 18 else 1
    s = size - 2 * b
    face = {"normal": SURFACE, "hot": SURFACE_HOT, "pressed": SURFACE_DOWN,
            "disabled": rgb("#2a2d31")}[state]
    edge = {"normal": EDGE, "hot": AMBER, "pressed": AMBER_DEEP, "disabled": EDGE_DIM}[state]
    fill_round(cr, b, b, s, s, 3, face)
    stroke_round(cr, b, b, s, s, 3, edge)
    if checked:
        color = INK_DIM if state == "disabled" else (AMBER if state != "normal" else INK_LIGHT)
        tick(cr, size / 2, size / 2, s * 0.3, color, 2)


def radio(cr, state, checked, size=18):
    c = size / 2
    face = {"normal": SURFACE, "hot": SURFACE_HOT, "pressed": SURFACE_DOWN,
            "disabled": rgb("#2a2d31")}[state]
    edge = {"normal": EDGE, "hot": AMBER, "pressed": AMBER_DEEP, "disabled": EDGE_DIM}[state]
    cr.arc(c, c, c - 2, 0, 2 * math.pi)
    set_color(cr, face)
    cr.fill()
    cr.arc(c, c, c - 2.5, 0, 2 * math.pi)
    set_color(cr, edge)
    cr.set_line_width(1)
    cr.stroke()
    if checked:
        cr.arc(c, c, 3.2, 0, 2 * math.pi)
        set_color(cr, INK_DIM if state == "disabled" else (AMBER if state != "normal" else INK_LIGHT))
        cr.fill()


STATES4 = ["normal", "hot", "pressed", "disabled"]
STATES3 = ["normal", "hot", "pressed"]
MENU3 = ["normal", "hot", "disabled"]


def push_button(cr, state, w, h):
    top, bottom = {
        "normal": (CAP_TOP, CAP_BOTTOM), "hot": (rgb("#535860"), rgb("#41454b")),
        "pressed": (CAP_DOWN_BOTTOM, CAP_DOWN_TOP), "disabled": (rgb("#34383d"), rgb("#2f3337")),
    }[state]
    fill_round(cr, 0, 0, w, h, 4, vgrad(0, h, top, bottom))
    stroke_round(cr, 0, 0, w, h, 4, AMBER_DEEP if state == "hot" else rgb("#1a1c1f"))
    if state != "pressed":
        cr.rectangle(3, 1, w - 6, 1)
        cr.set_source_rgba(1, 1, 1, 0.10)
        cr.fill()


def glyph_color(state):
    return {"normal": INK_LIGHT, "hot": AMBER, "pressed": AMBER, "disabled": INK_DIM}[state]


def dropdown_arrow(cr, state):
    # Drawn at the right end of a button: a divider and a down chevron.
    cr.rectangle(1, 6, 1, 20)
    set_color(cr, rgb("#1a1c1f", 0.8))
    cr.fill()
    cr.rectangle(2, 6, 1, 20)
    cr.set_source_rgba(1, 1, 1, 0.08)
    cr.fill()
    chevron(cr, 8.5, 16.5 + (1 if state == "pressed" else 0), 3.5, "down", glyph_color(state), 1.6)


def flat_button(cr, state):
    if state == "hot":
        fill_round(cr, 1, 1, 20, 20, 4, rgb("#ffffff", 0.07))
        stroke_round(cr, 1, 1, 20, 20, 4, rgb("#e0a84a", 0.55))
    elif state == "pressed":
        fill_round(cr, 1, 1, 20, 20, 4, rgb("#000000", 0.28))
        stroke_round(cr, 1, 1, 20, 20, 4, AMBER_DEEP)


def msg_icon(kind):
    def draw(cr):
        c = 16
        if kind == "Warn":
            cr.move_to(c, 2.5)
            cr.line_to(30, 28.5)
            cr.line_to(2, 28.5)
            cr.close_path()
            set_color(cr, AMBER)
            cr.set_line_join(cairo.LINE_JOIN_ROUND)
            cr.set_line_width(3)
            cr.stroke_preserve()
            cr.fill()
            line_style(cr, INK_DARK, 3)
            cr.move_to(c, 11)
            cr.line_to(c, 19)
            cr.stroke()
            cr.arc(c, 24, 1.8, 0, 2 * math.pi)
            set_color(cr, INK_DARK)
            cr.fill()
            return
        color = {"Error": rgb("#c25b4c"), "Info": rgb("#5f8a93"), "OK": rgb("#6f9a5c"),
                 "Question": rgb("#6d7f96")}[kind]
        cr.arc(c, c, 14, 0, 2 * math.pi)
        cr.set_source(vgrad(2, 30, tuple(min(1, v * 1.12) for v in color[:3]) + (1,), color))
        cr.fill()
        cr.arc(c, c, 13.5, 0, 2 * math.pi)
        cr.set_source_rgba(0, 0, 0, 0.25)
        cr.set_line_width(1)
        cr.stroke()
        ink = rgb("#f4f5ef")
        if kind == "Error":
            cross(cr, c, c, 5.5, ink, 3)
        elif kind == "OK":
            tick(cr, c, c + 0.5, 7, ink, 3)
        elif kind == "Info":
            cr.arc(c, 9.5, 2, 0, 2 * math.pi)
            set_color(cr, ink)
            cr.fill()
            line_style(cr, ink, 3, cairo.LINE_CAP_BUTT)
            cr.move_to(c, 14)
            cr.line_to(c, 24)
            cr.stroke()
        else:
            text_centered(cr, "?", c, c, 19, ink)
    return draw


def border(color):
    def draw(cr):
        stroke_round(cr, 0, 0, 15, 15, 3, color)
        cr.rectangle(1, 1, 13, 1)
        cr.set_source_rgba(0, 0, 0, 0.25)
        cr.fill()
    return draw


def caption_button(kind):
    def draw(cr, state):
        w, h = 28, 22
        if state != "normal":
            if kind == "close":
                bg = rgb("#b5493d") if state == "hot" else rgb("#8f392f")
            else:
                bg = SURFACE_HOT if state == "hot" else SURFACE_DOWN
            fill_round(cr, 1, 1, w - 2, h - 2, 4, bg)
        color = INK_LIGHT if (kind == "close" and state != "normal") else glyph_color(state)
        if kind == "close" and state != "normal":
            color = rgb("#f4f5ef")
        cx, cy = w / 2, h / 2 + (1 if state == "pressed" else 0)
        if kind == "close":
            cross(cr, cx, cy, 4, color, 1.6)
        elif kind == "max":
            cr.rectangle(cx - 4.5, cy - 4.5, 9, 9)
            line_style(cr, color, 1.5)
            cr.stroke()
            cr.rectangle(cx - 5, cy - 5, 10, 2)
            set_color(cr, color)
            cr.fill()
        elif kind == "mini":
            cr.rectangle(cx - 5, cy + 3, 10, 2)
            set_color(cr, color)
            cr.fill()
        else:  # restore: a window in front of another; only the back
            # window's top and right edges show.
            line_style(cr, color, 1.5, cairo.LINE_CAP_SQUARE)
            cr.move_to(cx - 1.5, cy - 2.5)
            cr.line_to(cx - 1.5, cy - 5.5)
            cr.line_to(cx + 5.5, cy - 5.5)
            cr.line_to(cx + 5.5, cy + 1.5)
            cr.line_to(cx + 2.5, cy + 1.5)
            cr.stroke()
            cr.rectangle(cx - 5.5, cy - 1.5, 8, 7)
            cr.stroke()
    return draw


def tips_close(cr, state):
    cross(cr, 6, 6, 2.8, glyph_color(state), 1.5)


def panel(w, h, r, face, edge):
    def draw(cr):
        fill_round(cr, 0, 0, w, h, r, face)
        stroke_round(cr, 0, 0, w, h, r, edge)
        cr.rectangle(r, 1, w - 2 * r, 1)
        cr.set_source_rgba(1, 1, 1, 0.07)
        cr.fill()
    return draw


def layered_border(cr):
    """The soft shadow around a form (the layered border): 60 x 134, nine cells.
    The form's edge lies 8 px in from each side; the shadow fades outwards."""
    w, h, inset = 60, 134, 8
    data_alpha = 0.42
    for y in range(h):
        for x in range(w):
            dx = max(inset - x, x - (w - 1 - inset), 0)
            dy = max(inset - y, y - (h - 1 - inset), 0)
            d = math.hypot(dx, dy)
            if d >= inset:
                continue
            t = 1 - d / inset
            a = data_alpha * t * t
            cr.rectangle(x, y, 1, 1)
            cr.set_source_rgba(0.03, 0.035, 0.04, a)
            cr.fill()


def password_char(cr):
    cr.arc(5, 5, 3.5, 0, 2 * math.pi)
    set_color(cr, INK_LIGHT)
    cr.fill()


def keyboard_icon(cr):
    stroke_round(cr, 0, 3, 16, 11, 2, INK_LIGHT)
    set_color(cr, INK_LIGHT)
    for row, y in enumerate((5, 8)):
        for k in range(5):
            cr.rectangle(2 + k * 2.5 + (row * 1), y, 1.5, 1.5)
    cr.fill()
    cr.rectangle(4, 11, 8, 1)
    cr.fill()


def expander(plus):
    def draw(cr):
        fill_round(cr, 1, 1, 10, 10, 2, SURFACE)
        stroke_round(cr, 1, 1, 10, 10, 2, EDGE)
        set_color(cr, INK_LIGHT)
        cr.rectangle(3, 5.5 - 0.5 + 0, 6, 1)
        cr.rectangle(3, 5, 6, 1)
        cr.fill()
        if plus:
            cr.rectangle(5.5 - 0.5, 3, 1, 6)
            cr.rectangle(5, 3, 1, 6)
            cr.fill()
    return draw


def cancel_icon(hot):
    def draw(cr):
        cr.arc(9, 9, 7.5, 0, 2 * math.pi)
        set_color(cr, AMBER if hot else rgb("#6a7077"))
        cr.fill()
        cross(cr, 9, 9, 3, INK_DARK if hot else rgb("#e8ebe4"), 1.8)
    return draw


def menu_bk(cr):
    w, h = 157, 38
    fill_round(cr, 0, 0, w, h, 4, vgrad(0, h, rgb("#2e3236"), rgb("#2a2d31")))
    stroke_round(cr, 0, 0, w, h, 4, rgb("#4a4f56"))
    cr.rectangle(4, 1, w - 8, 1)
    cr.set_source_rgba(1, 1, 1, 0.06)
    cr.fill()


def menu_hilight(cr):
    # A lifted graphite bar with an amber mark on its left; nine cells of 7 px
    # keep the mark at the left edge however wide the item is.
    fill_round(cr, 0, 0, 22, 22, 3, vgrad(0, 22, rgb("#454a51"), rgb("#3b4046")))
    stroke_round(cr, 0, 0, 22, 22, 3, rgb("#5d636b"))
    cr.rectangle(2, 7, 2, 8)
    set_color(cr, AMBER)
    cr.fill()


def menu_sub_arrow(cr, state):
    chevron(cr, 3.5, 5.5, 3, "right", {"normal": INK_LIGHT, "hot": AMBER, "disabled": INK_DIM}[state],
            1.5)


def menu_check(cr, state):
    color = {"normal": INK_LIGHT, "hot": AMBER, "disabled": INK_DIM}[state]
    tick(cr, 10, 10, 4.5, color, 2)


def menu_radio(cr, state):
    color = {"normal": INK_LIGHT, "hot": AMBER, "disabled": INK_DIM}[state]
    cr.arc(10, 10, 3.5, 0, 2 * math.pi)
    set_color(cr, color)
    cr.fill()


def tab(kind):
    def draw(cr):
        w, h = 60, 28
        if kind == "down":  # opaque: the bezel around the tab is part of it
            cr.rectangle(0, 0, w, h)
            set_color(cr, rgb("#2a2d31"))
            cr.fill()
        face = {"down": rgb("#3d4248"), "hover": rgb("#363a40"), "normal": rgb("#2f3338"),
                "hot": rgb("#383c42"), "pressed": rgb("#3d4248")}[kind]
        cr.new_path()
        cr.move_to(0.5, h)
        cr.line_to(0.5, 5)
        cr.arc(5.5, 5.5, 5, math.pi, 3 * math.pi / 2)
        cr.arc(w - 5.5, 5.5, 5, 3 * math.pi / 2, 2 * math.pi)
        cr.line_to(w - 0.5, h)
        set_color(cr, face)
        cr.fill_preserve()
        set_color(cr, rgb("#4d535a"))
        cr.set_line_width(1)
        cr.stroke()
        if kind in ("down", "pressed"):
            cr.rectangle(4, 1, w - 8, 2)
            set_color(cr, AMBER)
            cr.fill()
    return draw


def bar(kind):
    def draw(cr):
        if kind == "base":
            fill_round(cr, 0, 0, 30, 10, 5, rgb("#1b1d20"))
            cr.save()
            round_rect(cr, 0, 0, 30, 10, 5)
            cr.clip()
            cr.rectangle(0, 0, 30, 2)
            cr.set_source_rgba(0, 0, 0, 0.4)
            cr.fill()
            cr.restore()
            stroke_round(cr, 0, 0, 30, 10, 5, rgb("#3a3f45"))
        else:
            fill_round(cr, 1, 1, 28, 8, 4, vgrad(1, 9, rgb("#ecc27a"), AMBER_DEEP))
    return draw


def scroll_thumb(state, horizontal):
    def draw(cr):
        face = {"normal": rgb("#4a4f56"), "highlight": rgb("#5c626a"), "down": AMBER_DEEP}[state]
        if horizontal:
            fill_round(cr, 1, 2, 28, 8, 4, face)
        else:
            fill_round(cr, 2, 1, 8, 28, 4, face)
    return draw


def scroll_track(horizontal):
    def draw(cr):
        w, h = (30, 12) if horizontal else (12, 30)
        cr.rectangle(0, 0, w, h)
        set_color(cr, rgb("#222528"))
        cr.fill()
        if horizontal:
            cr.rectangle(0, 0, w, 1)
        else:
            cr.rectangle(0, 0, 1, h)
        set_color(cr, rgb("#1a1c1f"))
        cr.fill()
    return draw


def scroll_arrow(direction, state):
    def draw(cr):
        if state != "normal":
            fill_round(cr, 1, 1, 10, 10, 3, SURFACE_HOT if state == "highlight" else SURFACE_DOWN)
        color = {"normal": rgb("#9aa097"), "highlight": INK_LIGHT, "down": AMBER}[state]
        triangle(cr, 6, 6, 3, direction, color)
    return draw


def drag_flag(cr):
    for gy in range(3):
        for gx in range(3):
            x, y = 4 + gx * 4, 4 + gy * 4
            cr.rectangle(x + 1, y + 1, 2, 2)
            set_color(cr, rgb("#15171a"))
            cr.fill()
            cr.rectangle(x, y, 2, 2)
            set_color(cr, rgb("#7a8087"))
            cr.fill()


def switch(on):
    def draw(cr):
        fill_round(cr, 1, 3, 42, 16, 8, AMBER if on else rgb("#1e2124"))
        stroke_round(cr, 1, 3, 42, 16, 8, AMBER_DEEP if on else rgb("#4a4f56"))
        kx = 33 if on else 11
        cr.arc(kx, 11, 9, 0, 2 * math.pi)
        set_color(cr, rgb("#000000", 0.3))
        cr.fill()
        cr.arc(kx, 10.5, 8.5, 0, 2 * math.pi)
        cr.set_source(vgrad(2, 19, rgb("#eef0ea"), rgb("#c9ccc4")))
        cr.fill()
    return draw


def mini_close(cr, state):
    if state != "normal":
        cr.arc(7, 7, 6.5, 0, 2 * math.pi)
        set_color(cr, rgb("#b5493d") if state == "hot" else rgb("#8f392f"))
        cr.fill()
    cross(cr, 7, 7, 2.8, INK_LIGHT if state == "normal" else rgb("#f4f5ef"), 1.5)


def color_tabs(cr):
    w, h = 60, 24
    cr.new_path()
    cr.move_to(0.5, h)
    cr.line_to(0.5, 4)
    cr.arc(4.5, 4.5, 4, math.pi, 3 * math.pi / 2)
    cr.arc(w - 4.5, 4.5, 4, 3 * math.pi / 2, 2 * math.pi)
    cr.line_to(w - 0.5, h)
    cr.set_source(vgrad(0, h, GLASS_TOP, GLASS_BOTTOM))
    cr.fill_preserve()
    set_color(cr, rgb("#8d967c"))
    cr.set_line_width(1)
    cr.stroke()


def browser(direction):
    def draw(cr, state):
        if state != "normal":
            fill_round(cr, 1, 1, 22, 22, 4, SURFACE_HOT if state == "hot" else SURFACE_DOWN)
        d = 1 if state == "pressed" else 0
        color = glyph_color(state)
        cx, cy = 12, 12 + d
        line_style(cr, color, 2)
        vec = {"back": (-1, 0), "front": (1, 0), "up": (0, -1), "down": (0, 1)}[direction]
        cr.move_to(cx - vec[0] * 6, cy - vec[1] * 6)
        cr.line_to(cx + vec[0] * 6, cy + vec[1] * 6)
        cr.stroke()
        chevron(cr, cx + vec[0] * 3, cy + vec[1] * 3, 4,
                {"back": "left", "front": "right", "up": "up", "down": "down"}[direction], color, 2)
    return draw


def search_icon(cr):
    line_style(cr, INK_LIGHT, 2)
    cr.arc(6.5, 6.5, 4.5, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(10, 10)
    cr.line_to(14, 14)
    cr.stroke()


def calendar(hot):
    def draw(cr):
        color = AMBER if hot else INK_LIGHT
        stroke_round(cr, 2, 3, 14, 13, 2, color)
        cr.rectangle(2, 3, 14, 4)
        set_color(cr, color)
        cr.fill()
        for k in range(3):
            for j in range(2):
                cr.rectangle(5 + k * 3, 9 + j * 3, 2, 2)
        cr.fill()
        cr.rectangle(5, 1, 1.5, 3)
        cr.rectangle(11.5, 1, 1.5, 3)
        cr.fill()
    return draw


def spin(state, direction):
    def draw(cr):
        face = {"normal": SURFACE, "highlight": SURFACE_HOT, "pushed": SURFACE_DOWN}[state]
        fill_round(cr, 0, 0, 15, 9, 2, face)
        stroke_round(cr, 0, 0, 15, 9, 2, EDGE if state != "highlight" else AMBER_DEEP)
        color = {"normal": INK_LIGHT, "highlight": AMBER, "pushed": AMBER}[state]
        triangle(cr, 7.5, 4.5, 2.5, direction, color)
    return draw


def toolbtn(cr, state):
    if state == "hot":
        fill_round(cr, 0, 0, 24, 24, 4, rgb("#ffffff", 0.07))
        stroke_round(cr, 0, 0, 24, 24, 4, rgb("#e0a84a", 0.5))
    elif state == "pressed":
        fill_round(cr, 0, 0, 24, 24, 4, rgb("#000000", 0.28))
        stroke_round(cr, 0, 0, 24, 24, 4, AMBER_DEEP)


# --- the list, in the store's order ---------------------------------------------

def pictures():
    """(name, file, mode, surface, frames, checks) in the store's order."""
    p = []

    def add(name, surface, frames="1", mode="blend", checks="-", file=None):
        p.append((name, file or (name + ".png"), mode, surface, frames, checks))

    add("ZuSkinCheckBox",
        strip(18, 18, [(s, c) for c in (False, True) for s in STATES4],
              lambda cr, sc: checkbox(cr, sc[0], sc[1])), "8")
    add("ZuSkinButton", strip(60, 24, STATES4, lambda cr, s: push_button(cr, s, 60, 24)), "4")
    add("ZuSkinRadiobtn",
        strip(18, 18, [(s, c) for c in (False, True) for s in STATES4],
              lambda cr, sc: radio(cr, sc[0], sc[1])), "8")
    add("ZuSkinDropdownMenu", strip(15, 32, STATES4, dropdown_arrow), "4")
    add("ZuSkinFlatBtn", strip(22, 22, STATES3, flat_button), "3")
    for kind in ("Error", "Warn", "Info", "OK", "Question"):
        add("ZuSkinMsgIcon_" + kind, single(32, 32, msg_icon(kind)))
    add("ZuSkinBorderHot", single(15, 15, border(AMBER)))
    add("ZuSkinBorderNormal", single(15, 15, border(EDGE)))
    for kind in ("close", "max", "mini", "restore"):
        add("ZuSkinBtn_" + kind, strip(28, 22, STATES3, caption_button(kind)), "3")
    add("ZuSkinTips_close", strip(12, 12, STATES3, tips_close), "3")
    add("ZuSkinSlider_dragBackground", single(30, 30, panel(30, 30, 6, SURFACE, EDGE)))
    add("ZuSkinPreview_bkg", single(60, 60, panel(60, 60, 5, rgb("#2a2d31"), rgb("#4a4f56"))))
    add("ZuSkinSlider_Aio_light_bkg", single(60, 134, layered_border))
    add("ZuSkinPasswordchar", single(10, 10, password_char))
    add("ZuSkinKeyboard", single(16, 16, keyboard_icon))
    add("ZuSkinDrop_arrow_hot", single(16, 16, lambda cr: chevron(cr, 8, 8.5, 4, "down", AMBER, 1.8)))
    add("ZuSkinDrop_arrow_normal",
        single(16, 16, lambda cr: chevron(cr, 8, 8.5, 4, "down", INK_LIGHT, 1.8)))
    add("ZuSkinExpand_1", single(12, 12, expander(True)))
    add("ZuSkinExpand_2", single(12, 12, expander(False)))
    add("ZuSkinCancel_18_Normal", single(18, 18, cancel_icon(False)))
    add("ZuSkinCancel_18_Hot", single(18, 18, cancel_icon(True)))
    add("ZuSkinMenu_bk", single(157, 38, menu_bk))
    add("ZuSkinMenu_hilight", single(22, 22, menu_hilight))
    add("ZuSkinMenu_sub_arrow", strip(7, 11, MENU3, menu_sub_arrow), "3")
    add("ZuSkinMenu_icon_check", strip(20, 20, MENU3, menu_check), "3")
    add("ZuSkinMenu_icon_radio", strip(20, 20, MENU3, menu_radio), "3")
    add("ZuSkinTabDown", single(60, 28, tab("down")), mode="opaque")
    add("ZuSkinTabHover", single(60, 28, tab("hover")))
    add("ZuSkinTab_button_normal", single(60, 28, tab("normal")))
    add("ZuSkinTab_button_hot", single(60, 28, tab("hot")))
    add("ZuSkinTab_button_down", single(60, 28, tab("pressed")))
    add("ZuSkinBar_base", single(30, 10, bar("base")))
    add("ZuSkinBar_cur", single(30, 10, bar("cur")))
    add("ZuSkinScrollbar_bar_down", single(12, 30, scroll_thumb("down", False)))
    add("ZuSkinScrollbar_bar_highlight", single(12, 30, scroll_thumb("highlight", False)))
    add("ZuSkinScrollbar_bar_normal", single(12, 30, scroll_thumb("normal", False)))
    add("ZuSkinScrollbar_bkg", single(12, 30, scroll_track(False)))
    add("ZuSkinScrollbar_arrowdown_normal", single(12, 12, scroll_arrow("down", "normal")))
    add("ZuSkinScrollbar_arrowup_normal", single(12, 12, scroll_arrow("up", "normal")))
    add("ZuSkinScrollbar_horz_bkg", single(30, 12, scroll_track(True)))
    add("ZuSkinScrollbar_horzbar_down", single(30, 12, scroll_thumb("down", True)))
    add("ZuSkinScrollbar_horzbar_highlight", single(30, 12, scroll_thumb("highlight", True)))
    add("ZuSkinScrollbar_horzbar_normal", single(30, 12, scroll_thumb("normal", True)))
    add("ZuSkinScrollbar_arrowleft_normal", single(12, 12, scroll_arrow("left", "normal")))
    add("ZuSkinScrollbar_arrowright_normal", single(12, 12, scroll_arrow("right", "normal")))
    for d in ("down", "left", "right", "up"):
        add("ZuSkinScrollbar_arrow%s_down" % d, single(12, 12, scroll_arrow(d, "down")))
        add("ZuSkinScrollbar_arrow%s_highlight" % d, single(12, 12, scroll_arrow(d, "highlight")))
    add("ZuSkinDrag_flag", single(16, 16, drag_flag))
    add("ZuSkinSwitch_on", single(44, 22, switch(True)))
    add("ZuSkinSwitch_off", single(44, 22, switch(False)))
    add("ZuSkinMini_close_btn", strip(14, 14, STATES3, mini_close), "3")
    add("ZuSkinColor_tabs", single(60, 24, color_tabs))
    for d in ("back", "front", "up", "down"):
        add("ZuSkinBrower_" + d, strip(24, 24, STATES3, browser(d)), "3")
    add("ZuSkinSearch_icon", single(16, 16, search_icon))
    add("ZuSkinCalendar_18_N", single(18, 18, calendar(False)))
    add("ZuSkinCalendar_18_H", single(18, 18, calendar(True)))
    for d in ("up", "down"):
        for s in ("normal", "highlight", "pushed"):
            add("ZuSkinSpin_%s_%s" % (s, d), single(15, 9, spin(s, d)))
    # Spin pictures are listed up, then down, each normal, highlight, pushed.
    add("ZuSkinToolbtn", strip(24, 24, STATES3, toolbtn), "3")
    add("ZuSkinCheckedCheckbox_18", single(18, 18, lambda cr: checkbox(cr, "normal", True)))
    add("ZuSkinCheckedCheckbox_h_18", single(18, 18, lambda cr: checkbox(cr, "hot", True)))
    add("ZuSkinUncheckedCheckbox_18", single(18, 18, lambda cr: checkbox(cr, "normal", False)))
    add("ZuSkinUncheckedCheckbox_h_18", single(18, 18, lambda cr: checkbox(cr, "hot", False)))
    bg = background()
    add("背景", bg, mode="opaque", checks="tile-x", file="background.png")
    for i, name in enumerate(("Close", "Reset", "prev", "next", "about")):
        add(name, key_strip(name, i, bg), "2", checks="binary-alpha,clear-right",
            file="key_" + name.lower() + ".png")
    return p


# --- the program's icon ----------------------------------------------------------

ICON_SIZES = (48, 64, 128, 256)

# Seven-segment digits: which of the segments a..g (clockwise from the top,
# g in the middle) each digit lights.
SEGMENTS = {"2": "abged", "6": "afedcg"}


def seven_segment(cr, text, x, y, w, h, t, color):
    """Digits of cell w x h with segments t thick, in the panel's LCD style."""
    set_color(cr, color)
    for i, ch in enumerate(text):
        cx = x + i * (w + t * 1.6)
        mid = y + (h - t) / 2
        bars = {
            "a": (cx + t, y, w - 2 * t, t), "d": (cx + t, y + h - t, w - 2 * t, t),
            "g": (cx + t, mid, w - 2 * t, t),
            "f": (cx, y + t * 0.6, t, mid - y - t * 0.2), "b": (cx + w - t, y + t * 0.6, t, mid - y - t * 0.2),
            "e": (cx, mid + t * 0.6, t, y + h - mid - t * 1.2), "c": (cx + w - t, mid + t * 0.6, t, y + h - mid - t * 1.2),
        }
        for seg in SEGMENTS[ch]:
            cr.rectangle(*bars[seg])
        cr.fill()


def icon(size):
    """The panel in miniature: the graphite bezel, the pale glass with the
    weather glyph and LCD digits, and a row of keys. Drawn on a 64-unit grid,
    with every edge snapped to whole pixels at each size."""
    s, cr = new_surface(size, size)
    u = size / 64

    def px(v):
        return round(v * u)

    bx, by, bw, bh, br = px(4), px(5), px(56), px(55), px(9)
    soft_shadow(cr, bx, by + px(1.5), bw, bh, br, max(2, px(2)), 0.45)
    fill_round(cr, bx, by, bw, bh, br, vgrad(by, by + bh, BEZEL_TOP, BEZEL_BOTTOM))
    line = max(1, px(0.75))
    stroke_round(cr, bx, by, bw, bh, br, GROOVE, line)
    cr.save()
    round_rect(cr, bx + line, by + line, bw - 2 * line, bh - 2 * line, br - line)
    cr.clip()
    cr.rectangle(bx, by + line, bw, line)
    cr.set_source_rgba(1, 1, 1, 0.14)
    cr.fill()
    cr.restore()

    # The glass in its cut.
    gx, gy, gw, gh = px(10), px(12), px(44), px(26)
    fill_round(cr, gx - line, gy - line, gw + 2 * line, gh + 2 * line, px(3), GROOVE)
    fill_round(cr, gx, gy, gw, gh, px(2.5), vgrad(gy, gy + gh, GLASS_TOP, GLASS_BOTTOM))
    cr.rectangle(gx + line, gy, gw - 2 * line, line)
    cr.set_source_rgba(0.09, 0.11, 0.07, 0.3)
    cr.fill()
    # On it, dark as the labels: the weather key's sun and cloud, and digits.
    cr.save()
    cr.translate(gx + px(10.5), gy + px(13.5))
    cr.scale(u * 0.5, u * 0.5)
    glyph_weather(cr, 0, 0, INK_DARK, GLASS_TOP)
    cr.restore()
    seven_segment(cr, "26", gx + px(23), gy + px(6), px(7.5), px(14), max(1, px(1.75)), INK_DARK)

    # The key row; the middle key lit amber, as when pressed.
    for i in range(3):
        kx, ky, kw, kh = px(11 + 15 * i), px(44), px(12), px(10)
        fill_round(cr, kx, ky + line, kw, kh, px(2), LIP)
        fill_round(cr, kx, ky, kw, kh, px(2), vgrad(ky, ky + kh, CAP_TOP, CAP_BOTTOM))
        stroke_round(cr, kx, ky, kw, kh, px(2), rgb("#15171a", 0.9), line)
        mark = AMBER if i == 1 else INK_LIGHT
        cr.rectangle(kx + px(3.5), ky + kh // 2 - line, kw - 2 * px(3.5), max(1, px(1.5)))
        set_color(cr, mark)
        cr.fill()
    return s


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else here
    icons = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(here), "icons")
    os.makedirs(out, exist_ok=True)
    os.makedirs(icons, exist_ok=True)
    for size in ICON_SIZES:
        icon(size).write_to_png(os.path.join(icons, "infopanel-%d.png" % size))
    lines = ["# The skin's pictures in the store's order, written by draw.py.",
             "# order\tname\tfile\tmode\tsize\tframes\tchecks"]
    for order, (name, file, mode, surface, frames, checks) in enumerate(pictures(), 1):
        surface.write_to_png(os.path.join(out, file))
        lines.append("\t".join([str(order), name, file, mode,
                                "%dx%d" % (surface.get_width(), surface.get_height()),
                                frames, checks]))
    with open(os.path.join(out, "manifest.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("draw.py: %d pictures -> %s" % (len(lines) - 2, out))


if __name__ == "__main__":
    main()
