#!/usr/bin/env python3
"""Draws the program's own pictures into resources/pictures/.

Everything here is drawn by this script from simple shapes: the face strips of
the 3-D buttons (frame counts and key colours are fixed by the program's
button code, the pixels are ours), the bitmaps the image lists load, the side
bar's icons, the logo, the no-picture bitmap, the grey ramp, the cursors and
the file-copy animation. Run it again after changing a drawing:

    python3 tools/draw-pictures.py [output folder]
"""
import math
import os
import struct
import sys

# Colours are (r, g, b).
MAGENTA = (255, 0, 255)      # key colour of the command-button and toolbar strips
PURPLE = (128, 0, 128)       # key colour of the picture-button strip (&H800080)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
DARK = (48, 48, 48)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
RED = (208, 32, 32)
GREEN = (32, 160, 48)
BLUE = (40, 80, 200)
YELLOW = (240, 200, 32)
NAVY = (24, 48, 112)
TEAL = (0, 128, 128)
ORANGE = (232, 128, 24)
SKIN = (232, 184, 144)
PAPER = (248, 248, 240)
BACK = (0x68, 0x68, 0x70)    # the side bar's back colour &H706868 (BGR) as r, g, b


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        """Filled, corners inclusive."""
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        r = (width - 1) // 2
        while True:
            for oy in range(-r, width - r):
                for ox in range(-r, width - r):
                    self.set(x0 + ox, y0 + oy, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def ellipse(self, cx, cy, rx, ry, c, fill=None):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x - cx) / max(rx, 0.5)) ** 2 + ((y - cy) / max(ry, 0.5)) ** 2
                if fill is not None and d <= 1.0:
                    self.px[y][x] = fill
        steps = int(8 * (rx + ry)) + 8
        for i in range(steps):
            a = 2 * math.pi * i / steps
            self.set(cx + rx * math.cos(a), cy + ry * math.sin(a), c)

    def polygon(self, pts, fill, outline=None):
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[i] - 0.5)), int(math.floor(xs[i + 1] - 0.5)) + 1):
                    self.set(x, y, fill)
        if outline is not None:
            for i in range(len(pts)):
                self.line(*pts[i], *pts[(i + 1) % len(pts)], outline)

    def arc(self, cx, cy, r, a0, a1, c, width=1):
        steps = max(8, int(abs(a1 - a0) * r / 20))
        prev = None
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            p = (cx + r * math.cos(a), cy - r * math.sin(a))
            if prev:
                self.line(*prev, *p, c, width)
            prev = p

    def blit(self, other, x, y, key=None):
        for yy in range(other.h):
            for xx in range(other.w):
                c = other.px[yy][xx]
                if c != key:
                    self.set(x + xx, y + yy, c)

    def text(self, s, x, y, c, scale=1):
        for ch in s:
            glyph = FONT.get(ch.upper())
            if glyph is None:
                x += 4 * scale
                continue
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == '#':
                        self.rect(x + gx * scale, y + gy * scale, x + gx * scale + scale - 1,
                                  y + gy * scale + scale - 1, c)
            x += (len(glyph[0]) + 1) * scale

    def text_width(self, s, scale=1):
        return sum(((len(FONT[ch.upper()][0]) + 1) if ch.upper() in FONT else 4) * scale for ch in s) - scale


# A small pixel font of our own, 5 rows high.
FONT = {
    'A': [".#.", "#.#", "###", "#.#", "#.#"], 'B': ["##.", "#.#", "##.", "#.#", "##."],
    'C': [".##", "#..", "#..", "#..", ".##"], 'D': ["##.", "#.#", "#.#", "#.#", "##."],
    'E': ["###", "#..", "##.", "#..", "###"], 'F': ["###", "#..", "##.", "#..", "#.."],
    'G': [".##", "#..", "#.#", "#.#", ".##"], 'H': ["#.#", "#.#", "###", "#.#", "#.#"],
    'I': ["###", ".#.", ".#.", ".#.", "###"], 'K': ["#.#", "#.#", "##.", "#.#", "#.#"],
    'L': ["#..", "#..", "#..", "#..", "###"], 'M': ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    'N': ["#..#", "##.#", "#.##", "#..#", "#..#"], 'O': [".#.", "#.#", "#.#", "#.#", ".#."],
    'P': ["##.", "#.#", "##.", "#..", "#.."], 'R': ["##.", "#.#", "##.", "#.#", "#.#"],
    'S': [".##", "#..", ".#.", "..#", "##."], 'T': ["###", ".#.", ".#.", ".#.", ".#."],
    'U': ["#.#", "#.#", "#.#", "#.#", "###"], 'V': ["#.#", "#.#", "#.#", "#.#", ".#."],
    'W': ["#...#", "#...#", "#.#.#", "##.##", "#...#"], 'X': ["#.#", "#.#", ".#.", "#.#", "#.#"],
    'Y': ["#.#", "#.#", ".#.", ".#.", ".#."], 'Z': ["###", "..#", ".#.", "#..", "###"],
    '0': ["###", "#.#", "#.#", "#.#", "###"], '1': [".#", "##", ".#", ".#", ".#"],
    '2': ["##.", "..#", ".#.", "#..", "###"], '3': ["##.", "..#", ".#.", "..#", "##."],
    '4': ["#.#", "#.#", "###", "..#", "..#"], '5': ["###", "#..", "##.", "..#", "##."],
    '6': [".##", "#..", "###", "#.#", "###"], '7': ["###", "..#", ".#.", ".#.", ".#."],
    '8': ["###", "#.#", "###", "#.#", "###"], '9': ["###", "#.#", "###", "..#", "##."],
    '?': ["##.", "..#", ".#.", "...", ".#."], '+': ["...", ".#.", "###", ".#.", "..."],
    '-': ["...", "...", "###", "...", "..."], '%': ["#.#", "..#", ".#.", "#..", "#.#"],
    '.': [".", ".", ".", ".", "#"], '/': ["..#", "..#", ".#.", "#..", "#.."],
}


# ---------------------------------------------------------------- file writers

def rows_bottom_up(canvas):
    return [canvas.px[y] for y in range(canvas.h - 1, -1, -1)]


def bmp24(canvas):
    stride = (canvas.w * 3 + 3) & ~3
    bits = bytearray()
    for row in rows_bottom_up(canvas):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        bits += line + b'\0' * (stride - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, 24, 0, len(bits), 3780, 3780, 0, 0)
    return struct.pack('<2sIHHI', b'BM', 14 + 40 + len(bits), 0, 0, 54) + header + bits


def palette_of(canvas, limit=256):
    colours = []
    seen = set()
    for row in canvas.px:
        for c in row:
            if c not in seen:
                seen.add(c)
                colours.append(c)
    if len(colours) > limit:
        raise SystemExit('too many colours for a palette picture')
    return colours


def bmp8(canvas, palette=None):
    palette = palette or palette_of(canvas)
    index = {c: i for i, c in enumerate(palette)}
    stride = (canvas.w + 3) & ~3
    bits = bytearray()
    for row in rows_bottom_up(canvas):
        line = bytes(index[c] for c in row)
        bits += line + b'\0' * (stride - len(line))
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette) + b'\0' * 4 * (256 - len(palette))
    header = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, 8, 0, len(bits), 3780, 3780, 256, 0)
    off = 14 + 40 + len(pal)
    return struct.pack('<2sIHHI', b'BM', off + len(bits), 0, 0, off) + header + pal + bits


def icon_image(canvas, key):
    """The DIB of one icon or cursor image: 8-bit colours plus the 1-bit mask."""
    palette = palette_of(canvas)
    index = {c: i for i, c in enumerate(palette)}
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette) + b'\0' * 4 * (256 - len(palette))
    stride = (canvas.w + 3) & ~3
    mstride = ((canvas.w + 31) // 32) * 4
    xor, mask = bytearray(), bytearray()
    for row in rows_bottom_up(canvas):
        xor += bytes(0 if c == key else index[c] for c in row) + b'\0' * (stride - canvas.w)
        m = bytearray(mstride)
        for x, c in enumerate(row):
            if c == key:
                m[x // 8] |= 0x80 >> (x % 8)
        mask += m
    header = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h * 2, 1, 8, 0, len(xor) + len(mask), 0, 0, 256, 0)
    return header + pal + xor + mask


def ico(canvas, key, cursor_hotspot=None):
    image = icon_image(canvas, key)
    kind = 2 if cursor_hotspot else 1
    a, b = cursor_hotspot if cursor_hotspot else (1, 8)
    return struct.pack('<HHH', 0, kind, 1) + struct.pack(
        '<BBBBHHII', canvas.w % 256, canvas.h % 256, 0, 0, a, b, len(image), 22) + image


def avi8(frames, fps):
    """An uncompressed 8-bit AVI ('DIB ' frames sharing one palette)."""
    w, h = frames[0].w, frames[0].h
    palette = []
    seen = set()
    for f in frames:
        for c in palette_of(f):
            if c not in seen:
                seen.add(c)
                palette.append(c)
    if len(palette) > 256:
        raise SystemExit('animation has too many colours')
    index = {c: i for i, c in enumerate(palette)}
    stride = (w + 3) & ~3
    size = stride * h

    def chunk(tag, data):
        return tag + struct.pack('<I', len(data)) + data + (b'\0' if len(data) % 2 else b'')

    def lst(tag, data):
        return b'LIST' + struct.pack('<I', len(data) + 4) + tag + data

    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette) + b'\0' * 4 * (256 - len(palette))
    bih = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, size, 0, 0, 256, 0) + pal
    usec = int(round(1000000 / fps))
    avih = struct.pack('<IIIIIIIIII4I', usec, size * fps, 0, 0x10, len(frames), 0, 1, size, w, h, 0, 0, 0, 0)
    strh = struct.pack('<4s4sIHHIIIIIIIIhhhh', b'vids', b'DIB ', 0, 0, 0, 0, 1, fps, 0, len(frames), size,
                       0xFFFFFFFF, 0, 0, 0, w, h)
    hdrl = lst(b'hdrl', chunk(b'avih', avih) + lst(b'strl', chunk(b'strh', strh) + chunk(b'strf', bih)))
    movi = b''
    idx = b''
    offset = 4
    for f in frames:
        bits = bytearray()
        for row in rows_bottom_up(f):
            bits += bytes(index[c] for c in row) + b'\0' * (stride - w)
        idx += struct.pack('<4sIII', b'00db', 0x10, offset, len(bits))
        piece = chunk(b'00db', bytes(bits))
        movi += piece
        offset += len(piece)
    body = b'AVI ' + hdrl + lst(b'movi', movi) + chunk(b'idx1', idx)
    return b'RIFF' + struct.pack('<I', len(body)) + body


# ---------------------------------------------------------------- small glyphs
# Each glyph draws into a square of side s at (x, y).

def g_layout(c, x, y, s, cols, rows, ink):
    m = max(1, s // 8)
    c.frame(x + m, y + m, x + s - 1 - m, y + s - 1 - m, ink)
    for i in range(1, cols):
        gx = x + m + (s - 2 * m) * i // cols
        c.line(gx, y + m, gx, y + s - 1 - m, ink)
    for j in range(1, rows):
        gy = y + m + (s - 2 * m) * j // rows
        c.line(x + m, gy, x + s - 1 - m, gy, ink)


def g_arrow(c, x, y, s, direction, ink, bar=False, double=False):
    """A filled triangle pointing right, left, up or down; optional end bar."""
    m = s // 4
    h = s // 2
    cx, cy = x + s // 2, y + s // 2
    shapes = {
        'right': [(cx - h // 2, cy - h + 1), (cx + h // 2, cy), (cx - h // 2, cy + h - 1)],
        'left': [(cx + h // 2, cy - h + 1), (cx - h // 2, cy), (cx + h // 2, cy + h - 1)],
        'up': [(cx - h + 1, cy + h // 2), (cx, cy - h // 2), (cx + h - 1, cy + h // 2)],
        'down': [(cx - h + 1, cy - h // 2), (cx, cy + h // 2), (cx + h - 1, cy - h // 2)],
    }
    pts = shapes[direction]
    if double:
        shift = -2 if direction == 'right' else 2
        c.polygon([(px + shift, py) for px, py in pts], ink)
        pts = [(px - shift, py) for px, py in pts]
    c.polygon(pts, ink)
    if bar:
        bx = cx + h // 2 + 1 if direction == 'right' else cx - h // 2 - 2
        c.rect(bx, cy - h + 1, bx + 1, cy + h - 1, ink)
    del m


def g_check(c, x, y, s, ink):
    c.line(x + s * 0.2, y + s * 0.55, x + s * 0.42, y + s * 0.78, ink, 2)
    c.line(x + s * 0.42, y + s * 0.78, x + s * 0.82, y + s * 0.22, ink, 2)


def g_cross(c, x, y, s, ink, w=2):
    c.line(x + s * 0.22, y + s * 0.22, x + s * 0.78, y + s * 0.78, ink, w)
    c.line(x + s * 0.78, y + s * 0.22, x + s * 0.22, y + s * 0.78, ink, w)


def g_page(c, x, y, s, fold=True):
    pts = [(x + s * 0.2, y + s * 0.1), (x + s * 0.62, y + s * 0.1), (x + s * 0.8, y + s * 0.28),
           (x + s * 0.8, y + s * 0.9), (x + s * 0.2, y + s * 0.9)]
    c.polygon(pts, PAPER, DARK)
    if fold:
        c.line(x + s * 0.62, y + s * 0.1, x + s * 0.62, y + s * 0.28, DARK)
        c.line(x + s * 0.62, y + s * 0.28, x + s * 0.8, y + s * 0.28, DARK)


def g_magnifier(c, x, y, s, ink=DARK, lens=(200, 232, 255)):
    r = s * 0.24
    cx, cy = x + s * 0.4, y + s * 0.4
    c.ellipse(cx, cy, r, r, ink, lens)
    c.line(cx + r * 0.7, cy + r * 0.7, x + s * 0.85, y + s * 0.85, ink, 2)


def g_printer(c, x, y, s):
    c.rect(int(x + s * .3), int(y + s * .12), int(x + s * .7), int(y + s * .4), PAPER)
    c.frame(int(x + s * .3), int(y + s * .12), int(x + s * .7), int(y + s * .4), DARK)
    c.rect(int(x + s * .12), int(y + s * .4), int(x + s * .88), int(y + s * .72), LIGHT)
    c.frame(int(x + s * .12), int(y + s * .4), int(x + s * .88), int(y + s * .72), DARK)
    c.rect(int(x + s * .3), int(y + s * .62), int(x + s * .7), int(y + s * .88), PAPER)
    c.frame(int(x + s * .3), int(y + s * .62), int(x + s * .7), int(y + s * .88), DARK)


def g_eye(c, x, y, s):
    c.polygon([(x + s * .08, y + s * .5), (x + s * .5, y + s * .22), (x + s * .92, y + s * .5),
               (x + s * .5, y + s * .78)], WHITE, DARK)
    c.ellipse(x + s * .5, y + s * .5, s * .16, s * .16, NAVY, BLUE)


def g_pencil(c, x, y, s):
    c.line(x + s * .2, y + s * .8, x + s * .78, y + s * .22, ORANGE, 3)
    c.line(x + s * .14, y + s * .86, x + s * .26, y + s * .74, DARK, 2)


def g_two_pages(c, x, y, s):
    g_page(c, x - s * .1, y - s * .06, s * .85, False)
    g_page(c, x + s * .18, y + s * .16, s * .85, False)


def g_clipboard(c, x, y, s):
    c.rect(int(x + s * .2), int(y + s * .18), int(x + s * .8), int(y + s * .9), ORANGE)
    c.frame(int(x + s * .2), int(y + s * .18), int(x + s * .8), int(y + s * .9), DARK)
    c.rect(int(x + s * .32), int(y + s * .3), int(x + s * .68), int(y + s * .82), PAPER)
    c.rect(int(x + s * .38), int(y + s * .1), int(x + s * .62), int(y + s * .24), GREY)


def g_scissors(c, x, y, s):
    c.line(x + s * .3, y + s * .1, x + s * .62, y + s * .62, DARK, 1)
    c.line(x + s * .7, y + s * .1, x + s * .38, y + s * .62, DARK, 1)
    c.ellipse(x + s * .32, y + s * .74, s * .13, s * .13, RED)
    c.ellipse(x + s * .68, y + s * .74, s * .13, s * .13, RED)


def g_circle_arrow(c, x, y, s, ink, clockwise=True):
    r = s * .3
    cx, cy = x + s * .5, y + s * .52
    if clockwise:
        c.arc(cx, cy, r, 150, -150, ink, 2)
        tip = (cx + r * math.cos(math.radians(150)), cy - r * math.sin(math.radians(150)))
        c.polygon([(tip[0] - 3, tip[1] - 3), (tip[0] + 3, tip[1] - 3), (tip[0], tip[1] + 2)], ink)
    else:
        c.arc(cx, cy, r, 30, 330, ink, 2)
        tip = (cx + r * math.cos(math.radians(30)), cy - r * math.sin(math.radians(30)))
        c.polygon([(tip[0] - 3, tip[1] - 3), (tip[0] + 3, tip[1] - 3), (tip[0], tip[1] + 2)], ink)


def g_key(c, x, y, s):
    c.ellipse(x + s * .3, y + s * .5, s * .16, s * .16, DARK, YELLOW)
    c.line(x + s * .44, y + s * .5, x + s * .88, y + s * .5, DARK, 2)
    c.line(x + s * .76, y + s * .5, x + s * .76, y + s * .66, DARK)
    c.line(x + s * .86, y + s * .5, x + s * .86, y + s * .62, DARK)


def g_plus(c, x, y, s, ink=GREEN):
    c.rect(int(x + s * .42), int(y + s * .16), int(x + s * .58), int(y + s * .84), ink)
    c.rect(int(x + s * .16), int(y + s * .42), int(x + s * .84), int(y + s * .58), ink)


def g_gear(c, x, y, s, ink=GREY):
    cx, cy = x + s * .5, y + s * .5
    pts = []
    for i in range(16):
        a = math.pi * 2 * i / 16
        r = s * (.42 if i % 2 == 0 else .3)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.polygon(pts, ink, DARK)
    c.ellipse(cx, cy, s * .1, s * .1, DARK, WHITE)


def g_sliders(c, x, y, s):
    for i, k in enumerate((.3, .6, .45)):
        yy = y + s * (.25 + .25 * i)
        c.line(x + s * .12, yy, x + s * .88, yy, DARK)
        c.rect(int(x + s * k) - 1, int(yy) - 2, int(x + s * k) + 1, int(yy) + 2, BLUE)


def g_press(c, x, y, s):
    c.rect(int(x + s * .2), int(y + s * .4), int(x + s * .8), int(y + s * .88), YELLOW)
    c.frame(int(x + s * .2), int(y + s * .4), int(x + s * .8), int(y + s * .88), DARK)
    g_arrow(c, x, y - s * .26, s, 'down', DARK)


def g_clock(c, x, y, s):
    c.ellipse(x + s * .5, y + s * .5, s * .38, s * .38, DARK, WHITE)
    c.line(x + s * .5, y + s * .5, x + s * .5, y + s * .24, DARK)
    c.line(x + s * .5, y + s * .5, x + s * .7, y + s * .5, DARK)


def g_envelope(c, x, y, s):
    c.rect(int(x + s * .12), int(y + s * .28), int(x + s * .88), int(y + s * .76), PAPER)
    c.frame(int(x + s * .12), int(y + s * .28), int(x + s * .88), int(y + s * .76), DARK)
    c.line(x + s * .12, y + s * .28, x + s * .5, y + s * .56, DARK)
    c.line(x + s * .88, y + s * .28, x + s * .5, y + s * .56, DARK)


def g_menu(c, x, y, s):
    for i in range(3):
        yy = int(y + s * (.28 + .22 * i))
        c.rect(int(x + s * .2), yy, int(x + s * .8), yy + 1, DARK)


def g_star(c, x, y, s, ink=YELLOW):
    cx, cy = x + s * .5, y + s * .52
    pts = []
    for i in range(10):
        a = -math.pi / 2 + math.pi * i / 5
        r = s * (.42 if i % 2 == 0 else .18)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.polygon(pts, ink, DARK)


def g_person(c, x, y, s, shirt=BLUE):
    c.ellipse(x + s * .45, y + s * .3, s * .16, s * .17, DARK, SKIN)
    c.polygon([(x + s * .16, y + s * .92), (x + s * .22, y + s * .56), (x + s * .68, y + s * .56),
               (x + s * .74, y + s * .92)], shirt, DARK)


def g_disk(c, x, y, s):
    c.rect(int(x + s * .14), int(y + s * .14), int(x + s * .86), int(y + s * .86), NAVY)
    c.rect(int(x + s * .28), int(y + s * .14), int(x + s * .72), int(y + s * .4), LIGHT)
    c.rect(int(x + s * .24), int(y + s * .56), int(x + s * .76), int(y + s * .86), WHITE)


def g_camera(c, x, y, s):
    c.rect(int(x + s * .12), int(y + s * .32), int(x + s * .88), int(y + s * .8), DARK)
    c.rect(int(x + s * .3), int(y + s * .22), int(x + s * .5), int(y + s * .32), DARK)
    c.ellipse(x + s * .5, y + s * .56, s * .17, s * .17, LIGHT, (80, 120, 200))


def g_scanner(c, x, y, s):
    c.rect(int(x + s * .1), int(y + s * .5), int(x + s * .9), int(y + s * .78), LIGHT)
    c.frame(int(x + s * .1), int(y + s * .5), int(x + s * .9), int(y + s * .78), DARK)
    c.line(x + s * .18, y + s * .58, x + s * .82, y + s * .58, GREEN)
    c.polygon([(x + s * .16, y + s * .5), (x + s * .84, y + s * .5), (x + s * .74, y + s * .3),
               (x + s * .26, y + s * .3)], GREY, DARK)


def g_modality(c, x, y, s):
    c.ellipse(x + s * .5, y + s * .5, s * .38, s * .38, DARK, LIGHT)
    c.ellipse(x + s * .5, y + s * .5, s * .16, s * .16, DARK, WHITE)
    c.rect(int(x + s * .2), int(y + s * .86), int(x + s * .8), int(y + s * .92), DARK)


def g_compare(c, x, y, s):
    c.rect(int(x + s * .1), int(y + s * .2), int(x + s * .46), int(y + s * .8), GREY)
    c.rect(int(x + s * .54), int(y + s * .2), int(x + s * .9), int(y + s * .8), LIGHT)
    c.frame(int(x + s * .1), int(y + s * .2), int(x + s * .46), int(y + s * .8), DARK)
    c.frame(int(x + s * .54), int(y + s * .2), int(x + s * .9), int(y + s * .8), DARK)


def g_flag(c, x, y, s):
    c.line(x + s * .24, y + s * .12, x + s * .24, y + s * .9, DARK, 2)
    for j in range(3):
        for i in range(4):
            ink = BLACK if (i + j) % 2 == 0 else WHITE
            c.rect(int(x + s * (.3 + .13 * i)), int(y + s * (.14 + .12 * j)),
                   int(x + s * (.3 + .13 * (i + 1))) - 1, int(y + s * (.14 + .12 * (j + 1))) - 1, ink)


def g_number(c, x, y, s, n, ink=GREY):
    """A face nobody has drawn yet shows its number."""
    t = str(n)
    c.text(t, int(x + (s - c.text_width(t)) / 2), int(y + (s - 5) / 2), ink)


# ---------------------------------------------------------------- strips

def strip(count, w, h, key, draw):
    c = Canvas(w * count, h, key)
    for i in range(count):
        tile = Canvas(w, h, key)
        draw(tile, i + 1)
        c.blit(tile, i * w, 0)
    return c


def command_face(c, n):
    """Faces of the 41-frame command-button strip; frame numbers are the button kinds."""
    s = c.w
    arrows = {12: ('right', False, False), 13: ('left', False, False), 14: ('left', True, False),
              15: ('right', True, False), 31: ('left', True, False), 32: ('left', False, False),
              33: ('right', False, False), 34: ('right', True, False)}
    if n == 1: g_check(c, 0, 0, s, GREEN)
    elif n == 2: g_cross(c, 0, 0, s, RED)
    elif n == 3:
        c.rect(3, 2, s - 5, s - 2, (150, 100, 60)); c.frame(3, 2, s - 5, s - 2, DARK); c.set(s - 7, s // 2, YELLOW)
    elif n == 4: c.ellipse(s / 2, s / 2, s * .42, s * .42, NAVY, BLUE); c.text('?', s // 2 - 1, s // 2 - 2, WHITE)
    elif n == 5: g_page(c, 0, 0, s); g_star(c, s * .4, -s * .05, s * .6)
    elif n == 6: g_page(c, 0, 0, s); g_cross(c, s * .2, s * .2, s * .8, RED)
    elif n == 7: g_magnifier(c, 0, 0, s)
    elif n == 8: g_printer(c, 0, 0, s)
    elif n == 9: g_page(c, 0, 0, s); g_magnifier(c, s * .25, s * .25, s * .75)
    elif n == 10: g_eye(c, 0, 0, s)
    elif n == 11: g_pencil(c, 0, 0, s)
    elif n in arrows:
        d, bar, _ = arrows[n]
        ink = BLUE if n < 30 else GREEN
        g_arrow(c, 0, 0, s, d, ink, bar=bar)
    elif n == 16: g_two_pages(c, 0, 0, s)
    elif n == 17: g_clipboard(c, 0, 0, s)
    elif n == 18: g_scissors(c, 0, 0, s)
    elif n == 19: g_circle_arrow(c, 0, 0, s, GREEN)
    elif n == 20: g_key(c, 0, 0, s)
    elif n == 21: g_circle_arrow(c, 0, 0, s, NAVY, clockwise=False)
    elif n == 22: g_plus(c, 0, 0, s)
    elif n == 23: g_gear(c, 0, 0, s)
    elif n == 24: g_sliders(c, 0, 0, s)
    elif n == 25: g_circle_arrow(c, 0, 0, s, BLUE)
    elif n == 26: g_press(c, 0, 0, s)
    elif n == 27: g_clock(c, 0, 0, s)
    elif n == 28: g_envelope(c, 0, 0, s)
    elif n == 29: g_menu(c, 0, 0, s)
    elif n == 30: g_star(c, 0, 0, s)
    elif n == 35: g_person(c, 0, 0, s); g_plus(c, s * .5, 0, s * .5)
    elif n == 36: g_page(c, 0, 0, s); g_plus(c, s * .5, 0, s * .5)
    elif n == 37: g_modality(c, 0, 0, s)
    elif n == 38: g_scanner(c, 0, 0, s)
    elif n == 39: g_camera(c, 0, 0, s)
    elif n == 40: c.polygon([(s * .25, s * .4), (s * .75, s * .4), (s * .5, s * .66)], BLACK)  # drop-down arrow
    elif n == 41: g_disk(c, 0, 0, s)


def toolbar_face(c, n):
    """The 50-frame toolbar strip of the tool buttons. A tool button is known by
    its frame as a button kind, the numbering of the command strip, so a frame
    shows the same face in both strips."""
    s = c.w
    if 1 <= n <= 41:
        command_face(c, n)
    elif n == 42:
        g_compare(c, 0, 0, s)
    else:
        g_number(c, 0, 0, s, n)


def picture_face(c, n):
    """The 80-frame strip of the viewer's picture buttons (faces named by the viewer's tooltips)."""
    s = c.w
    ink = DARK
    layouts = {1: (1, 1), 2: (2, 1), 3: (1, 2), 4: (2, 2), 5: (3, 2), 6: (2, 3), 7: (3, 3)}
    if n in layouts:
        g_layout(c, 1, 1, s - 2, *layouts[n], ink)
    elif n == 8:  # calibration: a ruler
        c.rect(2, s // 2 - 3, s - 3, s // 2 + 3, YELLOW); c.frame(2, s // 2 - 3, s - 3, s // 2 + 3, ink)
        for x in range(4, s - 3, 3):
            c.line(x, s // 2 - 3, x, s // 2 - (0 if x % 6 else -1), ink)
    elif n == 9:  # ROI
        c.ellipse(s / 2, s / 2, s * .38, s * .3, RED)
    elif n == 10: c.text('HU', 3, s // 2 - 2, ink)
    elif n == 11:  # pan: four arrows
        for d, (dx, dy) in (('up', (0, -.28)), ('down', (0, .28)), ('left', (-.28, 0)), ('right', (.28, 0))):
            g_arrow(c, s * dx + s * .2, s * dy + s * .2, s * .6, d, ink)
    elif n == 12:  # contrast
        c.ellipse(s / 2, s / 2, s * .38, s * .38, ink, WHITE)
        c.polygon([(s / 2, s * .12), (s / 2, s * .88), (s * .12, s / 2)], BLACK)
        c.ellipse(s / 2 - .5, s / 2, s * .38, s * .38, ink)
    elif n == 13: g_magnifier(c, 0, 0, s)
    elif n == 14: g_arrow(c, 0, 0, s, 'left', GREEN, double=True)
    elif n == 15: g_circle_arrow(c, 0, 0, s, GREEN)
    elif n == 16:
        g_arrow(c, -s * .2, 0, s, 'left', GREEN); g_arrow(c, s * .2, 0, s, 'right', GREEN)
    elif n == 17: g_arrow(c, 0, 0, s, 'right', GREEN)
    elif n == 18: c.rect(int(s * .28), int(s * .28), int(s * .72), int(s * .72), RED)
    elif n == 19:
        c.polygon([(s * .45, s * .2), (s * .45, s * .8), (s * .12, s * .8)], BLUE)
        c.polygon([(s * .55, s * .2), (s * .55, s * .8), (s * .88, s * .8)], None or LIGHT, ink)
    elif n == 20:
        c.polygon([(s * .2, s * .45), (s * .8, s * .45), (s * .8, s * .12)], BLUE)
        c.polygon([(s * .2, s * .55), (s * .8, s * .55), (s * .8, s * .88)], LIGHT, ink)
    elif n == 21: g_circle_arrow(c, 0, 0, s, BLUE, clockwise=False)
    elif n == 22: g_circle_arrow(c, 0, 0, s, BLUE)
    elif n == 23:
        c.rect(3, 3, s // 2, s - 4, BLACK); c.rect(s // 2 + 1, 3, s - 4, s - 4, WHITE); c.frame(3, 3, s - 4, s - 4, ink)
    elif 24 <= n <= 27:
        c.line(3, s // 2, s - 4, s // 2, BLACK, [1, 3, 5, 7][n - 24])
    elif 28 <= n <= 31:
        col = [(255, 0, 0), (255, 255, 0), (0, 255, 0), (0, 0, 255)][n - 28]
        c.rect(4, 4, s - 5, s - 5, col); c.frame(4, 4, s - 5, s - 5, ink)
    elif n == 32:  # select: the mouse arrow
        c.polygon([(6, 3), (6, s - 4), (9, s - 7), (12, s - 2), (14, s - 3), (11, s - 8), (15, s - 8)], WHITE, BLACK)
    elif n == 33: c.text('A', s // 2 - 4, s // 2 - 5, ink, 2)
    elif n == 34:
        c.line(4, s - 5, s - 6, 5, ink, 2); c.polygon([(s - 3, 2), (s - 11, 4), (s - 4, 11)], ink)
    elif n == 35: c.line(3, s - 6, s - 4, 5, YELLOW, 5)
    elif n == 36: c.line(3, s - 4, s - 4, 3, ink)
    elif n == 37: c.frame(3, 5, s - 4, s - 6, ink)
    elif n == 38: c.polygon([(3, 8), (9, 3), (s - 3, 7), (s - 5, s - 4), (6, s - 6)], PURPLE_SAFE, ink)
    elif n == 39:
        c.line(3, s - 4, s - 3, s - 4, ink); c.line(3, s - 4, s - 6, 4, ink); c.arc(3, s - 4, 8, 0, 60, RED)
    elif n == 40:
        c.line(s // 2, 2, s // 2, s - 3, ink); c.line(2, s // 2, s - 3, s // 2, ink)
        c.ellipse(s / 2, s / 2, 3, 3, RED)
    elif n == 41: c.line(2, s - 4, 7, 5, ink); c.line(7, 5, 12, s - 7, ink); c.line(12, s - 7, s - 3, 3, ink)
    elif n == 42: c.ellipse(s / 2 - .5, s / 2 - .5, s * .4, s * .28, ink)
    elif n == 43:
        c.line(4, s - 4, s - 8, 8, (150, 100, 60), 2); g_star(c, s * .45, 0, s * .55)
    elif n == 44:
        c.line(2, 6, s - 6, 3, ink); c.line(2, s - 6, s - 6, s - 3, ink); c.line(8, 2, 4, s - 2, RED)
    elif n == 45:
        pass  # plain: its first half is the face behind the captioned buttons
    elif n == 51: g_menu(c, 0, 0, s); c.rect(2, 2, s - 3, 4, NAVY)
    elif n == 52: c.text('TXT', 2, s // 2 - 2, ink)
    elif n == 53: g_circle_arrow(c, 0, 0, s, BLUE)
    elif n == 54: g_layout(c, 1, 1, s - 2, 2, 2, ink); c.polygon([(s - 8, s - 5), (s - 2, s - 5), (s - 5, s - 2)], BLACK)
    elif n == 57: g_circle_arrow(c, 0, 0, s, ORANGE)
    elif n == 58:
        for k in range(3):
            c.rect(3 + 3 * k, 3 + 3 * k, s - 10 + 3 * k, s - 10 + 3 * k, [LIGHT, GREY, DARK][k])
    elif n == 66: c.text('A', 2, s // 2 - 5, ink, 2); c.text('+', s - 6, 2, GREEN)
    elif n == 67: c.text('A', 4, s // 2 - 2, ink); c.text('-', s - 6, 2, RED)
    elif n == 68: c.rect(4, 4, s - 5, s - 5, WHITE); c.frame(4, 4, s - 5, s - 5, ink)
    elif n == 69: c.rect(4, 4, s - 5, s - 5, BLACK)
    elif n == 70: c.polygon([(s / 2, 2), (s - 3, s - 3), (2, s - 3)], LIGHT, ink); c.line(s / 2, 2, s / 2, s - 3, ink)
    elif n == 71: c.text('C1', 3, s // 2 - 2, ink); c.line(3, s - 4, s - 4, s - 4, ink)
    elif n == 75:
        c.frame(3, 3, s - 4, s - 4, ink); c.line(3, s // 2, s - 4, s // 2 - 3, GREEN); c.line(3, s // 2 + 4, s - 4, s // 2 + 1, GREEN)
    else:
        g_number(c, 0, 0, s, n)


PURPLE_SAFE = (160, 96, 176)  # a polygon fill kept clear of the strip's key colour


# ---------------------------------------------------------------- icons, bitmaps, logo

def icon(draw):
    c = Canvas(32, 32, MAGENTA)
    draw(c)
    return c


def icons():
    def patient(c):
        g_person(c, 0, 0, 32, BLUE)

    def exam(c):
        c.rect(4, 4, 27, 27, BLACK); c.frame(4, 4, 27, 27, LIGHT)
        c.ellipse(15.5, 15.5, 8, 10, (220, 220, 220), (150, 150, 150)); c.ellipse(15.5, 15.5, 3, 4, GREY, WHITE)

    def helpicon(c):
        c.ellipse(15.5, 15.5, 13, 13, NAVY, BLUE); c.text('?', 11, 9, WHITE, 3)

    def setup(c):
        g_gear(c, 0, 0, 32)

    def sendrecv(c):
        c.polygon([(3, 7), (20, 7), (20, 2), (29, 10), (20, 18), (20, 13), (3, 13)], GREEN, DARK)
        c.polygon([(29, 19), (12, 19), (12, 14), (3, 22), (12, 30), (12, 25), (29, 25)], ORANGE, DARK)

    def connect(c):
        c.rect(2, 13, 13, 18, GREY); c.rect(18, 13, 29, 18, GREY)
        c.rect(11, 10, 15, 21, DARK); c.rect(17, 10, 21, 21, DARK); c.line(15, 15, 17, 15, YELLOW)

    def logoff(c):
        g_person(c, -2, 0, 28, GREY); g_arrow(c, 14, 8, 18, 'right', RED)

    def exiticon(c):
        c.rect(6, 3, 22, 28, (150, 100, 60)); c.frame(6, 3, 22, 28, DARK)
        c.polygon([(6, 3), (16, 7), (16, 31), (6, 28)], (110, 70, 40), DARK); c.set(14, 17, YELLOW)

    def message(c):
        c.ellipse(15.5, 15.5, 13, 13, NAVY, (64, 128, 224)); c.text('I', 12, 9, WHITE, 3)

    def app(c):
        c.ellipse(15.5, 15.5, 14, 14, NAVY, TEAL); c.text('O', 10, 9, WHITE, 3)

    return {'ICON_PATIENT': patient, 'ICON_EXAM': exam, 'ICON_HELP': helpicon, 'ICON_SETUP': setup,
            'ICON_SENDRECV': sendrecv, 'ICON_CONNECT': connect, 'ICON_LOGOFF': logoff, 'ICON_EXIT': exiticon,
            'ICON_MESSAGE': message, 'ICON_APP': app}


def bitmaps():
    def b(draw, fill=WHITE):
        c = Canvas(16, 16, fill)
        draw(c)
        return c

    def folder(c):
        c.polygon([(1, 4), (6, 4), (7, 6), (14, 6), (14, 13), (1, 13)], YELLOW, (160, 120, 0))

    return {
        'BITMAP_OPEN': b(folder),
        'BITMAP_REDPOINT': b(lambda c: c.ellipse(7.5, 7.5, 4, 4, (150, 0, 0), RED)),
        'BITMAP_SORTASC': b(lambda c: c.polygon([(4, 11), (8, 4), (12, 11)], GREY)),
        'BITMAP_SORTDESC': b(lambda c: c.polygon([(4, 5), (8, 12), (12, 5)], GREY)),
        'BITMAP_EMPTY': b(lambda c: None),
        'BITMAP_3POINT': b(lambda c: [c.rect(x, 7, x + 1, 8, BLACK) for x in (3, 7, 11)]),
        'BITMAP_PLAY': b(lambda c: c.polygon([(5, 3), (12, 8), (5, 13)], GREEN)),
        'BITMAP_RECORD': b(lambda c: c.ellipse(7.5, 7.5, 5, 5, (150, 0, 0), RED)),
        # The probe dialog's shape buttons.
        'PROBE_RECT': b(lambda c: c.frame(2, 3, 13, 12, DARK), (212, 208, 200)),
        'PROBE_ELLIPSE': b(lambda c: c.ellipse(7.5, 7.5, 6, 4.5, DARK), (212, 208, 200)),
        # The view-setup dialog's buttons beside its colour swatches.
        'FONT_BUTTON': b(lambda c: c.text('A', 5, 3, DARK, 2), (212, 208, 200)),
    }


def logo():
    c = Canvas(143, 54, WHITE)
    for y in range(54):  # a soft band behind the name
        t = y / 53
        col = (int(24 + 40 * t), int(72 + 60 * t), int(140 + 60 * t))
        c.line(0, y, 142, y, col)
    c.ellipse(26, 27, 19, 19, WHITE, (255, 255, 255))
    c.ellipse(26, 27, 11, 11, TEAL, TEAL)
    c.ellipse(26, 27, 5, 5, WHITE, WHITE)
    c.text('ORVO', 52, 12, WHITE, 4)
    c.text('VIEWER', 54, 38, (220, 230, 255), 2)
    return c


def nopic():
    c = Canvas(96, 72, (96, 96, 96))
    c.rect(8, 8, 87, 63, (160, 160, 160))
    c.frame(8, 8, 87, 63, (64, 64, 64))
    c.polygon([(14, 58), (36, 30), (50, 46), (62, 36), (82, 58)], (120, 120, 120))
    c.ellipse(70, 20, 5, 5, (200, 200, 200), (200, 200, 200))
    c.line(12, 12, 83, 59, (200, 40, 40), 3)
    c.line(83, 12, 12, 59, (200, 40, 40), 3)
    return c


def grey_ramp():
    """128 columns rising by two levels per column from 1, all rows alike."""
    c = Canvas(128, 25, (0, 0, 0))
    for x in range(128):
        g = min(254, 1 + 2 * x)
        for y in range(25):
            c.px[y][x] = (g, g, g)
    palette = [(i, i, i) for i in range(256)]
    return c, palette


def image2():
    """The one-picture strip recoloured in place: a drop-down arrow on white."""
    c = Canvas(16, 16, WHITE)
    c.polygon([(4, 6), (12, 6), (8, 11)], BLACK)
    return c


def cursors():
    hand = Canvas(32, 32, MAGENTA)
    hand.polygon([(9, 2), (12, 2), (12, 12), (22, 13), (24, 16), (23, 26), (12, 26), (5, 17), (7, 15), (9, 17)],
                 WHITE, BLACK)
    for x in (15, 18, 21):
        hand.line(x, 14, x, 18, BLACK)
    drag = Canvas(32, 32, MAGENTA)
    drag.polygon([(1, 1), (1, 17), (5, 13), (8, 20), (10, 19), (7, 12), (12, 12)], WHITE, BLACK)
    drag.rect(12, 18, 25, 27, WHITE)
    drag.frame(12, 18, 25, 27, BLACK)
    return {'CURSOR_HAND': (hand, (10, 2)), 'CURSOR_DRAG': (drag, (1, 1))}


def filecopy_frames():
    """Pages flying from one folder to another, 16 frames of 272 x 60."""
    frames = []
    w, h = 272, 60
    menu = (212, 208, 200)
    for i in range(16):
        c = Canvas(w, h, menu)

        def folder(x, open_):
            c.polygon([(x, 22), (x + 16, 22), (x + 20, 26), (x + 44, 26), (x + 44, 54), (x, 54)], YELLOW,
                      (150, 110, 0))
            if open_:
                c.polygon([(x + 4, 32), (x + 50, 32), (x + 44, 54), (x, 54)], (255, 224, 96), (150, 110, 0))

        folder(20, True)
        folder(208, True)
        t = i / 15.0
        x = 44 + (206 - 44) * t
        y = 28 - 22 * math.sin(math.pi * t)
        c.polygon([(x, y), (x + 14, y), (x + 18, y + 4), (x + 18, y + 22), (x, y + 22)], WHITE, DARK)
        for k in range(3):
            c.line(x + 3, y + 7 + 4 * k, x + 14, y + 7 + 4 * k, GREY)
        frames.append(c)
    return frames


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'resources',
                                                                 'pictures')
    os.makedirs(out, exist_ok=True)

    def write(name, data):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)

    # Strips: frames side by side, equally wide; widths even so a half frame is whole.
    write('ImagePB.bmp', bmp24(strip(80, 20, 20, PURPLE, picture_face)))
    write('ImageCB.bmp', bmp24(strip(41, 16, 16, MAGENTA, command_face)))
    write('ImageToolbars.bmp', bmp24(strip(50, 16, 16, MAGENTA, toolbar_face)))
    write('Image2.bmp', bmp24(image2()))
    for name, c in bitmaps().items():
        write(name + '.bmp', bmp24(c))
    for name, draw in icons().items():
        write(name + '.ico', ico(icon(draw), MAGENTA))
    for name, (c, hot) in cursors().items():
        write(name + '.cur', ico(c, MAGENTA, hot))
    write('LOGO.bmp', bmp24(logo()))
    write('nopic.bmp', bmp24(nopic()))
    ramp, palette = grey_ramp()
    write('GRAYRAMP.bmp', bmp8(ramp, palette))
    write('FILECOPY.avi', avi8(filecopy_frames(), 15))


if __name__ == '__main__':
    main()
