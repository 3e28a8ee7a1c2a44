#!/usr/bin/env python3
"""Builds the bundled level into data/: tile sheets, maps, collision types,
the character sheet, the splash picture and the level tune."""

import math
import random
import struct
from pathlib import Path

DATA = Path(__file__).resolve().parent.parent / "data"
TILE = 100
MASK = (255, 0, 255)
OUTLINE = (40, 24, 30)

_rng = random.Random(1234)
_NOISE = [[_rng.random() for _ in range(TILE)] for _ in range(TILE)]


def noise(x, y):
    return _NOISE[y % TILE][x % TILE]


def lerp(a, b, t):
    return tuple(round(p + (q - p) * t) for p, q in zip(a, b))


def shade(colour, amount):
    return tuple(max(0, min(255, round(c + amount))) for c in colour)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[MASK] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def paint(self, x0, y0, w, h, fn):
        """Fills a window from fn(local_x, local_y); None keeps what is there."""
        for y in range(h):
            for x in range(w):
                c = fn(x, y)
                if c is not None:
                    self.put(x0 + x, y0 + y, c)

    def rect(self, x0, y0, x1, y1, c):
        self.paint(x0, y0, x1 - x0 + 1, y1 - y0 + 1, lambda x, y: c)

    def ellipse(self, cx, cy, rx, ry, c):
        self.paint(cx - rx, cy - ry, 2 * rx + 1, 2 * ry + 1,
                   lambda x, y: c if ((x - rx) / (rx + .5)) ** 2 + ((y - ry) / (ry + .5)) ** 2 <= 1 else None)

    def outline(self, c):
        """Rings every drawn shape with c, so sprites read against any backdrop."""
        solid = [[p != MASK for p in row] for row in self.px]
        for y in range(self.h):
            for x in range(self.w):
                if not solid[y][x] and any(0 <= x + dx < self.w and 0 <= y + dy < self.h and solid[y + dy][x + dx]
                                           for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    self.px[y][x] = c

    def blit(self, src, dx, dy, scale=1):
        for y in range(src.h * scale):
            for x in range(src.w * scale):
                c = src.px[y // scale][x // scale]
                if c != MASK:
                    self.put(dx + x, dy + y, c)


def write_bmp(name, canvas, opaque=False):
    # The game drops to 16 bits, where anything this close to magenta turns see-through.
    for row in canvas.px:
        for c in row:
            assert all(isinstance(v, int) and 0 <= v <= 255 for v in c), (name, c)
            if c[0] >= 248 and c[1] <= 3 and c[2] >= 248:
                assert c == MASK and not opaque, (name, c)
    stride = (canvas.w * 3 + 3) & ~3
    pixels = b"".join(bytes(v for r, g, b in row for v in (b, g, r)).ljust(stride, b"\0")
                      for row in reversed(canvas.px))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    (DATA / name).write_bytes(header + info + pixels)


def write_fields(name, fields, length):
    """fields: (value, width) pairs, written as zero-padded decimals without separators."""
    assert all(0 <= v < 10 ** w for v, w in fields), name
    text = "".join(f"{v:0{w}d}" for v, w in fields)
    assert len(text) == length and text.isdigit(), (name, len(text))
    (DATA / name).write_text(text + "\n")
    return text


# --- backdrop (layer 1) -----------------------------------------------------

def sky(y):
    return lerp((64, 132, 224), (196, 228, 250), min(y / 580, 1))


def wave(x, parts):
    # Every term repeats over 200 px, so two tile variants side by side tile seamlessly.
    return sum(a * math.sin(2 * math.pi * k * x / 200 + p) for a, k, p in parts)


def backdrop(x, y):
    """Colour of the far scenery at level coordinates."""
    if y >= 700:
        return shade((52, 36, 28), 14 * noise(x, y) - (12 if noise(x // 5 + 11, y // 4 + 7) < 0.12 else 0))
    if y >= 625 + wave(x, ((12, 1, 2.1), (7, 2, 0.4))):
        return shade((78, 148, 72), 6 * noise(x, y) - (y - 600) / 8)
    if y >= 560 + wave(x, ((14, 1, 0), (8, 3, 1.3))):
        return lerp((126, 176, 170), sky(y), 0.25)
    return sky(y)


CLOUD_A = ((24, 58, 14), (42, 48, 19), (62, 54, 15), (76, 60, 10))
CLOUD_B = ((30, 40, 11), (48, 32, 16), (66, 40, 12))


def draw_cloud(canvas, ox, oy, puffs):
    bottom = max(cy + r // 2 for _, cy, r in puffs)

    def colour(x, y):
        if y <= bottom and any((x - cx) ** 2 + (y - cy) ** 2 <= r * r for cx, cy, r in puffs):
            return (255, 255, 255) if y < bottom - 5 else (222, 230, 244)
        return None
    canvas.paint(ox, oy, TILE, TILE, colour)


# Each type is a window (x, y) onto the backdrop, so rows blend into each other.
BG1 = [(0, 0, None), (0, 100, None), (0, 200, None), (0, 300, None), (0, 400, None),
       (0, 100, CLOUD_A), (0, 300, CLOUD_B),
       (0, 500, None), (100, 500, None), (0, 600, None), (100, 600, None), (0, 700, None)]
MAP1 = [[0] * 10,
        [1, 5, 1, 1, 1, 1, 1, 5, 1, 1],
        [2] * 10,
        [3, 3, 3, 6, 3, 3, 3, 3, 6, 3],
        [4] * 10,
        [7, 8] * 5,
        [9, 10] * 5] + [[11] * 10] * 4


def make_bg1():
    sheet = Canvas(TILE * len(BG1), TILE)
    for t, (wx, wy, cloud) in enumerate(BG1):
        sheet.paint(TILE * t, 0, TILE, TILE, lambda x, y: backdrop(wx + x, wy + y))
        if cloud:
            draw_cloud(sheet, TILE * t, 0, cloud)
    return sheet


# --- foreground and collision (layer 3) --------------------------------------

# box_left box_top box_right box_bottom slope_start_x slope_base_y run rise depth dir reserved
COLMAP = [(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
          (0, 80, 99, 99, 0, 0, 0, 0, 0, 0, 0),
          (0, 30, 99, 99, 0, 0, 0, 0, 0, 0, 0),
          (0, 0, 0, 0, 0, 80, 2, 1, 9, 0, 0),
          (0, 0, 0, 0, 0, 30, 2, 1, 9, 1, 0),
          (0, 0, 99, 99, 0, 0, 0, 0, 0, 0, 0),
          (0, 40, 99, 70, 0, 0, 0, 0, 0, 0, 0),
          (0, 60, 99, 99, 0, 0, 0, 0, 0, 0, 0),
          (0, 80, 99, 99, 0, 0, 0, 0, 0, 0, 0)]
COLMAP_WIDTHS = (2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 2)
DIRT, PLANK, FLOWERS = 5, 6, 8
MAP3 = [[0] * 10] * 4 + [[0, 0, 6, 0, 0, 0, 0, 0, 0, 0], [0] * 10,
                         [1, 8, 1, 1, 3, 2, 4, 1, 7, 1]] + [[5] * 10] * 4


def surface(record, x):
    """Top of the walkable ground in column x, as the game's collision sees it."""
    left, top, right, bottom, start, base, run, rise, _, direction, _ = record
    if right or bottom:
        return top if left <= x <= right else None
    if run:
        return base + int((x - start) / run) * (1 if direction else -1) * rise
    return None


def dirt(x, y):
    pebble = noise(x // 3 + 40, y // 3 + 60)
    if pebble < 0.05:
        return (86, 56, 34)
    if pebble > 0.96:
        return (168, 128, 88)
    return shade((124, 84, 50), 16 * noise(x, y) - 8)


def ground(x, y, top):
    depth = y - top
    grass = 4 + int(3 * noise(x, 99))
    if depth == 0:
        return (132, 214, 84)
    if depth < grass:
        return shade((72, 168, 52), 18 * noise(x, y) - (22 if x % 4 == 0 else 0))
    if depth == grass:
        return (70, 96, 36)
    return dirt(x, y)


def plank(x, y, top):
    board, row = divmod(y - top, 15)
    joint = (60, 30)[board]
    if row in (0, 14) or x in (0, 99, joint):
        return (70, 40, 22)
    if row in (6, 7) and (abs(x - joint) in (3, 4) or x in (3, 4, 95, 96)):
        return (96, 96, 108)
    if row == 1:
        return (208, 150, 88)
    return (146, 96, 50) if noise(x // 6, y) < 0.15 else shade((176, 118, 62), 8 * noise(x, y))


def tile_pixel(t, x, y):
    record = COLMAP[t]
    if t == DIRT:
        return dirt(x, y)
    if t == PLANK:
        return plank(x, y, record[1]) if record[1] <= y < record[3] else None
    top = surface(record, x)
    return ground(x, y, top) if top is not None and y >= top else None


def draw_flower(canvas, x, top, petals):
    canvas.rect(x, top - 10, x, top - 1, (40, 130, 40))
    canvas.rect(x + 1, top - 5, x + 2, top - 5, (60, 160, 50))
    for dx in range(-2, 3):
        for dy in range(-2, 3):
            if max(abs(dx), abs(dy)) == 1 or abs(dx) + abs(dy) == 2 and dx * dy == 0:
                canvas.put(x + dx, top - 13 + dy, petals)
    canvas.put(x, top - 13, (255, 214, 40))


def make_bg3():
    sheet = Canvas(TILE * len(COLMAP), TILE)
    for t in range(len(COLMAP)):
        sheet.paint(TILE * t, 0, TILE, TILE, lambda x, y: tile_pixel(t, x, y))
    for x, petals in ((14, (250, 90, 120)), (37, (255, 255, 255)), (61, (240, 200, 40)), (85, (170, 110, 240))):
        draw_flower(sheet, TILE * FLOWERS + x, COLMAP[FLOWERS][1], petals)
    return sheet


# --- decoration layer (loaded, never drawn) -----------------------------------

MAP2 = [[0] * 10] * 6 + [[1, 0, 0, 0, 0, 0, 0, 1, 0, 1]] + [[0] * 10] * 4


def make_bg2():
    sheet = Canvas(2 * TILE, TILE)
    for cx, cy, r in ((136, 70, 12), (150, 64, 15), (165, 70, 12)):
        sheet.ellipse(cx, cy, r, r, (56, 140, 60))
    sheet.rect(124, 70, 177, 79, (56, 140, 60))
    sheet.ellipse(146, 58, 4, 3, (96, 184, 90))
    sheet.outline((28, 70, 34))
    return sheet


# --- character ----------------------------------------------------------------

FRAME_W, FRAME_H = 40, 60
FOOT_LEFT, FOOT_RIGHT, FOOT_Y = 10, 30, 60
BODY, DARK_BODY = (250, 184, 60), (214, 140, 40)


def draw_talvo(pose):
    """A round, two-legged sunny creature facing right; poses 1 and 2 are strides."""
    c = Canvas(FRAME_W, FRAME_H)
    bob = 0 if pose == 0 else -1
    strides = ((0, 0), (3, -2), (-2, 0))
    for foot_x, (dx, dy) in ((FOOT_LEFT, strides[pose]), (FOOT_RIGHT - 1, strides[(3 - pose) % 3])):
        x = foot_x + dx
        c.rect(x - 2, 44, x + 2, 55 + dy, DARK_BODY)
        c.rect(x - 4, 55 + dy, x + 4, 59 + dy, (200, 56, 44))
        c.rect(x - 4, 59 + dy, x + 5, 59 + dy, (110, 30, 30))
        c.put(x + 5, 57 + dy, (200, 56, 44))
        c.put(x + 5, 58 + dy, (200, 56, 44))
    c.rect(20, 5, 20, 11, DARK_BODY)
    c.ellipse(21, 4, 2, 2, (240, 80, 60))
    c.ellipse(20, 29 + bob, 15, 18, BODY)
    c.ellipse(22, 37 + bob, 9, 8, (255, 228, 150))
    for ex in (21, 29):
        c.ellipse(ex, 22 + bob, 3, 4, (255, 255, 255))
        c.rect(ex + 1, 21 + bob, ex + 2, 24 + bob, OUTLINE)
        c.put(ex + 1, 21 + bob, (255, 255, 255))
    c.ellipse(33, 29 + bob, 2, 1, (246, 120, 110))
    for x, y in ((23, 30), (24, 31), (25, 32), (26, 32), (27, 32), (28, 32), (29, 31), (30, 30)):
        c.put(x, y + bob, OUTLINE)
    swing = (0, 2, -2)[pose]
    c.ellipse(10 + swing, 34 + bob, 3, 4, DARK_BODY)
    c.outline(OUTLINE)
    return c


def make_talvo():
    sheet = Canvas(3 * FRAME_W, FRAME_H)
    for pose in range(3):
        sheet.blit(draw_talvo(pose), FRAME_W * pose, 0)
    return sheet


def talvo_fields():
    header = [3, FOOT_LEFT, 20, FOOT_RIGHT, FOOT_Y]
    frames = [[FRAME_W * i, 0, FRAME_W, FRAME_H] + [0] * 8 for i in range(3)]
    return [(v, 4) for v in header + sum(frames, [])]


# --- splash -------------------------------------------------------------------

FONT = {"S": ".####/#..../#..../.###./....#/....#/####.", "P": "####./#...#/#...#/####./#..../#..../#....",
        "A": ".###./#...#/#...#/#####/#...#/#...#/#...#", "C": ".###./#...#/#..../#..../#..../#...#/.###.",
        "E": "#####/#..../#..../####./#..../#..../#####", "N": "#...#/##..#/#.#.#/#.#.#/#..##/#...#/#...#",
        "D": "####./#...#/#...#/#...#/#...#/#...#/####.", "L": "#..../#..../#..../#..../#..../#..../#####",
        "Y": "#...#/#...#/.#.#./..#../..#../..#../..#..", " ": "...../...../...../...../...../...../....."}


def draw_text(canvas, text, y, scale, colour):
    glyphs = Canvas(6 * len(text), 7)
    for i, ch in enumerate(text):
        for gy, line in enumerate(FONT[ch].split("/")):
            for gx, bit in enumerate(line):
                if bit == "#":
                    glyphs.put(6 * i + gx, gy, colour)
    big = Canvas(glyphs.w * scale + 2, glyphs.h * scale + 2)
    big.blit(glyphs, 1, 1, scale)
    big.outline((30, 40, 90))
    canvas.blit(big, (canvas.w - big.w) // 2, y)


def make_splash():
    horizon = 160
    splash = Canvas(320, 200)
    splash.paint(0, 0, 320, 200, lambda x, y: backdrop(x, y + 470) if y < horizon else ground(x, y, horizon))
    draw_cloud(splash, 20, 40, CLOUD_A)
    draw_cloud(splash, 210, 60, CLOUD_B)
    draw_text(splash, "SPACE ENDS PLAY", 14, 3, (255, 250, 230))
    # Feet sink 2 px into the ground, just as in the game.
    splash.blit(draw_talvo(0), 120, horizon + 2 - 2 * FRAME_H, 2)
    return splash


# --- tune -----------------------------------------------------------------------

PPQ = 480
EIGHTH = PPQ // 2
# (pitch, eighths): four bars of C, F, G, C
MELODY = [(72, 1), (76, 1), (79, 1), (84, 1), (83, 1), (79, 1), (76, 2),
          (77, 1), (81, 1), (84, 1), (81, 1), (79, 2), (76, 2),
          (74, 1), (79, 1), (83, 1), (86, 1), (84, 1), (83, 1), (81, 1), (79, 1),
          (76, 1), (74, 1), (76, 1), (79, 1), (84, 4)]
BASS = [(p, 2) for p in (48, 43, 48, 43, 41, 48, 41, 48, 43, 50, 43, 50, 48, 43, 48, 48)]


def vlq(n):
    out = [n & 0x7F]
    while n > 0x7F:
        n >>= 7
        out.append(0x80 | (n & 0x7F))
    return bytes(reversed(out))


def note_events(notes, channel, velocity):
    events, t = [], 0
    for pitch, length in notes:
        # Released a little early so repeated pitches are heard as separate notes.
        events.append((t, 1, bytes((0x90 | channel, pitch, velocity))))
        events.append((t + length * EIGHTH - 30, 0, bytes((0x80 | channel, pitch, 0))))
        t += length * EIGHTH
    return events, t


def write_midi(name):
    melody, end = note_events(MELODY, 0, 100)
    bass, bass_end = note_events(BASS, 1, 80)
    assert end == bass_end == 4 * 4 * PPQ
    setup = [(0, -1, b"\xff\x51\x03" + (500000).to_bytes(3, "big")),
             (0, -1, bytes((0xC0, 80))), (0, -1, bytes((0xC1, 33)))]
    track, now = b"", 0
    for t, _, data in sorted(setup + melody + bass, key=lambda e: e[:2]):
        track += vlq(t - now) + data
        now = t
    track += vlq(end - now) + b"\xff\x2f\x00"
    head = b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ)
    (DATA / name).write_bytes(head + b"MTrk" + struct.pack(">I", len(track)) + track)


def grid_fields(grid):
    assert len(grid) == 11 and all(len(row) == 10 for row in grid)
    return [(v, 2) for row in grid for v in row]


def main():
    DATA.mkdir(exist_ok=True)
    write_bmp("splash.bmp", make_splash())
    write_bmp("bg1.bmp", make_bg1(), opaque=True)
    write_bmp("bg2.bmp", make_bg2())
    write_bmp("bg3.bmp", make_bg3())
    write_bmp("talvo.bmp", make_talvo())
    write_fields("talvo.yif", talvo_fields(), 20 + 48 * 3)
    write_fields("map1.mif", grid_fields(MAP1), 220)
    write_fields("map2.mif", grid_fields(MAP2), 220)
    write_fields("map3.mif", grid_fields(MAP3), 220)
    write_fields("colmap.mif", [(v, w) for rec in COLMAP for v, w in zip(rec, COLMAP_WIDTHS)], 162)
    write_midi("level.mid")


if __name__ == "__main__":
    main()
