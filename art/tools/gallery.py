#!/usr/bin/env python3
"""Generates the painted pieces of the gallery into art/*.txt.

    python3 art/tools/gallery.py            # every piece
    python3 art/tools/gallery.py meadow     # the pieces whose file name contains 'meadow'

Each piece is a function that paints with the habits of painter.py; its random
choices come from a seeded generator, so the output is the same on every run.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from painter import (HEIGHT, WIDTH, Macro, Rng, above, arc, below, bezier, curve, dab_stroke, dabs,  # noqa: E402
                     ellipse, hatch, inside, lay_in, line_pts, mix, ridge, ridge_y, scatter_in, shade,
                     smooth_closed, smooth_open, vertical_band, wavy)

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PIECES = []


def piece(name):
    def register(fn):
        PIECES.append((name, fn))
        return fn
    return register


@piece("morning-meadow")
def morning_meadow():
    rng = Rng(101)
    m = Macro("Morning Meadow", """Morning Meadow: a pale sky over misty hills, a meadow painted in strokes that
follow the slope, a pair of trees and wild flowers in the grass.""")
    m.op("Clear")
    horizon = 250
    far = ridge(-10, 650, 215, rng, amp=22, step=16)
    mid = ridge(-10, 650, 262, rng, amp=26, step=16)
    near = ridge(-10, 650, 320, rng, amp=20, step=16)

    m.note("The sky: a graded ground, then broad horizontal strokes that keep its light.")
    sky = vertical_band(0, horizon, [(0, (120, 160, 215)), (0.55, (190, 205, 225)), (0.85, (245, 225, 200)),
                                     (1, (250, 236, 210))])
    m.gradient((320, 0), (320, horizon), (115, 155, 212), (250, 232, 205), mid=110)
    m.poly_mask(above(far, -5))
    lay_in(m, [(-5, -5), (645, -5), (645, horizon), (-5, horizon)], rng, sky, style="Brushed Oils", size=26,
           angle=2, spacing=14, length=160, jitter=3, vary=6, angle_jitter=3)
    m.note("Morning clouds, soft and warm underneath.")
    for cx, cy, w in [(140, 70, 120), (420, 50, 150), (560, 120, 90), (270, 135, 80)]:
        for k in range(9):
            x = cx + rng.uniform(-w / 2, w / 2)
            y = cy + rng.uniform(-10, 10)
            m.air("Solid", wavy((x - w / 4, y), (x + w / 4, y - 2), rng, amp=3), rng.uniform(18, 30),
                  (255, 250, 245), transparency=45)
        for k in range(6):
            x = cx + rng.uniform(-w / 2, w / 2)
            m.paint("Oil Paint", wavy((x - 30, cy + 9), (x + 30, cy + 8), rng, amp=2), 8, (240, 205, 190),
                    transparency=30)
    m.smear("Solid", wavy((20, 60), (620, 55), rng, amp=6), 30, transparency=40)
    m.op("RemoveMask")

    m.note("A low sun behind the far hills.")
    m.ellipse_mask(455, 180, 505, 230)
    m.feather_mask(16)
    m.gradient((480, 205), (505, 205), (255, 252, 235), (252, 220, 170), kind="radial")
    m.op("RemoveMask")
    m.air("Solid", [(480, 205), (481, 205)], 140, (255, 230, 180), transparency=70, merge="filter")

    m.note("Far hills: blue haze, strokes along their crests.")
    m.poly_mask(below(far))
    m.gradient((320, 195), (320, 270), (150, 170, 185), (175, 190, 180))
    for i in range(12):
        off = 5 + i * 6
        line = [(x, ridge_y(far, x) + off + rng.uniform(-2, 2)) for x in range(-10, 660, 40)]
        for s in range(0, len(line) - 3, 3):
            m.paint("Oil Pastels", line[s:s + 5], 10, rng.vary((150 - i * 2, 168 - i, 180 - i * 2), 6),
                    transparency=20)
    m.op("RemoveMask")

    m.note("Middle hills, greener and nearer.")
    m.poly_mask(below(mid))
    m.gradient((320, 230), (320, 330), (130, 160, 120), (95, 140, 80))
    for i in range(14):
        off = 4 + i * 6
        line = [(x, ridge_y(mid, x) + off + rng.uniform(-2, 2)) for x in range(-10, 660, 30)]
        for s in range(0, len(line) - 3, 2):
            c = mix((135, 165, 120), (85, 135, 70), i / 14)
            m.paint("Brushed Oils", line[s:s + 4], 12, rng.vary(c, 10), transparency=10)
    m.op("RemoveMask")

    m.note("Mist lies in the valley between the hills.")
    m.op("EditMaskChannel")
    for i in range(7):
        y = ridge_y(mid, 320) + rng.uniform(-14, 10)
        m.air("Solid", wavy((-20, y + 8), (660, y), rng, amp=8, step=40), rng.uniform(30, 50), (255, 255, 255),
              transparency=60)
    m.op("EditMaskChannel")
    m.tint((240, 238, 232), transparency=25)
    m.op("RemoveMask")

    m.note("The meadow: strokes following its slope, darker toward us.")
    meadow = below(near)
    m.poly_mask(meadow)
    m.gradient((320, 290), (320, 480), (120, 165, 70), (55, 100, 35))
    grass = vertical_band(300, 480, [(0, (135, 175, 80)), (0.5, (95, 145, 55)), (1, (50, 95, 35))])
    lay_in(m, meadow, rng, grass, style="Solid (Overlap)", size=14, angle=-8, spacing=9, length=50, jitter=3,
           vary=22, angle_jitter=8, transparency=40)
    lay_in(m, meadow, rng, grass, style="Oil Paint", size=16, angle=-4, spacing=16, length=90, jitter=4,
           vary=10, angle_jitter=6, transparency=20)
    m.note("Grass blades with a flat brush, light on the crest.")
    for k in range(520):
        x = rng.uniform(-5, 645)
        y0 = ridge_y(near, x)
        y = rng.uniform(y0 + 6, 482)
        t = (y - y0) / (480 - y0)
        h = 6 + 22 * t
        lean = rng.uniform(-5, 5)
        c = rng.vary(mix((150, 185, 85), (40, 80, 28), min(1, t * rng.uniform(0.5, 1.6))), 14)
        m.paint("Solid (Overlap)", [(x, y), (x + lean * 0.5, y - h * 0.5), (x + lean, y - h)], 3 + 3 * t, c,
                feather=40, transparency=rng.choice([0, 20, 40]), shape="slash" if k % 2 else "backslash")
    for k in range(6):
        y = 360 + k * 22
        m.smear("Dry Brush Medium", wavy((0, y), (640, y - 8), rng, amp=10), 20, transparency=50)
    m.op("RemoveMask")

    m.note("Two trees on the rise.")
    for tx, ty, r in [(140, ridge_y(near, 140) + 4, 44), (205, ridge_y(near, 205) + 6, 30)]:
        m.pencil([(tx, ty), (tx - 1, ty - r * 0.6), (tx + 1, ty - r * 1.1)], (70, 50, 35), size=5)
        m.pencil([(tx, ty - r * 0.6), (tx - r * 0.4, ty - r * 1.0)], (70, 50, 35), size=2)
        m.pencil([(tx, ty - r * 0.7), (tx + r * 0.35, ty - r * 1.15)], (70, 50, 35), size=2)
        crown = ellipse(tx, ty - r * 1.35, r * 0.85, r * 0.7, n=14)
        for p in scatter_in(crown, 40, rng):
            shadowed = (p[0] - tx) < -r * 0.1 or p[1] > ty - r * 1.2
            c = (45, 85, 40) if shadowed else (85, 130, 55)
            m.paint("Scatter (Overlap)", dab_stroke(p[0], p[1], rng.uniform(0, 180), 10, rng), rng.uniform(7, 11),
                    rng.vary(c, 12))
        m.smear("Scatter", wavy((tx - r * 0.6, ty - r * 1.3), (tx + r * 0.6, ty - r * 1.4), rng), r * 0.5,
                transparency=30)
        for p in scatter_in(ellipse(tx + r * 0.2, ty - r * 1.55, r * 0.5, r * 0.35, n=10), 14, rng):
            m.paint("Chalk", dab_stroke(p[0], p[1], rng.uniform(0, 180), 7, rng), 5, rng.vary((160, 190, 90), 10))
        m.air("Wet Solid", wavy((tx - r, ty + 3), (tx + r * 1.4, ty + 5), rng, amp=1), 10, (150, 170, 150),
              transparency=40)

    m.note("Wild flowers, then the morning light on the tallest heads.")
    for k in range(90):
        x = rng.uniform(0, 640)
        y = rng.uniform(ridge_y(near, x) + 30, 475)
        c = rng.choice([(250, 250, 245), (250, 220, 70), (225, 90, 90), (200, 170, 230)])
        s = 2 + 5 * (y - 300) / 180
        m.paint("Dots", [(x, y), (x + rng.uniform(-3, 3), y + rng.uniform(-2, 2))], s, rng.vary(c, 10))
    for k in range(40):
        x = rng.uniform(0, 640)
        y = rng.uniform(ridge_y(near, x) + 2, 470)
        m.paint("Scatter (Overlap)", dab_stroke(x, y, -80, 8, rng), 3, (250, 240, 190), transparency=20)
    m.sharpen(wavy((20, 450), (620, 445), rng, amp=5), 40, pressure=60)
    return m


def pine(m, rng, x, y, h, dark=(30, 60, 40), light=(70, 110, 60)):
    """A fir tree from its foot: a trunk and tiers of short strokes."""
    m.pencil([(x, y), (x, y - h)], (60, 45, 35), size=max(1, h / 18))
    tiers = int(6 + h / 8)
    for i in range(tiers):
        t = i / float(tiers)
        ty = y - h * 0.12 - t * h * 0.88
        w = h * 0.32 * (1 - t) + 1.5
        for side in (-1, 1):
            c = rng.vary(light if side > 0 and rng.random() < 0.5 else dark, 10)
            m.paint("Solid (Overlap)", [(x, ty - 2), (x + side * w * 0.6, ty + 1), (x + side * w, ty + 3)],
                    max(2, h / 16), c, feather=30)


@piece("alpine-noon")
def alpine_noon():
    rng = Rng(202)
    m = Macro("Alpine Noon", """Alpine Noon: snow peaks under a high summer sky, a dark fir forest and a still
lake that holds their reflection. The reflection is the scene floated as an object and
flipped; the water is then painted over it.""")
    water = 330
    m.note("A deep blue sky, lighter toward the horizon, with broad strokes.")
    m.gradient((320, 0), (320, water), (40, 95, 180), (170, 205, 235), mid=120)
    sky = vertical_band(0, water, [(0, (45, 100, 185)), (0.6, (120, 170, 225)), (1, (180, 210, 235))])
    lay_in(m, [(-5, -5), (645, -5), (645, 250), (-5, 250)], rng, sky, style="Solid (Overlap)", size=22,
           angle=-3, spacing=12, length=120, transparency=55, vary=8)
    m.note("Summer clouds: a lit top, a grey belly, smeared at the edges.")
    for cx, cy, w in [(120, 70, 150), (470, 45, 190), (330, 120, 90)]:
        for k in range(14):
            a = rng.uniform(180, 360)
            x = cx + math.cos(math.radians(a)) * w * 0.4 * rng.uniform(0.2, 1)
            y = cy + math.sin(math.radians(a)) * w * 0.16 * rng.uniform(0.2, 1)
            m.paint("Scatter (Overlap)", dab_stroke(x, y, rng.uniform(-30, 30), w * 0.25, rng, 0.5), w * 0.14,
                    rng.vary((250, 250, 250), 4), transparency=10)
        for k in range(6):
            x = cx + rng.uniform(-w * 0.35, w * 0.35)
            m.paint("Solid (Overlap)", wavy((x - w * 0.15, cy + 6), (x + w * 0.15, cy + 7), rng, amp=2), w * 0.07,
                    (185, 195, 215), transparency=50)
        m.smear("Dry Brush Light", wavy((cx - w / 2, cy), (cx + w / 2, cy + 3), rng, amp=4), w * 0.15)

    m.note("The mountains: rock in strokes down the slopes, snow laid on with chalk.")
    peaks = [(-10, 250), (60, 170), (120, 200), (210, 95), (290, 175), (350, 150), (430, 70), (520, 160),
             (580, 135), (650, 200)]
    line = []
    for i in range(len(peaks) - 1):
        line += wavy(peaks[i], peaks[i + 1], rng, amp=4, step=12)[:-1]
    line.append(peaks[-1])
    rock = below(line, water + 2)
    m.poly_mask(rock)
    m.gradient((320, 70), (320, water), (120, 125, 140), (70, 85, 95))
    slope = vertical_band(70, water, [(0, (125, 125, 135)), (0.6, (95, 100, 110)), (1, (70, 85, 95))])
    lay_in(m, rock, rng, slope, style="Solid (Overlap)", size=9, angle=60, spacing=7, length=40,
           transparency=30, vary=18, angle_jitter=0)
    lay_in(m, rock, rng, slope, style="Solid (Overlap)", size=8, angle=120, spacing=9, length=30,
           transparency=40, vary=22, angle_jitter=0)
    for i in range(len(peaks) - 1):
        (x0, y0), (x1, y1) = peaks[i], peaks[i + 1]
        top = (x0, y0) if y0 < y1 else (x1, y1)
        down = 1 if y0 < y1 else -1
        for k in range(40):
            t = rng.random()
            sx = x0 + (x1 - x0) * t
            sy = y0 + (y1 - y0) * t + rng.uniform(2, 60)
            sunny = down > 0
            c = rng.choice([(150, 145, 140), (120, 115, 110)]) if sunny else rng.choice([(85, 95, 120), (60, 65, 85)])
            ex, ey = sx + down * rng.uniform(10, 26), sy + rng.uniform(14, 34)
            m.paint("Solid (Overlap)" if k % 3 else "Chalk", [(sx, sy), ((sx + ex) / 2 + 2, (sy + ey) / 2), (ex, ey)],
                    rng.uniform(5, 10), rng.vary(c, 14), transparency=10)
        for k in range(24):
            t = rng.random() * 0.8 + 0.1
            sx = top[0] + ((x1 if down > 0 else x0) - top[0]) * t * 0.45
            sy = ridge_y(line, sx) + rng.uniform(1, 18 + 30 * (1 - t))
            c = (250, 250, 252) if down > 0 else (175, 190, 220)
            m.paint("Chalk", [(sx, sy), (sx + down * rng.uniform(6, 14), sy + rng.uniform(8, 18))],
                    rng.uniform(4, 8), rng.vary(c, 6))
    m.note("Haze gathers at the mountains' feet.")
    m.air("Solid", wavy((-20, 290), (660, 295), rng, amp=6), 50, (160, 185, 205), transparency=70)
    m.op("RemoveMask")

    m.note("The fir forest along the shore.")
    shore = ridge(-10, 650, water - 18, rng, amp=10, step=20)
    m.poly_mask(below(shore, water + 1))
    m.tint((35, 60, 40), transparency=10)
    m.op("RemoveMask")
    for k in range(110):
        x = rng.uniform(-10, 650)
        h = rng.uniform(30, 75) * (0.6 + 0.4 * math.sin(x / 70.0) ** 2)
        pine(m, rng, x, water + 1, h)

    m.note("The reflection: the scene floated, turned over on the shore line, and kept below it.")
    m.rect_mask(0, water - (HEIGHT - water), 639, HEIGHT - 1)
    m.op("ObjectFromMask")
    m.op("MirrorVertically")
    m.rect_mask(0, water, 639, HEIGHT - 1)
    m.op("MergeMask")
    m.op("RemoveMask")
    m.feather_object(6)
    m.op("CombineObjects")

    m.note("The water over the reflection: a blue glaze, ripples dragged sideways, light lines.")
    m.rect_mask(0, water, 639, HEIGHT - 1)
    m.gradient((320, water), (320, HEIGHT), (90, 130, 170), (30, 60, 100), transparency=55)
    for k in range(60):
        y = rng.uniform(water + 2, HEIGHT)
        x = rng.uniform(-40, 640)
        m.smear("Dry Brush Heavy" if k % 2 else "Dry Brush Medium", [(x, y), (x + 60, y + 1), (x + 120, y)],
                rng.uniform(4, 10), transparency=10)
    for k in range(45):
        y = rng.uniform(water + 4, HEIGHT)
        x = rng.uniform(0, 620)
        ln = 10 + (y - water) * 0.3
        c = (200, 220, 235) if rng.random() < 0.6 else (30, 50, 70)
        m.paint("Oil Paint", wavy((x, y), (x + ln, y), rng, amp=1, step=6), 1 + (y - water) / 50, rng.vary(c, 8),
                transparency=30)
    m.op("RemoveMask")
    m.pencil([(0, water + 1), (640, water + 1)], (150, 170, 180), size=1, transparency=30)
    return m


def main(argv):
    wanted = argv[1:]
    for name, fn in PIECES:
        if wanted and not any(w in name for w in wanted):
            continue
        m = fn()
        path = os.path.join(ART, name + ".txt")
        m.write(path)
        print("%-20s %-26s %6d points  %s" % (name, '"' + m.title + '"', m.points, len(m.used)))


if __name__ == "__main__":
    main(sys.argv)
