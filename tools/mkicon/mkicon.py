#!/usr/bin/env python3
"""Draws the Veldrix icon: the program's own screen in small.

The blue strip and the green title row of the menu bar, the graph window
with its red frame, the grey bars of a histogram and the fitted curve over
them, all in colours of the EGA palette the program uses.  The drawing is
made of shapes in a unit square, sampled 4 x 4 times in every pixel, so each
size is drawn for itself rather than scaled from another.

    tools/mkicon/mkicon.py [OUTPUT_DIR]     (default: desktop/icons)

writes veldrix-SIZE.png for each size; the files are committed, and the
install puts each into the hicolor theme under SIZExSIZE/apps/veldrix.png.
Needs nothing beyond Python's standard library.
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SUBSAMPLES = 4

BLUE = (0x00, 0x00, 0xAA)
GREEN = (0x00, 0xAA, 0x00)
RED = (0xAA, 0x00, 0x00)
LIGHT_RED = (0xFF, 0x55, 0x55)
YELLOW = (0xFF, 0xFF, 0x55)
LIGHT_GREEN = (0x55, 0xFF, 0x55)
GREY = (0xAA, 0xAA, 0xAA)
BLACK = (0x00, 0x00, 0x00)

# The histogram: seven bars under a bell curve.
BARS_LEFT, BARS_RIGHT, BASELINE = 0.17, 0.83, 0.84
BAR_COUNT = 7
PEAK = 0.44
CURVE_MEAN, CURVE_SPREAD = 0.5, 0.15
CURVE_WIDTH = 0.035


def bell(x):
    """Height of the fitted curve above the baseline at x."""
    return PEAK * math.exp(-0.5 * ((x - CURVE_MEAN) / CURVE_SPREAD) ** 2)


def bar_heights():
    width = (BARS_RIGHT - BARS_LEFT) / BAR_COUNT
    # Each bar as high as the curve at its middle, give or take what a sample
    # of data gives: a fixed pattern, so that the icon never changes.
    wobble = (0.92, 1.06, 0.95, 1.03, 0.97, 1.08, 0.9)
    return [min(bell(BARS_LEFT + (i + 0.5) * width) * wobble[i], PEAK * 1.02)
            for i in range(BAR_COUNT)]


HEIGHTS = bar_heights()


def inside_rounded(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_rect(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def colour_at(x, y):
    """The colour of the point (x, y) of the unit square, None outside."""
    if not inside_rounded(x, y, 0.04, 0.04, 0.96, 0.96, 0.14):
        return None
    # The menu bar: the name in the blue strip, the titles in the green row.
    if in_rect(x, y, 0.36, 0.085, 0.64, 0.125):
        return LIGHT_RED
    if in_rect(x, y, 0.04, 0.15, 0.96, 0.245):
        for left, right in ((0.12, 0.26), (0.32, 0.50), (0.56, 0.68), (0.74, 0.84)):
            if in_rect(x, y, left, 0.178, right, 0.217):
                return YELLOW
        return GREEN
    # The graph window.
    if not in_rect(x, y, 0.10, 0.30, 0.90, 0.90):
        return BLUE
    if not in_rect(x, y, 0.13, 0.33, 0.87, 0.87):
        return RED
    # The curve over the bars: within half its width of the curve, measured
    # across the curve rather than straight down.
    slope = -bell(x) * (x - CURVE_MEAN) / CURVE_SPREAD ** 2
    distance = abs((BASELINE - y) - bell(x)) / math.sqrt(1 + slope * slope)
    if BARS_LEFT - 0.02 <= x <= BARS_RIGHT + 0.02 and distance <= CURVE_WIDTH / 2:
        return LIGHT_GREEN
    width = (BARS_RIGHT - BARS_LEFT) / BAR_COUNT
    if BARS_LEFT <= x < BARS_RIGHT and y <= BASELINE:
        i = int((x - BARS_LEFT) / width)
        gap = width * 0.12
        in_bar = BARS_LEFT + i * width + gap / 2 <= x <= BARS_LEFT + (i + 1) * width - gap / 2
        if in_bar and y >= BASELINE - HEIGHTS[i]:
            return GREY
    return BLACK


def draw(size):
    """RGBA rows of the icon at size x size pixels."""
    rows = []
    n = SUBSAMPLES * SUBSAMPLES
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    c = colour_at((px + (sx + 0.5) / SUBSAMPLES) / size,
                                  (py + (sy + 0.5) / SUBSAMPLES) / size)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a == 0:
                row += bytes(4)
            else:
                # Colour averaged over the covered samples, opacity by coverage.
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("desktop", "icons")
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        path = os.path.join(out, "veldrix-%d.png" % size)
        with open(path, "wb") as f:
            f.write(png(size, draw(size)))
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
