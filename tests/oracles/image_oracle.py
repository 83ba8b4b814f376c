#!/usr/bin/env python3
"""Image fixtures and pixel read-outs made by an independent image library (Pillow), for the
decoder and encoder tests of the drawing layer.

  image_oracle.py make FOLDER   writes one small file per variant into FOLDER, each with NAME.rgba
                                beside it: the pixels Pillow reads from that file
  image_oracle.py dump IN OUT   writes the pixels Pillow reads from IN to OUT

A .rgba file is the text "WIDTH HEIGHT\n" followed by WIDTH * HEIGHT * 4 bytes R, G, B, A, rows top
to bottom. Ends non-zero with a message on any failure.
"""
import io
import struct
import sys
import zlib

from PIL import Image

W, H = 11, 6


def rgb_ramp():
    im = Image.new("RGB", (W, H))
    im.putdata([(23 * x % 256, 40 * y % 256, (200 - 13 * x - 7 * y) % 256) for y in range(H) for x in range(W)])
    return im


def rgba_ramp():
    im = Image.new("RGBA", (W, H))
    im.putdata([(23 * x % 256, 40 * y % 256, (200 - 13 * x) % 256, (255 - 21 * x - 3 * y) % 256)
                for y in range(H) for x in range(W)])
    return im


def grey_ramp(mode="L", scale=1):
    im = Image.new(mode, (W, H))
    im.putdata([((17 * x + 29 * y) % 256) * scale for y in range(H) for x in range(W)])
    return im


def palette_image():
    im = Image.new("P", (W, H))
    palette = []
    for i in range(8):
        palette += [30 * i % 256, 255 - 30 * i, 90 + 20 * i]
    im.putpalette(palette + [0] * (768 - len(palette)))
    im.putdata([(x + 2 * y) % 8 for y in range(H) for x in range(W)])
    return im


def bmp_top_down():
    # Pillow writes bottom-up files only: a 24-bit top-down file by hand.
    im = rgb_ramp()
    row = (3 * W + 3) // 4 * 4
    data = bytearray()
    for y in range(H):
        line = bytearray()
        for x in range(W):
            r, g, b = im.getpixel((x, y))
            line += bytes((b, g, r))
        data += line + b"\0" * (row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, -H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def png_interlaced(im):
    # Pillow writes no interlaced PNG: one by hand, in the seven passes, each row with another of
    # the five filters.
    colour, channels = {"RGB": (2, 3), "RGBA": (6, 4)}[im.mode]
    w, h = im.size
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = bytearray()
    row_number = 0
    for x0, y0, dx, dy in passes:
        xs = range(x0, w, dx)
        if not xs:
            continue
        prior = bytes(len(xs) * channels)
        for y in range(y0, h, dy):
            line = bytes(v for x in xs for v in im.getpixel((x, y)))
            kind = row_number % 5
            row_number += 1
            out = bytearray()
            for i, v in enumerate(line):
                a = line[i - channels] if i >= channels else 0
                b = prior[i]
                c = prior[i - channels] if i >= channels else 0
                out.append((v - (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) % 256)
            raw += bytes([kind]) + out
            prior = line

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", w, h, 8, colour, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw))) +
            chunk(b"IEND", b""))


def encoded(im, **options):
    out = io.BytesIO()
    im.save(out, **options)
    return out.getvalue()


def variants():
    gif = palette_image()
    return {
        "png_grey.png": encoded(grey_ramp(), format="PNG"),
        "png_palette.png": encoded(palette_image(), format="PNG"),
        "png_grey16.png": encoded(grey_ramp("I;16", 257), format="PNG"),
        "png_rgba.png": encoded(rgba_ramp(), format="PNG"),
        "png_interlaced.png": png_interlaced(rgba_ramp()),
        # So small that some passes hold no pixels.
        "png_interlaced_tiny.png": png_interlaced(rgb_ramp().crop((0, 0, 3, 2))),
        "bmp_palette8.bmp": encoded(palette_image(), format="BMP"),
        "bmp_top_down.bmp": bmp_top_down(),
        "bmp_rgba32.bmp": encoded(rgba_ramp(), format="BMP"),
        "jpeg_grey.jpg": encoded(grey_ramp(), format="JPEG", quality=90),
        "jpeg_progressive.jpg": encoded(rgb_ramp(), format="JPEG", quality=90, progressive=True),
        "gif_transparent.gif": encoded(gif, format="GIF", transparency=3),
        # Large enough for its rows to be stored in the four interlaced passes.
        "gif_interlaced.gif": encoded(gif.resize((20, 19), Image.NEAREST), format="GIF", interlace=True),
        "tiff_lzw.tif": encoded(rgb_ramp(), format="TIFF", compression="tiff_lzw"),
        "tiff_deflate_grey.tif": encoded(grey_ramp(), format="TIFF", compression="tiff_adobe_deflate"),
        "tiff_packbits_palette.tif": encoded(palette_image(), format="TIFF", compression="packbits"),
        "ico_rgba.ico": encoded(rgba_ramp().resize((16, 16)), format="ICO", sizes=[(16, 16)]),
    }


def pixels(data):
    im = Image.open(io.BytesIO(data))
    im.load()
    if data[:8] == b"\x89PNG\r\n\x1a\n" and data[28] == 1 and im.info.get("interlace") != 1:
        raise ValueError("an interlaced PNG was not read as one")
    if im.mode in ("I", "I;16"):   # 16-bit grey, scaled to 8 bits as the PNG rules scale it
        im = im.point(lambda v: v / 257).convert("L")
    rgba = im.convert("RGBA")
    return b"%d %d\n" % rgba.size + rgba.tobytes()


def main(argv):
    if len(argv) == 3 and argv[1] == "make":
        for name, data in variants().items():
            with open(f"{argv[2]}/{name}", "wb") as f:
                f.write(data)
            with open(f"{argv[2]}/{name}.rgba", "wb") as f:
                f.write(pixels(data))
        return 0
    if len(argv) == 4 and argv[1] == "dump":
        with open(argv[2], "rb") as f:
            data = f.read()
        with open(argv[3], "wb") as f:
            f.write(pixels(data))
        return 0
    sys.stderr.write(__doc__)
    return 64


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Exception as e:  # a clear line for the test's failure message
        sys.stderr.write(f"image_oracle: {type(e).__name__}: {e}\n")
        sys.exit(1)
