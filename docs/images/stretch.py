#!/usr/bin/env python3
"""Shows a 640 x 350 picture of the page at 4:3, the shape the window gives it: each of the
480 rows shows the source row nearest to it, so the page's tall pixels look as they did on
the monitors it was made for. Columns are kept as they are.

Usage: stretch.py IN.png OUT.png   (IN: an 8-bit palette PNG, as evofield-headless writes)
Only the standard library is used.
"""

import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    at = len(SIGNATURE)
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def unfilter(raw, width, height):
    """The rows of palette indices, one byte a pixel."""
    rows, prev = [], bytearray(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, cur = line[0], bytearray(line[1:])
        for x in range(width):
            a = cur[x - 1] if x else 0
            b = prev[x]
            c = prev[x - 1] if x else 0
            if kind == 1:
                cur[x] = (cur[x] + a) & 255
            elif kind == 2:
                cur[x] = (cur[x] + b) & 255
            elif kind == 3:
                cur[x] = (cur[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[x] = (cur[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(cur))
        prev = cur
    return rows


def read_palette_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise ValueError(f"{path}: not a PNG")
    width = height = 0
    palette, idat = b"", b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour_type != 3 or interlace != 0:
                raise ValueError(f"{path}: not an 8-bit palette PNG without interlace")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    return width, palette, unfilter(zlib.decompress(idat), width, height)


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def write_palette_png(path, width, palette, rows):
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 3, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(SIGNATURE + chunk(b"IHDR", header) + chunk(b"PLTE", palette) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def stretched_rows(rows, width):
    """Rows for a 4:3 picture `width` wide: row y shows the source row nearest its centre."""
    height = width * 3 // 4
    return [rows[(2 * y + 1) * len(rows) // (2 * height)] for y in range(height)]


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    width, palette, rows = read_palette_png(argv[1])
    write_palette_png(argv[2], width, palette, stretched_rows(rows, width))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
