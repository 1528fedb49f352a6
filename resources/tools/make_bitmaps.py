#!/usr/bin/python3
"""Draws the program's two bitmaps into resources/data/bitmaps/.

122.bmp  the logo stamped on every finished picture: 344 x 47, every pixel either
         the key colour (pure green, shown as transparent) or the one ink colour.
121.bmp  the picture of the configuration dialog: 196 x 48 on white.

Needs Pillow and the DejaVu fonts (Debian: python3-pil, fonts-dejavu-core). The
results are committed; run this only to change them.
"""
import math
import os
import random

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "bitmaps")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf"

KEY = (0, 255, 0)
INK = (196, 52, 28)  # a vermilion that reads on light and on dark paint
SCALE = 4            # drawn large, then brought down to two colours


def fit_text(draw, text, font_path, box_w, box_h):
    size = box_h
    while size > 4:
        font = ImageFont.truetype(font_path, size)
        left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
        if right - left <= box_w and bottom - top <= box_h:
            return font, (left, top, right, bottom)
        size -= 1
    raise SystemExit("text does not fit")


def brush_swash(draw, x0, x1, y, thickness, colour):
    """A tapering brush stroke from x0 to x1 with a slight wave."""
    steps = 200
    for i in range(steps + 1):
        t = i / steps
        x = x0 + (x1 - x0) * t
        yy = y + math.sin(t * math.pi * 1.5) * thickness * 0.6
        r = thickness * (0.5 + 0.5 * math.sin(math.pi * min(1.0, t * 1.15)))
        draw.ellipse((x - r, yy - r, x + r, yy + r), fill=colour)


def make_logo():
    w, h = 344, 47
    big = Image.new("L", (w * SCALE, h * SCALE), 0)
    d = ImageDraw.Draw(big)
    font, (l, t, r, b) = fit_text(d, "Daubery", FONT, (w - 12) * SCALE, (h - 3) * SCALE)
    # Right-aligned: the logo sits in the lower right corner of the picture.
    x = (w - 6) * SCALE - r
    y = (h - 2) * SCALE - b
    d.text((x, y), "Daubery", font=font, fill=255)
    ascent, descent = font.getmetrics()
    baseline = y + ascent
    # A brush stroke along the baseline, under the name.
    brush_swash(d, x + l + 6 * SCALE, x + r - 40 * SCALE, baseline + 3 * SCALE, 2.0 * SCALE, 255)
    small = big.resize((w, h), Image.BOX)
    logo = Image.new("RGB", (w, h), KEY)
    px = logo.load()
    sp = small.load()
    for j in range(h):
        for i in range(w):
            if sp[i, j] >= 110:
                px[i, j] = INK
    logo.save(os.path.join(OUT, "122.bmp"))


def make_dialog_picture():
    w, h = 196, 48
    big = Image.new("RGB", (w * SCALE, h * SCALE), (255, 255, 255))
    d = ImageDraw.Draw(big)
    rng = random.Random(7)
    colours = [(214, 64, 40), (242, 178, 52), (64, 132, 196), (72, 152, 88), (136, 72, 160)]
    # A row of paint daubs, as on a palette board.
    for k, c in enumerate(colours):
        cx = (14 + k * 9) * SCALE
        cy = (16 + (k % 2) * 14) * SCALE
        for _ in range(14):
            ox = rng.uniform(-3, 3) * SCALE
            oy = rng.uniform(-3, 3) * SCALE
            r = rng.uniform(3, 6) * SCALE
            d.ellipse((cx + ox - r, cy + oy - r, cx + ox + r, cy + oy + r), fill=c)
    font, (l, t, r, b) = fit_text(d, "Daubery", FONT, 124 * SCALE, 30 * SCALE)
    x = 64 * SCALE - l
    y = 4 * SCALE - t
    d.text((x, y), "Daubery", font=font, fill=(40, 40, 56))
    brush_swash(d, 66 * SCALE, 190 * SCALE, 40 * SCALE, 2.2 * SCALE, colours[0])
    big.resize((w, h), Image.LANCZOS).save(os.path.join(OUT, "121.bmp"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    make_logo()
    make_dialog_picture()
