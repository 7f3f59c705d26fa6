#!/usr/bin/env python3
"""Makes the images the program ships in its data folder: the brushes, the
colour swatches, and an icon and a cursor for every tool of the tool list;
and the pictures built into the program: the channel-group icons of the
timeline, written as a C++ source.

    tools/datagen/make_data_images.py [--list FILE]... [--source FILE] [DATA_FOLDER]
        (defaults: data/ and lib_tavu/channelgroupicons_data.cpp)
    tools/datagen/make_data_images.py --check-source FILE
        (writes nothing; fails when FILE is not the icon table it would write)

Everything is drawn here from simple shapes and written as PNG with the
standard library alone, so the images can be remade at any time and carry no
outside licence. The output is the same on every run (no clock, a fixed
random sequence).

Brushes ("brushes/"): dark parts are paint. A brush file's name carries its
default settings after the first underscore: align with the curve (0 or 1),
jitter angle in degrees and spacing in percent of the brush size, e.g.
"chalk_1_20_30.png".

Swatches ("swatches/"): colour tables the style palette picks colours from.

Tool images ("scripts/tool/"): for each "tool" or "button" entry of
"_tool_list.txt" (and of every further list given with --list), NAME.png,
the palette icon: one palette cell of 25 x 21 pixels, drawn at the cell's
top-left. The pictogram is chosen from the words of the file name: a subject
(points, shape, layer, bone, camera, view, ...) and an action (move, rotate,
scale, add, ...). Cursors, NAME_cursor.png (32 x 32, hot spot at pixel 1, 1):
the drawing tools "add_point" (a pen nib) and "freehand" (a pencil) have
their own; the tools listed below the line "# layer, bone, camera and view
tools" get the pointer with the icon beside it; the others have none.

Channel-group icons (--source, default lib_tavu/channelgroupicons_data.cpp):
one 24 x 17 picture per channel group of the layer kinds, keyed by the
group's channel id, as 32-bit words alpha, red, green, blue from the top
byte down, rows top to bottom. A group of the selection ("Selected ...")
shows its group's picture with a small pointer at the bottom right.
"""

import math
import os
import struct
import sys
import zlib

ICON_W, ICON_H = 25, 21
CURSOR_SIZE = 32
BRUSH_SIZE = 64
SWATCH_W, SWATCH_H = 176, 104
SUPERSAMPLE = 4


# ---------------------------------------------------------------------------
# PNG writing

def write_png(path, width, height, rgba_rows):
    """rgba_rows: height rows of width (r, g, b, a) tuples of 0..255."""
    raw = bytearray()
    for row in rgba_rows:
        raw.append(0)  # filter: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + \
        chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


# ---------------------------------------------------------------------------
# A small raster: shapes are inside-tests in pixel coordinates (y down),
# covered by supersampling and laid over each other in order.

class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.px = [[tuple(c / 255.0 for c in background) for _ in range(width)] for _ in range(height)]

    def paint(self, inside, colour, opacity=1.0):
        """Lays colour (r, g, b[, a]) over every pixel by the share of its
        samples inside the shape."""
        r, g, b = (c / 255.0 for c in colour[:3])
        a0 = (colour[3] / 255.0 if len(colour) > 3 else 1.0) * opacity
        n = SUPERSAMPLE
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(n):
                    for sx in range(n):
                        if inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n):
                            hits += 1
                if hits:
                    self.blend(x, y, (r, g, b), a0 * hits / (n * n))

    def blend(self, x, y, rgb, a):
        dr, dg, db, da = self.px[y][x]
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        mix = [(c * a + d * da * (1 - a)) / oa for c, d in zip(rgb, (dr, dg, db))]
        self.px[y][x] = (mix[0], mix[1], mix[2], oa)

    def rows(self):
        return [[tuple(int(round(max(0.0, min(1.0, c)) * 255)) for c in p) for p in row] for row in self.px]

    def save(self, path):
        write_png(path, self.w, self.h, self.rows())

    def stamp(self, other, ox, oy):
        """Lays another canvas over this one at (ox, oy)."""
        for y in range(other.h):
            for x in range(other.w):
                r, g, b, a = other.px[y][x]
                if a > 0 and 0 <= x + ox < self.w and 0 <= y + oy < self.h:
                    self.blend(x + ox, y + oy, (r, g, b), a)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w / 2) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= (r + w / 2) ** 2


def ellipse(cx, cy, rx, ry, angle=0.0):
    c, s = math.cos(angle), math.sin(angle)

    def inside(x, y):
        u, v = (x - cx) * c + (y - cy) * s, -(x - cx) * s + (y - cy) * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1
    return inside


def segment(x0, y0, x1, y1, w):
    """A stroke of width w with round ends."""
    dx, dy = x1 - x0, y1 - y0
    len2 = dx * dx + dy * dy or 1e-9

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / len2))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= (w / 2) ** 2
    return inside


def polyline(points, w):
    parts = [segment(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return lambda x, y: any(p(x, y) for p in parts)


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, w):
    return lambda x, y: rect(x0, y0, x1, y1)(x, y) and not rect(x0 + w, y0 + w, x1 - w, y1 - w)(x, y)


def arc(cx, cy, r, w, a0, a1):
    """A ring sector from angle a0 to a1 (radians, counter-clockwise on
    screen, y down)."""
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r - w / 2) ** 2 <= d2 <= (r + w / 2) ** 2:
            return False
        a = math.atan2(cy - y, x - cx) % (2 * math.pi)
        lo, hi = a0 % (2 * math.pi), a1 % (2 * math.pi)
        return lo <= a <= hi if lo <= hi else a >= lo or a <= hi
    return inside


def arrow_head(tx, ty, angle, size):
    """A filled triangle pointing along angle (screen radians, y down) with
    its tip at (tx, ty)."""
    back = angle + math.pi
    left = (tx + size * math.cos(back + 0.5), ty + size * math.sin(back + 0.5))
    right = (tx + size * math.cos(back - 0.5), ty + size * math.sin(back - 0.5))
    return polygon([(tx, ty), left, right])


def arrow(x0, y0, x1, y1, w, head):
    a = math.atan2(y1 - y0, x1 - x0)
    shaft = segment(x0, y0, x1 - head * 0.6 * math.cos(a), y1 - head * 0.6 * math.sin(a), w)
    tip = arrow_head(x1, y1, a, head)
    return lambda x, y: shaft(x, y) or tip(x, y)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def grown(points, by):
    """A convex polygon pushed out from its centre by a number of pixels."""
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)
    out = []
    for x, y in points:
        d = math.hypot(x - cx, y - cy) or 1
        out.append((x + (x - cx) / d * by, y + (y - cy) / d * by))
    return out


# ---------------------------------------------------------------------------
# Pictograms

INK = (40, 42, 48)
WHITE = (255, 255, 255)
ACTION = (205, 45, 35)
POINT = (35, 105, 215)
SHAPE = (240, 150, 40)
LAYER = (70, 165, 150)
BONE = (245, 238, 215)
CAMERA = (90, 90, 100)
VIEW = (120, 170, 225)


def draw_points(c):
    c.paint(polyline([(3, 15), (8, 6), (14, 11), (19, 4)], 1.2), INK)
    for x, y in ((3, 15), (8, 6), (14, 11), (19, 4)):
        c.paint(rect(x - 1.8, y - 1.8, x + 1.8, y + 1.8), INK)
        c.paint(rect(x - 1.0, y - 1.0, x + 1.0, y + 1.0), POINT)


def draw_curve(c):
    pts = [(3 + t * 17, 15 - 11 * math.sin(t * math.pi)) for t in (i / 12 for i in range(13))]
    c.paint(polyline(pts, 1.6), INK)
    for x, y in (pts[0], pts[-1]):
        c.paint(rect(x - 1.6, y - 1.6, x + 1.6, y + 1.6), POINT)


def draw_shape(c):
    blob = [(4, 12), (6, 5), (12, 3), (18, 6), (19, 12), (14, 17), (7, 17)]
    c.paint(polygon(grown(blob, 1.1)), INK)
    c.paint(polygon(blob), SHAPE)


def draw_rectangle(c):
    c.paint(rect(3, 4, 20, 16), INK)
    c.paint(rect(4.2, 5.2, 18.8, 14.8), SHAPE)


def draw_oval(c):
    c.paint(ellipse(11.5, 10, 9, 6.5), INK)
    c.paint(ellipse(11.5, 10, 7.8, 5.3), SHAPE)


def draw_layer(c):
    for k, shade in ((2, (150, 200, 190)), (0, LAYER)):
        sheet = [(3 + k * 2, 10 - k * 2.5), (12 + k * 2, 5 - k * 2.5), (21 + k * 2, 10 - k * 2.5),
                 (12 + k * 2, 15 - k * 2.5)]
        sheet = [(x - 1, y + 3) for x, y in sheet]
        c.paint(polygon(grown(sheet, 1.0)), INK)
        c.paint(polygon(sheet), shade)


def draw_bone(c, x0=3, y0=16, x1=19, y1=5, fill=BONE):
    a = math.atan2(y1 - y0, x1 - x0)
    n = (-math.sin(a), math.cos(a))
    length = math.hypot(x1 - x0, y1 - y0)
    k = 0.22 * length
    mid = (x0 + math.cos(a) * k, y0 + math.sin(a) * k)
    width = 0.16 * length
    outline = [(x0, y0), (mid[0] + n[0] * width, mid[1] + n[1] * width), (x1, y1),
               (mid[0] - n[0] * width, mid[1] - n[1] * width)]
    c.paint(polygon(grown(outline, 1.1)), INK)
    c.paint(polygon(outline), fill)
    c.paint(disc(x0, y0, 1.7), INK)


def draw_camera(c):
    c.paint(rect(3, 7, 16, 17), INK)
    c.paint(rect(4, 8, 15, 16), CAMERA)
    c.paint(polygon([(16, 10), (21, 7), (21, 17), (16, 14)]), INK)
    c.paint(disc(6.5, 5, 2.6), INK)
    c.paint(disc(12.5, 5, 2.6), INK)
    c.paint(disc(9.5, 12, 2.2), VIEW)


def draw_view(c):
    c.paint(frame(2, 3, 22, 18, 1.2), INK)
    c.paint(rect(3.2, 4.2, 20.8, 16.8), (225, 235, 245))
    c.paint(polyline([(5, 15), (10, 9), (13, 12), (19, 6)], 1.3), VIEW)


SUBJECTS = [
    ("bind", None),  # decided with the second word below
    ("bone", draw_bone),
    ("skeleton", draw_bone),
    ("camera", draw_camera),
    ("view", draw_view),
    ("workspace", draw_view),
    ("layer", draw_layer),
    ("rect", draw_rectangle),
    ("oval", draw_oval),
    ("ellipse", draw_oval),
    ("circle", draw_oval),
    ("shape", draw_shape),
    ("fill", draw_shape),
    ("curv", draw_curve),
    ("line", draw_curve),
    ("width", draw_curve),
    ("freehand", draw_curve),
    ("draw", draw_curve),
    ("point", draw_points),
]


def act_move(c):
    for x1, y1 in ((24, 14), (14, 20.5), (14, 7.5)):
        c.paint(arrow(17, 14, x1 if x1 != 14 else 17, y1, 1.4, 3.2), ACTION)
    c.paint(arrow(17, 14, 10, 14, 1.4, 3.2), ACTION)


def act_rotate(c):
    c.paint(arc(16, 13, 5.5, 1.6, math.radians(-60), math.radians(180)), ACTION)
    c.paint(arrow_head(16 + 5.5 * math.cos(math.radians(60)), 13 + 5.5 * math.sin(math.radians(60)),
                       math.radians(150), 4.0), ACTION)


def act_scale(c):
    c.paint(frame(12, 9, 23, 20, 1.2), ACTION)
    c.paint(arrow(13, 19, 22, 10, 1.4, 3.6), ACTION)


def act_add(c):
    c.paint(disc(18.5, 15, 5), WHITE)
    c.paint(rect(17.6, 11, 19.4, 19), ACTION)
    c.paint(rect(14.5, 14.1, 22.5, 15.9), ACTION)


def act_delete(c):
    c.paint(segment(14, 10, 22, 18, 2.2), ACTION)
    c.paint(segment(22, 10, 14, 18, 2.2), ACTION)


def act_select(c):
    c.paint(lambda x, y: frame(1, 1, 23, 19, 1)(x, y) and (int(x) + int(y)) % 4 < 2, INK)
    c.paint(polygon([(14, 9), (14, 20), (17, 17), (19.5, 21), (21, 20), (18.5, 16.5), (22, 16)]), WHITE)
    c.paint(polygon([(15, 11), (15, 18), (17, 16), (19.5, 20), (20, 19.6), (17.8, 15.7), (20.5, 15.5)]),
            ACTION)


def act_bind(c):
    c.paint(ellipse(15.5, 15, 3.6, 2.2, -0.6), ACTION)
    c.paint(ellipse(15.5, 15, 2.2, 0.9, -0.6), WHITE)
    c.paint(ellipse(20, 12, 3.6, 2.2, -0.6), ACTION)
    c.paint(ellipse(20, 12, 2.2, 0.9, -0.6), WHITE)


def act_strength(c):
    for r in (3, 5.5, 8):
        c.paint(ring(17, 13, r, 1.1), ACTION, 0.9)


def act_offset(c):
    c.paint(arrow(10, 17, 22, 17, 1.4, 3.4), ACTION)
    c.paint(arrow(22, 17, 10, 17, 1.4, 3.4), ACTION)


def act_zoom(c):
    c.paint(ring(15, 12, 4.5, 1.8), ACTION)
    c.paint(segment(18.5, 15.5, 22.5, 19.5, 2.6), ACTION)
    c.paint(rect(12.6, 11.2, 17.4, 12.8), ACTION)
    c.paint(rect(14.2, 9.6, 15.8, 14.4), ACTION)


def act_pan(c):
    for tip in ((17, 7), (17, 20), (11, 13.5), (23, 13.5)):
        c.paint(arrow(17, 13.5, tip[0], tip[1], 1.4, 3.0), ACTION)


def act_pose(c):
    c.paint(arc(13, 8, 7, 1.4, math.radians(-80), math.radians(20)), ACTION)
    c.paint(arrow_head(13 + 7 * math.cos(math.radians(-80)), 8 - 7 * math.sin(math.radians(-80)),
                       math.radians(190), 3.6), ACTION)


def act_width(c):
    for i, w in enumerate((1, 2, 3)):
        c.paint(segment(12, 11 + i * 4, 23, 11 + i * 4, w), ACTION)


ACTIONS = [
    ("translate", act_move), ("move", act_move), ("track", act_pan), ("pan", act_pan),
    ("rotate", act_rotate), ("roll", act_rotate), ("scale", act_scale), ("zoom", act_zoom),
    ("add", act_add), ("new", act_add), ("create", act_add), ("delete", act_delete),
    ("remove", act_delete), ("select", act_select), ("lasso", act_select), ("pick", act_select),
    ("bind", act_bind), ("strength", act_strength), ("offset", act_offset),
    ("manipulate", act_pose), ("pose", act_pose), ("width", act_width),
]


def act_pencil(c):
    c.paint(polygon(grown([(11, 19), (12, 15), (22, 5), (25, 8), (15, 18)], 0.9)), INK)
    c.paint(polygon([(11, 19), (12, 15), (22, 5), (25, 8), (15, 18)]), (250, 200, 60))
    c.paint(polygon([(11, 19), (12, 15.5), (14.5, 18)]), INK)


def act_bucket(c):
    c.paint(polygon(grown([(13, 9), (21, 9), (20, 19), (14, 19)], 1.0)), INK)
    c.paint(polygon([(13, 9), (21, 9), (20, 19), (14, 19)]), (180, 200, 215))
    c.paint(segment(21, 10, 23.5, 15, 1.6), POINT)
    c.paint(disc(23.5, 16.5, 1.4), POINT)


def draw_bound_points(c):
    draw_bone(c, 4, 15, 20, 7)
    for x, y, bx, by in ((6, 6, 9, 11), (13, 3, 13, 9), (16, 17, 14, 12)):
        c.paint(segment(x, y, bx, by, 0.8), ACTION)
        c.paint(rect(x - 1.6, y - 1.6, x + 1.6, y + 1.6), INK)
        c.paint(rect(x - 0.8, y - 0.8, x + 0.8, y + 0.8), POINT)


# Tools whose pictogram is more than a subject and an action.
SPECIAL = {
    "freehand": lambda c: (draw_curve(c), act_pencil(c)),
    "create_shape": lambda c: (draw_shape(c), act_bucket(c)),
    "bind_points": draw_bound_points,
}


def pictogram(name):
    """The icon of a tool file name, and whether its words were known."""
    words = name.lower()
    c = Canvas(ICON_W, ICON_H)
    if words in SPECIAL:
        SPECIAL[words](c)
        return c, True
    subject = None
    for key, draw in SUBJECTS:
        if key in words and draw is not None:
            subject = draw
            break
    if "bind" in words and "layer" in words:
        subject = draw_layer
    known = subject is not None
    (subject or draw_points)(c)
    if "bind" in words and "layer" in words:
        draw_bone(c, 12, 19, 23, 9)
    for key, act in ACTIONS:
        if key in words:
            act(c)
            known = True
            break
    return c, known


POINTER = [(1, 1), (1, 16), (5, 12), (8, 18.5), (10.5, 17.5), (7.6, 11.2), (13, 11.2)]


def cursor(icon):
    """The pointer with its tip on the hot spot (1, 1) and the icon below
    and right of it."""
    c = Canvas(CURSOR_SIZE, CURSOR_SIZE)
    c.stamp(icon, CURSOR_SIZE - ICON_W, CURSOR_SIZE - ICON_H)
    c.paint(polygon(grown(POINTER, 1.0)), WHITE)
    c.paint(polygon(POINTER), (0, 0, 0))
    return c


PEN_NIB = [(1, 1), (9, 4), (13, 8), (8, 13), (4, 9)]
PENCIL = [(1, 1), (6, 2.5), (16, 12.5), (12.5, 16), (2.5, 6)]


def own_cursor(shape, fill):
    """A cursor drawn as one outlined shape whose tip is the hot spot."""
    c = Canvas(CURSOR_SIZE, CURSOR_SIZE)
    c.paint(polygon(grown(shape, 1.0)), WHITE)
    c.paint(polygon(shape), INK)
    c.paint(polygon(grown(shape[1:], -1.2)), fill)
    return c


OWN_CURSORS = {
    "add_point": lambda: own_cursor(PEN_NIB, (150, 150, 160)),
    "freehand": lambda: own_cursor(PENCIL, (250, 200, 60)),
}


RIG_MARKER = "# layer, bone, camera and view tools"


def tool_files(listing):
    """The file tokens of the tool and button entries of a tool list, and
    those of them listed below the marker line."""
    if not os.path.exists(listing):
        return [], []
    text = open(listing, encoding="utf-8").read()
    below = text.split(RIG_MARKER, 1)[1] if RIG_MARKER in text else ""
    return entries(text.split()), entries(below.split())


def entries(tokens):
    names, i = [], 0
    while i < len(tokens):
        word = tokens[i].lower()
        if word in ("tool", "button") and i + 1 < len(tokens):
            names.append(tokens[i + 1])
            i += 3
        elif word == "group":
            i += 2
        elif word == "color":
            i += 5
        else:
            i += 1
    return names


# ---------------------------------------------------------------------------
# Brushes

class Random:
    """A fixed linear congruential sequence, the same on every run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0


def grey_image(size, darkness):
    """darkness(x, y) in 0..1 for each pixel centre; 1 is full paint."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            v = int(round(255 * (1 - max(0.0, min(1.0, darkness(x + 0.5, y + 0.5))))))
            row.append((v, v, v, 255))
        rows.append(row)
    return rows


def coverage(inside, x, y):
    n = SUPERSAMPLE
    hits = sum(1 for sy in range(n) for sx in range(n) if inside(x - 0.5 + (sx + 0.5) / n, y - 0.5 + (sy + 0.5) / n))
    return hits / (n * n)


def brush_soft(size):
    c = size / 2
    return lambda x, y: math.exp(-((x - c) ** 2 + (y - c) ** 2) / (2 * (size * 0.17) ** 2))


def brush_hard(size):
    c = size / 2
    shape = disc(c, c, size * 0.42)
    return lambda x, y: coverage(shape, x, y)


def brush_grainy(size, rx, ry, angle, seed, grain):
    c = size / 2
    shape = ellipse(c, c, rx, ry, angle)
    rnd = Random(seed)
    noise = [[rnd.next() for _ in range(size)] for _ in range(size)]
    return lambda x, y: coverage(shape, x, y) * (1.0 if noise[int(y)][int(x)] > grain else 0.15)


def brush_splatter(size):
    rnd = Random(7)
    drops = []
    for _ in range(26):
        a = rnd.next() * 2 * math.pi
        d = (rnd.next() ** 0.7) * size * 0.42
        r = 1.2 + rnd.next() * (5.5 - d / size * 8)
        drops.append(disc(size / 2 + d * math.cos(a), size / 2 + d * math.sin(a), max(1.0, r)))
    shape = union(*drops)
    return lambda x, y: coverage(shape, x, y)


def brush_bristles(size):
    rnd = Random(11)
    strokes = []
    for i in range(14):
        y = size * 0.2 + i * size * 0.6 / 13 + (rnd.next() - 0.5) * 2
        x0 = size * 0.12 + rnd.next() * size * 0.15
        x1 = size * 0.88 - rnd.next() * size * 0.15
        strokes.append(segment(x0, y, x1, y + (rnd.next() - 0.5) * 3, 1.2 + rnd.next() * 1.8))
    shape = union(*strokes)
    return lambda x, y: coverage(shape, x, y)


BRUSHES = [
    # file name (settings after the underscore), darkness
    ("soft-round_0_0_15.png", lambda s: brush_soft(s)),
    ("hard-round_0_0_10.png", lambda s: brush_hard(s)),
    ("chalk_1_20_30.png", lambda s: brush_grainy(s, s * 0.42, s * 0.3, 0.4, 3, 0.45)),
    ("pencil_1_5_10.png", lambda s: brush_grainy(s, s * 0.18, s * 0.1, 0.0, 5, 0.3)),
    ("splatter_0_360_60.png", lambda s: brush_splatter(s)),
    ("flat_1_0_8.png", lambda s: (lambda shape: lambda x, y: coverage(shape, x, y))(
        ellipse(s / 2, s / 2, s * 0.1, s * 0.42, 0.0))),
    ("dry-brush_1_3_12.png", lambda s: brush_bristles(s)),
]


# ---------------------------------------------------------------------------
# Swatches

def hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return tuple(int(round(c * 255)) for c in (r, g, b))


def swatch_grid(colours, columns):
    """Cells of equal size with a one-pixel dark grey gap between them."""
    rows_of = (len(colours) + columns - 1) // columns
    cw, ch = SWATCH_W // columns, SWATCH_H // rows_of
    out = []
    for y in range(SWATCH_H):
        row = []
        for x in range(SWATCH_W):
            cx, cy = x // cw, y // ch
            i = cy * columns + cx
            if cx >= columns or cy >= rows_of or i >= len(colours) or x % cw == cw - 1 or y % ch == ch - 1:
                row.append((64, 64, 64, 255))
            else:
                row.append(tuple(colours[i]) + (255,))
        out.append(row)
    return out


def swatch_spectrum():
    out = []
    for y in range(SWATCH_H):
        row = []
        for x in range(SWATCH_W):
            if x >= SWATCH_W - 12:  # a grey ramp down the right edge
                v = int(round(255 * (1 - y / (SWATCH_H - 1))))
                row.append((v, v, v, 255))
                continue
            h = x / (SWATCH_W - 12)
            t = y / (SWATCH_H - 1)
            colour = hsv(h, min(1.0, t * 2), 1.0) if t < 0.5 else hsv(h, 1.0, 1 - (t - 0.5) * 1.8)
            row.append(colour + (255,))
        out.append(row)
    return out


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


SWATCHES = [
    ("Basic.png", lambda: swatch_grid(
        [hsv(h / 12, 1, 1) for h in range(12)] + [hsv(h / 12, 0.5, 1) for h in range(12)] +
        [hsv(h / 12, 1, 0.55) for h in range(12)] + [(v, v, v) for v in range(0, 256, 23)][:12], 12)),
    ("Spectrum.png", swatch_spectrum),
    ("Greys.png", lambda: swatch_grid([(v, v, v) for v in [int(round(i * 255 / 15)) for i in range(16)]], 8)),
    ("Pastels.png", lambda: swatch_grid(
        [hsv(h / 10, 0.3, 1) for h in range(10)] + [hsv(h / 10 + 0.05, 0.45, 0.95) for h in range(10)], 10)),
    ("Earth.png", lambda: swatch_grid(
        [mix(a, b, t / 4) for a, b in (((90, 60, 35), (200, 160, 110)), ((60, 80, 40), (170, 190, 120)),
                                       ((120, 45, 30), (230, 150, 100)), ((70, 70, 80), (190, 190, 180)))
         for t in range(5)], 5)),
    ("Skin_and_Hair.png", lambda: swatch_grid(
        [mix((255, 224, 196), (96, 58, 38), t / 7) for t in range(8)] +
        [mix((250, 235, 160), (30, 20, 15), t / 7) for t in range(8)] +
        [mix((240, 120, 60), (110, 30, 20), t / 7) for t in range(8)], 8)),
]


# ---------------------------------------------------------------------------
# Channel-group icons: 24 x 17 pictures built into the program, one per
# channel id. Each is a subject (the layer sheet, the camera, points, a
# shape, a bone, ...) and what the group animates about it.

GROUP_W, GROUP_H = 24, 17

SHEET = (150, 200, 190)
SHADOW = (60, 60, 70)
GREEN = (90, 170, 70)
SPARK = (250, 190, 40)
FILL_SWATCH = (235, 120, 60)
LINE_SWATCH = (60, 110, 210)


def g_sheet(c, x0=2, y0=3, x1=15, y1=14, fill=LAYER):
    """The layer: a flat sheet seen slightly from above."""
    sheet = [(x0 + 3, y0), (x1, y0), (x1 - 3, y1), (x0, y1)]
    c.paint(polygon(grown(sheet, 1.0)), INK)
    c.paint(polygon(sheet), fill)


def g_camera(c):
    c.paint(rect(1, 6, 11, 15), INK)
    c.paint(rect(2, 7, 10, 14), CAMERA)
    c.paint(polygon([(11, 8.5), (15, 6), (15, 15), (11, 12.5)]), INK)
    c.paint(disc(4, 3.6, 2.3), INK)
    c.paint(disc(9, 3.6, 2.3), INK)
    c.paint(disc(6, 10.5, 1.8), VIEW)


def g_move(c, cx=18.5, cy=8.5, reach=5.3):
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c.paint(arrow(cx, cy, cx + dx * reach, cy + dy * reach, 1.0, 3.6), ACTION)


def g_scale(c, x0=14, y0=7, x1=23, y1=16):
    c.paint(frame(x0, y0, x1, y1, 1.1), ACTION)
    c.paint(arrow(x0 + 1, y1 - 1, x1 - 1, y0 + 1, 1.3, 3.2), ACTION)


def g_turn(c, cx=18, cy=8.5, r=4.3):
    c.paint(arc(cx, cy, r, 1.4, math.radians(-50), math.radians(200)), ACTION)
    tip = (cx + r * math.cos(math.radians(50)), cy + r * math.sin(math.radians(50)))
    c.paint(arrow_head(tip[0], tip[1], math.radians(140), 3.4), ACTION)


def g_turn_about(c, axis):
    """A turn about the sheet's y (a squashed ring across) or x axis (a
    squashed ring up and down), with the axis drawn through it."""
    if axis == "y":
        c.paint(segment(18, 1, 18, 16, 1.0), INK)
        c.paint(lambda x, y: 0.55 <= ((x - 18) / 4.8) ** 2 + ((y - 9) / 2.2) ** 2 <= 1.0 and y > 8, ACTION)
        c.paint(arrow_head(22.8, 9.2, math.radians(-80), 3.2), ACTION)
    else:
        c.paint(segment(11, 8.5, 23.5, 8.5, 1.0), INK)
        c.paint(lambda x, y: 0.55 <= ((x - 18) / 2.2) ** 2 + ((y - 8.5) / 6.2) ** 2 <= 1.0 and x > 17.5, ACTION)
        c.paint(arrow_head(18.4, 2.3, math.radians(190), 3.2), ACTION)


def g_flip(c, horizontal):
    if horizontal:
        c.paint(polygon([(2, 3), (10, 8.5), (2, 14)]), LAYER)
        c.paint(polygon([(22, 3), (14, 8.5), (22, 14)]), SHEET)
        c.paint(lambda x, y: 11.4 <= x <= 12.6 and int(y) % 3 != 2, INK)
    else:
        c.paint(polygon([(5, 1), (12, 7), (19, 1)]), LAYER)
        c.paint(polygon([(5, 16), (12, 10), (19, 16)]), SHEET)
        c.paint(lambda x, y: 7.9 <= y <= 9.1 and int(x) % 3 != 2, INK)


def g_shear(c):
    c.paint(frame(4, 3, 14, 14, 1.0), (150, 150, 155))
    sheared = [(9, 3), (20, 3), (15, 14), (4, 14)]
    c.paint(polygon(grown(sheared, 1.0)), INK)
    c.paint(polygon(sheared), LAYER)
    c.paint(arrow(13, 1.5, 21, 1.5, 1.2, 2.6), ACTION)


def g_eye(c):
    c.paint(lambda x, y: ((x - 12) / 10) ** 2 + ((y - 8.5) / 5.5) ** 2 <= 1 and
            abs(y - 8.5) <= 5.5 * (1 - ((x - 12) / 10.5) ** 2), INK)
    c.paint(lambda x, y: ((x - 12) / 8.6) ** 2 + ((y - 8.5) / 4.3) ** 2 <= 1 and
            abs(y - 8.5) <= 4.3 * (1 - ((x - 12) / 9.2) ** 2), WHITE)
    c.paint(disc(12, 8.5, 3.3), LINE_SWATCH)
    c.paint(disc(12, 8.5, 1.5), INK)


def g_blur(c):
    for r, o in ((7.5, 0.18), (6.5, 0.25), (5.5, 0.35), (4.5, 0.5), (3.5, 0.8)):
        c.paint(disc(12, 8.5, r), LAYER, o)


def g_opacity(c):
    c.paint(lambda x, y: 2 <= x <= 22 and 1 <= y <= 16 and (int(x / 3) + int(y / 3)) % 2 == 0, (190, 190, 195))
    c.paint(lambda x, y: 2 <= x <= 22 and 1 <= y <= 16 and (int(x / 3) + int(y / 3)) % 2 == 1, WHITE)
    c.paint(rect(6, 4, 18, 13), LAYER, 0.55)
    c.paint(frame(6, 4, 18, 13, 1.0), INK)


def g_shadow(c):
    c.paint(disc(13.5, 10, 5.5), SHADOW, 0.7)
    c.paint(disc(10.5, 7, 5.5), INK)
    c.paint(disc(10.5, 7, 4.5), SHAPE)


def g_shading(c):
    c.paint(disc(12, 8.5, 7), INK)
    c.paint(disc(12, 8.5, 6), SHAPE)
    c.paint(lambda x, y: disc(12, 8.5, 6)(x, y) and not disc(10, 6.5, 6)(x, y), SHADOW, 0.75)


def g_motion_blur(c):
    for i, y in enumerate((5, 8.5, 12)):
        c.paint(segment(1.5 + i % 2 * 2, y, 12, y, 1.4), LAYER, 0.5)
    c.paint(disc(16, 8.5, 5.5), INK)
    c.paint(disc(16, 8.5, 4.5), LAYER)


def g_zoom(c):
    c.paint(ring(18.5, 7, 3.8, 1.5), ACTION)
    c.paint(segment(21.2, 9.8, 23.3, 12.5, 2.2), ACTION)
    c.paint(rect(16.6, 6.3, 20.4, 7.7), ACTION)
    c.paint(rect(17.8, 5.1, 19.2, 8.9), ACTION)


def g_pan_tilt(c):
    c.paint(arc(19, 13, 6, 1.3, math.radians(40), math.radians(140)), ACTION)
    c.paint(arrow_head(19 + 6 * math.cos(math.radians(40)), 13 - 6 * math.sin(math.radians(40)),
                       math.radians(60), 3.0), ACTION)
    c.paint(arc(13, 9, 6, 1.3, math.radians(-40), math.radians(40)), ACTION)
    c.paint(arrow_head(13 + 6 * math.cos(math.radians(-40)), 9 - 6 * math.sin(math.radians(-40)),
                       math.radians(130), 3.0), ACTION)


POINTS_AT = [(2, 13), (7, 4), (12, 10), (17, 3)]


def g_points(c, colour=POINT):
    c.paint(polyline(POINTS_AT, 1.1), INK)
    for x, y in POINTS_AT:
        c.paint(rect(x - 1.7, y - 1.7, x + 1.7, y + 1.7), INK)
        c.paint(rect(x - 0.9, y - 0.9, x + 0.9, y + 0.9), colour)


def g_point_motion(c):
    g_points(c)
    c.paint(arrow(13, 13, 22, 13, 1.3, 3.0), ACTION)


def g_curvature(c):
    c.paint(polyline([(2, 14), (6, 3), (10, 14)], 1.4), INK)
    pts = [(12 + t * 10, 14 - 11 * math.sin(t * math.pi)) for t in (i / 10 for i in range(11))]
    c.paint(polyline(pts, 1.4), INK)
    for x, y in ((6, 3), pts[5]):
        c.paint(rect(x - 1.6, y - 1.6, x + 1.6, y + 1.6), POINT)


def g_fill(c):
    blob = [(3, 10), (5, 4), (11, 2), (17, 4), (19, 10), (14, 15), (7, 15)]
    c.paint(polygon(grown(blob, 1.0)), INK)
    c.paint(polygon(blob), FILL_SWATCH)


def g_line_colour(c):
    pts = [(2 + t * 19, 13 - 9 * math.sin(t * math.pi)) for t in (i / 14 for i in range(15))]
    c.paint(polyline(pts, 3.2), INK)
    c.paint(polyline(pts, 1.6), LINE_SWATCH)


def g_line_width(c):
    for i, w in enumerate((1, 2, 3.4)):
        c.paint(segment(3, 3.5 + i * 5, 21, 3.5 + i * 5, w), INK)


def g_bone(c):
    draw_bone(c, 2, 14, 15, 4)


def g_bone_angle(c):
    g_bone(c)
    c.paint(arc(3, 14, 9, 1.3, math.radians(0), math.radians(38)), ACTION)
    c.paint(arrow_head(3 + 9 * math.cos(math.radians(38)), 14 - 9 * math.sin(math.radians(38)),
                       math.radians(-140), 3.0), ACTION)


def g_lock(c):
    c.paint(arc(19, 8, 3, 1.3, 0, math.pi), INK)
    c.paint(rect(15, 8, 23, 15), INK)
    c.paint(rect(16, 9, 22, 14), SPARK)
    c.paint(rect(18.5, 10, 19.5, 12.5), INK)


def g_spring(c):
    pts = [(14 + 4 * math.sin(t * math.pi * 5) * (t > 0.05 and t < 0.95), 1 + t * 15) for t in
           (i / 40 for i in range(41))]
    c.paint(polyline([(x + 4, y) for x, y in pts], 1.2), ACTION)


def g_switch(c):
    for k, fill in ((2, SHEET), (0, LAYER)):
        g_sheet(c, 2 + k * 2, 2 + k, 13 + k * 2, 11 + k, fill)
    c.paint(rect(14, 9, 23, 15), INK)
    c.paint(rect(15, 10, 22, 14), WHITE)
    c.paint(rect(18.5, 10, 22, 14), GREEN)


def g_particles(c):
    for x, y, r in ((4, 12, 1.6), (8, 6, 1.3), (11, 13, 1.2), (6, 2.5, 1.0), (13, 8, 1.5), (2, 6, 1.1)):
        c.paint(disc(x, y, r), SPARK)
        c.paint(ring(x, y, r, 0.5), INK, 0.6)
    c.paint(arc(19, 9, 4, 1.5, math.radians(120), math.radians(420)), GREEN)
    c.paint(segment(19, 3.5, 19, 9, 1.5), GREEN)


def combined(*parts):
    def draw(c):
        for part in parts:
            part(c)
    return draw


# Channel id, name (only to read the table by), picture. The layer kinds'
# groups: the base groups of every layer, the vector layer's, the bone
# layer's, the switch layer's and the particle layer's.
CHANNEL_GROUPS = [
    (10000, "Layer Translation", combined(g_sheet, g_move)),
    (10001, "Layer Scale", combined(g_sheet, g_scale)),
    (10002, "Layer Z Rotation", combined(g_sheet, g_turn)),
    (10003, "Layer Y Rotation", combined(g_sheet, lambda c: g_turn_about(c, "y"))),
    (10004, "Layer X Rotation", combined(g_sheet, lambda c: g_turn_about(c, "x"))),
    (10005, "Layer Horizontal Flip", lambda c: g_flip(c, True)),
    (10006, "Layer Vertical Flip", lambda c: g_flip(c, False)),
    (10007, "Layer Shear", g_shear),
    (10008, "Layer Visibility", g_eye),
    (10009, "Layer Blur", g_blur),
    (10010, "Layer Opacity", g_opacity),
    (10011, "Layer Shadow", g_shadow),
    (10012, "Layer Shading", g_shading),
    (10013, "Layer Motion Blur", g_motion_blur),
    (10020, "Point Motion", g_point_motion),
    (10022, "Point Curvature", g_curvature),
    (10024, "Fill Color", g_fill),
    (10026, "Line Color", g_line_colour),
    (10028, "Line Width", g_line_width),
    (10030, "Bone Angle", g_bone_angle),
    (10032, "Bone Translation", combined(g_bone, g_move)),
    (10034, "Bone Scale", combined(g_bone, g_scale)),
    (10036, "Bone Lock", combined(g_bone, g_lock)),
    (10038, "Bone Dynamics", combined(g_bone, g_spring)),
    (10040, "Switch Layer", g_switch),
    (10050, "Particles On/Off", g_particles),
    (10060, "Camera Tracking", combined(g_camera, g_move)),
    (10061, "Camera Zoom", combined(g_camera, g_zoom)),
    (10062, "Camera Roll", combined(g_camera, g_turn)),
    (10063, "Camera Pan/Tilt", combined(g_camera, g_pan_tilt)),
]

# The groups of the selection: the group one id below with the pointer.
SELECTED_GROUPS = [
    (10021, "Selected Point Motion"), (10023, "Selected Point Curvature"), (10025, "Selected Fill Color"),
    (10027, "Selected Line Color"), (10029, "Selected Line Width"), (10031, "Selected Bone Angle"),
    (10033, "Selected Bone Translation"), (10035, "Selected Bone Scale"), (10037, "Selected Bone Lock"),
    (10039, "Selected Bone Dynamics"),
]

SMALL_POINTER = [(0, 0), (0, 8.5), (2.2, 6.4), (3.9, 9.6), (5.3, 8.9), (3.7, 5.9), (6.6, 5.9)]


def with_pointer(draw):
    def selected(c):
        draw(c)
        tip = [(x + 16.5, y + 7) for x, y in SMALL_POINTER]
        c.paint(polygon(grown(tip, 1.0)), WHITE)
        c.paint(polygon(tip), (0, 0, 0))
    return selected


def channel_group_icons():
    """(id, name, canvas) for every channel group, in id order."""
    pictures = {cid: (name, draw) for cid, name, draw in CHANNEL_GROUPS}
    for cid, name in SELECTED_GROUPS:
        pictures[cid] = (name, with_pointer(pictures[cid - 1][1]))
    out = []
    for cid in sorted(pictures):
        name, draw = pictures[cid]
        c = Canvas(GROUP_W, GROUP_H)
        draw(c)
        out.append((cid, name, c))
    return out


def icon_source(icons):
    """The C++ source of the icon table."""
    lines = [
        "// Generated by tools/datagen/make_data_images.py: the channel-group icons of",
        "// the timeline. Do not edit; run the generator again to change them.",
        "// clang-format off",
        '#include "lib_tavu/channelgroupicons.h"',
        "",
        "namespace {",
        "",
    ]
    for cid, name, c in icons:
        lines.append("// %d %s" % (cid, name))
        lines.append("const uint32_t kIcon%d[%d * %d] = {" % (cid, GROUP_W, GROUP_H))
        for row in c.rows():
            words = ["0x%02x%02x%02x%02x" % (a, r, g, b) if a else "0" for r, g, b, a in row]
            lines.append("\t" + ",".join(words) + ",")
        lines.append("};")
        lines.append("")
    lines.append("} // namespace")
    lines.append("")
    lines.append("const ChannelGroupIconData kChannelGroupIconData[] = {")
    for cid, name, c in icons:
        lines.append("\t{%d, kIcon%d}," % (cid, cid))
    lines.append("};")
    lines.append("const int kChannelGroupIconCount = %d;" % len(icons))
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------

def main():
    args = sys.argv[1:]
    extra_lists = []
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    source = os.path.join(root, "lib_tavu", "channelgroupicons_data.cpp")
    while len(args) >= 2 and args[0] in ("--list", "--source", "--check-source"):
        if args[0] == "--check-source":
            # Only compares: exit status 1 when the file is not what this
            # generator writes (the drawing changed without a new run).
            with open(args[1], encoding="utf-8") as committed:
                current = committed.read() == icon_source(channel_group_icons())
            if not current:
                print(args[1] + " is out of date: run tools/datagen/make_data_images.py", file=sys.stderr)
            sys.exit(0 if current else 1)
        if args[0] == "--list":
            extra_lists.append(args[1])
        else:
            source = args[1]
        args = args[2:]
    data = os.path.normpath(args[0] if args else os.path.join(root, "data"))

    with open(source, "w", encoding="utf-8") as out:
        out.write(icon_source(channel_group_icons()))

    brushes = os.path.join(data, "brushes")
    os.makedirs(brushes, exist_ok=True)
    for name, make in BRUSHES:
        write_png(os.path.join(brushes, name), BRUSH_SIZE, BRUSH_SIZE, grey_image(BRUSH_SIZE, make(BRUSH_SIZE)))

    swatches = os.path.join(data, "swatches")
    os.makedirs(swatches, exist_ok=True)
    for name, make in SWATCHES:
        write_png(os.path.join(swatches, name), SWATCH_W, SWATCH_H, make())

    tools = os.path.join(data, "scripts", "tool")
    listed, rig = tool_files(os.path.join(tools, "_tool_list.txt"))
    for listing in extra_lists:
        more, more_rig = tool_files(listing)
        listed += [n for n in more if n not in listed]
        rig += [n for n in more_rig if n not in rig]
    unknown = []
    for name in listed:
        icon, known = pictogram(name)
        if not known:
            unknown.append(name)
        icon.save(os.path.join(tools, name + ".png"))
        if name in OWN_CURSORS:
            OWN_CURSORS[name]().save(os.path.join(tools, name + "_cursor.png"))
        elif name in rig:
            cursor(icon).save(os.path.join(tools, name + "_cursor.png"))
    if unknown:
        print("no pictogram words in: " + ", ".join(unknown) + " (drawn as points)", file=sys.stderr)


if __name__ == "__main__":
    main()
