#!/usr/bin/env python3
"""Makes small valid seed inputs for the fuzz harnesses.

Usage: make_seeds.py OUTDIR   (writes OUTDIR/<target>/*; keep OUTDIR out of git,
e.g. build/fuzz/corpus). Needs ImageMagick's convert, cjpeg and tiffcp.
Each harness takes option bytes in front of the data (see its source), so the
seeds carry them too.
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tiff_strip(path):
    """The first strip of a little- or big-endian baseline TIFF."""
    data = read(path)
    e = "<" if data[:2] == b"II" else ">"
    (ifd,) = struct.unpack(e + "I", data[4:8])
    (count,) = struct.unpack(e + "H", data[ifd:ifd + 2])
    tags = {}
    for i in range(count):
        entry = data[ifd + 2 + 12 * i: ifd + 14 + 12 * i]
        tag, typ, n = struct.unpack(e + "HHI", entry[:8])
        if tag not in (273, 279):
            continue
        size = 2 if typ == 3 else 4
        at = ifd + 10 + 12 * i if n * size <= 4 else struct.unpack(e + "I", entry[8:])[0]
        tags[tag] = struct.unpack(e + ("H" if typ == 3 else "I"), data[at:at + size])[0]
    return data[tags[273]: tags[273] + tags[279]]


def main():
    out = sys.argv[1]
    seeds = {}

    def add(target, name, data):
        seeds.setdefault(target, []).append((name, data))

    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src.ppm")
        run(CONVERT, "-size", "24x16", "gradient:red-blue", "-fill", "white", "-draw", "circle 8,8 12,8", src)
        bilevel = os.path.join(tmp, "bilevel.tif")
        run(CONVERT, "-size", "64x24", "xc:white", "-fill", "black", "-draw", "circle 30,12 40,12",
            "-draw", "rectangle 2,2 9,20", "-monochrome", "-depth", "1", "-compress", "none", bilevel)

        bmps = []
        for name, opts in [("24", ["-type", "TrueColor", "BMP3:"]), ("8", ["-type", "Palette", "BMP3:"]),
                           ("rle8", ["-type", "Palette", "-compress", "RLE", "BMP3:"]),
                           ("4", ["-colors", "16", "-type", "Palette", "BMP3:"]),
                           ("1", ["-monochrome", "BMP3:"]), ("core", ["BMP2:"]),
                           ("v5alpha", ["-alpha", "set", "-channel", "A", "-fx", "0.5", "BMP:"])]:
            path = os.path.join(tmp, name + ".bmp")
            run(CONVERT, src, *opts[:-1], opts[-1] + path)
            bmps.append((name, read(path)))
        for name, data in bmps:
            add("bmp_reader", name, b"\x00" + data)
            add("bmp_reader", name + "-sized", b"\x04" + data)
            add("bmp_reader", name + "-info", b"\x02" + data[14:])

        jpegs = []
        for name, opts in [("base", []), ("prog", ["-progressive"]), ("grey", ["-grayscale"]),
                           ("opt", ["-optimize", "-quality", "30"]), ("restart", ["-restart", "1"])]:
            path = os.path.join(tmp, name + ".jpg")
            run("cjpeg", *opts, "-outfile", path, src)
            jpegs.append((name, read(path)))
        cmyk = os.path.join(tmp, "cmyk.jpg")
        run(CONVERT, src, "-colorspace", "CMYK", "-quality", "50", cmyk)
        jpegs.append(("cmyk", read(cmyk)))
        icc = "/usr/share/color/icc/ghostscript/default_rgb.icc"
        if os.path.exists(icc):
            withicc = os.path.join(tmp, "icc.jpg")
            run(CONVERT, src, "-profile", icc, "-quality", "40", withicc)
            jpegs.append(("icc", read(withicc)))
        for name, data in jpegs:
            add("jpeg_reader", name, b"\x00" + data)
            add("jpeg_reader", name + "-meta", b"\x1c" + data)

        for mode, comp in [(0, "g3"), (2, "g3:2d"), (3, "g4")]:
            path = os.path.join(tmp, "fax-%d.tif" % mode)
            run("tiffcp", "-r", "1000", "-c", comp, bilevel, path)
            strip = tiff_strip(path)
            add("ccitt", "mode%d" % mode, bytes([mode, 9]) + strip)          # width 64
            add("ccitt", "mode%d-lsb" % mode, bytes([mode | 4, 9]) + bytes(int("{:08b}".format(b)[::-1], 2) for b in strip))
        # Modified Huffman rows: the 1D codes of the Group 3 strip without its end-of-line codes do not
        # line up on bytes, so a row of all white (64 = make-up 64 + terminating 0) serves.
        add("ccitt", "mh-white", bytes([1, 9]) + bytes([0xD9, 0xA8]) * 8)

        lzw = os.path.join(tmp, "lzw.tif")
        run(CONVERT, src, "-compress", "none", os.path.join(tmp, "plain.tif"))
        run("tiffcp", "-r", "1000", "-c", "lzw", os.path.join(tmp, "plain.tif"), lzw)
        strip = tiff_strip(lzw)
        add("tiff_lzw", "rgb-rows", bytes([(8 << 1)]) + strip)  # rows of 73 bytes
        add("tiff_lzw", "rgb-long", bytes([(120 << 1)]) + strip)

        gifs = []
        for name, opts in [("plain", []), ("interlaced", ["-interlace", "GIF"]), ("two", ["-monochrome"]),
                           ("small", ["-colors", "5"]), ("transparent", ["-transparent", "white"])]:
            path = os.path.join(tmp, name + ".gif")
            run(CONVERT, src, *opts, path)
            gifs.append((name, read(path)))
        anim = os.path.join(tmp, "anim.gif")
        run(CONVERT, "-dispose", "none", "-delay", "5", src, "-dispose", "background", "-page", "+3+2",
            "(", src, "-resize", "10x6!", ")", "-dispose", "previous", "-page", "+1+9", "(", src, "-resize", "5x5!",
            "-transparent", "white", ")", anim)
        gifs.append(("anim", read(anim)))
        for name, data in gifs:
            add("gif_reader", name, b"\x00" + data)
            add("gif_reader", name + "-native", b"\x04" + data)
            add("gif_reader", name + "-composed", b"\x28" + data)
        add("gif_reader", "anim-frame2", b"\x20" + gifs[-1][1])
        add("gif_reader", "anim-params", b"\x11" + gifs[-1][1])

        pngs = []
        for name, opts in [("rgb", ["PNG24:"]), ("rgba", ["-alpha", "set", "-channel", "A", "-fx", "i/w",
                                                          "+channel", "PNG32:"]),
                           ("rgb16", ["PNG48:"]), ("palette", ["-colors", "16", "PNG8:"]),
                           ("adam7", ["-interlace", "PNG", "PNG32:"]),
                           ("grey1", ["-colorspace", "gray", "-define", "png:bit-depth=1",
                                      "-define", "png:color-type=0", ""]),
                           ("grey16", ["-colorspace", "gray", "-define", "png:bit-depth=16",
                                       "-define", "png:color-type=0", ""]),
                           ("greyalpha", ["-colorspace", "gray", "-alpha", "set", "-define", "png:color-type=4", ""])]:
            path = os.path.join(tmp, name + ".png")
            run(CONVERT, src, *opts[:-1], opts[-1] + path)
            pngs.append((name, read(path)))
        for name, data in pngs:
            add("png_reader", name, b"\x04" + data)
            add("png_reader", name + "-native-palette", b"\x0e" + data)
            add("png_reader", name + "-params", b"\x01" + data)
        add("png_reader", "adam7-rewritten", b"\x1c" + pngs[4][1])

        dataset = lambda rec, ds, payload: bytes([0x1C, rec, ds]) + struct.pack(">H", len(payload)) + payload
        iptc = dataset(2, 0, b"\x00\x04") + dataset(2, 5, b"Title") + dataset(2, 120, b"A caption")
        add("jpeg_markers", "iptc", iptc)
        resource = lambda rid, payload: (b"8BIM" + struct.pack(">H", rid) + b"\x00\x00" + struct.pack(">I", len(payload))
                                         + payload + (b"\x00" if len(payload) % 2 else b""))
        resolution = struct.pack(">IHHIHH", 72 << 16, 1, 1, 72 << 16, 1, 1)
        photoshop = b"Photoshop 3.0\x00" + resource(0x03ED, resolution) + resource(0x0404, iptc)
        add("jpeg_markers", "photoshop", photoshop)
        soi = b"\xFF\xD8"
        segment = lambda code, payload: bytes([0xFF, code]) + struct.pack(">H", len(payload) + 2) + payload
        profile = read(icc) if os.path.exists(icc) else b"\x00" * 300
        half = len(profile) // 2
        iccjpeg = (soi + segment(0xE2, b"ICC_PROFILE\x00\x01\x02" + profile[:half])
                   + segment(0xE2, b"ICC_PROFILE\x00\x02\x02" + profile[half:]) + segment(0xED, photoshop))
        add("jpeg_markers", "icc-chunks", iccjpeg + jpegs[0][1][2:])
        add("jpeg_markers", "jpeg", jpegs[1][1])

        for level, payload in [(9, b"abc" * 100), (1, bytes(range(256)) * 8), (0, b"stored"), (6, read(src))]:
            add("zlib_inflate", "level%d" % level, b"\x40" + zlib.compress(payload, level))
        add("zlib_inflate", "empty", b"\x08" + zlib.compress(b""))

        for name in ["png", "gif", "tif", "pcx", "tga", "pgm", "ico", "psd", "wbmp"]:
            path = os.path.join(tmp, "d." + name)
            try:
                run(CONVERT, src, "-resize", "8x8", path)
                add("format_detect", name, read(path)[:512])
            except subprocess.CalledProcessError:
                pass
        add("format_detect", "bmp", bmps[0][1])
        add("format_detect", "jpeg", jpegs[0][1])
        add("format_detect", "jpeg-late", b"\x00" * 40 + jpegs[0][1])

        add("load_dispatch", "png-auto", b"\x00" + pngs[1][1])
        for i, (name, data) in enumerate(bmps[:4] + jpegs[:4]):
            add("load_dispatch", name + "-auto", b"\x00" + data)
            add("load_dispatch", name + "-typed", bytes([1 if i < 4 else 2]) + data)
            add("load_dispatch", name + "-params", b"\x04" + data)

        plain = os.path.join(tmp, "plain8.tif")
        run(CONVERT, src, "-depth", "8", "-compress", "none", plain)
        tiffs = []
        for name, opts, source in [("none", ["-c", "none"], plain), ("lzw2", ["-c", "lzw:2", "-r", "4"], plain),
                                   ("zip", ["-c", "zip"], plain), ("packbits", ["-c", "packbits", "-B"], plain),
                                   ("tiles", ["-c", "lzw", "-t", "-w", "16", "-l", "16"], plain),
                                   ("planar", ["-p", "separate"], plain), ("jpeg", ["-c", "jpeg"], plain),
                                   ("g4", ["-c", "g4"], bilevel), ("g3", ["-c", "g3:2d", "-f", "lsb2msb"], bilevel)]:
            path = os.path.join(tmp, "t-" + name + ".tif")
            run("tiffcp", *opts, source, path)
            tiffs.append((name, read(path)))
        for name, opts in [("palette", ["-colors", "12", "-type", "palette"]),
                           ("rgba", ["-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel"]),
                           ("grey16", ["-colorspace", "gray", "-depth", "16"]), ("cmyk", ["-colorspace", "CMYK"])]:
            path = os.path.join(tmp, "m-" + name + ".tif")
            run(CONVERT, src, *opts, "-compress", "lzw", path)
            tiffs.append((name, read(path)))
        multi = os.path.join(tmp, "multi.tif")
        run(CONVERT, src, bilevel, src, "-compress", "zip", multi)
        tiffs.append(("multi", read(multi)))
        for name, data in tiffs:
            add("tiff_reader", name, b"\x00" + data)
            add("tiff_tag_editor", name, b"\xf8" + data)
        add("tiff_reader", "multi-page2", b"\x80" + tiffs[-1][1])
        add("tiff_reader", "tiles-one", b"\x10" + tiffs[4][1])
        add("tiff_reader", "rgba-native", b"\x04" + tiffs[-3][1])
        add("tiff_tag_editor", "multi-page1", b"\x08" + tiffs[-1][1])

        def note(prefix, big, header):
            e = ">" if big else "<"
            body = b""
            if header:
                body += (b"MM" if big else b"II") + struct.pack(e + "HI", 42, 8)
            entries = [(1, 3, 1, struct.pack(e + "HH", 7, 0)), (2, 4, 2, None), (3, 2, 8, None)]
            values = [struct.pack(e + "II", 1, 2), b"Quire!\x00\x00"]
            start = len(prefix) + len(body) + 2 + 12 * len(entries) + 4
            rel = len(prefix) if header else -1000
            table = struct.pack(e + "H", len(entries))
            tail = b""
            for tag, typ, count, inline in entries:
                if inline is None:
                    table += struct.pack(e + "HHII", tag, typ, count, start + len(tail) - rel)
                    tail += values.pop(0)
                else:
                    table += struct.pack(e + "HHI", tag, typ, count) + inline
            return prefix + body + table + b"\x00" * 4 + tail
        add("tiff_tag_editor", "note-plain", b"\x02" + note(b"", False, False))
        add("tiff_tag_editor", "note-nikon", b"\x02" + note(b"Nikon\x00\x02\x10\x00\x00", True, True))
        add("tiff_tag_editor", "note-casio", b"\x03" + note(b"QVC\x00\x00\x00", True, False))

        def named(rtype, name, data):
            return struct.pack("<II", rtype, 12) + name.ljust(8, b"\x00") + struct.pack("<I", len(data)) + data
        attributes = lambda t: struct.pack("<I", t) + b"\x00" * 44 + struct.pack("<i", 100) + b"\x00" * 112
        annot = (struct.pack("<II", 0, 1) + named(2, b"OiGroup", b"0\x00") + named(2, b"OiIndex", b"1\x00")
                 + struct.pack("<II", 5, 164) + attributes(4)
                 + named(6, b"OiAnoDat", struct.pack("<II", 2, 2) + struct.pack("<4i", 1, 2, 30, 40))
                 + struct.pack("<II", 5, 164) + attributes(7)
                 + named(6, b"OiAnText", struct.pack("<IIII", 0, 1000, 7500, 4) + b"note\x00")
                 + struct.pack("<II", 5, 164) + attributes(1)
                 + named(6, b"OiDIB", struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0) + b"\x01" * 16))
        add("tiff_tag_editor", "annotations", b"\x04" + annot)

    for target, items in seeds.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in items:
            with open(os.path.join(folder, "seed-" + name), "wb") as f:
                f.write(data)
        print("%s: %d seeds" % (target, len(items)))


if __name__ == "__main__":
    main()
