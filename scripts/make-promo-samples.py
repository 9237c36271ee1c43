#!/usr/bin/env python3
"""Draws the pictures of the served sample set (data/promo): the house-ad banner and the more-games icons.

Plain Python (zlib for PNG), so the set can be made again anywhere: python3 scripts/make-promo-samples.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "promo")


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


def rounded_box(x, y, cx, cy, w, h, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    qx = abs(x - cx) - (w / 2 - r)
    qy = abs(y - cy) - (h / 2 - r)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def suit(kind, x, y, cx, cy, s):
    """Signed distance-like value for a suit symbol of size s centred at (cx, cy); negative inside."""
    u, v = (x - cx) / s, (y - cy) / s
    if kind == "diamond":
        return abs(u) + abs(v) * 0.8 - 0.5
    if kind == "heart":
        a = math.hypot(u + 0.25, v + 0.15) - 0.28
        b = math.hypot(u - 0.25, v + 0.15) - 0.28
        tri = max(abs(u) * 1.1 + v * 0.9 - 0.45, -v - 0.1)
        return min(a, b, tri)
    if kind == "spade":
        a = math.hypot(u + 0.22, v - 0.1) - 0.26
        b = math.hypot(u - 0.22, v - 0.1) - 0.26
        tri = max(abs(u) * 1.1 - v * 0.9 - 0.45, v - 0.1)
        stem = max(abs(u) - 0.06, abs(v - 0.4) - 0.2)
        return min(a, b, tri, stem)
    # club
    a = math.hypot(u, v + 0.22) - 0.22
    b = math.hypot(u + 0.24, v + 0.04) - 0.22
    c = math.hypot(u - 0.24, v + 0.04) - 0.22
    stem = max(abs(u) - 0.06, abs(v - 0.3) - 0.22)
    return min(a, b, c, stem)


def coverage(d, soft=1.2):
    return max(0.0, min(1.0, 0.5 - d / soft))


ICONS = [
    ("solitaire", (32, 110, 200), "club"),
    ("hearts", (200, 40, 60), "heart"),
    ("crazyeights", (230, 140, 20), "diamond"),
    ("spades", (40, 140, 80), "spade"),
    ("cribbage", (120, 60, 170), "heart"),
]


def icon(name, colour, kind, size=160):
    def pixel(x, y):
        d = rounded_box(x + 0.5, y + 0.5, size / 2, size / 2, size - 4, size - 4, 30)
        bg = mix(colour, (255, 255, 255), 0.25 * (1 - y / size))
        # A white card with the suit, tilted a little, on the coloured tile.
        ang = -0.18
        cx, cy = size / 2, size / 2 + 4
        rx = math.cos(ang) * (x - cx) - math.sin(ang) * (y - cy) + cx
        ry = math.sin(ang) * (x - cx) + math.cos(ang) * (y - cy) + cy
        card = rounded_box(rx, ry, cx, cy, size * 0.52, size * 0.7, 10)
        pip = suit(kind, rx, ry, cx, cy, size * 0.36)
        inkc = (200, 30, 45) if kind in ("heart", "diamond") else (25, 25, 30)
        c = bg
        shadow = rounded_box(rx - 3, ry - 5, cx, cy, size * 0.52, size * 0.7, 10)
        c = mix(c, (0, 0, 0), 0.35 * coverage(shadow, 6))
        c = mix(c, (250, 248, 240), coverage(card))
        c = mix(c, inkc, coverage(pip * size * 0.36))
        return bytes(c) + bytes([int(255 * coverage(d))])
    png(os.path.join(ROOT, "moregames", "icons", name + ".png"), size, size, pixel)


def banner(width=768, height=384):
    cards = [(-0.35, "spade"), (-0.12, "heart"), (0.12, "diamond"), (0.35, "club")]
    def pixel(x, y):
        r = math.hypot(x - width / 2, y - height * 0.55) / width
        c = mix((30, 120, 70), (10, 60, 35), r * 1.6)
        # A gold frame.
        frame = rounded_box(x + 0.5, y + 0.5, width / 2, height / 2, width - 16, height - 16, 26)
        c = mix(c, (220, 180, 60), coverage(abs(frame) - 3))
        for ang, kind in cards:
            cx, cy = width * 0.5 + ang * 300, height * 0.58 + abs(ang) * 40
            rx = math.cos(-ang) * (x - cx) - math.sin(-ang) * (y - cy) + cx
            ry = math.sin(-ang) * (x - cx) + math.cos(-ang) * (y - cy) + cy
            card = rounded_box(rx, ry, cx, cy, 120, 170, 12)
            shadow = rounded_box(rx - 4, ry - 6, cx, cy, 120, 170, 12)
            c = mix(c, (0, 0, 0), 0.4 * coverage(shadow, 8))
            c = mix(c, (250, 248, 240), coverage(card))
            inkc = (200, 30, 45) if kind in ("heart", "diamond") else (25, 25, 30)
            c = mix(c, inkc, coverage(suit(kind, rx, ry, cx, cy, 70) * 70))
        # Three gold stars across the top.
        for sx in (width * 0.3, width * 0.5, width * 0.7):
            dx, dy = x - sx, y - height * 0.17
            a = math.atan2(dy, dx)
            rad = 26 * (0.55 + 0.45 * math.cos(5 * (a + math.pi / 2)))
            c = mix(c, (250, 210, 70), coverage(math.hypot(dx, dy) - rad))
        return bytes(c) + b"\xff"
    png(os.path.join(ROOT, "housead.png"), width, height, pixel)


if __name__ == "__main__":
    for name, colour, kind in ICONS:
        icon(name, colour, kind)
    banner()
