#!/usr/bin/env python3
"""Generates the painted pieces of the gallery into art/*.txt.

    python3 art/tools/gallery.py            # every piece
    python3 art/tools/gallery.py meadow     # the pieces whose file name contains 'meadow'

Each piece is a function that paints with the habits of painter.py; its random
choices come from a seeded generator, so the output is the same on every run.
"""

import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from painter import (HEIGHT, REFERENCE, WIDTH, Macro, Reference, Rng, above, arc, below, bezier, block_in,  # noqa: E402
                     curve, dab_stroke, dabs, read_ppm,
                     ellipse, hatch, inside, lay_in, line_pts, mix, ridge, ridge_y, scatter_in, shade,
                     smooth_closed, smooth_open, vertical_band, wavy)

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PIECES = []


def piece(name):
    def register(fn):
        PIECES.append((name, fn))
        return fn
    return register


def twig(m, pts, colour, size=2, style=None, feather=None, transparency=0, rng=None, **_):
    """A line laid with the brush instead of the pencil: soft-edged, a hand's wobble,
    thicker where it starts and tapering toward its end (trunks, twigs, stems, reeds)."""
    rng = rng or Rng(int(pts[0][0] * 7 + pts[0][1] * 13) & 0xFFFF)
    path = []
    for i in range(len(pts) - 1):
        path.extend(wavy(pts[i], pts[i + 1], rng, amp=0.25 + size * 0.05, step=max(10, size * 5))[:-1])
    path.append(pts[-1])
    chunks = max(1, min(4, len(path) // 2))
    per = max(2, int(math.ceil((len(path) - 1) / float(chunks))) + 1)
    for c in range(chunks):
        seg = path[c * (per - 1):c * (per - 1) + per]
        if len(seg) < 2:
            break
        width = max(1.6, size * (1.15 - 0.5 * c / max(1, chunks - 1)))
        m.paint("Solid (Overlap)", seg, width, colour, transparency=max(transparency, 10 if width < 2.5 else 0),
                feather=90)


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
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 3070, glaze=70)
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
        for k in range(12):
            a = rng.uniform(180, 360)
            x = cx + math.cos(math.radians(a)) * w * 0.4 * rng.uniform(0.2, 1)
            y = cy + math.sin(math.radians(a)) * w * 0.12 * rng.uniform(0.2, 1)
            m.paint("Scatter (Overlap)", dab_stroke(x, y, rng.uniform(-20, 20), w * 0.2, rng, 0.5), w * 0.1,
                    (255, 252, 248), transparency=30)
        for k in range(6):
            x = cx + rng.uniform(-w / 2, w / 2)
            m.paint("Solid (Overlap)", wavy((x - 25, cy + 9), (x + 25, cy + 8), rng, amp=2), 6, (235, 200, 190),
                    transparency=55, feather=90)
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
        x0 = rng.uniform(-40, -10)
        line = [(x, ridge_y(far, x) + off + rng.uniform(-2, 2)) for x in [x0 + 20 * k for k in range(36)]]
        for s in range(0, len(line) - 3, 3):
            oil = rng.random() < 0.5
            m.paint("Oil Pastels" if oil else "Solid (Overlap)", line[s:s + rng.randint(4, 7)], 10,
                    rng.vary((150 - i * 2, 168 - i, 180 - i * 2), 10), transparency=20 if oil else 65)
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

    m.note("Mist lies in the valley between the hills: a few quick strokes into the mask itself.")
    m.op("EditMaskChannel")
    for i in range(3):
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
        c = rng.vary(mix((130, 170, 75), (40, 80, 28), min(1, t * rng.uniform(0.6, 1.6))), 14)
        m.paint("Solid (Overlap)", [(x, y), (x + lean * 0.5, y - h * 0.5), (x + lean, y - h)], 3 + 3 * t, c,
                feather=40, transparency=rng.choice([0, 20, 40]), shape="slash" if k % 2 else "backslash")
    for k in range(6):
        y = 360 + k * 22
        m.smear("Dry Brush Medium", wavy((0, y), (640, y - 8), rng, amp=10), 20, transparency=50)
    m.op("RemoveMask")

    m.note("Two trees on the rise.")
    for tx, ty, r in [(140, ridge_y(near, 140) + 4, 44), (205, ridge_y(near, 205) + 6, 30)]:
        twig(m, [(tx, ty), (tx - 1, ty - r * 0.6), (tx + 1, ty - r * 1.1)], (70, 50, 35), size=5)
        twig(m, [(tx, ty - r * 0.6), (tx - r * 0.4, ty - r * 1.0)], (70, 50, 35), size=2)
        twig(m, [(tx, ty - r * 0.7), (tx + r * 0.35, ty - r * 1.15)], (70, 50, 35), size=2)
        foliage(m, rng, tx, ty - r * 1.35, r * 0.85, r * 0.7, (40, 75, 40), (70, 115, 55), (150, 185, 95))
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
    twig(m, [(x, y), (x, y - h)], (60, 45, 35), size=max(1, h / 18))
    tiers = int(6 + h / 8)
    for i in range(tiers):
        t = i / float(tiers)
        ty = y - h * 0.12 - t * h * 0.88
        w = h * 0.32 * (1 - t) + 1.5
        for side in (-1, 1):
            c = rng.vary(light if side > 0 and rng.random() < 0.5 else dark, 10)
            m.paint("Solid (Overlap)", [(x, ty - 2), (x + side * w * 0.6, ty + 1), (x + side * w, ty + 3)],
                    max(2, h / 16), c, feather=30)


def reflect(m, water, feather=0):
    """The picture above the water line floated, turned over onto the water below it
    (feathered when asked) and combined back into the picture."""
    m.rect_mask(0, water - (HEIGHT - water), 639, HEIGHT - 1)
    m.op("ObjectFromMask")
    m.op("MirrorVertically")
    m.rect_mask(0, water, 639, HEIGHT - 1)
    m.op("MergeMask")
    m.op("RemoveMask")
    if feather:
        m.feather_object(feather)
    m.op("CombineObjects")


@piece("alpine-noon")
def alpine_noon():
    rng = Rng(202)
    m = Macro("Alpine Noon", """Alpine Noon: snow peaks under a high summer sky, a dark fir forest and a still
lake that holds their reflection. The reflection is the scene floated as an object and
flipped; the water is then painted over it.""")
    water = 330
    m.note("A deep blue sky, lighter toward the horizon, with broad strokes.")
    m.gradient((320, 0), (320, water), (40, 95, 180), (170, 205, 235), mid=120)
    m.note("The whole scene blocked in with broad strokes, sky, peaks, forest and lake.")
    block_in(m, 2021)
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
    m.gradient((320, 70), (320, water), (120, 125, 140), (70, 85, 95), transparency=75)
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
    trees = []
    for k in range(110):
        x = rng.uniform(-10, 650)
        trees.append((rng.uniform(30, 75) * (0.6 + 0.4 * math.sin(x / 70.0) ** 2), x))
    for h, x in sorted(trees):
        f = max(0.0, min(1.0, (75 - h) / 45.0)) * 0.6
        pine(m, rng, x, water + 1, h, dark=mix((25, 55, 38), (80, 110, 115), f), light=mix((75, 115, 60), (120, 150, 140), f))

    m.note("The reflection: the scene floated, turned over on the shore line, and kept below it.")
    reflect(m, water, feather=6)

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
    x = rng.uniform(-20, 10)
    while x < 640:
        run = rng.uniform(30, 110)
        m.paint("Solid (Overlap)", [(x, water + 1 + rng.uniform(-0.5, 0.5)), (x + run, water + 1)], rng.uniform(1.5, 2.5),
                rng.vary((150, 170, 180), 10), transparency=rng.choice([40, 55, 70]), feather=90)
        x += run + rng.uniform(5, 40)
    return m


@piece("harvest-sunset")
def harvest_sunset():
    rng = Rng(303)
    m = Macro("Harvest Sunset", """Harvest Sunset: a burning evening sky over cut fields, furrows running to the
horizon, sheaves and a lone oak against the light.""")
    horizon = 285
    m.note("The sky, laid in bands from violet to gold.")
    sky = vertical_band(0, horizon, [(0, (70, 50, 110)), (0.35, (180, 80, 90)), (0.7, (245, 150, 60)),
                                     (1, (255, 215, 120))])
    m.gradient((320, 0), (320, horizon), (70, 50, 110), (255, 210, 110), mid=150)
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 3007)
    m.rect_mask(0, 0, 639, horizon)
    lay_in(m, [(-5, -5), (645, -5), (645, horizon), (-5, horizon)], rng, sky, style="Solid (Overlap)", size=14,
           angle=0, spacing=8, length=140, transparency=35, vary=12, angle_jitter=2)
    m.note("Long clouds lit from below.")
    for k in range(26):
        y = rng.uniform(40, 220)
        x = rng.uniform(-60, 560)
        c = mix((90, 50, 90), (250, 120, 70), y / 220.0)
        pts = wavy((x, y), (x + rng.uniform(80, 220), y + rng.uniform(-4, 4)), rng, amp=2)
        m.paint("Solid (Overlap)", pts, rng.uniform(6, 12), rng.vary(c, 10), transparency=30, feather=90)
        m.paint("Oil Pastels", pts[1:], rng.uniform(5, 9), rng.vary(c, 10))
        m.paint("Solid", [(p[0], p[1] + 4) for p in pts[1:-1]], 5, (255, 175, 110), transparency=55, feather=99)
    m.smear("Scatter", wavy((0, 150), (640, 140), rng, amp=8), 40, transparency=30)
    m.op("RemoveMask")
    m.note("The setting sun and its glow.")
    m.ellipse_mask(290, 230, 350, 290)
    m.op("RemoveHoles")
    m.gradient((320, 260), (345, 260), (255, 250, 220), (255, 200, 90), kind="radial")
    m.op("RemoveMask")
    m.air("Solid", [(320, 262), (321, 262)], 200, (255, 170, 80), transparency=60, merge="filter")
    m.op("RemoveMask")

    m.note("The fields: furrows that meet at the sun.")
    field = [(-5, horizon), (645, horizon), (645, 485), (-5, 485)]
    m.poly_mask(field)
    m.gradient((320, horizon), (320, 480), (150, 90, 50), (60, 35, 25))
    for k in range(60):
        xb = -400 + k * 24 + rng.uniform(-6, 6)
        t0 = rng.uniform(0.0, 0.3)
        pts = [(320 + (xb - 320) * t, horizon + (490 - horizon) * t) for t in [t0 + (1 - t0) * i / 6 for i in range(7)]]
        c = rng.choice([(200, 140, 60), (160, 100, 50), (110, 60, 35), (220, 170, 80)])
        m.paint("Brushed Oils" if k % 2 else "Crayon", pts, 3 + 6 * (1 - t0), rng.vary(c, 12), transparency=10)
    m.note("Stubble catching the last light.")
    for k in range(400):
        x = rng.uniform(0, 640)
        y = rng.uniform(horizon + 4, 480)
        t = (y - horizon) / (480 - horizon)
        h = 2 + 10 * t
        c = rng.vary((240, 180, 90) if rng.random() < 0.5 else (120, 70, 40), 14)
        m.paint("Pencil" if k % 3 == 0 else "Solid (Overlap)", [(x, y), (x + rng.uniform(-2, 2), y - h)],
                1 + 2 * t, c, feather=30)
    m.air("Solid", wavy((-10, horizon + 3), (650, horizon + 3), rng, amp=1), 14, (250, 190, 110), transparency=50)
    m.op("RemoveMask")

    m.note("Sheaves in a row, each a bundle of strokes with a long shadow.")
    for i, (x, y, h) in enumerate([(90, 400, 70), (210, 350, 44), (300, 320, 28), (470, 340, 36), (560, 390, 60)]):
        m.air("Wet Solid", [(x, y), (x - (320 - x) * 0.3 - 30, y + 8)], h * 0.35, (90, 50, 60), transparency=20)
        for k in range(int(h * 0.8)):
            a = rng.uniform(-0.5, 0.5)
            bx = x + a * h * 0.5
            m.paint("Solid (Overlap)", [(bx, y), (x + a * h * 0.15, y - h * 0.5), (x + a * h * 0.4, y - h)],
                    1.5 + h / 40, rng.vary((200, 140, 60) if a > 0 else (140, 80, 40), 16), feather=30)
        m.paint("Solid (Overlap)", [(x - h * 0.22, y - h * 0.45), (x + h * 0.22, y - h * 0.47)], 2, (90, 55, 30))
        m.paint("Chalk", [(x + h * 0.05, y - h * 0.9), (x + h * 0.2, y - h * 0.6)], 2 + h / 30, (255, 210, 130))

    m.note("The oak: trunk and branches with a tapering brush, the crown dabbed dark against the sky.")
    ox, oy = 520, horizon + 6
    twig(m, [(ox, oy), (ox - 2, oy - 40), (ox + 2, oy - 70)], (40, 25, 30), size=7)
    for bx, by in [(-40, -95), (35, -100), (-60, -70), (55, -75), (0, -115)]:
        twig(m, smooth_open([(ox, oy - 50), (ox + bx * 0.4, oy - 50 + (by + 50) * 0.7), (ox + bx, oy + by)], 4),
             (40, 25, 30), size=4)
    foliage(m, rng, ox, oy - 100, 75, 38, (40, 26, 36), (55, 35, 45), (90, 50, 50), density=1.2)
    for p in scatter_in(ellipse(ox - 20, oy - 112, 50, 22, n=12), 30, rng):
        m.paint("Solid (Overlap)", dab_stroke(p[0], p[1], rng.uniform(0, 180), 5, rng), 3, (200, 90, 60),
                transparency=50)
    m.air("Wet Solid", wavy((ox - 60, oy + 1), (ox + 70, oy + 3), rng, amp=1), 9, (60, 35, 30), transparency=45)
    m.note("Birds going home.")
    for k in range(7):
        x, y = rng.uniform(120, 300), rng.uniform(80, 170)
        w = rng.uniform(4, 8)
        twig(m, [(x - w, y - w * 0.4), (x, y), (x + w, y - w * 0.5)], (40, 25, 40), size=2)
    m.note("The stubble in the corner catches the last light.")
    logo_corner(m, rng, (238, 212, 160))
    return m


@piece("winter-moon")
def winter_moon():
    rng = Rng(404)
    m = Macro("Winter Moon", """Winter Moon: a full moon over a snowfield at night, a cottage with lit windows,
bare trees and blue shadows on the snow.""")
    horizon = 300
    m.note("Night sky: deep blue, worked with dark strokes, then the moon's halo.")
    m.gradient((320, 0), (320, horizon), (8, 12, 40), (40, 55, 100), mid=140)
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 3014)
    night = vertical_band(0, horizon, [(0, (10, 14, 45)), (1, (45, 60, 105))])
    lay_in(m, [(-5, -5), (645, -5), (645, horizon + 5), (-5, horizon + 5)], rng, night, style="Oil Paint",
           size=20, angle=-5, spacing=12, length=100, transparency=10, vary=6, bow=8)
    m.note("Stars, fine and few.")
    for k in range(70):
        x, y = rng.uniform(0, 640), rng.uniform(0, 230)
        s = rng.choice([1, 1, 2, 2, 3])
        m.paint("Dots", [(x, y)], s, rng.vary((235, 235, 255), 15), transparency=rng.choice([0, 30, 50]))
    m.air("Solid", [(470, 95), (471, 95)], 190, (120, 140, 200), transparency=75, merge="filter")
    m.note("The moon: a disc masked clean, its seas painted in, its edge softened.")
    m.air("Solid", [(470, 95), (471, 95)], 170, (100, 115, 165), transparency=65)
    m.air("Solid", [(470, 95), (471, 95)], 120, (150, 160, 195), transparency=70)
    m.ellipse_mask(430, 55, 510, 135)
    m.feather_mask(3)
    m.gradient((460, 85), (520, 140), (255, 252, 235), (215, 215, 205), kind="radial", cover=True)
    for dx, dy, sz in [(-14, -16, 22), (-22, 0, 18), (-10, 14, 12), (16, -12, 12), (20, 6, 18), (2, -4, 9)]:
        p = (470 + dx, 95 + dy)
        m.air("Solid", [p, (p[0] + rng.uniform(-5, 5), p[1] + rng.uniform(-4, 4))], sz, (195, 192, 185),
              transparency=55)
    m.air("Wet Scatter", wavy((448, 76), (500, 120), rng, amp=4), 16, (210, 205, 200), transparency=50)
    m.op("RemoveMask")
    m.soften(arc(470, 95, 40, 40, 0, 360, n=24), 8, pressure=120)

    m.note("Far woods on the horizon.")
    woods = ridge(-10, 650, horizon - 10, rng, amp=8, step=8, rough=2)
    m.poly_mask(below(woods, horizon + 4))
    m.tint((20, 25, 45))
    for x in range(-5, 645, 5):
        h = rng.uniform(5, 22)
        m.paint("Solid (Overlap)", [(x, horizon + 2), (x + rng.uniform(-1, 1), horizon - h)], rng.uniform(2, 5),
                rng.vary((25, 30, 55), 6))
    m.op("RemoveMask")

    m.note("The snowfield: blue in shadow, pale where the moon reaches, strokes across the drifts.")
    snow = [(-5, horizon), (645, horizon), (645, 485), (-5, 485)]
    m.poly_mask(snow)
    m.gradient((470, horizon), (320, 480), (170, 185, 220), (70, 85, 140))
    snowc = vertical_band(horizon, 480, [(0, (160, 175, 215)), (0.5, (120, 135, 190)), (1, (80, 95, 150))])
    lay_in(m, snow, rng, snowc, style="Solid (Overlap)", size=16, angle=4, spacing=10, length=120,
           transparency=40, vary=12, bow=10)
    for k in range(8):
        y = horizon + 15 + k * 22
        drift = wavy((-10, y), (650, y + rng.uniform(-10, 10)), rng, amp=7, step=30)
        m.paint("Oil Paint", drift, 10, (210, 220, 245), transparency=20)
        m.paint("Scatter", [(p[0], p[1] + 7) for p in drift], 7, (70, 80, 130), transparency=40)
    m.note("The moon's path across the snow.")
    m.air("Scatter", wavy((470, horizon + 5), (380, 470), rng, amp=10), 60, (230, 235, 255), transparency=55)
    m.op("RemoveMask")

    m.note("The cottage: walls, a snowy roof, lit windows glowing.")
    cx, cy = 170, 360
    wall = [(cx - 55, cy), (cx + 55, cy), (cx + 55, cy - 45), (cx - 55, cy - 45)]
    m.freehand(wall, (60, 50, 65), (30, 25, 40), mode=2, size=3, feather=40)
    m.poly_mask(wall)
    lay_in(m, wall, rng, lambda x, y: (75, 60, 75), style="Solid (Overlap)", size=6, angle=0, spacing=5,
           length=20, transparency=40, vary=14)
    m.op("RemoveMask")
    roof = [(cx - 68, cy - 42), (cx + 68, cy - 42), (cx + 35, cy - 85), (cx - 35, cy - 85)]
    m.freehand(roof, (200, 210, 240), (120, 130, 180), mode=2, style="Scatter", size=6, feather=60)
    m.poly_mask(roof)
    lay_in(m, roof, rng, lambda x, y: (225, 230, 250) if y < cy - 60 else (150, 160, 205), style="Chalk",
           size=6, angle=-10, spacing=4, length=30, vary=10)
    m.op("RemoveMask")
    twig(m, [(cx + 25, cy - 85), (cx + 25, cy - 105)], (50, 40, 50), size=9)
    m.air("Scatter", smooth_open([(cx + 25, cy - 110), (cx + 35, cy - 130), (cx + 20, cy - 150), (cx + 40, cy - 175)], 4),
          14, (150, 160, 190), transparency=60)
    for wx in (cx - 32, cx + 2, cx + 30):
        m.rect_mask(wx - 8, cy - 32, wx + 8, cy - 14)
        m.gradient((wx, cy - 23), (wx + 12, cy - 23), (255, 230, 140), (230, 140, 50), kind="radial")
        m.op("RemoveMask")
        twig(m, [(wx, cy - 32), (wx, cy - 14)], (60, 40, 30), size=2)
        twig(m, [(wx - 8, cy - 23), (wx + 8, cy - 23)], (60, 40, 30), size=2)
        m.air("Solid", [(wx, cy - 23), (wx + 1, cy - 23)], 45, (255, 190, 90), transparency=55, merge="filter")
        m.air("Solid", [(wx, cy + 12), (wx + 10, cy + 30)], 26, (240, 190, 110), transparency=70)
    m.paint("Oil Paint", [(cx - 70, cy + 2), (cx, cy + 6), (cx + 70, cy + 3)], 9, (230, 235, 250), transparency=10)

    m.note("Bare trees with their shadows laid long on the snow.")
    for tx, ty, h in [(340, 392, 120), (395, 372, 80), (600, 420, 150), (60, 440, 100)]:
        m.air("Wet Solid", [(tx, ty), (tx - (470 - tx) * 0.4, ty + 40)], 8, (90, 100, 160), transparency=30)
        twig(m, [(tx, ty), (tx + 2, ty - h * 0.5), (tx - 1, ty - h)], (25, 20, 30), size=max(3, h / 22))

        def branch(x, y, a, ln, depth):
            if depth == 0 or ln < 4:
                return
            ex, ey = x + math.cos(math.radians(a)) * ln, y - math.sin(math.radians(a)) * ln
            twig(m, [(x, y), ((x + ex) / 2 + rng.uniform(-2, 2), (y + ey) / 2), (ex, ey)], (25, 20, 30),
                     size=max(1, depth - 1))
            for da in (-30, 25):
                branch(ex, ey, a + da + rng.uniform(-12, 12), ln * rng.uniform(0.55, 0.75), depth - 1)
        for k in range(4):
            y = ty - h * (0.4 + 0.15 * k)
            branch(tx, y, rng.choice([40, 140]) + rng.uniform(-20, 20), h * 0.3, 4)
    m.note("Snow catching the moonlight, last.")
    for k in range(24):
        x, y = rng.uniform(0, 640), rng.uniform(horizon + 5, 478)
        m.paint("Solid (Overlap)", dab_stroke(x, y, rng.uniform(-5, 5), rng.uniform(20, 40), rng, 0.1), 3,
                (235, 240, 255), transparency=50, feather=90)
    return m


@piece("the-wave")
def the_wave():
    rng = Rng(505)
    m = Macro("The Wave", """The Wave: a green sea rising under a grey sky, one breaker curling over, foam
torn off its crest and spray in the wind.""")
    horizon = 190
    m.note("Storm sky, dragged and smeared.")
    m.gradient((320, 0), (320, horizon), (85, 95, 110), (185, 190, 185))
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 3021)
    sky = vertical_band(0, horizon, [(0, (80, 90, 105)), (0.5, (140, 145, 150)), (1, (200, 200, 190))])
    lay_in(m, [(-5, -5), (645, -5), (645, horizon + 3), (-5, horizon + 3)], rng, sky, style="Solid (Overlap)",
           size=20, angle=-8, spacing=10, length=90, transparency=40, vary=14, bow=10)
    for k in range(10):
        y = rng.uniform(10, 170)
        m.smear("Dry Brush Heavy", wavy((-20, y), (660, y - 30), rng, amp=10, step=30), 24, transparency=20)
    m.note("The far sea, dark under the horizon.")
    m.rect_mask(0, horizon, 639, 479)
    m.gradient((320, horizon), (320, 480), (40, 80, 85), (20, 60, 70))
    sea = vertical_band(horizon, 480, [(0, (45, 85, 95)), (0.5, (30, 90, 90)), (1, (20, 70, 75))])
    for k in range(160):
        y = rng.uniform(horizon, 480)
        x = rng.uniform(-40, 640)
        ln = (30 + (y - horizon) * 0.5) * rng.uniform(0.5, 1.4)
        m.paint(rng.choice(["Solid (Overlap)", "Oil Pastels"]), wavy((x, y), (x + ln, y + rng.uniform(-3, 3)), rng, amp=2),
                (2 + (y - horizon) / 25) * rng.uniform(0.6, 1.6), shade(rng.vary(sea(x, y), 10), rng.uniform(0.8, 1.35)),
                transparency=rng.choice([20, 40, 60]), feather=80)
    m.op("RemoveMask")

    m.note("The horizon softened where the sea meets the sky.")
    for k in range(14):
        x = rng.uniform(-40, 600)
        y = horizon + rng.uniform(-2, 3)
        m.paint("Oil Pastels", wavy((x, y), (x + rng.uniform(80, 180), y + rng.uniform(-1, 1)), rng, amp=0.6),
                rng.uniform(3, 6), rng.vary(mix((120, 130, 135), (50, 90, 95), rng.random()), 8), transparency=40,
                feather=85)
    m.note("The wave's body: a wall of green water, lit through at the top, strokes along its flow.")
    crest = [(-10, 320), (80, 285), (170, 245), (260, 212), (340, 192), (400, 188), (445, 200), (470, 225),
             (478, 255), (468, 282)]
    crest_line = smooth_open(crest, 5)
    face = crest_line + [(500, 300), (560, 330), (650, 350), (650, 485), (-10, 485)]
    m.poly_mask(face)
    m.feather_mask(10)
    m.gradient((300, 190), (300, 440), (100, 180, 160), (15, 55, 65), mid=90)
    body = vertical_band(185, 460, [(0, (130, 200, 175)), (0.3, (60, 145, 130)), (0.7, (25, 80, 85)),
                                    (1, (15, 50, 60))])
    def flow(d, width, gap, sizes, transparencies, light=(0.85, 1.2)):
        """Strokes along lines that run parallel to the crest, d pixels below it."""
        line = [(x, y + d + d * 0.15 * math.sin(x / 60.0)) for x, y in crest_line if x < 470 - d * 0.3]
        start = rng.randint(0, 3)
        while start < len(line) - 2:
            ln = rng.randint(*width)
            seg = line[start:start + ln]
            if len(seg) >= 2:
                mx, my = seg[len(seg) // 2]
                m.paint(rng.choice(["Solid (Overlap)", "Oil Pastels"]), rng.jitter(seg, 2.0),
                        rng.uniform(*sizes) * (1 + d / 250.0), shade(rng.vary(body(mx, my), 12), rng.uniform(*light)),
                        transparency=rng.choice(transparencies), feather=rng.choice([60, 80]))
            start += ln + rng.randint(*gap)

    d = 4.0
    while d < 300:
        flow(d, (4, 9), (0, 1), (14, 24), [35, 50])
        d += rng.uniform(12, 22)
    d = 4.0
    while d < 300:
        flow(d, (2, 6), (0, 3), (3, 10), [10, 30, 50])
        d += rng.uniform(4, 11)
    m.note("Light catching the upper face where it steepens.")
    d = 6.0
    while d < 90:
        flow(d, (2, 4), (2, 6), (1.5, 4), [20, 40, 60], light=(1.15, 1.45))
        d += rng.uniform(5, 12)
    m.note("Light through the thin water under the crest.")
    m.air("Solid", [(p[0], p[1] + 22) for p in crest_line[6:-8]], 26, (150, 220, 190), transparency=60)
    m.note("The hollow under the lip, darkest where the water curls over.")
    m.air("Wet Solid", smooth_open([(395, 215), (440, 228), (455, 258), (445, 285)], 4), 34, (60, 110, 110),
          transparency=40)
    m.air("Wet Solid", smooth_open([(415, 232), (440, 250), (440, 280)], 4), 20, (70, 120, 115), transparency=40)
    m.op("RemoveMask")

    m.note("Foam riding the crest, torn off in the wind.")
    for i in range(len(crest_line) - 1):
        x, y = crest_line[i]
        for k in range(3):
            m.paint(rng.choice(["Solid (Overlap)", "Oil Pastels"]),
                    dab_stroke(x + rng.uniform(-6, 6), y + rng.uniform(-3, 10), rng.uniform(-30, 30), rng.uniform(10, 20),
                               rng), rng.uniform(4, 9), rng.vary((238, 245, 240), 6), transparency=rng.choice([0, 20, 40]),
                    feather=75)
    for i in range(0, len(crest_line) - 2):
        x, y = crest_line[i]
        nx, ny = crest_line[i + 1]
        m.paint("Solid (Overlap)", [(x, y + rng.uniform(-1, 2)), (nx, ny + rng.uniform(-1, 2))], rng.uniform(4, 11),
                rng.vary((246, 248, 244), 5), transparency=rng.choice([0, 15, 35]), feather=70)
        m.paint("Solid (Overlap)", [(x, y + 7), (nx, ny + 8)], rng.uniform(3, 6), rng.vary((170, 200, 195), 8),
                transparency=rng.choice([40, 60]), feather=85)
    m.note("Lace of foam across the face, following the water.")
    for k in range(16):
        d = rng.uniform(30, 260)
        line = [(x, y + d + rng.uniform(-2, 2)) for x, y in crest_line if x < 440 - d * 0.4]
        if len(line) < 4:
            continue
        s0 = rng.randint(0, max(0, len(line) - 4))
        seg = line[s0:s0 + rng.randint(4, 9)]
        lace = wavy(seg[0], seg[-1], rng, amp=4, step=8, bow=8)
        for j in range(0, len(lace) - 2, 2):
            m.paint("Solid (Overlap)", lace[j:j + 3], rng.uniform(1.5, 3.5), rng.vary((200, 232, 220), 8),
                    transparency=rng.choice([45, 60, 75]), feather=90)
    m.note("The breaking lip and the foam pouring from it.")
    lip = smooth_open([(380, 190), (440, 198), (472, 225), (478, 255), (466, 284)], 5)
    m.paint("Solid (Overlap)", lip, 10, (245, 250, 245))
    for x, y in lip[4::2]:
        m.paint("Chalk", [(x, y), (x + rng.uniform(-2, 8), y + rng.uniform(15, 40))], 4, (230, 240, 235),
                transparency=25)
    m.air("Solid", [(455, 300), (520, 312), (590, 332)], 34, (225, 235, 230), transparency=45)
    m.air("Scatter", [(450, 300), (520, 310), (580, 330)], 44, (240, 245, 240), transparency=25)
    for k in range(80):
        x, y = rng.uniform(440, 600), rng.uniform(288, 345)
        m.paint("Scatter (Overlap)", dab_stroke(x, y, rng.uniform(-10, 25), rng.uniform(10, 24), rng),
                rng.uniform(4, 9), rng.vary((242, 246, 242), 6), transparency=30)
    for k in range(8):
        y = rng.uniform(330, 380)
        m.paint("Scatter", wavy((rng.uniform(470, 520), y), (650, y + rng.uniform(5, 20)), rng, amp=4, step=10), 3,
                (210, 230, 222), transparency=40)
    m.smear("Dry Brush Heavy", [(430, 320), (500, 310), (580, 330)], 20)
    m.note("Spray in the wind.")
    for k in range(8):
        x, y = rng.uniform(380, 470), rng.uniform(180, 230)
        m.air("Solid", [(x, y), (x + 25, y - 14), (x + 50, y - 20)], rng.uniform(12, 22), (235, 240, 238),
              transparency=70)
    m.sharpen(lip, 20, pressure=70)
    m.note("Gulls.")
    for x, y in [(150, 90), (190, 70), (520, 120)]:
        m.pencil([(x - 9, y - 3), (x - 4, y - 5), (x, y), (x + 4, y - 5), (x + 9, y - 4)], (40, 40, 45), size=2)
    return m


def round_form(m, rng, cx, cy, rx, ry, light, base, dark, strokes=40, size=None, light_from=(-0.45, -0.5),
               style="Solid (Overlap)"):
    """A rounded body painted inside its own mask: a radial ground lit from one side, strokes that
    wrap around the form, a soft blend, then the reflected light at the rim. The mask stays set."""
    lx, ly = cx + light_from[0] * rx, cy + light_from[1] * ry
    m.ellipse_mask(cx - rx, cy - ry, cx + rx, cy + ry)
    m.gradient((lx, ly), (cx + rx * 0.9, cy + ry * 0.9), light, dark, kind="radial", mid=110)
    size = size or max(3, min(rx, ry) * 0.22)
    for k in range(strokes):
        v = rng.uniform(-0.92, 0.92)
        w = math.sqrt(1 - v * v)
        a0 = rng.uniform(10, 120)
        pts = arc(cx, cy + ry * v, rx * w, ry * 0.3 * w, a0, a0 + rng.uniform(40, 70), n=6)
        mx, my = pts[3]
        d = math.hypot((mx - lx) / rx, (my - ly) / ry) / 1.6
        c = mix(light, base, min(1, d * 1.6)) if d < 0.6 else mix(base, dark, min(1, (d - 0.6) * 2.5))
        m.paint(style, pts, size * rng.uniform(0.7, 1.2), rng.vary(c, 10), transparency=35)
    m.smear("Solid", arc(cx, cy, rx * 0.6, ry * 0.6, 200, 340, n=8), size * 1.5, transparency=40)
    m.air("Solid", arc(cx, cy, rx * 0.95, ry * 0.95, 20, 110, n=8), size, mix(dark, light, 0.45), transparency=65)


@piece("fruit-on-a-table")
def fruit_on_a_table():
    rng = Rng(606)
    m = Macro("Fruit on a Table", """Fruit on a Table: apples, a pear, a lemon and grapes by a blue bowl on a
white cloth, lit from the upper left; shadows glazed in before the fruit, highlights last.""")
    table = 300
    m.zoom(1.25, 330, 390)
    m.note("A dark warm wall, worked in crossing strokes, lighter where the light falls.")
    m.gradient((100, 0), (600, table), (95, 80, 55), (45, 38, 30))
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 6031, glaze=None)
    wall = lambda x, y: mix((100, 85, 60), (45, 38, 30), min(1, (x / 640.0 + y / 300.0) / 1.6))
    m.rect_mask(0, 0, 639, table)
    wall_area = [(-80, -80), (720, -80), (720, table + 3), (-80, table + 3)]
    lay_in(m, wall_area, rng, wall, style="Brushed Oils", size=26, angle=60, spacing=20, length=120, transparency=20,
           vary=10, angle_jitter=25)
    lay_in(m, wall_area, rng, wall, style="Solid (Overlap)", size=28, angle=-50, spacing=30, length=80,
           transparency=75, vary=12, feather=95, angle_jitter=30)
    m.air("Solid", [(140, 120), (141, 120)], 300, (160, 130, 90), transparency=70)
    m.op("RemoveMask")
    m.note("The table top and its edge.")
    m.rect_mask(0, table, 639, 479)
    m.gradient((320, table), (320, 480), (120, 75, 45), (60, 35, 25))
    lay_in(m, [(-80, table), (720, table), (720, 485), (-80, 485)], rng,
           lambda x, y: mix((130, 82, 48), (70, 42, 28), (y - table) / 180.0), style="Oil Paint", size=10,
           angle=0, spacing=6, length=200, transparency=10, vary=14)
    m.op("RemoveMask")
    m.note("The cloth: a white ground, folds in blue-grey, a lit top.")
    cloth = smooth_closed([(60, 330), (250, 310), (470, 322), (560, 350), (600, 470), (540, 485), (120, 485),
                           (40, 440)], 5)
    m.poly_mask(cloth)
    m.gradient((250, 310), (300, 480), (200, 198, 195), (236, 232, 222))
    for k in range(9):
        x = 80 + k * 60 + rng.uniform(-20, 20)
        y = rng.uniform(335, 390)
        dx = (x - 320) * 0.3 + rng.uniform(-15, 15)
        ln = rng.uniform(70, 120)
        fold = curve((x, y), (x + dx * 0.3 + rng.uniform(-10, 10), y + ln * 0.5), (x + dx, y + ln), n=8)
        m.paint("Solid (Overlap)", fold, rng.uniform(18, 28), rng.vary((180, 180, 195), 6), transparency=80,
                feather=99)
        m.paint("Solid (Overlap)", [(p[0] + 14, p[1]) for p in fold], rng.uniform(10, 16), (252, 250, 244),
                transparency=70, feather=99)
        m.paint("Pencil", [(p[0] + 4, p[1]) for p in fold[4:]], 3, (170, 170, 180), transparency=85)
    m.paint("Chalk", smooth_open([(60, 332), (250, 312), (470, 324), (560, 352)], 5), 4, (250, 248, 240),
            transparency=30)
    m.smear("Dry Brush Light", wavy((80, 400), (580, 410), rng, amp=10), 30, transparency=30)
    m.op("RemoveMask")

    m.note("Shadows on the cloth, glazed before the fruit is painted.")
    for x, y, w in [(350, 400, 95), (200, 428, 60), (470, 392, 55), (570, 410, 40)]:
        m.air("Wet Solid", [(x, y), (x + w * 0.8, y + 6)], w * 0.6, (150, 140, 160), transparency=25)

    m.note("Fruit in the bowl and beside it, each a rounded form in its own mask.")
    round_form(m, rng, 290, 300, 48, 45, (255, 120, 90), (190, 30, 30), (80, 10, 20))
    m.paint("Sponge", arc(290, 300, 30, 28, 180, 300, n=6), 14, (255, 0, 0), transparency=30)
    m.op("RemoveMask")
    round_form(m, rng, 375, 296, 42, 40, (250, 230, 120), (210, 150, 40), (120, 70, 20))
    m.paint("Colorizer", arc(375, 296, 30, 28, 300, 420, n=6), 12, (220, 60, 30), transparency=50)
    m.op("RemoveMask")
    m.note("The blue bowl.")
    bx, by = 330, 330
    m.ellipse_mask(bx - 120, by - 60, bx + 120, by + 75)
    m.rect_mask(bx - 125, by - 80, bx + 125, by - 5, mode=3)
    m.gradient((bx - 60, by), (bx + 120, by), (90, 130, 200), (20, 35, 80))
    for k in range(30):
        f = rng.uniform(0.5, 1)
        pts = arc(bx, by - 5, 118 * f, 78 * f, rng.uniform(10, 60), rng.uniform(120, 170), n=8)
        m.paint("Solid (Overlap)", pts, rng.uniform(4, 8), rng.vary((50, 80, 160) if k % 2 else (120, 160, 220), 12),
                transparency=45)
    m.paint("Chalk", arc(bx, by - 5, 110, 70, 120, 150, n=6), 5, (230, 240, 255))
    m.op("RemoveMask")
    m.paint("Marker", arc(bx, by - 5, 120, 14, 0, 180, n=14), 4, (60, 80, 140))
    m.paint("Solid (Overlap)", arc(bx, by - 5, 119, 13, 180, 360, n=14), 3, (110, 140, 200), transparency=50)

    m.note("A pear leaning against the bowl.")
    pear = smooth_closed([(475, 245), (490, 250), (500, 290), (525, 330), (515, 375), (475, 385), (440, 370),
                          (435, 330), (460, 290)], 5)
    m.poly_mask(pear)
    m.gradient((460, 290), (520, 380), (220, 220, 110), (100, 110, 30))
    for k in range(50):
        f = rng.uniform(-1, 1)
        pts = [(478 + f * 12 + (y - 250) * 0.02 * 0 + f * 30 * math.sin(min(1, (y - 245) / 140.0) * 2.2) * 0.8, y)
               for y in range(int(rng.uniform(248, 280)), int(rng.uniform(340, 384)), 12)]
        c = (215, 210, 105) if f < 0.1 else (120, 130, 40)
        m.paint("Crayon" if k % 4 == 0 else "Solid (Overlap)", pts, rng.uniform(3, 6), rng.vary(c, 12),
                transparency=40)
    m.op("RemoveMask")
    m.pencil([(480, 248), (483, 235), (490, 226)], (70, 50, 25), size=3)
    m.note("A lemon and grapes.")
    round_form(m, rng, 160, 410, 46, 30, (255, 245, 150), (230, 200, 40), (140, 100, 20), strokes=30)
    m.op("RemoveMask")
    for k in range(16):
        gx = 508 + (k % 4) * 15 + rng.uniform(-3, 3) - (k // 4) * 5
        gy = 372 + (k // 4) * 14 + rng.uniform(-2, 2)
        round_form(m, rng, gx, gy, 9, 9, (170, 120, 170), (90, 40, 90), (40, 15, 45), strokes=5, size=3)
        m.op("RemoveMask")
    m.pencil([(520, 368), (530, 350), (540, 340)], (70, 60, 30), size=2)
    m.note("Stems, and the highlights last.")
    m.pencil([(295, 257), (300, 245), (307, 239)], (60, 40, 20), size=3)
    m.paint("Smudgy Marker", [(290, 259), (296, 261)], 8, (120, 90, 40), transparency=40)
    for x, y, s in [(272, 277, 7), (360, 274, 6), (145, 398, 6), (465, 290, 5), (552, 364, 3), (568, 364, 3),
                    (584, 366, 3), (548, 380, 3), (564, 379, 3)][:4] + [(504, 368, 3), (519, 368, 3), (534, 370, 3),
                                                                      (499, 382, 3), (514, 382, 3)]:
        m.paint("Solid", [(x, y), (x + s * 0.6, y - s * 0.3)], s, (255, 252, 240), feather=70)
    return m


def foliage(m, rng, cx, cy, rx, ry, dark, mid, light, density=1.0, style="Scatter (Overlap)"):
    """A crown of leaves: a dark body, mid tones, then light clusters toward the upper right."""
    crown = ellipse(cx, cy, rx, ry, n=16)
    r = min(rx, ry)
    for k in range(int(8 * density * max(1.0, rx / float(ry)) ** 2)):
        a = rng.uniform(0, 360)
        f = rng.uniform(0, 0.7)
        x, y = cx + math.cos(math.radians(a)) * rx * f, cy + math.sin(math.radians(a)) * ry * f
        m.paint("Solid (Overlap)", dab_stroke(x, y, rng.uniform(0, 180), r * 0.6, rng), r * 0.55, rng.vary(dark, 8),
                feather=80)
    for p in scatter_in(crown, int(r * 1.2 * density), rng):
        m.paint(style, dab_stroke(p[0], p[1], rng.uniform(0, 180), r * 0.3, rng), r * rng.uniform(0.2, 0.32),
                rng.vary(mid, 12))
    lit = ellipse(cx + rx * 0.2, cy - ry * 0.25, rx * 0.6, ry * 0.55, n=12)
    for p in scatter_in(lit, int(r * 0.6 * density), rng):
        m.paint(style, dab_stroke(p[0], p[1], rng.uniform(0, 180), r * 0.2, rng), r * rng.uniform(0.12, 0.2),
                rng.vary(light, 12))


def fur(m, rng, poly, centre, colour_at, n=300, length=12, size=3, style="Solid (Overlap)", transparency=20,
        outward=1.0):
    """Short strokes inside a shape pointing away from a centre, like fur or petals."""
    for x, y in scatter_in(poly, n, rng):
        a = math.degrees(math.atan2(y - centre[1], x - centre[0])) if outward else rng.uniform(0, 360)
        ln = length * rng.uniform(0.6, 1.3)
        dx, dy = math.cos(math.radians(a)) * ln, math.sin(math.radians(a)) * ln
        m.paint(style, [(x, y), (x + dx * 0.5 + rng.uniform(-1, 1), y + dy * 0.5), (x + dx, y + dy)],
                size * rng.uniform(0.7, 1.3), rng.vary(colour_at(x, y), 12), transparency=transparency, feather=40)


@piece("sunflowers")
def sunflowers():
    rng = Rng(707)
    m = Macro("Sunflowers", """Sunflowers: a bunch of sunflowers in an earthenware jug against a blue-green
wall, petals laid from each heart outward, leaves along their veins.""")
    m.note("The wall and the table, broad and loose.")
    m.gradient((0, 0), (640, 380), (70, 120, 130), (35, 70, 85))
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 7031)
    wall = lambda x, y: mix((80, 135, 140), (40, 80, 90), min(1, (x + y) / 900.0))
    lay_in(m, [(-5, -5), (645, -5), (645, 385), (-5, 385)], rng, wall, style="Brushed Oils", size=28, angle=70,
           spacing=22, length=90, transparency=10, vary=12, angle_jitter=20, bow=8)
    lay_in(m, [(-5, -5), (645, -5), (645, 385), (-5, 385)], rng, wall, style="Solid (Overlap)", size=24,
           angle=-40, spacing=30, length=70, transparency=75, vary=14, feather=95, angle_jitter=25, bow=8)
    m.rect_mask(0, 380, 639, 479)
    m.gradient((320, 380), (320, 480), (190, 140, 70), (120, 80, 40))
    lay_in(m, [(-5, 380), (645, 380), (645, 485), (-5, 485)], rng, lambda x, y: (175, 125, 65), style="Oil Pastels",
           size=12, angle=0, spacing=8, length=150, vary=14)
    m.op("RemoveMask")
    m.air("Wet Solid", [(330, 455), (430, 460)], 50, (120, 100, 110), transparency=30)

    m.note("Stems and leaves first, behind the flowers.")
    mouth = (320, 300)
    heads = [(200, 150, 52), (330, 105, 60), (455, 160, 50), (250, 250, 44), (420, 255, 40), (120, 260, 34),
             (540, 250, 36)]
    for hx, hy, r in heads:
        twig(m, smooth_open([(mouth[0] + (hx - mouth[0]) * 0.1, mouth[1] + 20),
                              ((hx + mouth[0]) / 2 + rng.uniform(-15, 15), (hy + mouth[1]) / 2), (hx, hy)], 5),
                 (70, 100, 40), size=5)
    for lx, ly, a in [(240, 290, 200), (400, 285, -20), (180, 220, 210), (470, 215, -30), (300, 200, 240)]:
        tip = (lx + 60 * math.cos(math.radians(a)), ly + 60 * math.sin(math.radians(a)))
        nx, ny = -(tip[1] - ly) * 0.35, (tip[0] - lx) * 0.35
        leaf = smooth_open([(lx, ly), ((lx + tip[0]) / 2 + nx, (ly + tip[1]) / 2 + ny), tip], 5) + \
            smooth_open([tip, ((lx + tip[0]) / 2 - nx, (ly + tip[1]) / 2 - ny), (lx, ly)], 5)
        m.freehand(leaf, (60, 110, 45), (35, 70, 30), mode=2, size=2)
        m.poly_mask(leaf)
        for k in range(10):
            t = rng.uniform(0.1, 0.9)
            px, py = lx + (tip[0] - lx) * t, ly + (tip[1] - ly) * t
            side = rng.choice([-1, 1])
            m.paint("Solid (Overlap)", [(px, py), (px + side * nx * 0.8 + (tip[0] - lx) * 0.1,
                                                    py + side * ny * 0.8 + (tip[1] - ly) * 0.1)],
                    3, rng.vary((90, 140, 60) if side > 0 else (45, 85, 35), 10), transparency=30)
        m.op("RemoveMask")
        twig(m, [(lx, ly), tip], (110, 150, 70), size=1)

    m.note("The jug: a rounded body, strokes around its belly, a glint.")
    jug = smooth_closed([(275, 300), (365, 300), (372, 320), (400, 370), (395, 430), (370, 460), (270, 460),
                         (245, 430), (240, 370), (268, 320)], 5)
    m.poly_mask(jug)
    m.gradient((280, 360), (400, 420), (215, 150, 90), (110, 60, 35), kind="radial")
    for k in range(90):
        y = rng.uniform(305, 458)
        w = 50 + 70 * math.sin(max(0, min(1, (y - 300) / 160.0)) * 3.0) * 0.55
        a0 = rng.uniform(10, 130)
        pts = arc(320, y - 6, w, 10, a0, a0 + rng.uniform(30, 60), n=5)
        t = (pts[2][0] - (320 - w)) / (2 * w)
        c = mix((225, 160, 100), (110, 55, 35), t) if rng.random() < 0.85 else (150, 85, 50)
        m.paint("Solid (Overlap)", pts, rng.uniform(3, 7), rng.vary(c, 10), transparency=50)
    for y in (330, 440):
        m.paint("Solid (Overlap)", arc(320, y - 6, 60 if y < 400 else 75, 9, 10, 170, n=10), 3, (120, 60, 40),
                transparency=30)
    m.paint("WaterColor", [(380, 340), (395, 400), (380, 450)], 22, (150, 80, 50))
    m.op("RemoveMask")
    m.air("Wet Solid", [(400, 458), (470, 462)], 30, (120, 95, 80), transparency=40)
    twig(m, smooth_open([(370, 325), (415, 330), (420, 380), (395, 405)], 5), (120, 65, 40), size=9)
    m.paint("Solid (Overlap)", [(284, 340), (280, 370), (286, 400)], 14, (250, 225, 180), transparency=65, feather=99)
    m.paint("Solid (Overlap)", arc(320, 302, 46, 7, 0, 360, n=16), 4, (170, 100, 60), transparency=20)
    m.paint("Solid (Overlap)", arc(320, 302, 40, 5, 180, 360, n=8), 4, (60, 35, 25), transparency=30)

    m.note("The flowers: petals from each heart outward, then the hearts.")
    for hx, hy, r in heads:
        ring = ellipse(hx, hy, r, r * 0.9, n=20)
        for k in range(int(r * 1.2)):
            a = rng.uniform(0, 360)
            c, sn = math.cos(math.radians(a)), math.sin(math.radians(a))
            x0, y0 = hx + c * r * 0.35, hy + sn * r * 0.32
            x1, y1 = hx + c * r * rng.uniform(0.85, 1.05), hy + sn * r * rng.uniform(0.75, 0.95)
            col = rng.choice([(250, 200, 40), (245, 175, 30), (255, 220, 80), (220, 140, 20)])
            m.paint("Solid (Overlap)", [(x0, y0), ((x0 + x1) / 2 + sn * 2, (y0 + y1) / 2 - c * 2), (x1, y1)],
                    r * 0.12, rng.vary(col, 10), feather=40)
        m.ellipse_mask(hx - r * 0.4, hy - r * 0.37, hx + r * 0.4, hy + r * 0.37)
        m.gradient((hx - r * 0.1, hy - r * 0.1), (hx + r * 0.4, hy), (120, 80, 30), (50, 30, 15), kind="radial")
        m.paint("Dots", arc(hx, hy, r * 0.25, r * 0.22, 0, 720, n=20), max(2, r * 0.06), (150, 100, 40))
        m.paint("Scatter", arc(hx, hy, r * 0.15, r * 0.13, 0, 360, n=12), r * 0.1, (40, 25, 10))
        m.op("RemoveMask")
        for k in range(int(r * 0.3)):
            a = rng.uniform(190, 280)
            c, sn = math.cos(math.radians(a)), math.sin(math.radians(a))
            m.paint("Solid (Overlap)", [(hx + c * r * 0.5, hy + sn * r * 0.45), (hx + c * r * 0.85, hy + sn * r * 0.75)],
                    2, (255, 240, 160), transparency=30)
    m.note("Light along the front of the table.")
    logo_corner(m, rng, (235, 215, 175))
    return m


@piece("harbour-morning")
def harbour_morning():
    rng = Rng(808)
    m = Macro("Harbour Morning", """Harbour Morning: a row of coloured houses on a quay, fishing boats at their
moorings and the whole harbour mirrored in the rippled water of early morning.""")
    quay = 300
    m.note("A clear morning sky.")
    m.gradient((320, 0), (320, 220), (130, 170, 215), (240, 225, 210))
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 3028)
    sky = vertical_band(0, 220, [(0, (130, 170, 215)), (1, (240, 225, 205))])
    lay_in(m, [(-5, -5), (645, -5), (645, 230), (-5, 230)], rng, sky, style="Solid (Overlap)", size=18,
           angle=-4, spacing=10, length=120, transparency=50, vary=8)
    m.note("The houses along the quay: each a block of colour, worked over, with roofs and windows.")
    x = -5
    colours = [(200, 80, 60), (230, 190, 90), (90, 140, 170), (220, 210, 190), (160, 90, 120), (110, 160, 110),
               (235, 150, 80), (200, 200, 210)]
    i = 0
    while x < 640:
        w = rng.uniform(55, 85)
        h = rng.uniform(90, 150)
        top = quay - h
        col = colours[i % len(colours)]
        front = [(x, quay), (x + w, quay), (x + w, top), (x, top)]
        m.poly_mask(front, smooth=0)
        m.gradient((x, top), (x + w, quay), shade(col, 1.1), shade(col, 0.75))
        lay_in(m, front, rng, lambda px, py: col, style="Solid (Overlap)", size=8, angle=90, spacing=6, length=24,
               transparency=60, vary=14, jitter=0.8)
        m.air("Wet Solid", [(x + w - 4, top), (x + w - 4, quay)], 10, (180, 170, 175), transparency=55)
        m.op("RemoveMask")
        peak = top - rng.uniform(20, 40)
        roof = [(x - 3, top + 2), (x + w + 3, top + 2), (x + w / 2, peak)]
        tile = rng.vary((150, 70, 55), 15)
        lay_in(m, roof, rng, lambda px, py: shade(tile, 1.1 if px < x + w / 2 else 0.8), style="Solid (Overlap)",
               size=5, angle=0, spacing=3, length=80, vary=10, feather=60)
        m.poly_mask(roof, smooth=0)
        for ry in range(int(peak) + 3, int(top + 3), 5):
            m.paint("Solid (Overlap)", [(x - 3, ry), (x + w + 3, ry)], 3, rng.vary(shade(tile, rng.choice([0.8, 1.15])), 10),
                    transparency=45)
        m.air("Wet Solid", [(x + w / 2, peak + 3), (x + w + 3, top)], 10, (170, 140, 140), transparency=50)
        m.op("RemoveMask")
        for wy in range(int(top + 18), int(quay - 25), 28):
            for wx in (x + w * 0.25, x + w * 0.62):
                wx += rng.uniform(-1.5, 1.5)
                hw, hh = rng.uniform(4, 6), rng.uniform(6, 8)
                m.paint("Solid (Overlap)", [(wx, wy - hh + 3), (wx + rng.uniform(-0.5, 0.5), wy + hh - 3)], hw * 2,
                        rng.vary((45, 50, 68), 10), feather=60)
                m.paint("Solid (Overlap)", [(wx - hw + 3, wy - hh + 3), (wx - 1, wy - 1)], rng.uniform(2, 4),
                        rng.vary((150, 175, 200), 14), transparency=rng.choice([20, 40]), feather=80)
                m.paint("Solid (Overlap)", [(wx, wy - hh + 1), (wx, wy + hh - 1)], 1.8, (225, 222, 215), feather=80,
                        transparency=rng.choice([30, 50]))
                m.paint("Solid (Overlap)", [(wx - hw - 1, wy + hh + 1), (wx + hw + 1, wy + hh + 1)], 2.5,
                        rng.vary((240, 238, 230), 6), feather=70)
                if rng.random() < 0.3:
                    shutter = rng.choice([(60, 110, 80), (50, 80, 130), (120, 50, 40)])
                    for sx in (wx - 8, wx + 8):
                        m.paint("Solid (Overlap)", [(sx, wy - 7), (sx, wy + 7)], 4, shutter, feather=30)
        x += w
        i += 1
    m.note("Morning light across the fronts and the shadow of the quay.")
    m.air("Solid", [(0, 200), (640, 230)], 80, (255, 220, 160), transparency=75, merge="filter")
    m.rect_mask(0, quay, 639, quay + 16)
    m.gradient((320, quay), (320, quay + 16), (120, 110, 100), (70, 60, 60))
    lay_in(m, [(-5, quay), (645, quay), (645, quay + 16), (-5, quay + 16)], rng, lambda px, py: (110, 100, 95),
           style="Chalk", size=4, angle=0, spacing=3, length=60, vary=14)
    m.op("RemoveMask")

    water = quay + 16
    m.note("The reflection: the harbour floated and turned over on the water line.")
    reflect(m, water)
    m.note("The water: a green-blue glaze, the reflection broken into ripples.")
    m.rect_mask(0, water, 639, HEIGHT - 1)
    m.gradient((320, water), (320, HEIGHT), (60, 110, 120), (30, 70, 90), transparency=50)
    for k in range(200):
        y = rng.uniform(water, HEIGHT)
        x = rng.uniform(-30, 640)
        m.smear("Dry Brush Heavy" if k % 3 else "Scatter", [(x, y), (x + 25, y + 1), (x + 50, y)],
                rng.uniform(3, 8) + (y - water) / 30, transparency=0)
    for k in range(90):
        y = rng.uniform(water + 2, HEIGHT)
        x = rng.uniform(0, 630)
        ln = 6 + (y - water) * 0.15
        c = rng.choice([(220, 230, 230), (30, 60, 75), (240, 210, 160)])
        m.paint("Solid (Overlap)", [(x, y), (x + ln / 2, y - 1), (x + ln, y)], 1 + (y - water) / 80,
                rng.vary(c, 8), transparency=40, shape="hbar")
    m.op("RemoveMask")
    m.note("Boats: hulls, cabins and masts.")
    for bx, bw, col in [(70, 120, (200, 60, 50)), (250, 90, (40, 90, 160)), (430, 140, (240, 240, 230)),
                        (580, 70, (60, 140, 100))]:
        by = water + 18
        hull = [(bx - bw / 2, by - 22), (bx + bw / 2 + 8, by - 24), (bx + bw / 2 - 10, by), (bx - bw / 2 + 10, by)]
        lay_in(m, hull, rng, lambda px, py: shade(col, 1.15 - 0.5 * (py - by + 22) / 24.0), style="Solid (Overlap)",
               size=5, angle=-1, spacing=3, length=50, vary=10, feather=60)
        m.paint("Solid (Overlap)", wavy((bx - bw / 2 + 2, by - 21), (bx + bw / 2 + 6, by - 23), rng, amp=0.5), 3,
                shade(col, 1.35), feather=70)
        m.paint("Solid (Overlap)", wavy((bx - bw / 2 + 12, by - 1), (bx + bw / 2 - 12, by - 1), rng, amp=0.5), 3,
                shade(col, 0.45), feather=80, transparency=30)
        cab = [(bx - bw * 0.15, by - 22), (bx + bw * 0.2, by - 22), (bx + bw * 0.18, by - 40), (bx - bw * 0.13, by - 40)]
        for k in range(5):
            yy = by - 24 - k * 3.5
            m.paint("Solid (Overlap)", [(bx - bw * 0.14, yy), (bx + bw * 0.19, yy)], 4,
                    rng.vary(mix((240, 235, 222), (190, 180, 170), k / 5.0), 6), feather=60)
        m.paint("Solid (Overlap)", [(bx - bw * 0.05, by - 33), (bx + bw * 0.1, by - 33)], 4, (80, 100, 120),
                feather=70)
        m.paint("Solid (Overlap)", wavy((bx, by - 40), (bx, by - 40 - bw * 0.9), rng, amp=0.6), 3, (80, 62, 50),
                feather=70)
        m.paint("Solid (Overlap)", [(bx, by - 40 - bw * 0.9), (bx + bw / 2 + 6, by - 24)], 1.6, (100, 90, 80),
                feather=90, transparency=40)
        m.paint("Solid (Overlap)", [(bx, by - 40 - bw * 0.9), (bx - bw / 2, by - 22)], 1.6, (100, 90, 80),
                feather=90, transparency=50)
        for k in range(8):
            yy = by + 3 + k * 5
            m.paint("Solid (Overlap)", wavy((bx - bw / 2 + 10 + rng.uniform(-6, 6), yy), (bx + bw / 2 - 10, yy), rng,
                                            amp=2), 3, rng.vary(shade(col, 0.8), 10), transparency=50, shape="hbar")

    m.note("Gulls over the roofs.")
    for x, y in [(180, 80), (210, 60), (420, 95)]:
        m.pencil([(x - 8, y - 3), (x - 3, y - 5), (x, y), (x + 3, y - 5), (x + 8, y - 4)], (60, 60, 70), size=2)
    return m


@piece("girl-with-a-blue-scarf")
def girl_with_a_blue_scarf():
    rng = Rng(909)
    m = Macro("Girl with a Blue Scarf", """Girl with a Blue Scarf: a head-and-shoulders portrait in three-quarter
light: a warm ground, the face modelled in strokes around its form, hair in long
flowing strokes, the features drawn in last with a fine brush.""")
    cx, cy = 320, 200
    m.note("A warm ground, brushed loosely.")
    m.gradient((320, 200), (660, 480), (150, 110, 70), (50, 35, 30), kind="radial")
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 9321, size=48, spacing=30)
    lay_in(m, [(-5, -5), (645, -5), (645, 485), (-5, 485)], rng,
           lambda x, y: mix((150, 110, 70), (55, 40, 32), min(1, math.hypot(x - 320, y - 200) / 380.0)),
           style="Brushed Oils", size=32, angle=70, spacing=22, length=130, transparency=10, vary=12,
           angle_jitter=25, bow=10)
    m.air("Solid", [(cx + 40, cy - 40), (cx + 41, cy - 40)], 420, (200, 160, 110), transparency=70)
    m.note("The mass of the hair behind the face.")
    mass = smooth_closed([(cx - 15, cy - 112), (cx + 60, cy - 100), (cx + 95, cy - 30), (cx + 100, cy + 80),
                          (cx + 115, cy + 170), (cx + 40, cy + 150), (cx - 40, cy + 150), (cx - 120, cy + 165),
                          (cx - 100, cy + 60), (cx - 92, cy - 40), (cx - 70, cy - 95)], 5)
    m.poly_mask(mass)
    m.gradient((cx, cy - 110), (cx, cy + 170), (90, 55, 30), (40, 22, 15))
    m.op("RemoveMask")
    m.note("Shoulders and the scarf.")
    body = smooth_closed([(40, 490), (90, 420), (180, 385), (270, 362), (320, 358), (370, 362), (460, 385),
                          (550, 420), (600, 490)], 5)
    m.poly_mask(body)
    m.gradient((250, 360), (450, 480), (70, 90, 150), (20, 30, 70))
    m.note("The cloth over the shoulders in strokes that follow its folds, lit from the left.")
    for k in range(240):
        x = rng.uniform(50, 600)
        y = rng.uniform(372, 470)
        side = -1 if x < 320 else 1
        pts = curve((x, y), (x + side * 20, y + 30), (x + side * rng.uniform(10, 40), y + rng.uniform(50, 100)), n=6)
        lit = max(0.0, min(1.0, 1.0 - (x - 60) / 520.0 - (y - 380) / 300.0))
        c = mix((22, 32, 75), (95, 130, 200), lit * rng.uniform(0.7, 1.2))
        m.paint(rng.choice(["Solid (Overlap)", "Oil Pastels"]), pts, rng.uniform(6, 14), rng.vary(c, 12),
                transparency=rng.choice([15, 30, 45]), feather=80)
    for k in range(14):
        x = rng.uniform(80, 560)
        side = -1 if x < 320 else 1
        pts = curve((x, 395), (x + side * 25, 430), (x + side * 30, 485), n=8)
        m.paint("Solid (Overlap)", pts, rng.uniform(3, 6), (15, 22, 55), transparency=50, feather=90)
    m.op("RemoveMask")
    m.note("The neck, in shadow under the chin.")
    neck = [(298, 278), (342, 278), (356, 360), (284, 360)]
    m.poly_mask(neck, smooth=1)
    m.gradient((290, 300), (360, 360), (210, 160, 130), (140, 95, 80))
    lay_in(m, neck, rng, lambda x, y: mix(mix((200, 150, 125), (130, 85, 72), (x - 285) / 75.0), (110, 70, 60),
                                          max(0.0, (318 - y) / 60.0)), style="Solid (Overlap)", size=10, angle=92,
           spacing=5, length=40, vary=4, transparency=35, feather=90)
    m.air("Wet Solid", [(300, 300), (345, 302)], 26, (150, 100, 90), transparency=40)
    m.op("RemoveMask")
    scarf = smooth_closed([(230, 355), (300, 335), (360, 340), (420, 365), (400, 395), (320, 380), (250, 390)], 4)
    m.poly_mask(scarf)
    m.gradient((240, 350), (420, 390), (90, 160, 220), (30, 70, 140))
    for k in range(26):
        y = rng.uniform(340, 392)
        x0 = rng.uniform(225, 300)
        pts = curve((x0, y + 6), ((x0 + 420) / 2, y - 12 + (y - 340) * 0.3), (rng.uniform(360, 425), y + 4), n=8)
        m.paint("Solid (Overlap)", pts, rng.uniform(4, 8), rng.vary((120, 190, 240) if k % 2 else (40, 80, 150), 10),
                transparency=40)
    m.paint("Chalk", curve((250, 352), (320, 336), (400, 355), n=8), 4, (200, 230, 250), transparency=30)
    m.op("RemoveMask")

    m.note("The face: modelled in small strokes that turn with its planes, lit from the upper left.")
    face = smooth_closed([(cx, cy - 94), (cx + 58, cy - 70), (cx + 67, cy - 8), (cx + 60, cy + 28), (cx + 44, cy + 62),
                          (cx + 18, cy + 91), (cx, cy + 97), (cx - 18, cy + 92), (cx - 44, cy + 64), (cx - 60, cy + 30),
                          (cx - 66, cy - 10), (cx - 56, cy - 72)], 6)
    eyes = [(cx - 27, cy - 5), (cx + 27, cy - 5)]

    def light(x, y):
        """How lit the face is at (x, y): a rounded form with sockets, a nose and cheekbones."""
        nx, ny = (x - cx) / 72.0, (y - cy - 5) / 98.0
        nz = math.sqrt(max(0.05, 1 - nx * nx - ny * ny))
        v = (-0.45 * nx - 0.45 * ny + 0.77 * nz)
        for ex, ey in eyes:
            v -= 0.28 * math.exp(-((x - ex) ** 2 / 260.0 + (y - ey + 2) ** 2 / 120.0))
        v += 0.12 * math.exp(-((x - cx + 2) ** 2 / 40.0 + (y - cy - 20) ** 2 / 500.0))
        v -= 0.22 * math.exp(-((x - cx - 12) ** 2 / 50.0 + (y - cy - 25) ** 2 / 300.0))
        for side in (-1, 1):
            v += 0.1 * math.exp(-((x - cx - side * 40) ** 2 / 300.0 + (y - cy - 22) ** 2 / 150.0))
        v -= 0.08 * math.exp(-((y - cy - 100) ** 2) / 300.0)
        return max(0.0, min(1.0, v))

    def skin(x, y):
        t = light(x, y)
        return mix(mix((165, 110, 95), (210, 155, 130), min(1, t * 1.6)), (250, 218, 190), max(0, t * 1.6 - 0.6))

    def along(x, y):
        gx = light(x + 3, y) - light(x - 3, y)
        gy = light(x, y + 3) - light(x, y - 3)
        return math.degrees(math.atan2(gy, gx)) + 90

    m.poly_mask(face)
    m.feather_mask(5)
    m.gradient((cx - 30, cy - 30), (cx + 80, cy + 80), (235, 195, 165), (160, 108, 90), kind="radial", mid=120)
    for size, n, t in [(14, 220, 0), (7, 320, 30), (4, 420, 40)]:
        dabs(m, scatter_in(face, n, rng), rng, skin, style="Solid (Overlap)", size=size, length=size * 2.2,
             angle=along, angle_jitter=15, vary=5, transparency=t, feather=80)
    m.note("Warmth in the cheeks and the lips' shadow.")
    m.air("Solid", [(cx - 38, cy + 30), (cx - 36, cy + 32)], 38, (230, 130, 120), transparency=75)
    m.air("Solid", [(cx + 40, cy + 28), (cx + 41, cy + 30)], 30, (210, 120, 110), transparency=80)
    m.smear("Solid", arc(cx, cy, 40, 60, 90, 270, n=8), 16, transparency=50)
    m.op("RemoveMask")

    m.note("The hair: long strokes from the parting, falling past the face.")
    part = (cx - 15, cy - 100)
    for k in range(110):
        side = -1 if k % 2 else 1
        spread = rng.uniform(0, 1)
        if side < 0:
            path = [part, (cx - 70 - spread * 20, cy - 80), (cx - 85 - spread * 25, cy + 20),
                    (cx - 80 - spread * 40, cy + 140 + spread * 30)]
        else:
            path = [part, (cx + 55 + spread * 25, cy - 95), (cx + 85 + spread * 25, cy), (cx + 75 + spread * 45,
                                                                                        cy + 130 + spread * 40)]
        path = [(p[0] + rng.uniform(-6, 6), p[1] + rng.uniform(-4, 4)) for p in path]
        c = rng.choice([(70, 40, 25), (110, 65, 35), (45, 25, 20), (150, 95, 50)])
        m.paint("Solid (Overlap)", bezier(*path, n=10), rng.uniform(4, 9), rng.vary(c, 10), transparency=35,
                feather=60)
    for k in range(40):
        f = rng.uniform(1.02, 1.15)
        a0 = rng.uniform(185, 230)
        m.paint("Solid (Overlap)", arc(cx - 5, cy - 20, 74 * f, 84 * f, a0, a0 + rng.uniform(60, 120), n=8),
                rng.uniform(5, 9), rng.vary(rng.choice([(60, 35, 22), (95, 58, 32), (130, 85, 45)]), 10),
                transparency=30)
    m.smear("Dry Brush Heavy", bezier((cx - 60, cy - 80), (cx - 95, cy), (cx - 95, cy + 80), (cx - 100, cy + 160)),
            14, transparency=20)
    m.note("The hair swept from the parting over the forehead and the temples.")
    for k in range(70):
        side = 1 if k % 3 else -1
        f = rng.uniform(0, 1)
        if side > 0:
            path = [part, (cx + 5 + 25 * f, cy - 78 + 14 * f), (cx + 40 + 20 * f, cy - 60 + 25 * f),
                    (cx + 60 + 8 * f, cy - 25 + 45 * f)]
        else:
            path = [part, (cx - 30 - 15 * f, cy - 84 + 12 * f), (cx - 55 - 8 * f, cy - 58 + 25 * f),
                    (cx - 66, cy - 25 + 55 * f)]
        path = [(p[0] + rng.uniform(-3, 3), p[1] + rng.uniform(-3, 3)) for p in path]
        c = rng.choice([(70, 40, 25), (110, 65, 35), (55, 32, 22), (140, 90, 50)])
        m.paint("Solid (Overlap)", bezier(*path, n=10), rng.uniform(3, 7), rng.vary(c, 10), transparency=20,
                feather=70)
    m.note("Light in the hair where it turns over the crown, in strands of every length.")
    for k in range(16):
        o = rng.uniform(-4, 22)
        t0, t1 = rng.uniform(0.0, 0.25), rng.uniform(0.45, 0.9)
        strand = bezier((cx - 5 + o, cy - 100), (cx + 40 + o, cy - 100), (cx + 70 + o * 0.8, cy - 60),
                        (cx + 85 + o * 0.6, cy + 10), n=12)
        m.paint("Solid (Overlap)", strand[int(t0 * 12):int(t1 * 12) + 1], rng.uniform(1.5, 3.5),
                rng.vary((205, 155, 100), 14), transparency=rng.choice([35, 50, 65]), feather=85)

    m.note("The features, with a fine brush: brows, eyes, nose and mouth.")
    for (ex, ey), tilt in zip(eyes, (1, -1)):
        brow = curve((ex - 16, ey - 13 + tilt), (ex - 1, ey - 21), (ex + 15, ey - 15 - tilt), n=8)
        for j in range(5):
            seg = brow[j + rng.randint(0, 1):j + 4]
            m.paint("Solid (Overlap)", seg, rng.uniform(1.8, 3.5) * (1.2 - j * 0.12), rng.vary((75, 48, 32), 8),
                    transparency=rng.choice([15, 30, 45]), feather=85)
        m.ellipse_mask(ex - 12, ey - 6, ex + 12, ey + 6)
        m.feather_mask(2)
        m.tint((225, 215, 205), transparency=25)
        m.gradient((ex - 2, ey - 2), (ex + 7, ey + 7), (110, 140, 160), (50, 65, 80), kind="radial", transparency=20)
        m.op("RemoveMask")
        m.paint("Solid (Overlap)", [(ex - 1, ey - 1), (ex + 1, ey)], 7, (85, 110, 130), feather=80)
        m.paint("Solid (Overlap)", [(ex, ey), (ex + 0.5, ey)], 3.5, (25, 22, 28), feather=70)
        m.paint("Solid (Overlap)", curve((ex - 13, ey + 1), (ex - 2, ey - 9), (ex + 13, ey - 1), n=6), 2.6,
                (60, 38, 32), feather=85, transparency=10)
        m.paint("Solid (Overlap)", curve((ex - 10, ey + 4), (ex, ey + 7), (ex + 10, ey + 4), n=5), 1.8,
                (160, 110, 95), feather=90, transparency=55)
        m.paint("Solid (Overlap)", curve((ex - 12, ey - 9), (ex, ey - 14), (ex + 12, ey - 9), n=5), 4,
                (175, 125, 105), feather=90, transparency=60)
        m.paint("Solid", [(ex + 2, ey - 2)], 2, (250, 250, 245), feather=60)
    m.note("The nose by its shadow side and the soft shadow under it; a light on its tip.")
    m.paint("Solid (Overlap)", curve((cx + 9, cy + 2), (cx + 15, cy + 25), (cx + 11, cy + 42), n=6), 5,
            (175, 120, 100), feather=90, transparency=45)
    m.paint("Solid (Overlap)", curve((cx - 9, cy + 46), (cx + 2, cy + 52), (cx + 13, cy + 45), n=6), 3.5,
            (150, 95, 80), feather=90, transparency=40)
    m.paint("Solid (Overlap)", [(cx + 8, cy + 44), (cx + 10, cy + 45)], 3, (120, 75, 65), feather=90,
            transparency=35)
    m.paint("Solid (Overlap)", [(cx + 1, cy + 36), (cx + 3, cy + 38)], 4, (250, 225, 205), feather=90,
            transparency=30)
    m.note("The mouth: the upper lip in shadow, the lower lip catching the light.")
    m.paint("Solid (Overlap)", curve((cx - 20, cy + 65), (cx - 2, cy + 57), (cx + 19, cy + 63), n=8), 5,
            (175, 88, 85), feather=85, transparency=10)
    m.paint("Solid (Overlap)", curve((cx - 15, cy + 68), (cx, cy + 77), (cx + 15, cy + 67), n=8), 6,
            (205, 115, 105), feather=85, transparency=10)
    m.paint("Solid (Overlap)", curve((cx - 19, cy + 65), (cx, cy + 67), (cx + 18, cy + 64), n=8), 1.8,
            (105, 50, 50), feather=90, transparency=20)
    m.paint("Solid (Overlap)", [(cx - 5, cy + 71), (cx + 4, cy + 71)], 2.5, (245, 190, 175), feather=90,
            transparency=40)
    m.paint("Solid (Overlap)", curve((cx - 12, cy + 82), (cx, cy + 85), (cx + 12, cy + 82), n=5), 5,
            (170, 115, 100), feather=90, transparency=60)
    m.note("Highlights last: forehead, nose, lip and the light on the hair.")
    for x, y, sz in [(cx - 25, cy - 55, 10), (cx - 4, cy + 70, 3), (cx - 45, cy + 20, 8)]:
        m.air("Solid", [(x, y), (x + 2, y + 1)], sz * 2, (255, 235, 215), transparency=60)
    m.sharpen([(cx - 40, cy - 5), (cx + 40, cy - 5)], 24, pressure=60)
    return m


@piece("tabby-cat")
def tabby_cat():
    rng = Rng(1010)
    m = Macro("Tabby Cat", """Tabby Cat: a ginger tabby sitting on a red cushion, its fur laid in short strokes
around the body, stripes over them, green eyes and whiskers drawn last.""")
    m.note("A soft grey-green room behind.")
    m.gradient((320, 0), (320, 480), (150, 160, 140), (90, 95, 85))
    room = lambda x, y: mix((155, 165, 145), (90, 95, 85), y / 480.0)
    lay_in(m, [(-5, -5), (645, -5), (645, 485), (-5, 485)], rng, room, style="Oil Pastels", size=30, angle=60,
           spacing=26, length=120, transparency=10, vary=10, angle_jitter=30, bow=10)
    lay_in(m, [(-5, -5), (645, -5), (645, 485), (-5, 485)], rng, room, style="Solid (Overlap)", size=28, angle=-30,
           spacing=32, length=90, transparency=75, vary=12, feather=95, angle_jitter=30, bow=10)
    m.air("Solid", [(320, 160), (321, 160)], 360, (200, 195, 170), transparency=75)
    m.note("The cushion, with its own shadow.")
    cushion = smooth_closed([(120, 396), (320, 368), (520, 390), (552, 418), (430, 434), (300, 444), (95, 438)], 5)
    m.air("Wet Solid", [(110, 446), (520, 438)], 36, (90, 80, 80), transparency=20)
    m.poly_mask(cushion)
    m.gradient((250, 380), (350, 480), (200, 60, 50), (100, 20, 25))
    lay_in(m, cushion, rng, lambda x, y: (180, 45, 40), style="Solid (Overlap)", size=10, angle=-5, spacing=7,
           length=80, transparency=40, vary=18, bow=6)
    m.paint("Chalk", smooth_open([(140, 402), (320, 374), (500, 398)], 5), 5, (240, 140, 110), transparency=20)
    m.op("RemoveMask")

    cx = 320
    m.note("The cat blocked in first, head and body together, in broad strokes.")
    block_in(m, 1011, size=26, spacing=16, region=[(cx - 96, 412), (cx - 98, 300), (cx - 76, 190), (cx - 74, 110),
                                                   (cx - 60, 62), (cx - 22, 96), (cx + 22, 96), (cx + 60, 62),
                                                   (cx + 74, 110), (cx + 76, 190), (cx + 98, 300), (cx + 96, 412)])
    m.note("The tail curled round the front paws.")
    tail = bezier((390, 410), (500, 420), (520, 340), (470, 300), n=14)
    m.paint("Solid (Overlap)", tail, 26, (200, 110, 40))
    for i in range(1, len(tail) - 1, 2):
        x, y = tail[i]
        m.paint("Solid (Overlap)", dab_stroke(x, y, 90, 20, rng), 5, (120, 60, 25), transparency=20)
    m.note("The body: a pear of fur, strokes growing out from the spine.")
    body = smooth_closed([(cx, 170), (cx + 60, 200), (cx + 95, 290), (cx + 100, 370), (cx + 70, 415), (cx - 70, 415),
                          (cx - 100, 370), (cx - 95, 290), (cx - 60, 200)], 6)
    m.poly_mask(body)
    m.gradient((cx - 40, 240), (cx + 100, 400), (230, 150, 70), (140, 70, 25), kind="radial")
    fur(m, rng, body, (cx, 230), lambda x, y: mix((235, 160, 80), (150, 75, 30), min(1, (x - cx + 60) / 200.0 + 0.1)),
        n=500, length=12, size=4)
    m.note("Stripes over the fur, following the body round.")
    for k in range(10):
        y = 235 + k * 18 + rng.uniform(-4, 4)
        w = 62 + (y - 200) * 0.28
        for side in (-1, 1):
            pts = arc(cx, y - 30, w, 42, 90 - side * 30, 90 - side * rng.uniform(70, 85), n=6)
            m.paint("Solid (Overlap)", rng.jitter(pts, 1.5), rng.uniform(3, 7), rng.vary((125, 60, 25), 10),
                    transparency=25)
            m.paint("Solid (Overlap)", [pts[-1], (pts[-1][0] + side * 6, pts[-1][1] + 4)], 2, (125, 60, 25),
                    transparency=40)
    m.op("RemoveMask")
    m.note("The white chest and the front paws.")
    chest = smooth_closed([(cx - 30, 230), (cx + 30, 230), (cx + 40, 300), (cx + 20, 380), (cx - 20, 380),
                           (cx - 40, 300)], 5)
    m.poly_mask(chest)
    m.feather_mask(6)
    m.gradient((cx - 20, 240), (cx + 40, 380), (250, 242, 228), (215, 195, 170))
    fur(m, rng, chest, (cx, 230), lambda x, y: (250, 242, 230), n=220, length=10, size=3, transparency=10)
    fur(m, rng, chest, (cx, 230), lambda x, y: (205, 180, 150), n=60, length=8, size=2, transparency=40)
    m.op("RemoveMask")
    for px in (cx - 32, cx + 32):
        paw = ellipse(px, 405, 24, 13, n=14)
        m.air("Wet Solid", [(px - 18, 416), (px + 18, 416)], 12, (150, 120, 100), transparency=55)
        fur(m, rng, paw, (px, 396), lambda x, y: mix((250, 244, 232), (205, 185, 160), (y - 392) / 26.0), n=70,
            length=7, size=3, transparency=10)
        for t in (-8, 0, 8):
            m.paint("Solid (Overlap)", curve((px + t * 1.1, 400), (px + t * 1.25, 407), (px + t * 1.1, 414), n=4),
                    rng.uniform(1.8, 2.6), (175, 150, 125), feather=90, transparency=45)

    m.note("The head: a round mask, fur from the nose outward, ears and stripes.")
    hx, hy = cx, 150
    for side in (-1, 1):
        ear = [(hx + side * 20, hy - 45), (hx + side * 62, hy - 95), (hx + side * 70, hy - 20)]
        lay_in(m, ear, rng, lambda x, y: mix((215, 130, 60), (150, 80, 35), (y - hy + 95) / 75.0), style="Oil Pastels",
               size=7, angle=-60 * side, spacing=4, length=30, transparency=10, vary=12)
        inner = [(hx + side * 32, hy - 45), (hx + side * 58, hy - 80), (hx + side * 60, hy - 35)]
        dabs(m, scatter_in(inner, 14, rng), rng, lambda x, y: (235, 170, 160), style="Solid (Overlap)", size=4,
             length=10, angle=-65 * side, angle_jitter=10, transparency=35)
        m.paint("Solid (Overlap)", [(hx + side * 26, hy - 48), (hx + side * 60, hy - 93), (hx + side * 68, hy - 28)],
                2.5, (120, 62, 28), feather=90, transparency=55)
    head = ellipse(hx, hy, 78, 66, n=30)
    m.poly_mask(head)
    m.gradient((hx - 30, hy - 30), (hx + 80, hy + 60), (235, 160, 80), (150, 80, 30), kind="radial")
    fur(m, rng, head, (hx, hy + 20), lambda x, y: mix((240, 170, 90), (160, 85, 35), min(1, (x - hx + 50) / 160.0)),
        n=380, length=9, size=3)
    for k, (a, ln) in enumerate([(-100, 34), (-80, 36), (-120, 26), (-60, 26)]):
        x0, y0 = hx + (k - 1.5) * 9, hy - 60
        m.paint("Solid (Overlap)", [(x0, y0), (x0 + math.cos(math.radians(a)) * ln * 0.3, y0 + 14),
                                    (x0 + (k - 1.5) * 3, y0 + ln)], 4, (125, 60, 25), transparency=15)
    fur(m, rng, ellipse(hx, hy + 35, 38, 24, n=16), (hx, hy + 30), lambda x, y: (245, 235, 220), n=80, length=7,
        size=3, transparency=10)
    m.op("RemoveMask")
    m.note("Eyes, nose and mouth, then the whiskers.")
    for side in (-1, 1):
        ex, ey = hx + side * 30, hy - 2
        m.ellipse_mask(ex - 15, ey - 11, ex + 15, ey + 11)
        m.gradient((ex, ey - 4), (ex + 14, ey + 8), (180, 210, 80), (70, 120, 40), kind="radial")
        m.op("RemoveMask")
        m.paint("Solid", [(ex, ey - 8), (ex, ey + 8)], 6, (15, 20, 10), feather=40)
        m.paint("Solid (Overlap)", arc(ex, ey, 15, 11, 150, 390, n=14), rng.uniform(2.2, 3), (60, 35, 18),
                feather=85, transparency=20)
        m.paint("Solid", [(ex + side * -5, ey - 5)], 3, (255, 255, 255))
    nose = [(hx - 10, hy + 22), (hx + 10, hy + 22), (hx, hy + 33)]
    m.freehand(nose, (220, 130, 130), (150, 80, 80), mode=2, size=2)
    m.paint("Solid (Overlap)", curve((hx, hy + 33), (hx - 1, hy + 42), (hx - 10, hy + 46), n=5), 2.4, (95, 55, 42),
            feather=85, transparency=15)
    m.paint("Solid (Overlap)", curve((hx, hy + 38), (hx + 3, hy + 44), (hx + 10, hy + 46), n=5), 2.2, (95, 55, 42),
            feather=85, transparency=25)
    for side in (-1, 1):
        for k in range(4):
            y0 = hy + 34 + k * 4
            m.paint("Solid (Overlap)", curve((hx + side * 16, y0), (hx + side * 60, y0 - 6 + k * 2),
                                             (hx + side * 105, y0 - 10 + k * 7), n=8),
                    rng.uniform(1.4, 2.2), (245, 245, 238), feather=95, transparency=rng.choice([35, 45, 55]))
    return m


@piece("blue-rhythm")
def blue_rhythm():
    rng = Rng(1111)
    m = Macro("Blue Rhythm", """Blue Rhythm: an abstract of sweeping gestures. Broad blue arcs over a warm
ground, glazes and crossing lines laid with the merge modes, the picture turned a
quarter at a time while it is painted, and an inverted disc at its heart.""")
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 3035, size=90, spacing=56)
    m.note("A warm ground of crossing strokes.")
    lay_in(m, [(-5, -5), (645, -5), (645, 485), (-5, 485)], rng, lambda x, y: (230, 215, 185), style="Chalk",
           size=36, angle=35, spacing=40, length=200, transparency=40, vary=16)
    m.note("Broad arcs in blue, swept in one movement each and dragged wet.")
    for k in range(7):
        r = 170 + k * 38
        pts = arc(40, 520, r * 1.25, r, 270, 360, n=18)
        c = [(25, 50, 130), (45, 90, 175), (70, 130, 205), (20, 35, 95), (90, 160, 220), (40, 70, 150),
             (110, 170, 225)][k]
        m.paint("Solid (Overlap)", rng.jitter(pts, 3), rng.uniform(22, 34), c, transparency=15, feather=70)
        m.paint("Oil Paint", [(p[0] + 5, p[1] + 5) for p in pts], 14, rng.vary(c, 20))
    m.smear("Dry Brush Heavy", arc(40, 520, 330, 265, 275, 355, n=16), 30)
    m.note("Each arc worked along its length with short strokes of its own blues.")
    for k in range(7):
        r = 170 + k * 38
        c = [(25, 50, 130), (45, 90, 175), (70, 130, 205), (20, 35, 95), (90, 160, 220), (40, 70, 150),
             (110, 170, 225)][k]
        for j in range(34):
            a = rng.uniform(272, 358)
            x, y = 40 + math.cos(math.radians(a)) * r * 1.25, 520 + math.sin(math.radians(a)) * r
            m.paint(rng.choice(["Oil Pastels", "Brushed Oils"]), dab_stroke(x, y, a + 90, rng.uniform(20, 40), rng, 0.3),
                    rng.uniform(6, 14), shade(rng.vary(c, 14), rng.uniform(0.8, 1.25)), transparency=20)
    m.note("Warm lines across the arcs, in a rhythm of their own.")
    for k in range(7):
        y = 150 + k * 26
        pts = [(x, y + 30 * math.sin(x / 70.0 + k * 0.3)) for x in range(-10, 660, 30)]
        m.paint(["Marker", "WaterColor", "Crayon"][k % 3], pts, rng.uniform(8, 16),
                [(240, 120, 40), (200, 40, 60), (250, 200, 50)][k % 3])
    m.note("A ribbon of lines, one for each way of merging colour.")
    modes = ["red", "green", "blue", "cyan", "magenta", "yellow", "black", "hue", "saturation", "luminance",
             "difference", "additive", "subtractive", "iflighter", "ifdarker", "texturize", "multiply", "filter",
             "color"]
    for i, mode in enumerate(modes):
        pts = [(x, 150 + i * 7 - 40 * math.sin(x / 90.0) - 20 * math.sin(x / 37.0 + 1)) for x in range(-10, 660, 20)]
        c = [(250, 60, 40), (40, 200, 120), (40, 80, 230), (250, 220, 60), (120, 40, 160)][i % 5]
        m.paint("Solid", pts, 5, c, merge=mode)
    m.note("A quick turn of the canvas: one distorting sweep on its side, two lines upside down.")
    m.op("Rotate270")
    m.paint("Distort", smooth_open([(240, 40), (220, 320), (250, 600)], 3), 40, (0, 0, 0))
    m.op("Rotate270")
    m.pencil(wavy((40, 450), (600, 60), rng, amp=20, step=60), (20, 20, 40), size=3, style="Dotted")
    m.pencil(wavy((60, 470), (620, 80), rng, amp=20, step=60), (250, 240, 220), size=4, style="Scatter")
    m.op("Rotate180")
    m.note("Upright again: a disc inverted into its complement, its rim softened.")
    m.ellipse_mask(330, 110, 490, 270)
    m.feather_mask(10)
    m.op("Invert")
    m.op("RemoveMask")
    m.soften(arc(410, 190, 80, 80, 0, 360, n=30), 14, pressure=100)
    m.note("Small figures as counterpoint: a scattered ring and a dotted one.")
    m.freehand(ellipse(560, 400, 45, 45, n=16), (250, 230, 150), (30, 40, 90), mode=0, style="Scatter", size=8)
    m.freehand(ellipse(110, 90, 35, 35, n=16), (250, 200, 120), (200, 50, 40), mode=2, style="Dotted", size=6,
               transparency=30)
    m.note("A beat of short flat-brush marks along the arcs, like notes on a stave.")
    for k in range(200):
        t = k / 200.0
        r = 200 + 200 * ((k * 37) % 11) / 11.0
        a = math.radians(275 + 80 * t)
        x, y = 40 + math.cos(a) * r * 1.25, 520 + math.sin(a) * r
        c = rng.choice([(250, 245, 230), (20, 30, 70), (240, 120, 40)])
        m.paint("Solid (Overlap)", dab_stroke(x, y, math.degrees(a) + 90, rng.uniform(10, 22), rng, 0.4),
                rng.uniform(8, 14), c, shape=rng.choice(["slash", "backslash"]), transparency=10)
    for k in range(40):
        x, y = 470 + (k % 8) * 18, 380 + (k // 8) * 18
        m.paint("Dots", [(x + rng.uniform(-2, 2), y + rng.uniform(-2, 2))], rng.uniform(4, 8),
                rng.choice([(30, 60, 150), (240, 120, 40), (250, 200, 50)]), transparency=20)
    m.note("Glazes and sprays over everything.")
    m.air("Wet Scatter", arc(40, 520, 420, 340, 280, 350, n=10), 50, (80, 140, 220), transparency=50)
    m.air("Scatter", [(520, 60), (600, 120)], 50, (250, 250, 240), transparency=40)
    m.air("Wet Solid", [(200, 420), (320, 440)], 50, (240, 160, 80), transparency=50)
    m.paint("Colorizer", arc(40, 520, 260, 210, 280, 350, n=12), 40, (30, 90, 200), transparency=30)
    m.paint("Sponge", arc(410, 190, 120, 120, 200, 300, n=12), 30, (255, 40, 40), transparency=20)
    m.paint("Smudgy Marker", wavy((470, 440), (600, 430), rng, amp=4), 10, (200, 180, 160), transparency=30)
    m.smear("Dry Brush Light", wavy((0, 240), (640, 250), rng, amp=30), 24)
    m.sharpen(wavy((0, 100), (640, 380), rng, amp=20), 30, pressure=80)
    return m


def logo_corner(m, rng, colour, rx=390, ry=58):
    """Lightens the lower right corner, where the saver stamps its logo, with strokes
    that fill a rounded patch and fade toward its edge, so the logo's red reads at
    the end."""
    saved = m.zoom_scale, m.zoom_dx, m.zoom_dy
    m.zoom_scale, m.zoom_dx, m.zoom_dy = 1.0, 0.0, 0.0
    y = HEIGHT - ry
    while y < HEIGHT + 6:
        t = min(1.0, (HEIGHT - y) / float(ry))
        x0 = WIDTH - rx * math.sqrt(max(0.0, 1 - t * t)) + rng.uniform(-12, 12)
        m.paint("Oil Pastels", wavy((x0, y), (WIDTH + 6, y + rng.uniform(-2, 2)), rng, amp=1.5), rng.uniform(9, 13),
                rng.vary(colour, 8), transparency=int(max(0, 55 * (t - 0.55) / 0.45)), feather=70)
        m.paint("Solid (Overlap)", wavy((x0 + 20, y + 2), (WIDTH + 6, y + 1), rng, amp=1.5), rng.uniform(5, 8),
                rng.vary(shade(colour, 0.9), 10), transparency=int(max(30, 80 * (t - 0.4))), feather=80)
        y += 4
    m.zoom_scale, m.zoom_dx, m.zoom_dy = saved


def touches(m, rng, box, colour, n=24):
    """A few soft marks inside a box, so that a run of quiet commands is not a pause."""
    x0, y0, x1, y1 = box
    dabs(m, scatter_in([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], n, rng), rng, lambda x, y: colour,
         style="Oil Pastels", size=10, length=50, angle=0, angle_jitter=8, transparency=70)


@piece("colour-fields")
def colour_fields():
    rng = Rng(1212)
    m = Macro("Colour Fields", """Colour Fields: an abstract of glowing rectangles stacked on a dark ground, each
brushed in layers, then floated, copied, mirrored, regrouped and merged back, the way
a painter tries a composition out.""")
    m.note("A deep ground.")
    m.gradient((320, 0), (320, 480), (60, 30, 45), (25, 20, 35))
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 3042)
    lay_in(m, [(-5, -5), (645, -5), (645, 485), (-5, 485)], rng, lambda x, y: (55, 30, 45), style="Brushed Oils",
           size=30, angle=90, spacing=20, length=120, transparency=20, vary=10)

    def field(x0, y0, x1, y1, base, edge):
        m.rect_mask(x0, y0, x1, y1)
        m.feather_mask(14, kind=1, level=60)
        m.gradient(((x0 + x1) / 2, y0), ((x0 + x1) / 2, y1), shade(base, 1.15), shade(base, 0.8))
        poly = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        lay_in(m, poly, rng, lambda x, y: base, style="Solid (Overlap)", size=18, angle=0, spacing=10,
               length=(x1 - x0) * 0.8, transparency=50, vary=18, bow=4)
        dabs(m, scatter_in(poly, int((x1 - x0) * (y1 - y0) / 900), rng), rng, lambda x, y: edge,
             style="Scatter (Overlap)", size=14, length=40, angle=0, angle_jitter=25, transparency=75, feather=80)
        m.air("Solid", [(x0 + 10, (y0 + y1) / 2), (x1 - 10, (y0 + y1) / 2)], (y1 - y0) * 0.5, edge,
              transparency=80)
        m.smear("Dry Brush Medium", wavy((x0, (y0 + y1) / 2), (x1, (y0 + y1) / 2), rng, amp=6), (y1 - y0) * 0.4,
                transparency=30)
        lay_in(m, poly, rng, lambda x, y: mix(base, edge, 0.3 + 0.3 * math.sin(x / 60.0)), style="Oil Pastels",
               size=12, angle=0, spacing=7, length=90, transparency=55, vary=16, bow=3, angle_jitter=4)
        m.op("RemoveMask")

    m.note("Three fields, brushed in layers inside soft-edged masks.")
    field(70, 40, 570, 170, (220, 90, 40), (250, 170, 70))
    field(70, 190, 570, 300, (150, 40, 60), (200, 80, 90))
    field(70, 320, 570, 440, (240, 180, 60), (255, 230, 140))

    m.note("The top field floated, feathered, copied and turned over; copies grouped, locked and ordered.")
    m.rect_mask(70, 40, 570, 170)
    m.op("ObjectFromMask")
    m.feather_object(12)
    m.op("DuplicateObjects")
    m.op("MirrorHorizontally")
    m.op("GroupObjects")
    m.op("ObjectLock")
    m.op("OrderObjectsDown")
    m.op("OrderObjectsToTop")
    m.op("ObjectUnLock")
    m.op("UnGroupObjects")
    m.op("OrderObjectsToBottom")
    m.op("OrderObjectsUp")
    m.op("ObjectCombineObjects")
    m.tint((255, 120, 60), transparency=70, merge="luminance")
    m.op("CombineSelObjects")

    m.note("A trial float of the middle field, thrown away again.")
    m.rect_mask(70, 190, 570, 300)
    m.op("ObjectFromMask")
    m.tint((0, 0, 0), transparency=50)
    m.op("DeleteObjects")
    m.op("EditUndo")
    m.op("MaskUndo")

    m.note("The lower field flipped end over end inside its selection.")
    m.rect_mask(70, 320, 570, 440)
    m.op("MirrorDiagonally")
    m.op("RemoveMask")
    touches(m, rng, (70, 320, 570, 440), (255, 230, 140))
    m.note("The dark ground picked by its colour, holes filled, softened and deepened.")
    m.smart_mask(20, 20, (55, 30, 45), mode=2, tolerance=18, softness=40)
    m.op("RemoveHoles")
    touches(m, rng, (10, 10, 630, 35), (70, 35, 55))
    m.op("MergeMask")
    m.op("InvertMask")
    m.op("InvertMask")
    m.tint((30, 15, 40), transparency=50, merge="multiply")
    m.op("RemoveMask")
    m.note("Thin white seams cut between the fields.")
    m.rect_mask(70, 178, 570, 181)
    m.rect_mask(70, 308, 570, 311)
    m.op("Cut")
    m.op("RemoveMask")
    touches(m, rng, (70, 190, 570, 300), (200, 80, 90))
    m.eraser_strokes = None
    m.erase("Airbrush Undo", [(80, 60), (200, 60)], 20)
    m.erase("Undo", [(80, 460), (200, 460)], 20)
    m.erase("White", [(70, 455), (570, 455)], 3, colour=(240, 220, 200), transparency=60)
    m.erase("Background", [(70, 25), (570, 25)], 3, colour=(240, 220, 200), transparency=60)
    m.note("Settled: every float merged down, the undo kept so far let go, the picture kept whole and closed.")
    m.op("CombineObjects")
    m.op("EditApply")
    m.note("The seams worked over, broken and soft.")
    for y in (180, 310):
        m.paint("Solid (Overlap)", wavy((64, y), (576, y + rng.uniform(-1, 1)), rng, amp=0.8), 7, (50, 28, 42),
                transparency=10, feather=70)
        x = 70
        while x < 560:
            run = rng.uniform(60, 140)
            m.paint("Oil Paint", wavy((x, y + rng.uniform(-1, 1)), (min(570, x + run), y + rng.uniform(-1, 1)), rng,
                                      amp=0.8), rng.uniform(1.5, 4), rng.vary((225, 200, 180), 12),
                    transparency=rng.choice([35, 50, 65]), feather=85)
            x += run * rng.uniform(0.8, 1.0)
    glow = [(70, 40, 570, 170, (250, 170, 70)), (70, 190, 570, 300, (200, 80, 90)), (70, 320, 570, 440, (255, 230, 140))]
    for x0, y0, x1, y1, edge in glow[:2]:
        dabs(m, scatter_in([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], 30, rng), rng, lambda x, y: edge,
             style="Oil Pastels", size=10, length=50, angle=0, angle_jitter=8, transparency=70)
    m.rect_mask(0, 0, 639, 479)
    m.op("CropToMask")
    m.op("RemoveMask")
    for x0, y0, x1, y1, edge in glow[2:]:
        dabs(m, scatter_in([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], 30, rng), rng, lambda x, y: edge,
             style="Oil Pastels", size=10, length=50, angle=0, angle_jitter=8, transparency=70)
    m.op("CloseImage")
    return m


@piece("evening-lake")
def evening_lake():
    rng = Rng(1313)
    m = Macro("Evening Lake", """Evening Lake: the sun going down behind dark hills, the sky graded from night
blue to gold, the sun's track broken on the water and reeds black against the light.""")
    water = 300
    m.note("A graded sky, worked over in long strokes of its own colours.")
    m.gradient((320, 0), (320, water), (24, 32, 96), (250, 150, 70), mid=150)
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 3049)
    sky = vertical_band(0, water, [(0, (30, 36, 100)), (0.45, (120, 70, 120)), (0.75, (230, 120, 80)),
                                   (1, (250, 170, 90))])
    m.rect_mask(0, 0, 639, water)
    lay_in(m, [(-5, -5), (645, -5), (645, water + 3), (-5, water + 3)], rng, sky, style="Oil Paint", size=16,
           angle=0, spacing=9, length=150, transparency=10, vary=10, bow=4)
    m.note("Long clouds, lit from beneath.")
    for k in range(16):
        y = rng.uniform(50, 200)
        x = rng.uniform(-40, 560)
        pts = wavy((x, y), (x + rng.uniform(80, 200), y + rng.uniform(-3, 3)), rng, amp=2)
        body = mix((70, 50, 100), (150, 75, 95), y / 200.0)
        m.paint("Solid (Overlap)", pts, rng.uniform(8, 14), rng.vary(body, 8), transparency=40, feather=95)
        m.paint("Oil Paint", pts[1:], rng.uniform(6, 10), rng.vary(body, 8))
        m.paint("Solid", [(p[0], p[1] + 5) for p in pts[1:-1]], 6, (250, 160, 105), transparency=55, feather=99)
    m.air("Scatter", [(40, 60), (120, 50), (200, 70), (260, 55)], 30, (230, 200, 220), transparency=88)
    m.op("RemoveMask")
    m.note("The low sun, masked clean, and its haze.")
    m.ellipse_mask(380, 200, 460, 280)
    m.gradient((420, 240), (460, 240), (255, 250, 210), (255, 190, 90), kind="radial")
    m.op("RemoveMask")
    m.air("Solid", [(420, 240), (421, 240)], 220, (255, 170, 80), transparency=65, merge="filter")

    m.note("Dark hills, their crests caught by the last light.")
    hills = [(0, 300), (0, 230), (60, 200), (130, 215), (210, 180), (300, 230), (360, 250), (420, 265),
             (520, 220), (600, 240), (640, 225), (640, 300)]
    m.poly_mask(hills)
    lay_in(m, hills, rng, lambda x, y: mix((55, 38, 68), (32, 24, 48), (y - 180) / 120.0), style="Solid (Overlap)",
           size=15, angle=25, spacing=6, length=60, vary=8, feather=60, angle_jitter=10)
    lay_in(m, hills, rng, lambda x, y: mix((60, 40, 70), (30, 22, 45), (y - 180) / 120.0), style="Solid (Overlap)",
           size=8, angle=-20, spacing=6, length=40, transparency=40, vary=10)
    crest = hills[1:-1]
    for i in range(len(crest) - 1):
        if crest[i + 1][1] > crest[i][1] and crest[i][0] > 200:
            m.paint("Chalk", line_pts((crest[i][0], crest[i][1] + 4), (crest[i + 1][0], crest[i + 1][1] + 4), 10), 5,
                    (190, 105, 80), transparency=55)
    m.op("RemoveMask")

    m.note("The lake: a darker mirror of the sky, ripples laid across it.")
    m.rect_mask(0, water, 639, 479)
    m.gradient((320, water), (320, 479), (200, 120, 80), (20, 24, 70), mid=100)
    lakec = vertical_band(water, 480, [(0, (190, 110, 90)), (0.4, (90, 60, 100)), (1, (20, 24, 70))])
    lay_in(m, [(-5, water), (645, water), (645, 485), (-5, 485)], rng, lakec, style="Solid (Overlap)", size=6,
           angle=0, spacing=5, length=90, transparency=40, vary=12, shape="hbar")
    m.note("The sun's track: strokes that break up as they come near.")
    for k in range(70):
        y = rng.uniform(water + 4, 470)
        t = (y - water) / 180.0
        w = 20 + 90 * t
        x = 420 + rng.uniform(-w, w) * rng.uniform(0.3, 1)
        ln = rng.uniform(8, 30) * (0.5 + t)
        c = rng.choice([(255, 210, 120), (255, 180, 90), (250, 230, 170)])
        m.paint("Oil Paint" if k % 3 == 0 else "Solid (Overlap)", [(x - ln / 2, y), (x + ln / 2, y + 1)],
                2 + 4 * t, c, transparency=20 + int(30 * t))
    m.smear("Dry Brush Light", [(300, water + 20), (540, water + 22)], 16)
    m.op("RemoveMask")
    m.note("Reeds in the foreground, last and darkest.")
    for k in range(60):
        x = rng.uniform(-10, 230) if k % 3 else rng.uniform(540, 650)
        y = rng.uniform(440, 485)
        h = rng.uniform(40, 120)
        lean = rng.uniform(-12, 18)
        twig(m, curve((x, y), (x + lean * 0.3, y - h * 0.6), (x + lean, y - h), n=5), (15, 12, 25), size=2)
        if k % 6 == 0:
            m.paint("Solid", [(x + lean, y - h), (x + lean * 1.05, y - h - 14)], 5, (20, 15, 25))
    return m


@piece("garden-window")
def garden_window():
    rng = Rng(1414)
    m = Macro("Garden Window", """Garden Window: a summer garden seen through an open window: sky and trees
beyond, a lawn with flower beds, the sun floated as an object and copied, foliage
dabbed and smudged, then the painted window frame over it all.""")
    m.note("The sky beyond, and the far trees.")
    m.gradient((320, 0), (320, 260), (120, 170, 230), (225, 235, 240))
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 3056)
    sky = vertical_band(0, 260, [(0, (120, 170, 230)), (1, (220, 232, 240))])
    lay_in(m, [(-5, -5), (645, -5), (645, 265), (-5, 265)], rng, sky, style="Solid (Overlap)", size=18, angle=-5,
           spacing=11, length=100, transparency=50, vary=8)
    m.note("The sun, floated as an object, copied and warmed.")
    m.ellipse_mask(470, 50, 540, 120)
    m.gradient((500, 80), (545, 120), (255, 250, 215), (255, 225, 130), kind="radial")
    m.op("ObjectFromMask")
    m.op("DuplicateObjects")
    m.op("RemoveMask")
    m.tint((255, 200, 120), transparency=60)
    m.op("CombineObjects")
    m.air("Solid", [(505, 85), (506, 85)], 120, (255, 240, 190), transparency=70)
    m.note("A line of trees behind the lawn.")
    for k in range(12):
        tx = k * 56 + rng.uniform(-10, 10)
        ty = 262
        r = rng.uniform(34, 56)
        twig(m, [(tx, ty), (tx + rng.uniform(-3, 3), ty - r)], (70, 60, 45), size=4)
        foliage(m, rng, tx, ty - r * 1.1, r, r * 0.85, (45, 80, 45), (75, 120, 60), (140, 180, 90), density=0.8)
    m.note("The lawn, soft-edged, with strokes across it.")
    m.rect_mask(0, 250, 639, 479)
    m.feather_mask(24)
    m.gradient((320, 250), (320, 479), (120, 170, 70), (40, 90, 30), mid=110)
    lawn = vertical_band(250, 480, [(0, (130, 175, 80)), (1, (45, 95, 35))])
    lay_in(m, [(-5, 250), (645, 250), (645, 485), (-5, 485)], rng, lawn, style="Solid (Overlap)", size=12,
           angle=-3, spacing=8, length=60, transparency=45, vary=16)
    m.op("RemoveMask")
    m.note("Flower beds: foliage sponged in, then dots and crayon flowers, smudged together.")
    for bx, by, c in [(150, 330, (235, 80, 110)), (470, 345, (255, 225, 70)), (300, 410, (210, 130, 240))]:
        for k in range(14):
            x = bx + rng.uniform(-110, 110)
            y = by + rng.uniform(-20, 20)
            m.paint("Solid (Overlap)", dab_stroke(x, y, rng.uniform(-20, 20), 30, rng), 18, rng.vary((40, 85, 35), 12),
                    transparency=20, feather=80)
        m.paint("Sponge", [(bx - 100, by), (bx + 100, by)], 40, (60, 140, 40), transparency=30)
        for k in range(90):
            x = bx + rng.uniform(-110, 110)
            y = by + rng.uniform(-24, 18)
            m.paint("Dots" if k % 3 else "Scatter (Overlap)", [(x, y), (x + rng.uniform(-4, 4), y + rng.uniform(-3, 3))],
                    rng.uniform(5, 9), rng.vary(shade(c, rng.uniform(0.8, 1.25)), 10))
        for k in range(10):
            x = bx + rng.uniform(-100, 100)
            y = by + rng.uniform(-15, 15)
            m.paint("Crayon", dab_stroke(x, y, 90, 10, rng), 4, (120, 160, 60))
        m.smear("Dry Brush Medium", [(bx - 110, by + 5), (bx + 110, by)], 18, transparency=30)
    m.soften([(380, 260), (620, 262)], 40, pressure=80)
    m.sharpen([(80, 330), (260, 330)], 40, pressure=60)
    m.note("The window frame, painted over all: white wood with its shading.")
    m.rect_mask(0, 0, 639, 479)
    m.rect_mask(24, 24, 615, 455, mode=3)
    m.rect_mask(312, 24, 327, 455)
    m.rect_mask(24, 232, 615, 247)
    m.tint((250, 248, 240))
    lay_in(m, [(-5, -5), (645, -5), (645, 485), (-5, 485)], rng, lambda x, y: (235, 232, 222), style="Solid (Overlap)",
           size=6, angle=90, spacing=5, length=200, transparency=60, vary=8)
    m.op("RemoveMask")
    for x0, y0, x1, y1 in [(24, 26, 615, 26), (26, 24, 26, 455), (312, 249, 327, 249), (24, 249, 312, 249),
                           (327, 249, 615, 249)]:
        m.air("Wet Solid", [(x0, y0), (x1, y1)], 6, (190, 185, 180), transparency=40)
    twig(m, [(24, 24), (615, 24), (615, 455), (24, 455), (24, 24)], (170, 165, 160), size=2)
    twig(m, [(312, 24), (312, 455)], (180, 175, 170), size=1)
    twig(m, [(327, 24), (327, 455)], (180, 175, 170), size=1)
    return m


@piece("harbour-lights")
def harbour_lights():
    rng = Rng(1515)
    m = Macro("Harbour Lights", """Harbour Lights: a harbour at night, a ringed moon over the roofs, boats with
moonlit sails and pencilled rigging, lamps laid with the airbrush and their light
running in streaks across the black water.""")
    water = 330
    m.note("The night sky with rings of light around the moon.")
    m.tint((10, 14, 40))
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 3063)
    m.rect_mask(0, water, 639, 479)
    m.op("InvertMask")
    lay_in(m, [(-5, -5), (645, -5), (645, water + 3), (-5, water + 3)], rng,
           lambda x, y: mix((20, 25, 70), (12, 16, 45), y / float(water)), style="Oil Paint", size=18, angle=-6,
           spacing=12, length=120, transparency=20, vary=6, bow=6)
    lay_in(m, [(-5, -5), (645, -5), (645, water + 3), (-5, water + 3)], rng,
           lambda x, y: mix((45, 55, 120), (20, 25, 65), y / float(water)), style="Solid (Overlap)", size=10,
           angle=-8, spacing=16, length=70, transparency=80, vary=10, bow=8)
    m.op("RemoveMask")
    m.note("Rings of light around the moon, fading at their edge.")
    m.ellipse_mask(300, -80, 640, 260)
    m.feather_mask(60)
    m.gradient((470, 90), (640, 90), (90, 110, 200), (10, 14, 40), kind="radial", reps=3, mirror=1, transparency=70)
    m.op("RemoveMask")
    m.ellipse_mask(452, 72, 488, 108)
    m.feather_mask(3)
    m.gradient((465, 85), (492, 112), (255, 250, 225), (210, 205, 180), kind="radial", cover=True)
    m.op("RemoveMask")
    for k in range(40):
        x, y = rng.uniform(0, 640), rng.uniform(0, 180)
        if math.hypot(x - 470, y - 90) > 70:
            m.paint("Dots", [(x, y)], rng.choice([1, 2, 2, 3]), rng.vary((230, 230, 255), 15), transparency=30)

    m.note("The town behind the quay: dark houses and lit windows.")
    x = -5
    while x < 640:
        w = rng.uniform(40, 70)
        h = rng.uniform(50, 110)
        top = water - 20 - h
        house = [(x, water - 18), (x + w, water - 18), (x + w, top), (x + w / 2, top - rng.uniform(12, 26)), (x, top)]
        m.poly_mask(house, smooth=0)
        tone = rng.vary((33, 33, 60), 8)
        lay_in(m, house, rng, lambda px, py: shade(tone, 1.0 + 0.25 * (px - x) / w), style="Solid (Overlap)", size=7,
               angle=90, spacing=4, length=40, vary=8, angle_jitter=3, feather=60)
        lay_in(m, house, rng, lambda px, py: shade(tone, 1.2), style="Oil Pastels", size=5, angle=90, spacing=9,
               length=30, transparency=60, vary=10, angle_jitter=4)
        m.paint("Oil Paint", [(x + 1, top + 1), (x + w / 2, house[3][1] + 2), (x + w - 1, top + 1)], 3,
                rng.vary((85, 92, 140), 8), feather=70, transparency=25)
        m.op("RemoveMask")
        for wy in range(int(top + 12), int(water - 30), 20):
            for wx in (x + w * 0.3, x + w * 0.7):
                if rng.random() < 0.55:
                    tall = rng.uniform(3, 8)
                    m.paint("Solid (Overlap)", [(wx + rng.uniform(-1, 1), wy), (wx + rng.uniform(-1.5, 1.5), wy + tall)],
                            rng.uniform(3.5, 6), rng.vary(rng.choice([(255, 210, 120), (250, 180, 90), (240, 200, 150)]), 14),
                            feather=rng.choice([40, 60, 80]), transparency=rng.choice([0, 15, 35]))
        x += w
    m.note("The quay wall and its lamps.")
    m.rect_mask(0, water - 18, 639, water)
    m.gradient((320, water - 18), (320, water), (50, 45, 60), (20, 18, 30))
    m.op("RemoveMask")
    lamps = [60, 200, 350, 500, 600]
    for lx in lamps:
        m.pencil([(lx, water - 18), (lx, water - 70)], (20, 20, 25), size=3)
        m.pencil([(lx - 6, water - 70), (lx + 6, water - 70)], (20, 20, 25), size=2)
        m.air("Solid", [(lx, water - 74), (lx, water - 73)], 24, (255, 220, 140), transparency=10)
        m.air("Solid", [(lx, water - 74), (lx + 1, water - 74)], 90, (255, 190, 90), transparency=70, merge="filter")

    m.note("Boats at the quay: hulls and sails painted, the rigging pencilled fine.")
    for bx, bw in [(130, 150), (420, 130)]:
        by = water + 6
        hull = [(bx - bw / 2, by - 12), (bx + bw / 2, by - 14), (bx + bw / 2 - 16, by + 8), (bx - bw / 2 + 12, by + 8)]
        lay_in(m, hull, rng, lambda px, py: mix((120, 78, 62), (55, 32, 38), (py - by + 12) / 20.0),
               style="Solid (Overlap)", size=6, angle=-1, spacing=3, length=60, vary=8, feather=60)
        m.paint("Solid (Overlap)", wavy((bx - bw / 2 + 2, by - 12), (bx + bw / 2 - 2, by - 14), rng, amp=0.6), 2.5,
                (200, 170, 120), feather=80, transparency=35)
        m.paint("Solid (Overlap)", wavy((bx, by - 12), (bx + 1, by - 110), rng, amp=0.8), 2.6, (170, 150, 125),
                feather=70)
        m.pencil([(bx, by - 110), (bx + bw / 2 - 4, by - 14)], (150, 140, 130), size=2, feather=80, transparency=50)
        m.pencil([(bx, by - 110), (bx - bw / 2 + 4, by - 12)], (150, 140, 130), size=2, style="Dotted", feather=80,
                 transparency=45)
        sail = [(bx + 4, by - 102), (bx + bw * 0.4, by - 19), (bx + 4, by - 19)]
        lay_in(m, sail, rng, lambda px, py: mix((240, 230, 200), (195, 190, 190), (px - bx) / (bw * 0.45)),
               style="Solid (Overlap)", size=6, angle=-62, spacing=3, length=40, vary=10, feather=60)
        lay_in(m, sail, rng, lambda px, py: mix((250, 240, 210), (190, 185, 185), (px - bx) / (bw * 0.45)),
               style="Oil Pastels", size=4, angle=-75, spacing=5, length=30, transparency=30, vary=10)
        m.paint("Solid (Overlap)", wavy((bx + 5, by - 98), (bx + bw * 0.38, by - 21), rng, amp=0.7), 2,
                (255, 240, 205), feather=90, transparency=40)
        m.air("Solid", [(bx - bw / 2 + 8, by - 16), (bx - bw / 2 + 9, by - 16)], 14, (255, 120, 80), transparency=20)

    m.note("The water: black, with the lights running down it in broken streaks.")
    m.rect_mask(0, water, 639, 479)
    m.gradient((320, water), (320, 480), (22, 28, 65), (8, 10, 30))
    lay_in(m, [(-5, water), (645, water), (645, 485), (-5, 485)], rng, lambda px, py: (25, 30, 70),
           style="Solid (Overlap)", size=5, angle=0, spacing=7, length=60, transparency=50, vary=8, shape="hbar")
    for lx in lamps + [470]:
        for k in range(22):
            y = water + 6 + k * 7 + rng.uniform(-2, 2)
            w = 3 + k * 0.8
            x = lx + rng.uniform(-w, w)
            c = (255, 210, 130) if lx != 470 else (220, 225, 240)
            m.paint("Solid (Overlap)", [(x - w / 2, y), (x + w / 2, y)], 3, rng.vary(c, 10),
                    transparency=20 + k * 3, shape="hbar")
    for k in range(2):
        y = water + 20 + k * 50
        m.smear("Dry Brush Light", [(20, y), (620, y + 5)], 20)
    m.op("RemoveMask")
    return m


@piece("primaries")
def primaries():
    rng = Rng(1616)
    m = Macro("Primaries", """Primaries: three overlapping discs of red, blue and yellow brushed over a warm
ground; the ground is then selected by its colour and washed with a hue blend, a
chalk shadow is laid under them; the ground is given a half turn before the paint.""")
    m.note("A warm ground, picked by its colour and washed with a hue blend, then given a half turn.")
    m.tint((240, 230, 210))
    m.smart_mask(10, 10, (240, 230, 210), mode=2, tolerance=8, softness=50)
    m.gradient((0, 0), (639, 479), ("hsl", 0, 255, 128), ("hsl", 168, 255, 128), transparency=60, hsl=1)
    m.op("RemoveMask")
    m.op("Rotate180")
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 1617)
    ground = m.reference.at if m.reference else (lambda x, y: (238, 228, 206))
    lay_in(m, [(-5, -5), (645, -5), (645, 485), (-5, 485)], rng, ground, style="Oil Pastels",
           size=24, angle=25, spacing=14, length=120, transparency=40, vary=6)

    def disc(x0, y0, x1, y1, colour, transparency, angle):
        cx, cy, r = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2
        m.ellipse_mask(x0, y0, x1, y1)
        m.tint(colour, transparency=transparency)
        poly = ellipse(cx, cy, r, r, n=24)
        lay_in(m, poly, rng, lambda x, y: shade(colour, 1.0 + 0.25 * (cy - y) / r), style="Solid (Overlap)",
               size=14, angle=angle, spacing=12, length=50, transparency=70, vary=16, bow=6)
        lay_in(m, poly, rng, lambda x, y: shade(colour, 1.0 + 0.3 * (cy - y) / r), style="Oil Pastels",
               size=10, angle=angle + 20, spacing=7, length=40, transparency=45, vary=14, bow=6)
        m.smear("Scatter", arc(cx, cy, r * 0.6, r * 0.6, 0, 300, n=12), 20, transparency=40)
        m.op("RemoveMask")

    m.note("Three discs, each laid flat and then brushed across.")
    disc(120, 60, 360, 300, (220, 40, 40), 0, 30)
    disc(280, 60, 520, 300, (40, 80, 220), 20, -30)
    disc(200, 180, 440, 420, (250, 210, 30), 30, 75)
    m.note("A chalk shadow beneath the discs.")
    m.paint("Chalk", [(150, 440), (260, 436), (340, 446), (420, 436), (500, 440)], 14, (150, 120, 110),
            feather=60, transparency=40)
    m.pencil(wavy((170, 452), (480, 450), rng, amp=3), (120, 100, 90), size=2, style="Scatter", transparency=40)
    return m


@piece("lighthouse-at-dusk")
def lighthouse_at_dusk():
    rng = Rng(1717)
    m = Macro("Lighthouse at Dusk", """Lighthouse at Dusk: a white tower on a dark headland as the light goes, its beam
reaching over a sea laid in rolling strokes, the last warm light low in the sky.""")
    horizon = 270
    m.note("A dusk sky graded from violet to a warm band at the horizon.")
    m.gradient((320, 0), (320, horizon), (70, 70, 120), (240, 170, 120), mid=150)
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 1718)
    sky = vertical_band(0, horizon, [(0, (70, 72, 125)), (0.5, (150, 120, 150)), (0.85, (235, 160, 120)),
                                     (1, (250, 200, 150))])
    lay_in(m, [(-5, -5), (645, -5), (645, horizon + 4), (-5, horizon + 4)], rng, sky, style="Oil Pastels", size=18,
           angle=-2, spacing=10, length=130, transparency=15, vary=8, bow=5, angle_jitter=3)
    m.note("Long thin clouds, lit from under.")
    for k in range(18):
        y = rng.uniform(60, 220)
        x = rng.uniform(-60, 560)
        ln = rng.uniform(80, 200)
        c = mix((120, 100, 140), (250, 190, 150), y / 230.0)
        m.paint("Solid (Overlap)", wavy((x, y), (x + ln, y - rng.uniform(0, 6)), rng, amp=2), rng.uniform(4, 9),
                rng.vary(c, 10), transparency=25, feather=80)
        m.paint("Solid (Overlap)", wavy((x + 10, y + 4), (x + ln * 0.8, y + 3), rng, amp=1.5), rng.uniform(2, 3),
                (255, 210, 160), transparency=40, feather=90)
    m.note("The headland: dark rock in strokes down its slopes.")
    land = smooth_open([(390, 480), (410, 300), (450, 260), (520, 240), (600, 250), (660, 270)], 6) + [(660, 490)]
    lay_in(m, land, rng, lambda x, y: mix((85, 70, 78), (35, 30, 40), (y - 240) / 240.0), style="Solid (Overlap)",
           size=14, angle=70, spacing=8, length=50, vary=12, feather=60)
    lay_in(m, land, rng, lambda x, y: mix((150, 110, 100), (55, 45, 55), (x - 400) / 240.0), style="Oil Pastels",
           size=8, angle=110, spacing=12, length=30, transparency=40, vary=14)
    m.note("Dusk light along the top of the headland and on its seaward face.")
    for k in range(50):
        x = rng.uniform(420, 640)
        y = ridge_y(land[:-1], x) + rng.uniform(1, 8)
        m.paint("Oil Pastels", dab_stroke(x, y, rng.uniform(-15, 15), 14, rng), rng.uniform(3, 5),
                rng.vary((190, 140, 120), 14), transparency=30)
    for k in range(40):
        y = rng.uniform(300, 470)
        x = 392 + (480 - y) * 0.12 + rng.uniform(0, 20)
        m.paint("Oil Pastels", dab_stroke(x, y, 80, 18, rng), 3, rng.vary((170, 120, 120), 14), transparency=40)
    m.note("The tower, round in its light and shade, and the lamp house.")
    tx, base, top = 540, 245, 95
    tower = [(tx - 24, base), (tx + 24, base), (tx + 15, top), (tx - 15, top)]
    lay_in(m, tower, rng, lambda x, y: mix((245, 238, 228), (120, 110, 130), max(0.0, (x - tx + 8) / 30.0)),
           style="Solid (Overlap)", size=6, angle=90, spacing=3, length=40, vary=8, feather=60)
    for band in (130, 190):
        w = 15 + (band - top) / float(base - top) * 9
        m.paint("Oil Pastels", wavy((tx - w, band), (tx + w, band + 1), rng, amp=0.5), 12, (170, 50, 45), feather=60)
        m.paint("Solid (Overlap)", [(tx + w * 0.3, band - 4), (tx + w, band - 3)], 8, (95, 35, 40), transparency=40)
    m.paint("Solid (Overlap)", [(tx - 19, top - 2), (tx + 19, top - 2)], 5, (40, 35, 45))
    m.paint("Solid (Overlap)", [(tx - 10, top - 12), (tx + 10, top - 12)], 14, (250, 230, 160))
    m.paint("Solid (Overlap)", curve((tx - 14, top - 19), (tx, top - 34), (tx + 14, top - 19), n=6), 6, (45, 40, 50))
    m.note("The sea: rolling strokes that lengthen and widen toward us.")
    sea = vertical_band(horizon, 480, [(0, (90, 95, 130)), (0.4, (55, 70, 100)), (1, (30, 45, 70))])
    shore_x = lambda yy: 392 + max(0.0, 300 - yy) * 0.6 if yy > 262 else 640
    y = horizon + 2
    while y < 486:
        t = (y - horizon) / 210.0
        x = rng.uniform(-60, 0)
        while x < shore_x(y) + 10:
            ln = 20 + 90 * t * rng.uniform(0.6, 1.3)
            m.paint(rng.choice(["Oil Pastels", "Solid (Overlap)"]),
                    [(x, y), (x + ln * 0.5, y - 1 - 3 * t), (x + ln, y + rng.uniform(-1, 1))], 2 + 9 * t,
                    shade(rng.vary(sea(x, y), 10), rng.uniform(0.85, 1.2)), transparency=rng.choice([0, 15, 30]))
            x += ln * rng.uniform(0.6, 0.9)
        y += 2 + 7 * t
    m.note("Warm light on the water under the afterglow.")
    for k in range(60):
        y = rng.uniform(horizon + 3, horizon + 90)
        x = rng.uniform(120, 420) + (y - horizon) * rng.uniform(-0.5, 0.5)
        m.paint("Solid (Overlap)", [(x, y), (x + rng.uniform(8, 24), y)], 1.5 + (y - horizon) / 40, (250, 190, 140),
                transparency=rng.choice([20, 40, 60]), feather=80)
    m.note("Surf breaking at the foot of the rock.")
    for k in range(70):
        x = rng.uniform(350, 420)
        y = rng.uniform(390, 478)
        m.paint("Oil Pastels", dab_stroke(x + (y - 380) * 0.25, y, rng.uniform(-40, -10), rng.uniform(8, 18), rng, 0.5),
                rng.uniform(3, 6), rng.vary((215, 218, 230), 14), transparency=rng.choice([0, 20, 40]))
    m.note("The beam over the sea, and the glow around the lamp.")
    m.air("Solid", [(tx - 10, top - 12), (120, top + 30)], 26, (255, 235, 180), transparency=75)
    m.air("Solid", [(tx, top - 12), (tx + 1, top - 12)], 60, (255, 230, 170), transparency=55)
    m.note("A keeper's cottage beside the tower, one window lit.")
    wall = [(468, 260), (508, 260), (508, 240), (468, 240)]
    lay_in(m, wall, rng, lambda x, y: mix((225, 215, 210), (150, 140, 150), (x - 468) / 40.0), style="Solid (Overlap)",
           size=4, angle=90, spacing=3, length=30, vary=8, feather=60)
    roof = [(464, 241), (512, 241), (500, 229), (476, 229)]
    lay_in(m, roof, rng, lambda x, y: (95, 60, 60), style="Solid (Overlap)", size=4, angle=0, spacing=3, length=50,
           vary=10, feather=60)
    m.paint("Solid (Overlap)", [(482, 248), (482, 254)], 5, (255, 200, 110), feather=70)
    return m


@piece("autumn-birches")
def autumn_birches():
    rng = Rng(1818)
    m = Macro("Autumn Birches", """Autumn Birches: white trunks in a grove of yellow and rust leaves, a path of fallen
leaves winding into the light between them.""")
    m.note("A warm, hazy light behind the trees.")
    m.gradient((320, 0), (320, 480), (235, 220, 170), (150, 110, 60))
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 1819)
    m.note("Far woods, soft and cool in the haze.")
    for k in range(160):
        x, y = rng.uniform(-10, 650), rng.uniform(80, 300)
        c = mix((200, 180, 120), (150, 130, 90), y / 300.0)
        m.paint("Oil Pastels", dab_stroke(x, y, rng.uniform(60, 120), rng.uniform(20, 40), rng), rng.uniform(10, 20),
                rng.vary(c, 14), transparency=35)
    m.note("The ground and the path, strokes running into the distance.")
    ground = [(-5, 300), (645, 300), (645, 485), (-5, 485)]
    lay_in(m, ground, rng, lambda x, y: mix((170, 120, 60), (110, 65, 35), (y - 300) / 180.0), style="Oil Pastels",
           size=12, angle=3, spacing=8, length=60, vary=18, transparency=10)
    path = smooth_closed([(300, 300), (340, 300), (420, 380), (560, 485), (200, 485), (280, 380)], 5)
    lay_in(m, path, rng, lambda x, y: mix((235, 205, 140), (200, 150, 90), (y - 300) / 180.0), style="Solid (Overlap)",
           size=9, angle=0, spacing=6, length=40, vary=14, transparency=20)
    m.note("Fallen leaves on the path and the grass.")
    for k in range(260):
        x, y = rng.uniform(-5, 645), rng.uniform(305, 480)
        s = 2 + 5 * (y - 300) / 180.0
        c = rng.choice([(230, 170, 50), (200, 100, 40), (160, 70, 35), (240, 200, 90)])
        m.paint("Solid (Overlap)", dab_stroke(x, y, rng.uniform(-30, 30), s * 1.6, rng, 0.4), s, rng.vary(c, 14),
                transparency=rng.choice([0, 20, 40]))
    m.note("The birches: white bark rounded by shade, dark marks across it.")
    trunks = [(70, 1.0), (150, 0.7), (235, 0.5), (410, 0.55), (480, 0.8), (585, 1.1)]
    for tx, w in sorted(trunks, key=lambda t: t[1]):
        foot = 300 + 150 * w
        half = 9 + 12 * w
        trunk = [(tx - half, foot), (tx + half, foot), (tx + half * 0.7, -5), (tx - half * 0.7, -5)]
        lay_in(m, trunk, rng, lambda x, y: mix((245, 242, 232), (150, 145, 150), max(0.0, (x - tx + half * 0.3) / (half * 1.3))),
               style="Solid (Overlap)", size=4 + 3 * w, angle=90, spacing=2 + 2 * w, length=60, vary=8, feather=60)
        y = rng.uniform(0, 20)
        while y < foot - 10:
            ww = half * rng.uniform(0.3, 0.9)
            xx = tx + rng.uniform(-half * 0.6, half * 0.2)
            m.paint("Solid (Overlap)", wavy((xx, y), (xx + ww, y + rng.uniform(-2, 2)), rng, amp=0.8),
                    rng.uniform(2, 4) * (0.6 + w * 0.5), rng.vary((40, 35, 35), 8), transparency=rng.choice([0, 20, 40]),
                    feather=70)
            y += rng.uniform(12, 30)
        m.air("Wet Solid", [(tx - half, foot + 3), (tx + half * 3, foot + 8)], 8 + 6 * w, (90, 60, 35), transparency=45)
    m.note("The crowns: leaves in yellow and rust, lit from the upper right.")
    for k in range(14):
        cx, cy = rng.uniform(0, 640), rng.uniform(20, 220)
        foliage(m, rng, cx, cy, rng.uniform(40, 80), rng.uniform(30, 55), (150, 90, 30), (220, 160, 50), (250, 220, 110),
                density=0.7)
    m.note("Falling leaves and the light in the haze.")
    for k in range(30):
        x, y = rng.uniform(0, 640), rng.uniform(150, 330)
        m.paint("Solid (Overlap)", dab_stroke(x, y, rng.uniform(0, 180), 6, rng), 3, rng.vary((240, 180, 60), 20))
    m.air("Solid", [(330, 250), (331, 250)], 200, (255, 240, 200), transparency=80)
    m.note("Pale fallen leaves in the light at the front.")
    logo_corner(m, rng, (240, 222, 175))
    return m


@piece("lavender-rows")
def lavender_rows():
    rng = Rng(1919)
    m = Macro("Lavender Rows", """Lavender Rows: a field of lavender in rows that run to a stone farmhouse under
a summer sky, poplars beside it and the purple turning blue in the distance.""")
    horizon = 210
    m.note("A summer sky, deep above and pale at the hills.")
    m.gradient((320, 0), (320, horizon), (90, 140, 210), (225, 230, 235))
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 1920)
    sky = vertical_band(0, horizon, [(0, (95, 140, 210)), (1, (225, 230, 235))])
    lay_in(m, [(-5, -5), (645, -5), (645, horizon + 4), (-5, horizon + 4)], rng, sky, style="Oil Pastels", size=20,
           angle=-3, spacing=12, length=120, transparency=25, vary=8, bow=4)
    m.note("A few summer clouds, dabbed and softened.")
    for cx, cy, w in [(130, 60, 120), (430, 90, 160)]:
        for k in range(20):
            x, y = cx + rng.uniform(-w / 2, w / 2), cy + rng.uniform(-12, 10)
            m.paint("Scatter (Overlap)", dab_stroke(x, y, rng.uniform(-20, 20), w * 0.2, rng, 0.5), w * 0.1,
                    rng.vary((250, 250, 250), 5), transparency=15)
        m.paint("Solid (Overlap)", wavy((cx - w * 0.4, cy + 12), (cx + w * 0.4, cy + 13), rng, amp=2), 6, (200, 205, 220),
                transparency=50, feather=90)
    m.note("Far hills, blue with distance.")
    hills = ridge(-10, 650, horizon - 10, rng, amp=14, step=20)
    lay_in(m, below(hills, horizon + 30), rng, lambda x, y: (140, 150, 175), style="Solid (Overlap)", size=10,
           angle=-2, spacing=6, length=60, vary=10, transparency=10)
    m.note("The farmhouse: stone walls in light and shade, a tiled roof.")
    fx, fy = 300, horizon + 4
    m.paint("Solid (Overlap)", [(fx - 30, fy - 8), (fx + 10, fy - 8)], 16, (230, 215, 185))
    m.paint("Solid (Overlap)", [(fx + 10, fy - 8), (fx + 30, fy - 7)], 16, (175, 155, 140))
    m.paint("Solid (Overlap)", [(fx - 34, fy - 19), (fx + 2, fy - 26), (fx + 34, fy - 19)], 6, (180, 90, 60))
    for wx in (fx - 20, fx - 5):
        m.paint("Solid (Overlap)", [(wx, fy - 11), (wx, fy - 7)], 3, (70, 60, 70), feather=60)
    m.note("Poplars beside the house.")
    for px, h in [(350, 70), (362, 62), (250, 55)]:
        for k in range(30):
            t = rng.random()
            y = fy - 4 - h * t
            w = 7 * math.sin(math.pi * min(0.98, t + 0.05)) + 1
            m.paint("Solid (Overlap)", dab_stroke(px + rng.uniform(-w, w), y, 90 + rng.uniform(-20, 20), 10, rng), 4,
                    rng.vary(mix((40, 70, 40), (90, 120, 60), rng.random()), 10))
    m.note("The field's earth and the green between the rows.")
    lay_in(m, [(-5, horizon + 4), (645, horizon + 4), (645, 485), (-5, 485)], rng,
           lambda x, y: mix((120, 125, 110), (95, 85, 60), (y - horizon) / 270.0), style="Oil Pastels", size=12,
           angle=0, spacing=7, length=80, vary=14, transparency=5)
    m.note("The field's rows, converging on the farm; each row a run of short upright dabs.")
    vx, vy = 330, horizon + 6
    for k in range(-14, 15):
        foot_x = vx + k * 70
        for j in range(150):
            t = (j / 150.0) ** 1.6
            x = vx + (foot_x - vx) * t + rng.uniform(-2, 2) * t
            y = vy + (480 - vy) * t
            s = 2 + 12 * t
            c = mix((150, 150, 200), (120, 70, 160), t)
            m.paint("Solid (Overlap)", [(x, y), (x + rng.uniform(-1, 1), y - s * 1.2)], s, shade(rng.vary(c, 14),
                    rng.uniform(0.85, 1.2)), transparency=rng.choice([0, 20]), feather=60)
        for j in range(30):
            t = rng.uniform(0.1, 1) ** 1.5
            x = vx + (foot_x + 35 - vx) * t
            y = vy + (480 - vy) * t
            m.paint("Oil Pastels", [(x - 2 - 8 * t, y), (x + 2 + 8 * t, y)], 1 + 4 * t, rng.vary((140, 120, 70), 12),
                    transparency=30)
    m.note("Flower heads in the nearest rows, and bees of light.")
    for k in range(200):
        x, y = rng.uniform(0, 640), rng.uniform(380, 478)
        m.paint("Scatter (Overlap)", dab_stroke(x, y, -90 + rng.uniform(-15, 15), 8, rng), 3,
                rng.vary((150, 100, 200), 18), transparency=20)
    return m


@piece("rowing-boat")
def rowing_boat():
    rng = Rng(2020)
    m = Macro("Rowing Boat", """Rowing Boat: a small green boat drawn up on a still lake at morning, its shape
and the far shore's trees given back by the water, broken by the ripples of a breeze.""")
    water = 250
    m.note("A pale morning sky.")
    m.gradient((320, 0), (320, water), (160, 190, 220), (235, 230, 215))
    m.note("The whole picture blocked in with broad strokes in its own colours.")
    block_in(m, 2021)
    sky = vertical_band(0, water, [(0, (160, 188, 220)), (1, (238, 232, 215))])
    lay_in(m, [(-5, -5), (645, -5), (645, water + 2), (-5, water + 2)], rng, sky, style="Oil Pastels", size=22,
           angle=-2, spacing=12, length=140, transparency=25, vary=6)
    m.note("The far shore: a band of trees, cool and soft.")
    shore = ridge(-10, 650, water - 30, rng, amp=16, step=14, rough=1.2)
    lay_in(m, below(shore, water), rng, lambda x, y: mix((90, 115, 95), (55, 80, 65), (y - water + 50) / 50.0),
           style="Solid (Overlap)", size=8, angle=80, spacing=5, length=24, vary=14, angle_jitter=20)
    for k in range(120):
        x = rng.uniform(-5, 645)
        y = ridge_y(shore, x) + rng.uniform(0, 20)
        m.paint("Oil Pastels", dab_stroke(x, y, rng.uniform(60, 120), 12, rng), rng.uniform(4, 8),
                rng.vary((120, 145, 110), 14), transparency=30)
    m.note("The lake: the sky and shore given back darker, in level strokes.")
    lake = vertical_band(water, 480, [(0, (70, 95, 85)), (0.15, (170, 190, 205)), (1, (110, 140, 165))])
    bx, by = 320, 385
    near = curve((bx - 130, by - 10), (bx + 20, by - 6), (bx + 150, by - 40), n=10)
    far = curve((bx - 118, by - 24), (bx + 10, by - 26), (bx + 142, by - 44), n=10)
    keel = curve((bx + 150, by - 40), (bx + 110, by + 16), (bx - 40, by + 16), n=8) + [(bx - 122, by + 10)]
    hull = near + keel[1:]
    outline = list(reversed(far)) + hull

    def on_boat(x0, x1, y):
        """Whether a level stroke from x0 to x1 would cross the boat, which keeps its block-in until it is painted."""
        return any(inside(outline, x0 + (x1 - x0) * k / 6.0, y + dy) for k in range(7) for dy in (-4, 0, 4))
    y = water
    while y < 486:
        t = (y - water) / 230.0
        x = rng.uniform(-40, 0)
        while x < 640:
            ln = 30 + 120 * t * rng.uniform(0.7, 1.3)
            if not on_boat(x, x + ln, y):
                m.paint(rng.choice(["Oil Pastels", "Solid (Overlap)"]), wavy((x, y), (x + ln, y + rng.uniform(-1, 1)),
                        rng, amp=0.8), 2 + 7 * t, rng.vary(lake(x, y), 8), transparency=rng.choice([0, 20]),
                        feather=60)
            x += ln * rng.uniform(0.7, 0.95)
        y += 2 + 6 * t
    m.note("Ripples of light and dark across the reflection.")
    for k in range(120):
        y = rng.uniform(water + 10, 480)
        x = rng.uniform(-10, 630)
        ln = 8 + (y - water) * 0.2
        c = rng.choice([(225, 232, 235), (60, 85, 90)])
        if not on_boat(x, x + ln, y):
            m.paint("Solid (Overlap)", [(x, y), (x + ln / 2, y - 1), (x + ln, y)], 1 + (y - water) / 90,
                    rng.vary(c, 8), transparency=rng.choice([30, 50]), feather=80)
    m.note("The boat: its hull rounded in strokes along the planks, the inside in shadow.")
    lay_in(m, hull, rng, lambda x, y: mix((110, 160, 105), (30, 62, 45), max(0.0, (y - by + 14) / 30.0)),
           style="Solid (Overlap)", size=5, angle=-6, spacing=3, length=70, vary=10, feather=60)
    lay_in(m, hull, rng, lambda x, y: (40, 75, 55), style="Oil Pastels", size=3, angle=-8, spacing=6, length=60,
           transparency=50, vary=10)
    inner = far + list(reversed(near))
    lay_in(m, inner, rng, lambda x, y: mix((150, 110, 75), (95, 65, 45), (x - bx + 130) / 280.0),
           style="Solid (Overlap)", size=4, angle=-6, spacing=2.5, length=60, vary=12, feather=60)
    for t in (0.35, 0.65):
        p0, p1 = far[int(t * 10)], near[int(t * 10)]
        m.paint("Solid (Overlap)", [p0, p1], 5, (170, 130, 90), feather=60)
    m.paint("Solid (Overlap)", near, 3, (225, 215, 185), transparency=10, feather=70)
    m.paint("Solid (Overlap)", far, 2, (90, 120, 85), transparency=20, feather=70)
    m.note("An oar resting across it.")
    m.paint("Solid (Overlap)", wavy((bx - 70, by - 34), (bx + 160, by + 2), rng, amp=0.5), 3.5, (190, 150, 100),
            feather=70)
    m.paint("Solid (Overlap)", [(bx + 150, by), (bx + 182, by + 6)], 8, (180, 140, 95), feather=70)
    m.note("The boat's reflection, broken by the ripples.")
    y = by + 16
    k = 0
    while y < by + 82:
        f = (y - by - 16) / 66.0
        x0 = bx - 110 + rng.uniform(-14, 14) + f * 50
        x1 = bx + 120 + rng.uniform(-14, 14) - f * 70
        cut = rng.uniform(x0 + 20, x1 - 20)
        for a, b in ((x0, cut - rng.uniform(2, 14)), (cut, x1)):
            if b - a > 8:
                m.paint("Solid (Overlap)", wavy((a, y), (b, y + rng.uniform(-1, 1)), rng, amp=0.7),
                        rng.uniform(1.5, 4), rng.vary(mix((45, 85, 60), (110, 140, 160), f), 10),
                        transparency=int(25 + 55 * f) + rng.choice([0, 10]), feather=85)
        y += rng.uniform(1.2, 3.2)
        k += 1
    return m


def daubery():
    found = os.environ.get("DAUBERY") or os.path.join(ART, "..", "build", "release", "daubery")
    if not os.access(found, os.X_OK):
        sys.exit("gallery.py needs the daubery program: build it (build/release) or name it in DAUBERY")
    return found


def finished_picture(m, program):
    """The picture a macro paints, played by the program on the 640 x 480 canvas."""
    with tempfile.TemporaryDirectory() as scratch:
        text, built, ppm = (os.path.join(scratch, n) for n in ("piece.txt", "piece.bcm", "piece.ppm"))
        m.write(text)
        subprocess.run([program, "asm", text, "-o", built], check=True)
        subprocess.run([program, "render", built, "-o", ppm, "--screen", "640x480", "--quiet"], check=True)
        return Reference(*read_ppm(ppm))


def main(argv):
    wanted = argv[1:]
    program = None
    for name, fn in PIECES:
        if wanted and not any(w in name for w in wanted):
            continue
        # Painted once without its block-in to see where it ends, then again blocked
        # in from that picture. (Blocking in from a picture that was itself blocked in
        # would carry the block-in's spills on into the next.)
        m = fn()
        REFERENCE.pop(m.title, None)
        program = program or daubery()
        REFERENCE[m.title] = finished_picture(fn(), program)
        m = fn()
        path = os.path.join(ART, name + ".txt")
        m.write(path)
        print("%-20s %-26s %6d points  %s" % (name, '"' + m.title + '"', m.points, len(m.used)))


if __name__ == "__main__":
    main(sys.argv)
