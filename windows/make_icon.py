#!/usr/bin/env python3
"""Draws VACANT's icon and writes it as windows/vacant.ico.

    python3 windows/make_icon.py [OUT]

The picture is the program's screen: a blue PC screen in a white double
frame, grey lines of a file list, and one line left vacant, marked by a
yellow cursor. It is drawn at the sizes Explorer shows: 16, 24, 32 and 48
pixels as bitmaps (which every Windows reads), 256 as PNG (Vista and
later). Only the standard library; the icon is kept in the repository, so
a build needs no Python.
"""
import struct
import sys
import zlib

BLUE = (0x00, 0x00, 0xAA, 255)
DARK = (0x00, 0x00, 0x55, 255)
WHITE = (0xFF, 0xFF, 0xFF, 255)
GREY = (0xAA, 0xAA, 0xAA, 255)
YELLOW = (0xFF, 0xFF, 0x55, 255)
CLEAR = (0, 0, 0, 0)


def draw(size):
    """Rows of RGBA pixels, top row first."""
    s = size / 32.0  # the drawing is laid out on 32 units

    def box(x0, y0, x1, y1):
        return (round(x0 * s), round(y0 * s), max(round(x1 * s), round(x0 * s) + 1),
                max(round(y1 * s), round(y0 * s) + 1))

    pixels = [[CLEAR] * size for _ in range(size)]

    def fill(area, colour):
        x0, y0, x1, y1 = area
        for y in range(max(y0, 0), min(y1, size)):
            for x in range(max(x0, 0), min(x1, size)):
                pixels[y][x] = colour

    fill(box(1, 3, 31, 29), DARK)      # the screen's edge
    fill(box(2, 4, 30, 28), BLUE)      # the screen
    # The double frame, as the program draws it.
    line = max(1, round(s))
    gap = max(1, round(s))
    for inset in (0, line + gap):
        x0, y0, x1, y1 = box(4, 6, 28, 26)
        x0, y0, x1, y1 = x0 + inset, y0 + inset, x1 - inset, y1 - inset
        fill((x0, y0, x1, y0 + line), WHITE)
        fill((x0, y1 - line, x1, y1), WHITE)
        fill((x0, y0, x0 + line, y1), WHITE)
        fill((x1 - line, y0, x1, y1), WHITE)
    # The file list: lines of text, the third one vacant.
    rows = [10, 13, 16, 19, 22] if size >= 24 else [10, 16, 22]
    for n, y in enumerate(rows):
        if n == (2 if size >= 24 else 1):
            fill(box(9, y, 12, y + 2), YELLOW)  # the cursor on the empty line
            continue
        fill(box(9, y, 23 - 3 * (n % 2), y + 1.5), GREY)
    return pixels


def bitmap_entry(size):
    """An icon image as Windows XP reads it: BITMAPINFOHEADER, BGRA rows from
    the bottom up, then the AND mask (1 where transparent)."""
    pixels = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colour + mask


def png_entry(size):
    pixels = draw(size)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "windows/vacant.ico"
    images = [(size, bitmap_entry(size)) for size in (16, 24, 32, 48)]
    images.append((256, png_entry(256)))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        side = size if size < 256 else 0  # 0 stands for 256
        data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    data += b"".join(image for _, image in images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
