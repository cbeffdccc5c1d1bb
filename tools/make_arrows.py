#!/usr/bin/env python3
"""Draws the grid's sort arrows: felnyil.bmp (up) and lenyil.bmp (down).

16x16, 24-bit BMP, dark grey arrow on the button-face grey so it reads on the
highlighted header cell. Run: tools/make_arrows.py resources/bitmaps
"""
import struct
import sys
from pathlib import Path

W = H = 16
FACE = (0xD4, 0xD0, 0xC8)   # BGR
INK = (0x40, 0x40, 0x40)


def arrow_rows(up):
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            # Triangle head in rows 3..9, stem in rows 10..13 (for the up arrow).
            inside = False
            if 3 <= y <= 9:
                half = y - 3
                inside = 7 - half <= x <= 8 + half
            elif 10 <= y <= 13:
                inside = 6 <= x <= 9
            row.append(INK if inside else FACE)
        rows.append(row)
    return rows if up else rows[::-1]


def write_bmp(path, rows):
    stride = (W * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # BMP stores bottom-up
        line = bytearray()
        for b, g, r in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    Path(path).write_bytes(header + info + pixels)


if __name__ == "__main__":
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    out.mkdir(parents=True, exist_ok=True)
    write_bmp(out / "felnyil.bmp", arrow_rows(True))
    write_bmp(out / "lenyil.bmp", arrow_rows(False))
