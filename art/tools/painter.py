"""A small library for writing painting macros in the text form.

A piece is built as a Macro: each method appends one command line, so the generated
.txt reads like the recording of a painter at work. Geometry helpers make strokes
that follow forms (curves, arcs, hatching across a shape), with seeded jitter and
colour variation so that a piece is the same every time it is generated.

Coordinates are those of a 640 x 480 canvas recorded at 100 pixels per inch.
"""

import math
import random

WIDTH = 640
HEIGHT = 480
RESOLUTION = 100

STYLES = {
    "PaintBrush": ["Solid", "Solid (Overlap)", "Brushed Oils", "Chalk", "Colorizer", "Crayon",
                   "Distort", "Dots", "Marker", "Oil Pastels", "Oil Paint", "Pencil", "Scatter",
                   "Scatter (Overlap)", "Smudgy Marker", "Sponge", "WaterColor"],
    "AirBrush": ["Solid", "Scatter", "Wet Solid", "Wet Scatter"],
    "SmearBrush": ["Solid", "Scatter", "Dry Brush Light", "Dry Brush Medium", "Dry Brush Heavy"],
    "EraserBrush": ["Airbrush Undo", "Undo", "White", "Background"],
    "SharpenBrush": ["Default"],
    "SmoothBrush": ["Default"],
    "DrawFreehand": ["Solid", "Scatter", "Dotted"],
    "DrawPencil": ["Solid", "Scatter", "Dotted"],
}

SHAPES = {"circle": 0, "square": 1, "hbar": 2, "vbar": 3, "slash": 4, "backslash": 5}

GRADIENT_TYPES = {"linear": 0, "radial": 1, "circle": 2, "ellipse": 3, "rectangle": 4, "box": 5}

MERGE = {"normal": 0, "additive": 1, "subtractive": 2, "iflighter": 3, "ifdarker": 4,
         "color": 5, "hue": 6, "saturation": 7, "luminance": 8, "red": 9, "green": 10,
         "blue": 11, "cyan": 12, "magenta": 13, "yellow": 14, "black": 15, "filter": 16,
         "multiply": 17, "difference": 18, "texturize": 19}

NO_ARGUMENTS = {"Rotate180", "Rotate270", "Invert", "MirrorHorizontally", "MirrorVertically",
                "MirrorDiagonally", "Clear", "Cut", "OrderObjectsUp", "GroupObjects",
                "DuplicateObjects", "MergeMask", "RemoveMask", "InvertMask", "EditMaskChannel",
                "CombineObjects", "EditUndo", "MaskUndo", "EditApply", "OrderObjectsDown",
                "OrderObjectsToTop", "OrderObjectsToBottom", "CombineSelObjects", "ObjectLock",
                "ObjectCombineObjects", "CropToMask", "CloseImage", "RemoveHoles",
                "ObjectFromMask", "ObjectUnLock", "UnGroupObjects", "DeleteObjects"}


# Fields left out of a command take these values (the text form's defaults), so the
# generated text shows only what a command sets.
DEFAULTS = {"shape": 0, "customShape": '""', "hasPressure": 0, "transparency": 0, "mergeMode": 0,
            "mirror": 0, "hslFlag": 0, "maskMode": 2, "repetitions": 1, "midpoint": 128, "option": 0}


# The finished pictures the pieces are blocked in from, by title (see block_in).
REFERENCE = {}


def clamp(v, lo=0, hi=255):
    return max(lo, min(hi, int(round(v))))


def colour_text(c):
    """rgb tuples, ("hsl", h, s, l), ("gray", l) or ("cmyk", c, m, y, k)."""
    if isinstance(c, str):
        return c
    if len(c) == 3 and not isinstance(c[0], str):
        return "rgb(%d,%d,%d)" % tuple(clamp(v) for v in c)
    kind = c[0]
    return "%s(%s)" % (kind, ",".join(str(clamp(v)) for v in c[1:]))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def shade(c, f):
    """Darker below 1, lighter above 1 (toward white)."""
    if f <= 1:
        return tuple(v * f for v in c)
    return mix(c, (255, 255, 255), min(1.0, f - 1))


class Rng(random.Random):
    def vary(self, c, amount=12, hue=0):
        """A colour varied in each channel by up to amount, and optionally toward warm or cool."""
        w = self.uniform(-hue, hue)
        b = self.uniform(-amount, amount)
        return tuple(clamp(c[i] + b + self.uniform(-amount, amount) * 0.35 + (w if i == 0 else -w if i == 2 else 0))
                     for i in range(3))

    def jitter(self, pts, amount):
        return [(x + self.uniform(-amount, amount), y + self.uniform(-amount, amount)) for x, y in pts]


# --- geometry -------------------------------------------------------------------------

def bezier(p0, p1, p2, p3, n=12):
    out = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        x = u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0]
        y = u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]
        out.append((x, y))
    return out


def curve(p0, p1, p2, n=10):
    """A quadratic curve from p0 through control p1 to p2."""
    out = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        out.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                    u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    return out


def arc(cx, cy, rx, ry, a0, a1, n=16):
    """Points on an ellipse from angle a0 to a1 (degrees, 0 = right, 90 = down)."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def ellipse(cx, cy, rx, ry, n=32, rot=0.0):
    out = []
    for i in range(n):
        a = 2 * math.pi * i / n
        x, y = rx * math.cos(a), ry * math.sin(a)
        c, s = math.cos(math.radians(rot)), math.sin(math.radians(rot))
        out.append((cx + x * c - y * s, cy + x * s + y * c))
    return out


def catmull_rom(p0, p1, p2, p3, n):
    """The n points of the Catmull-Rom segment from p1 towards p2, p1 first."""
    out = []
    for j in range(n):
        t = j / n
        t2, t3 = t * t, t * t * t
        x = 0.5 * (2 * p1[0] + (-p0[0] + p2[0]) * t + (2 * p0[0] - 5 * p1[0] + 4 * p2[0] - p3[0]) * t2
                   + (-p0[0] + 3 * p1[0] - 3 * p2[0] + p3[0]) * t3)
        y = 0.5 * (2 * p1[1] + (-p0[1] + p2[1]) * t + (2 * p0[1] - 5 * p1[1] + 4 * p2[1] - p3[1]) * t2
                   + (-p0[1] + 3 * p1[1] - 3 * p2[1] + p3[1]) * t3)
        out.append((x, y))
    return out


def smooth_closed(pts, n=6):
    """A closed Catmull-Rom curve through the points."""
    out = []
    k = len(pts)
    for i in range(k):
        p0, p1, p2, p3 = pts[(i - 1) % k], pts[i], pts[(i + 1) % k], pts[(i + 2) % k]
        out.extend(catmull_rom(p0, p1, p2, p3, n))
    return out


def smooth_open(pts, n=6):
    """An open Catmull-Rom curve through the points."""
    if len(pts) < 3:
        return list(pts)
    ext = [pts[0]] + list(pts) + [pts[-1]]
    out = []
    for i in range(1, len(ext) - 2):
        p0, p1, p2, p3 = ext[i - 1], ext[i], ext[i + 1], ext[i + 2]
        out.extend(catmull_rom(p0, p1, p2, p3, n))
    out.append(pts[-1])
    return out


def inside(poly, x, y):
    c = False
    n = len(poly)
    for i in range(n):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % n]
        if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
            c = not c
    return c


def bounds(poly):
    xs = [p[0] for p in poly]
    ys = [p[1] for p in poly]
    return min(xs), min(ys), max(xs), max(ys)


def line_pts(p0, p1, step=12):
    d = math.hypot(p1[0] - p0[0], p1[1] - p0[1])
    n = max(1, int(d / step))
    return [(p0[0] + (p1[0] - p0[0]) * i / n, p0[1] + (p1[1] - p0[1]) * i / n) for i in range(n + 1)]


def wavy(p0, p1, rng, amp=3.0, step=14, bow=0.0):
    """A line from p0 to p1 with a slight bow and a hand's wobble."""
    d = math.hypot(p1[0] - p0[0], p1[1] - p0[1]) or 1
    nx, ny = -(p1[1] - p0[1]) / d, (p1[0] - p0[0]) / d
    n = max(2, int(d / step))
    ph = rng.uniform(0, 6.28)
    out = []
    for i in range(n + 1):
        t = i / n
        off = bow * 4 * t * (1 - t) + amp * math.sin(ph + t * 5.0) * (1 if 0 < i < n else 0.3)
        out.append((p0[0] + (p1[0] - p0[0]) * t + nx * off, p0[1] + (p1[1] - p0[1]) * t + ny * off))
    return out


def hatch(poly, angle, spacing, rng, length=None, jitter=2.0, step=10, bow=0.0, margin=0.0):
    """Strokes across a shape at the given angle (degrees), one every spacing pixels.

    Each stroke is the part of a line through the shape that lies inside it, cut into
    pieces of at most length pixels when a length is given. Yields point lists."""
    a = math.radians(angle)
    dx, dy = math.cos(a), math.sin(a)
    nx, ny = -dy, dx
    x0, y0, x1, y1 = bounds(poly)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    r = math.hypot(x1 - x0, y1 - y0) / 2 + 2
    strokes = []
    off = -r
    while off <= r:
        o = off + rng.uniform(-spacing * 0.3, spacing * 0.3)
        run = []
        t = -r
        while t <= r:
            x, y = cx + nx * o + dx * t, cy + ny * o + dy * t
            if inside(poly, x, y):
                run.append((x, y))
            elif run:
                strokes.append(run)
                run = []
            t += 2
        if run:
            strokes.append(run)
        off += spacing
    out = []
    for run in strokes:
        if len(run) < 2:
            continue
        m = int(margin / 2)
        if m and len(run) > 2 * m + 2:
            run = run[m:-m]
        pieces = [run]
        if length:
            pieces = []
            i = 0
            while i < len(run) - 1:
                seg = max(2, int(length / 2 * rng.uniform(0.6, 1.3)))
                pieces.append(run[i:i + seg + 1])
                i += seg - max(1, seg // 5)
        for p in pieces:
            if len(p) < 2:
                continue
            out.append(wavy(p[0], p[-1], rng, amp=jitter, step=step, bow=bow * rng.uniform(-1, 1)))
    rng.shuffle(out)
    return out


def scatter_in(poly, n, rng):
    """n random points inside a shape."""
    x0, y0, x1, y1 = bounds(poly)
    pts = []
    tries = 0
    while len(pts) < n and tries < n * 50:
        tries += 1
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        if inside(poly, x, y):
            pts.append((x, y))
    return pts


def dab_stroke(x, y, angle, length, rng, bend=0.3):
    """A short curved stroke centred on (x, y)."""
    a = math.radians(angle)
    dx, dy = math.cos(a) * length / 2, math.sin(a) * length / 2
    b = rng.uniform(-bend, bend) * length
    return curve((x - dx, y - dy), (x - dy * b / length * 2, y + dx * b / length * 2), (x + dx, y + dy), n=4)


# --- the macro --------------------------------------------------------------------------

def fmt_points(pts, pressure=False):
    out = []
    for p in pts:
        if pressure:
            out.append("(%d,%d,%d)" % (round(p[0]), round(p[1]), p[2]))
        else:
            out.append("(%d,%d)" % (round(p[0]), round(p[1])))
    return out


class Macro:
    def __init__(self, title, about):
        self.title = title
        self.lines = ["# " + line if line else "#" for line in about.strip().split("\n")]
        self.lines.append("# Recorded at 100 pixels per inch on a 640 x 480 canvas; generated by art/tools.")
        self.lines.append('title "%s"' % title)
        self.used = set()
        self.styles = set()
        self.points = 0
        self.zoom_scale, self.zoom_dx, self.zoom_dy = 1.0, 0.0, 0.0
        self.reference = REFERENCE.get(title)
        # Once a piece is blocked in, fills and gradients go on as glazes that let the
        # strokes under them show, unless asked to cover.
        self.glaze = None

    def zoom(self, scale, cx, cy):
        """From here on every position and size is enlarged by scale about (cx, cy), so a
        composition can be brought closer without rewriting its numbers."""
        self.zoom_scale = scale
        self.zoom_dx = cx - cx * scale
        self.zoom_dy = cy - cy * scale

    def _p(self, p):
        return (p[0] * self.zoom_scale + self.zoom_dx, p[1] * self.zoom_scale + self.zoom_dy) + tuple(p[2:])

    def _s(self, v):
        return v * self.zoom_scale

    def note(self, text):
        self.lines.append("")
        self.lines.append("# " + text)

    def _emit(self, name, fields, pts=None, pressure=False):
        self.used.add(name)
        words = [name] + ["%s=%s" % (k, v) for k, v in fields if DEFAULTS.get(k, None) != v]
        head = ""
        for w in words:
            if head and len(head) + len(w) + 1 > 100:
                self.lines.append(head)
                head = "   "
            head += (" " if head else "") + w
        if pts is None:
            self.lines.append(head)
            return
        cleaned = []
        for p in (self._p(q) for q in pts):
            q = (round(p[0]), round(p[1])) + ((p[2],) if pressure else ())
            if not cleaned or cleaned[-1] != q:
                cleaned.append(q)
        self.points += len(cleaned)
        words = fmt_points(cleaned, pressure)
        line = head + " points=["
        sep = ""
        for w in words:
            if len(line) + len(w) + 1 > 100:
                self.lines.append(line)
                line, sep = "    ", ""
            line += sep + w
            sep = " "
        self.lines.append(line + "]")

    # Commands without arguments.
    def op(self, name):
        assert name in NO_ARGUMENTS, name
        self._emit(name, [])

    def _glazed(self, transparency, cover):
        return transparency if cover or self.glaze is None else max(transparency, self.glaze)

    def gradient(self, p0, p1, c0, c1, kind="linear", reps=1, mirror=0, mid=128, hsl=0,
                 transparency=0, merge="normal", cover=False):
        transparency = self._glazed(transparency, cover)
        p0, p1 = self._p(p0), self._p(p1)
        p0 = (max(0, p0[0]), max(0, p0[1]))
        p1 = (max(0, p1[0]), max(0, p1[1]))
        self._emit("Gradient", [("transparency", transparency), ("mergeMode", MERGE[merge]),
                                ("resolution", RESOLUTION), ("startX", round(p0[0])), ("startY", round(p0[1])),
                                ("endX", round(p1[0])), ("endY", round(p1[1])), ("startColor", colour_text(c0)),
                                ("endColor", colour_text(c1)), ("type", GRADIENT_TYPES[kind]),
                                ("repetitions", reps), ("mirror", mirror), ("midpoint", mid), ("hslFlag", hsl)])

    def tint(self, c, transparency=0, merge="normal", cover=False):
        transparency = self._glazed(transparency, cover)
        self._emit("TintFill", [("transparency", transparency), ("mergeMode", MERGE[merge]),
                                ("color", colour_text(c))])

    def rect_mask(self, x0, y0, x1, y1, mode=2):
        (x0, y0), (x1, y1) = self._p((x0, y0)), self._p((x1, y1))
        x0, y0, x1, y1 = (max(0, v) for v in (x0, y0, x1, y1))
        self._emit("ShapeMask", [("figure", 0), ("maskMode", mode), ("resolution", RESOLUTION),
                                 ("x0", round(x0)), ("y0", round(y0)), ("x1", round(x1)), ("y1", round(y1))])

    def ellipse_mask(self, x0, y0, x1, y1, mode=2):
        (x0, y0), (x1, y1) = self._p((x0, y0)), self._p((x1, y1))
        x0, y0, x1, y1 = (max(0, v) for v in (x0, y0, x1, y1))
        self._emit("ShapeMask", [("figure", 1), ("maskMode", mode), ("resolution", RESOLUTION),
                                 ("x0", round(x0)), ("y0", round(y0)), ("x1", round(x1)), ("y1", round(y1))])

    def poly_mask(self, pts, mode=2, smooth=1):
        self._emit("FreehandMask", [("maskMode", mode), ("option", smooth), ("resolution", RESOLUTION)], pts)

    def smart_mask(self, x, y, c, mode=2, tolerance=10, softness=50, model=0):
        x, y = self._p((x, y))
        self._emit("SmartMask", [("resolution", RESOLUTION), ("seedX", round(x)), ("seedY", round(y)),
                                 ("color", colour_text(c)), ("mode", mode), ("tolerance", tolerance),
                                 ("softness", softness), ("colorModel", model)])

    def feather_mask(self, width, kind=0, level=128):
        self._emit("FeatherMask", [("kind", kind), ("resolution", RESOLUTION), ("width", round(self._s(width))), ("level", level)])

    def feather_object(self, width, kind=0, level=128):
        self._emit("FeatherObject", [("kind", kind), ("resolution", RESOLUTION), ("width", round(self._s(width))), ("level", level)])

    def _brush(self, name, style, pts, size, feather, shape, tail):
        names = STYLES[name]
        i = names.index(style)
        self.styles.add((name, style))
        self._emit(name, [("style", '%d("%s")' % (i, style)), ("shape", SHAPES[shape]), ("customShape", '""'),
                          ("hasPressure", 0), ("size", max(1, round(self._s(size)))), ("feather", feather),
                          ("resolution", RESOLUTION)] + tail, pts)

    def paint(self, style, pts, size, colour, transparency=0, feather=50, merge="normal", shape="circle"):
        self._brush("PaintBrush", style, pts, size, feather, shape,
                    [("transparency", transparency), ("mergeMode", MERGE[merge]), ("color", colour_text(colour))])

    def air(self, style, pts, size, colour, transparency=0, feather=90, merge="normal", shape="circle"):
        self._brush("AirBrush", style, pts, size, feather, shape,
                    [("transparency", transparency), ("mergeMode", MERGE[merge]), ("color", colour_text(colour))])

    def smear(self, style, pts, size, transparency=0, feather=60, merge="normal", shape="circle"):
        self._brush("SmearBrush", style, pts, size, feather, shape,
                    [("transparency", transparency), ("mergeMode", MERGE[merge])])

    def erase(self, style, pts, size, colour=(255, 255, 255), transparency=0, feather=60, merge="normal",
              shape="circle"):
        self._brush("EraserBrush", style, pts, size, feather, shape,
                    [("transparency", transparency), ("mergeMode", MERGE[merge]), ("color", colour_text(colour))])

    def sharpen(self, pts, size, pressure=60, feather=50):
        self._brush("SharpenBrush", "Default", pts, size, feather, "circle", [("pressure", pressure)])

    def soften(self, pts, size, pressure=80, feather=50):
        self._brush("SmoothBrush", "Default", pts, size, feather, "circle", [("pressure", pressure)])

    def _figure(self, name, mode, style, pts, size, feather, fill, outline, transparency, merge, shape):
        names = STYLES[name]
        i = names.index(style)
        self.styles.add((name, style))
        self._emit(name, [("fillMode", mode), ("style", '%d("%s")' % (i, style)), ("shape", SHAPES[shape]),
                          ("customShape", '""'), ("size", round(self._s(size))), ("feather", feather),
                          ("transparency", transparency), ("mergeMode", MERGE[merge]),
                          ("fillColor", colour_text(fill)), ("outlineColor", colour_text(outline)),
                          ("resolution", RESOLUTION)], pts)

    def freehand(self, pts, fill, outline=(0, 0, 0), mode=1, style="Solid", size=0, feather=50,
                 transparency=0, merge="normal", shape="circle"):
        self._figure("DrawFreehand", mode, style, pts, size, feather, fill, outline, transparency, merge, shape)

    def pencil(self, pts, colour, size=2, style="Solid", feather=30, transparency=0, merge="normal",
               shape="circle"):
        self._figure("DrawPencil", 0, style, pts, size, feather, colour, colour, transparency, merge, shape)

    def text(self):
        return "\n".join(self.lines) + "\n"

    def write(self, path):
        with open(path, "w") as f:
            f.write(self.text())


# --- painting habits ----------------------------------------------------------------------

def lay_in(m, poly, rng, colour_at, style="Oil Paint", size=16, angle=0.0, spacing=None, length=60,
           jitter=2.0, transparency=0, feather=50, vary=10, bow=0.0, shape="circle", merge="normal",
           angle_jitter=0.0):
    """Covers a shape with strokes at an angle; colour_at(x, y) gives the colour at a stroke's middle."""
    spacing = spacing or size * 0.7
    a = angle + rng.uniform(-angle_jitter, angle_jitter)
    for pts in hatch(poly, a, spacing, rng, length=length, jitter=jitter, bow=bow):
        mx, my = pts[len(pts) // 2]
        c = rng.vary(colour_at(mx, my), vary)
        m.paint(style, pts, size * rng.uniform(0.8, 1.15), c, transparency=transparency, feather=feather,
                shape=shape, merge=merge)


def dabs(m, pts, rng, colour_at, style="Oil Paint", size=10, length=14, angle=0.0, angle_jitter=40.0,
         vary=12, transparency=0, feather=50, shape="circle", merge="normal", bend=0.3):
    """Short curved strokes at the given places."""
    for x, y in pts:
        c = rng.vary(colour_at(x, y), vary)
        a = (angle(x, y) if callable(angle) else angle) + rng.uniform(-angle_jitter, angle_jitter)
        m.paint(style, dab_stroke(x, y, a, length * rng.uniform(0.7, 1.3), rng, bend), size * rng.uniform(0.8, 1.2),
                c, transparency=transparency, feather=feather, shape=shape, merge=merge)


def vertical_band(top, bottom, stops):
    """A colour function of y through a list of (t, colour) stops between top and bottom."""
    def at(x, y):
        t = (y - top) / float(bottom - top)
        t = max(0.0, min(1.0, t))
        for i in range(len(stops) - 1):
            t0, c0 = stops[i]
            t1, c1 = stops[i + 1]
            if t <= t1:
                return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0)
        return stops[-1][1]
    return at


def ridge(x0, x1, base, rng, amp=30, step=20, rough=0.5, seed_phase=None):
    """A hill or mountain line from x0 to x1 around height base."""
    ph = rng.uniform(0, 6.28) if seed_phase is None else seed_phase
    pts = []
    x = x0
    while x <= x1 + 0.1:
        y = base - amp * (0.6 * math.sin(x / 97.0 + ph) + 0.3 * math.sin(x / 41.0 + 2 * ph) + 0.1 * math.sin(x / 13.0))
        y += rng.uniform(-rough, rough) * amp * 0.2
        pts.append((x, y))
        x += step
    return pts


def ridge_y(pts, x):
    for i in range(len(pts) - 1):
        if pts[i][0] <= x <= pts[i + 1][0]:
            t = (x - pts[i][0]) / (pts[i + 1][0] - pts[i][0] or 1)
            return pts[i][1] + (pts[i + 1][1] - pts[i][1]) * t
    return pts[-1][1] if x > pts[-1][0] else pts[0][1]


def below(line, bottom=HEIGHT + 2):
    """The shape under a ridge line down to the bottom."""
    return list(line) + [(line[-1][0], bottom), (line[0][0], bottom)]


def above(line, top=-2):
    return list(line) + [(line[-1][0], top), (line[0][0], top)]


# --- blocking in from a reference -------------------------------------------------------

class Reference:
    """A picture to paint from: the mean colours of its cells of cell x cell pixels,
    on the 640 x 480 canvas."""

    def __init__(self, width, height, rgb, cell=8):
        self.cell = cell
        self.columns, self.rows = width // cell, height // cell
        self.means = []
        for r in range(self.rows):
            for c in range(self.columns):
                s = [0, 0, 0]
                for y in range(r * cell, (r + 1) * cell):
                    o = (y * width + c * cell) * 3
                    for i in range(0, cell * 3, 3):
                        s[0] += rgb[o + i]
                        s[1] += rgb[o + i + 1]
                        s[2] += rgb[o + i + 2]
                self.means.append(tuple(v / (cell * cell) for v in s))

    def at(self, x, y):
        c = max(0, min(self.columns - 1, int(x / self.cell)))
        r = max(0, min(self.rows - 1, int(y / self.cell)))
        return self.means[r * self.columns + c]

    def lum(self, x, y):
        c = self.at(x, y)
        return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]

    def grain(self, x, y, d):
        """The direction (degrees) along which the colour changes least around (x, y),
        and how strongly it changes across it."""
        gx = self.lum(x + d, y) - self.lum(x - d, y)
        gy = self.lum(x, y + d) - self.lum(x, y - d)
        return math.degrees(math.atan2(gy, gx)) + 90, math.hypot(gx, gy)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, i = [], 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit PPM"
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[i + 1:i + 1 + w * h * 3]


def block_in(m, seed, size=64, spacing=40, style="Oil Pastels", transparency=0, region=None, vary=8, sweep=1.0,
             glaze=50):
    """The painter's first pass: broad strokes over the canvas (or a region of it) in the
    colours the finished picture has there, laid along the way its colours run, from
    the top down. Nothing is laid while the piece has no reference yet."""
    m.glaze = glaze
    ref = m.reference
    if ref is None:
        return
    rng = Rng(seed)
    saved = m.zoom_scale, m.zoom_dx, m.zoom_dy
    m.zoom_scale, m.zoom_dx, m.zoom_dy = 1.0, 0.0, 0.0
    if not region:
        # The masses first, quickly, with the broadest brush.
        _block_pass(m, ref, rng, size * 2, spacing * 2, style, transparency, None, vary, sweep)
    _block_pass(m, ref, rng, size, spacing, style, transparency, region, vary, sweep)
    m.zoom_scale, m.zoom_dx, m.zoom_dy = saved


def _block_pass(m, ref, rng, size, spacing, style, transparency, region, vary, sweep):
    x0, y0, x1, y1 = bounds(region) if region else (0, 0, WIDTH, HEIGHT)
    places = []
    y = y0 + spacing * 0.4
    while y < y1 + spacing * 0.5:
        x = x0 + rng.uniform(0, spacing * 0.5)
        while x < x1 + spacing * 0.5:
            px, py = x + rng.uniform(-spacing * 0.3, spacing * 0.3), y + rng.uniform(-spacing * 0.3, spacing * 0.3)
            if not region or inside(region, px, py):
                places.append((py * sweep + rng.uniform(0, spacing * 2), px, py))
            x += spacing
        y += spacing * 0.8
    places.sort()
    for _, x, y in places:
        angle, strength = ref.grain(x, y, size * 0.3)
        if strength < 20:
            angle = rng.uniform(-10, 10)
        s = size * rng.uniform(0.8, 1.1) * (0.6 if strength > 40 else 1.0)
        length = s * rng.uniform(1.2, 1.8)
        m.paint(style, dab_stroke(x, y, angle + rng.uniform(-10, 10), length, rng, 0.25), s,
                rng.vary(ref.at(x, y), vary), transparency=transparency, feather=60)
