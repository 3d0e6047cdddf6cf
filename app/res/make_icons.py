#!/usr/bin/env python3
"""Draws the program's pictures and writes them as .ico files.

Every picture is a list of shapes in a 32 x 32 design space, each given as a
signed distance function (negative inside), painted in order with
anti-aliased edges. Each .ico holds 32-bit images (with alpha) at 16, 24
and 32 pixels (the program's icon at 48 too, for Explorer's large icons),
all PNG-compressed (Windows Vista and later, and Wine, read
PNG images in icons), with the row filter that packs each row best: less
than half the size of bitmaps, which keeps the program file small.

    python3 make_icons.py                  # writes the .ico files here
    python3 make_icons.py --out DIR        # ... into DIR
    python3 make_icons.py --preview x.png  # also a magnified contact sheet

Pure Python 3 standard library.
"""

import argparse
import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48)
# The tray and the toolbar show small icons: 16 pixels at 100 %, 32 at
# 200 %; beyond that Windows scales the 32-pixel image (a 48-pixel one
# would cost the program file 2 KB a picture).
SMALL_SIZES = (16, 24, 32)
DESIGN = 32.0


# --- signed distance functions -------------------------------------------------

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(cx, cy, hw, hh, r=0.0):
    """Rounded rectangle: centre, half sizes, corner radius."""
    def f(x, y):
        qx = abs(x - cx) - hw + r
        qy = abs(y - cy) - hh + r
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return f


def segment(ax, ay, bx, by, r):
    """A stroke from a to b with round ends, half width r."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def f(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    return f


def polygon(points):
    """Exact distance to a simple polygon (points in order)."""
    pts = list(points)

    def f(x, y):
        d = float("inf")
        inside = False
        n = len(pts)
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            l2 = ex * ex + ey * ey
            t = 0.0 if l2 == 0 else max(0.0, min(1.0, (wx * ex + wy * ey) / l2))
            d = min(d, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -d if inside else d
    return f


def rounded_polygon(points, r):
    base = polygon(points)
    return lambda x, y: base(x, y) - r


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def outline(f, half_width):
    """The band of the given half width around the edge of f."""
    return lambda x, y: abs(f(x, y)) - half_width


def inset(f, amount):
    return lambda x, y: f(x, y) + amount


def gear(cx, cy, r_body, r_teeth, r_hole, teeth, tooth_half_width):
    body = circle(cx, cy, r_body)
    parts = [body]
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        ca, sa = math.cos(a), math.sin(a)

        def tooth(x, y, ca=ca, sa=sa):
            # rotate the point into the tooth's frame
            dx, dy = x - cx, y - cy
            u = dx * ca + dy * sa
            v = -dx * sa + dy * ca
            return box((r_body + r_teeth) / 2, 0, (r_teeth - r_body) / 2 + 0.6, tooth_half_width, 0.5)(u, v)
        parts.append(tooth)
    return subtract(union(*parts), circle(cx, cy, r_hole))


# --- colours ---------------------------------------------------------------------

def rgb(hex_text, alpha=1.0):
    h = hex_text.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, alpha)


def vertical(top, bottom, y0, y1):
    """A colour that runs from top at y0 to bottom at y1."""
    def paint(x, y):
        t = 0.0 if y1 == y0 else max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(4))
    return paint


def solid(colour):
    return lambda x, y: colour


# --- rendering ---------------------------------------------------------------------

def render(layers, size):
    """layers: list of (sdf, paint). Returns rows of (r, g, b, a) floats,
    premultiplied, top row first."""
    scale = DESIGN / size
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            x = (px + 0.5) * scale
            y = (py + 0.5) * scale
            r = g = b = a = 0.0
            for sdf, paint in layers:
                d = sdf(x, y) / scale  # in pixels
                coverage = 0.5 - d
                if coverage <= 0.0:
                    continue
                if coverage > 1.0:
                    coverage = 1.0
                cr, cg, cb, ca = paint(x, y)
                sa = ca * coverage
                r = cr * sa + r * (1 - sa)
                g = cg * sa + g * (1 - sa)
                b = cb * sa + b * (1 - sa)
                a = sa + a * (1 - sa)
            row.append((r, g, b, a))
        pixels.append(row)
    return pixels


def clamp8(v):
    return max(0, min(255, int(round(v * 255))))


def png_image(pixels):
    """The picture as a PNG file: straight (not premultiplied) RGBA rows."""
    rows = []
    for row in pixels:
        out = bytearray()
        for r, g, b, a in row:
            if a > 0:
                r, g, b = r / a, g / a, b / a
            out += bytes((clamp8(r), clamp8(g), clamp8(b), clamp8(a)))
        rows.append(out)
    return png_bytes(len(pixels), len(pixels), rows)


def write_ico(path, images):
    count = len(images)
    offset = 6 + 16 * count
    directory = struct.pack("<HHH", 0, 1, count)
    data = b""
    for pixels in images:
        size = len(pixels)
        blob = png_image(pixels)
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        data += blob
    with open(path, "wb") as f:
        f.write(directory + data)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered_row(row, prior, bpp=4):
    """The row under the PNG filter (none, sub, up, average, Paeth) whose
    bytes, read as signed, sum smallest: the usual guess at what deflate
    packs best."""
    def left(i):
        return row[i - bpp] if i >= bpp else 0

    def upper_left(i):
        return prior[i - bpp] if i >= bpp else 0

    candidates = [
        bytes(row),
        bytes((row[i] - left(i)) & 0xFF for i in range(len(row))),
        bytes((row[i] - prior[i]) & 0xFF for i in range(len(row))),
        bytes((row[i] - (left(i) + prior[i]) // 2) & 0xFF for i in range(len(row))),
        bytes((row[i] - paeth(left(i), prior[i], upper_left(i))) & 0xFF for i in range(len(row))),
    ]
    cost = [sum(v if v < 128 else 256 - v for v in c) for c in candidates]
    kind = cost.index(min(cost))
    return bytes((kind,)) + candidates[kind]


def png_bytes(width, height, rgba_rows):
    raw = b""
    prior = bytes(width * 4)
    for row in rgba_rows:
        raw += filtered_row(bytes(row), prior)
        prior = bytes(row)

    def chunk(kind, payload):
        c = struct.pack(">I", len(payload)) + kind + payload
        return c + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    return png


def write_png(path, width, height, rgba_rows):
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, rgba_rows))


# --- the pictures ----------------------------------------------------------------------

OUTLINE = rgb("2b3440")


def dsub_shell(cx, cy, w, h):
    """The trapezoid face of a 9-pin D-sub connector, wide side up."""
    top = w / 2
    bottom = w / 2 - h * 0.28
    return rounded_polygon([(cx - top, cy - h / 2), (cx + top, cy - h / 2),
                            (cx + bottom, cy + h / 2), (cx - bottom, cy + h / 2)], 1.2)


def dsub_pins(cx, cy, w, h, r):
    pins = []
    row1 = 5
    row2 = 4
    span1 = w * 0.66
    span2 = span1 * 0.75
    for i in range(row1):
        pins.append(circle(cx - span1 / 2 + span1 * i / (row1 - 1), cy - h * 0.18, r))
    for i in range(row2):
        pins.append(circle(cx - span2 / 2 + span2 * i / (row2 - 1), cy + h * 0.2, r))
    return union(*pins)


def connector(cx, cy, w, h, body_top, body_bottom, pin_colour, pin_r=1.05):
    shell = dsub_shell(cx, cy, w, h)
    face = inset(dsub_shell(cx, cy, w, h), 2.0)
    return [
        (shell, solid(OUTLINE)),
        (inset(shell, 1.1), vertical(body_top, body_bottom, cy - h / 2, cy + h / 2)),
        (face, vertical(rgb("3c4652"), rgb("202830"), cy - h / 2, cy + h / 2)),
        (dsub_pins(cx, cy, w - 4, h - 4, pin_r), solid(pin_colour)),
    ]


def badge(cx, cy, r, fill_top, fill_bottom):
    return [
        (circle(cx, cy, r + 1.2), solid(rgb("ffffff"))),
        (circle(cx, cy, r), vertical(fill_top, fill_bottom, cy - r, cy + r)),
    ]


def tray_closed():
    layers = connector(14, 11.5, 27, 17, rgb("d5d9de"), rgb("8f979f"), rgb("c9ced4"))
    layers += badge(22.5, 22.5, 9, rgb("ff5a4e"), rgb("c4160c"))
    layers += [(union(segment(19, 19, 26, 26, 1.9), segment(26, 19, 19, 26, 1.9)),
                solid(rgb("ffffff")))]
    return layers


def tray_open():
    layers = connector(14, 11.5, 27, 17, rgb("7fb6f0"), rgb("2f6fb8"), rgb("ffd75a"))
    layers += badge(22.5, 22.5, 9, rgb("5fd35a"), rgb("1d8a1a"))
    layers += [(union(segment(18.3, 22.9, 21.5, 26.1, 1.9), segment(21.5, 26.1, 26.8, 19, 1.9)),
                solid(rgb("ffffff")))]
    return layers


def app_icon():
    back = box(16, 16, 15, 15, 5)
    layers = [
        (back, vertical(rgb("4a9be8"), rgb("1d5aa8"), 1, 31)),
        (outline(inset(back, 0.6), 0.5), solid(rgb("ffffff", 0.25))),
    ]
    layers += connector(16, 10.5, 24, 12, rgb("f2f4f7"), rgb("b8c0c8"), rgb("ffd75a"), pin_r=0.95)
    # a row of three key caps under the connector: serial data becomes typing
    for i, kx in enumerate((7.5, 16, 24.5)):
        cap = box(kx, 24, 3.6, 3.4, 1.3)
        layers += [
            (inset(cap, -0.9), solid(rgb("143e78"))),
            (cap, vertical(rgb("ffffff"), rgb("d6dde6"), 20.5, 27.5)),
        ]
    return layers


def tb_config():
    layers = connector(13, 11, 24, 14, rgb("d5d9de"), rgb("8f979f"), rgb("ffd75a"))
    g = gear(22.5, 22.5, 5.2, 8.2, 2.4, 8, 1.5)
    layers += [
        (inset(g, -1.1), solid(rgb("ffffff"))),
        (g, vertical(rgb("8d99a6"), rgb("4a5560"), 14, 31)),
        (outline(g, 0.35), solid(rgb("2b3440", 0.8))),
    ]
    return layers


def tb_save():
    body = box(16, 16, 13.5, 13.5, 2.2)
    corner_cut = polygon([(24.5, 1), (31, 1), (31, 7.5)])
    disk = subtract(body, corner_cut)
    shutter = box(16.5, 8, 7.5, 5.5, 0.8)
    slot = box(19.5, 8, 1.8, 3.6, 0.4)
    label = box(16, 23.5, 9.5, 5.5, 1.0)
    return [
        (disk, solid(OUTLINE)),
        (inset(disk, 1.1), vertical(rgb("4f8fe0"), rgb("1f4f9a"), 2, 30)),
        (shutter, vertical(rgb("eef1f4"), rgb("aeb7c0"), 2.5, 13.5)),
        (slot, solid(rgb("3c4652"))),
        (label, solid(rgb("fbfbf7"))),
        (union(segment(9.5, 21.5, 22.5, 21.5, 0.55), segment(9.5, 24.5, 22.5, 24.5, 0.55),
               segment(9.5, 27.2, 18.5, 27.2, 0.55)), solid(rgb("9aa6b2"))),
    ]


def tb_log():
    page = polygon([(5, 1.5), (21, 1.5), (27.5, 8), (27.5, 30.5), (5, 30.5)])
    fold = polygon([(21, 1.5), (27.5, 8), (21, 8)])
    lines = []
    for i, y in enumerate((12, 16, 20, 24, 28 - 0.5)):
        end = 23.5 if i % 2 == 0 else 20.5
        if i == 4:
            end = 16
        lines.append(segment(9, y, end, y, 0.8))
    return [
        (inset(page, -1.1), solid(OUTLINE)),
        (page, vertical(rgb("ffffff"), rgb("e4e8ee"), 1.5, 30.5)),
        (fold, vertical(rgb("c8d0d9"), rgb("9aa6b2"), 1.5, 8)),
        (outline(fold, 0.35), solid(OUTLINE)),
        (union(*lines), solid(rgb("3a7bd5"))),
    ]


PICTURES = [
    ("app_icon.ico", app_icon, SIZES),
    ("tray_closed.ico", tray_closed, SMALL_SIZES),
    ("tray_open.ico", tray_open, SMALL_SIZES),
    ("tb_config.ico", tb_config, SMALL_SIZES),
    ("tb_save.ico", tb_save, SMALL_SIZES),
    ("tb_log.ico", tb_log, SMALL_SIZES),
]


def preview(path, rendered, zoom=4):
    """A contact sheet: each picture at every size, magnified, on a light
    and a dark background."""
    backgrounds = [(240, 240, 240), (40, 44, 52)]
    cell = max(SIZES) * zoom + 8
    width = cell * len(SIZES) * len(backgrounds)
    height = cell * len(rendered)
    canvas = [[(255, 255, 255, 255)] * width for _ in range(height)]
    for row, (_, images) in enumerate(rendered):
        for bi, bg in enumerate(backgrounds):
            for si, pixels in enumerate(images):
                ox = (bi * len(SIZES) + si) * cell
                oy = row * cell
                for y in range(cell):
                    for x in range(cell):
                        canvas[oy + y][ox + x] = bg + (255,)
                size = len(pixels)
                for y in range(size * zoom):
                    for x in range(size * zoom):
                        r, g, b, a = pixels[y // zoom][x // zoom]
                        out = tuple(int(round((c + bg[i] / 255.0 * (1 - a)) * 255)) for i, c in enumerate((r, g, b)))
                        canvas[oy + 4 + y][ox + 4 + x] = out + (255,)
    rows = [[v for px in line for v in px] for line in canvas]
    write_png(path, width, height, rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--preview", help="also write a magnified contact sheet (PNG)")
    args = parser.parse_args()

    rendered = []
    for name, draw, sizes in PICTURES:
        layers = draw()
        images = [render(layers, size) for size in sizes]
        write_ico(os.path.join(args.out, name), images)
        rendered.append((name, images))
    if args.preview:
        preview(args.preview, rendered)


if __name__ == "__main__":
    main()
