#!/usr/bin/env python3
"""Renders the program's icon from trimmox.svg: the PNGs of the desktop icon theme and the Windows
icon (32 x 32 and 16 x 16, 16 colours each). Run it by hand after changing the SVG and commit what
it writes; the build only uses the results. Needs rsvg-convert (Debian package librsvg2-bin).

The 16-colour palette is the SVG's own fill colours, so the small images keep its exact colours;
a pixel less than half covered is transparent.
"""
import pathlib
import re
import struct
import subprocess
import zlib

HERE = pathlib.Path(__file__).resolve().parent
SVG = HERE / "trimmox.svg"
PNG_SIZES = (16, 32, 48, 256)
ICO_SIZES = (32, 16)


def png_path(size):
    return HERE / "icons" / f"trimmox-{size}.png"


def render_pngs():
    for size in PNG_SIZES:
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o",
                        str(png_path(size)), str(SVG)], check=True)


def read_rgba_png(path):
    """Decodes the 8-bit RGBA, non-interlaced PNG that rsvg-convert writes."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            up_left = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[x] = (line[x] + predictor) & 0xFF
        rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
        previous = line
    return width, height, rows


def svg_palette():
    """Black first (the colour under transparent pixels), then the SVG's fills in order."""
    colours = [(0, 0, 0)]
    for hex_colour in re.findall(r'fill="#([0-9a-fA-F]{6})"', SVG.read_text()):
        colour = tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))
        if colour not in colours:
            colours.append(colour)
    assert len(colours) <= 16, "the SVG has more fill colours than a 16-colour icon holds"
    return colours + [(0, 0, 0)] * (16 - len(colours))


def nearest(palette, rgb):
    return min(range(1, len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], rgb)))


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def ico_image(size, palette):
    """One BITMAPINFOHEADER image: palette, 4-bit colour bitmap, 1-bit transparency mask."""
    width, height, rows = read_rgba_png(png_path(size))
    assert (width, height) == (size, size)
    colour_rows, mask_rows = [], []
    for row in reversed(rows):  # bitmaps are stored bottom row first
        indices = [nearest(palette, p[:3]) if p[3] >= 128 else 0 for p in row]
        colour_rows.append(padded(bytes(indices[i] << 4 | indices[i + 1]
                                        for i in range(0, size, 2))))
        mask = 0
        for p in row:
            mask = mask << 1 | (p[3] < 128)
        mask_rows.append(padded(mask.to_bytes(size // 8, "big")))
    bitmap = b"".join(colour_rows) + b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(bitmap), 0, 0, 16, 0)
    quads = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + quads + bitmap


def write_ico():
    palette = svg_palette()
    images = [ico_image(size, palette) for size in ICO_SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(ICO_SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    (HERE / "trimmox.ico").write_bytes(out + b"".join(images))


if __name__ == "__main__":
    render_pngs()
    write_ico()
