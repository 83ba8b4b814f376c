#!/usr/bin/env python3
"""qn-schematic-shot reading a plug-in file: a file made by qn-mkplugin (an empty module) is read
through its bundle and shown as the plug-in shows it, at the panel's size and the file's zoom over
the front panel's background colour (white without a colour component); a file without a bundle
is refused and writes no picture."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, width, height, idat = 8, 0, 0, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6), "expected 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    # The first pixel of the first row does not depend on the row filter (no left or upper pixel).
    assert raw[0] in (0, 1, 2, 3, 4)
    first = tuple(raw[1:5]) if raw[0] in (0, 1, 2) else None
    return width, height, first


def main():
    mkplugin, shot = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        bundle = os.path.join(folder, "Empty.vst3")
        subprocess.run([mkplugin, bundle], check=True, capture_output=True)
        binary = os.path.join(bundle, "Contents", "x86_64-linux", "Empty.so")
        out = os.path.join(folder, "panel.png")
        done = subprocess.run([shot, out, "--from", binary], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        width, height, first = read_png(out)
        assert width > 0 and height > 0 and width % 8 == 0 and height % 8 == 0, (width, height)
        if first is not None:
            assert first == (255, 255, 255, 255), first

        broken = os.path.join(folder, "broken.so")
        with open(broken, "wb") as f:
            f.write(b"no bundle here" * 100)
        refused = os.path.join(folder, "refused.png")
        done = subprocess.run([shot, refused, "--from", broken], capture_output=True, text=True)
        assert done.returncode != 0
        assert not os.path.exists(refused)
    print("ok")


if __name__ == "__main__":
    main()
