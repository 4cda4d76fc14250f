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


def run_output(*args):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout


def camera_raw_dng(width, height, jpeg):
    """A little-endian DNG: an RGGB mosaic of 16-bit samples in IFD0, the
    JPEG (when given) as IFD1."""
    mosaic = b"".join(struct.pack("<H", (4000 + 900 * ((y % 2) * 2 + x % 2) + 150 * x + 80 * y) & 0xFFFF)
                      for y in range(height) for x in range(width))

    def ifd(entries, at, next_at):
        entries = sorted(entries)
        data_at = at + 2 + 12 * len(entries) + 4
        head, data = struct.pack("<H", len(entries)), b""
        for tag, typ, count, value in entries:
            if len(value) <= 4:
                head += struct.pack("<HHI", tag, typ, count) + value.ljust(4, b"\0")
            else:
                head += struct.pack("<HHII", tag, typ, count, data_at + len(data))
                data += value + (b"\0" if len(value) % 2 else b"")
        return head + struct.pack("<I", next_at) + data

    L = lambda v: struct.pack("<I", v)
    S = lambda *v: b"".join(struct.pack("<H", x) for x in v)

    def ifd0(mosaic_at):
        return [(254, 4, 1, L(0)), (256, 4, 1, L(width)), (257, 4, 1, L(height)), (258, 3, 1, S(16)),
                (259, 3, 1, S(1)), (262, 3, 1, S(32803)), (271, 2, 5, b"Fuzz\0"), (272, 2, 3, b"F1\0"),
                (273, 4, 1, L(mosaic_at)), (277, 3, 1, S(1)), (278, 4, 1, L(height)), (279, 4, 1, L(len(mosaic))),
                (33421, 3, 2, S(2, 2)), (33422, 1, 4, bytes([0, 1, 1, 2])), (50706, 1, 4, bytes([1, 4, 0, 0]))]

    size0 = len(ifd(ifd0(0), 8, 0))
    mosaic_at = 8 + size0
    jpeg_at = mosaic_at + len(mosaic)
    ifd1_at = jpeg_at + len(jpeg) + (len(jpeg) % 2) if jpeg else 0
    out = b"II*\0" + L(8) + ifd(ifd0(mosaic_at), 8, ifd1_at) + mosaic
    if jpeg:
        out += jpeg + b"\0" * (len(jpeg) % 2)
        out += ifd([(254, 4, 1, L(1)), (256, 4, 1, L(24)), (257, 4, 1, L(16)), (259, 3, 1, S(6)),
                    (513, 4, 1, L(jpeg_at)), (514, 4, 1, L(len(jpeg)))], ifd1_at, 0)
    return out


def camera_raw_ciff(jpeg):
    """A Canon CIFF heap: make and model in a sub-heap, the JPEG as the
    thumbnail record."""
    def heap(records):
        data, table = b"", struct.pack("<H", len(records))
        for rtype, value in records:
            table += struct.pack("<HII", rtype, len(value), len(data))
            data += value
        return data + table + struct.pack("<I", len(data))
    props = heap([(0x080A, b"Canon\0Fuzz Shot\0"), (0x102A, struct.pack("<4H", 1, 2, 3, 4))])
    root = heap([(0x300A, props), (0x2008, jpeg)])
    return b"II" + struct.pack("<I", 26) + b"HEAPCCDR" + bytes(12) + root


def metafile_seeds():
    """Hand-written WMF and EMF files of three filled shapes."""
    def wrec(fn, *words):
        return struct.pack("<IH", len(words) + 3, fn) + b"".join(struct.pack("<h", w) for w in words)

    recs = wrec(0x020B, 0, 0) + wrec(0x020C, 100, 200)
    for i, (color, shape) in enumerate([(0x0000FF, wrec(0x041B, 50, 100, 0, 0)),
                                        (0x00FF00, wrec(0x0418, 100, 200, 50, 100)),
                                        (0xFF0000, struct.pack("<IHh", 10, 0x0324, 3) +
                                         struct.pack("<hhhhhh", 0, 100, 50, 60, 100, 100))]):
        recs += struct.pack("<IHHIH", 7, 0x02FC, 0, color, 0) + wrec(0x012D, 2 * i)
        recs += struct.pack("<IHHhhI", 8, 0x02FA, 5, 0, 0, 0) + wrec(0x012D, 2 * i + 1) + shape
    recs += wrec(0)
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(recs) // 2, 6, 16, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 200, 100, 96, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack("<H", placeable[i:i + 2])[0]
    placeable += struct.pack("<H", checksum)
    yield "wmf-placeable", placeable + header + recs
    yield "wmf-bare", header + recs

    def erec(kind, payload):
        return struct.pack("<II", kind, 8 + len(payload)) + payload

    body = erec(37, struct.pack("<I", 0x80000008))
    for i, (color, shape) in enumerate([(0x0000FF, erec(43, struct.pack("<iiii", 0, 0, 100, 50))),
                                        (0x00FF00, erec(42, struct.pack("<iiii", 100, 50, 199, 99))),
                                        (0xFF0000, erec(86, struct.pack("<iiiiI", 0, 60, 100, 99, 3) +
                                                        struct.pack("<hhhhhh", 0, 99, 50, 60, 100, 99)))]):
        body += erec(39, struct.pack("<IIIi", i + 1, 0, color, 0)) + erec(37, struct.pack("<I", i + 1)) + shape
    body += erec(14, struct.pack("<III", 0, 16, 20))
    count = 0
    at = 0
    while at < len(body):
        count += 1
        at += struct.unpack("<I", body[at + 4:at + 8])[0]
    head = struct.pack("<iiii", 0, 0, 199, 99) + struct.pack("<iiii", 0, 0, 5290, 2645)
    head += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, 108 + len(body), count + 1, 4, 0, 0, 0, 0)
    head += struct.pack("<iiii", 1920, 1080, 508, 286) + struct.pack("<IIIii", 0, 0, 0, 508000, 285750)
    yield "emf", erec(1, head) + body


def lossless_jpeg_seeds():
    """Small lossless JPEG frames written by dcmcjpeg; none without dcmtk."""
    import shutil
    if not shutil.which("dcmcjpeg") or not shutil.which("dump2dcm"):
        return []
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        for bits, comps, sv in [(8, 1, 1), (8, 3, 7), (12, 1, 4), (16, 1, 6), (16, 3, 5)]:
            w, h = 13, 9
            size = 1 if bits == 8 else 2
            raw = bytearray()
            for i in range(w * h * comps):
                v = (i * 37 + (i // w) * 11) % (1 << bits)
                raw += v.to_bytes(size, "little")
            raw_path = os.path.join(tmp, "px.raw")
            with open(raw_path, "wb") as f:
                f.write(raw)
            dump = ["(0002,0002) UI =SecondaryCaptureImageStorage", "(0002,0003) UI [1.2.3.4]",
                    "(0002,0010) UI =LittleEndianExplicit", "(0008,0016) UI =SecondaryCaptureImageStorage",
                    "(0008,0018) UI [1.2.3.4]", "(0028,0002) US %d" % comps,
                    "(0028,0004) CS [%s]" % ("RGB" if comps == 3 else "MONOCHROME2"),
                    "(0028,0006) US 0", "(0028,0010) US %d" % h, "(0028,0011) US %d" % w,
                    "(0028,0100) US %d" % (8 * size), "(0028,0101) US %d" % bits,
                    "(0028,0102) US %d" % (bits - 1), "(0028,0103) US 0",
                    "(7fe0,0010) %s =%s" % ("OB" if size == 1 else "OW", raw_path)]
            dump_path, dcm, jpg = (os.path.join(tmp, n) for n in ("a.dump", "a.dcm", "c.dcm"))
            with open(dump_path, "w") as f:
                f.write("\n".join(dump) + "\n")
            run("dump2dcm", "+te", dump_path, dcm)
            run("dcmcjpeg", "+el", "+sv", str(sv), dcm, jpg)
            data = read(jpg)
            start = data.find(b"\xff\xd8\xff")
            end = data.rfind(b"\xff\xd9")
            if start >= 0 and end > start:
                out.append(("%dbit-%dc-sv%d" % (bits, comps, sv), data[start:end + 2]))
    out.append(("restarts", lossless_jpeg_with_restarts()))
    return out


def lossless_jpeg_with_restarts():
    """An 8-bit 4 x 3 frame, a restart after every row: all 17 categories
    coded in 5 bits (category c as c), differences of category 2."""
    def seg(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body
    sof = seg(0xC3, bytes([8]) + struct.pack(">HH", 3, 4) + bytes([1, 1, 0x11, 0]))
    dht = seg(0xC4, bytes([0] + [0, 0, 0, 0, 17] + [0] * 11 + list(range(17))))
    dri = seg(0xDD, struct.pack(">H", 4))
    sos = seg(0xDA, bytes([1, 1, 0, 1, 0, 0]))
    data = b""
    for row in range(3):
        bits = "".join("00010" + "1" + str(x & 1) for x in range(4))
        bits += "1" * (-len(bits) % 8)
        data += bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
        if row < 2:
            data += bytes([0xFF, 0xD0 + row])
    return b"\xff\xd8" + sof + dht + dri + sos + data + b"\xff\xd9"


def dib_header(width, height, bits, compression, used=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2834, 2834, used, 0)


def dib_seeds():
    """Small packed DIBs of each depth the conversions take."""
    out = []
    for bits in (1, 4, 8):
        table = b"".join(struct.pack("<I", (i * 0x3F1F0F) & 0xFFFFFF) for i in range(1 << bits))
        row = ((5 * bits + 31) // 32) * 4
        out.append(("d%d" % bits, dib_header(5, 3, bits, 0) + table + bytes(range(3 * row))))
    out.append(("d16", dib_header(3, 2, 16, 0) + bytes(range(16))))
    out.append(("d16-565", dib_header(3, 2, 16, 3) + struct.pack("<III", 0xF800, 0x07E0, 0x001F) + bytes(range(16))))
    out.append(("d24-topdown", dib_header(3, -2, 24, 0) + bytes(range(24))))
    out.append(("d32-masks", dib_header(2, 2, 32, 3) + struct.pack("<III", 0xFF, 0xFF00, 0xFF0000) + bytes(range(16))))
    return out


def layers_block(version, codec, sizes):
    """A layers block of raw 24-bit layers (codec -2, or -1 deflated)."""
    def raw(w, h):
        rowlen = (w * 24 + 31) // 32 * 4
        rows = bytes((x * 7 + y * 13) & 0xFF for y in range(h) for x in range(rowlen))
        return (b"TIEBITMAPRAW" + struct.pack("<ii", 0, 0)
                + struct.pack("<iiBBidd4iBii", w, h, 5, 0, 0, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 32) + rows + b"\x00")

    def record(i):
        r = struct.pack("<BBiiiBBBdB", 1, 0, 255, i, i, 0, 0, 0, 2.0, 0)
        if version >= 3:
            r += b"\x01"
        r += struct.pack("<Bii", 0, 0, 0)
        if version >= 3:
            name = b"layer%d" % i
            r += struct.pack("<BBi", 0, 0, len(name)) + name + struct.pack("<i", 2) + b"xy" + b"\x00"
        if version >= 4:
            r += b"\x01"
        if version >= 6:
            r += b"\x00"
        return r

    head = b"VEVUZIZLAYERS" + struct.pack("<iii", version, codec, len(sizes))
    records = [record(i) for i in range(len(sizes))]
    at = len(head) + sum(len(r) + 8 for r in records)
    blocks, body = [], b""
    for w, h in sizes:
        data = raw(w, h)
        if codec == -1:
            data = zlib.compress(data, 6)
        blocks.append(at + len(body))
        body += struct.pack("<i", len(data)) + data
    return head + b"".join(r + struct.pack("<Q", o) for r, o in zip(records, blocks)) + body


def vector_block(version, records, count):
    """An "IEV" block without pictures: header, empty table, deflated records."""
    scale = struct.pack("<i", 1) if version == "1" else struct.pack("<d", 1.0)
    body = zlib.compress(struct.pack("<i", count) + records)
    head = b"IEV" + version.encode() + struct.pack("<i", 0) + scale + struct.pack("<i", 0)
    return head + body


def vector_records(version):
    """A box, a text with a font and a polyline in the layout of version."""
    v = ord(version)
    def common(kind):
        out = b""
        if v >= 0x3C:
            out += struct.pack("<i", 0)
        out += struct.pack("<iiiiB", 1, 2, 30, 20, kind)
        if v >= 0x4D:
            out += b"\0"
        if v >= 0x52:
            out += b"\0"
        if v >= 0x3D:
            out += struct.pack("<Bdii", 1, 2.0, 1, 1)
        if v >= 0x4F:
            out += struct.pack("<i", 90) + b"\0\0\0"
        out += struct.pack("<i", 4) + b"name" + struct.pack("<iiBiiBB", 7, 0xFF, 0, 2, 0xFFFFFF, 1, 15)
        if v >= 0x3D:
            out += struct.pack("<i", 255)
        if v >= 0x40:
            out += b"\0"
        if v >= 0x51:
            out += b"\0"
        if v >= 0x49:
            out += struct.pack("<i", 2) + b"ud"
        return out
    tail = b"\1" if v >= 0x4A else b""
    box = common(2) + tail
    text = common(6)
    if v >= 0x34:
        text += b"\0"
    if v >= 0x39:
        text += b"\0"
    font = struct.pack("<iiiiiBBBBBBBB", -12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + b"Arial".ljust(32, b"\0")
    text += struct.pack("<i", 2) + b"hi" + b"\1" + font
    if v >= 0x3F:
        text += struct.pack("<i", 2) + struct.pack("<dddd", 0, 0, 1, 1) + struct.pack("<i", -10)
    text += tail
    poly = common(8) + tail
    if v >= 0x38:
        poly += struct.pack("<i", 3) + struct.pack("<iiiiii", 0, 0, 5, 5, 9, 1) + struct.pack("<iiii", 0, 0, 9, 5)
        if v >= 0x3B:
            poly += b"\1"
    return box + text + poly, 3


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
        # The PNG picture class's chunk reader: the same files, the first byte
        # choosing what is done after a load.
        for name, data in pngs:
            add("png_chunks", name, b"\x03" + data)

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
        for version, codec in [(6, -2), (6, -1), (2, -2), (4, -1)]:
            block = layers_block(version, codec, [(5, 4), (3, 2)])
            add("layers_file", "v%d-codec%d" % (version, -codec), b"\x07" + block)
            add("layers_file", "v%d-codec%d-flat" % (version, -codec), b"\x02" + block)
        for version in ["1", "5", "9", "<", "B", "R"]:
            records, count = vector_records(version)
            block = vector_block(version, records, count)
            add("vector_file", "v" + version, b"\x05" + block)
        layers = layers_block(6, -2, [(3, 2)])
        records, count = vector_records("R")
        add("vector_file", "all", b"\x06" + struct.pack("<i", 4 + len(layers)) + layers +
            vector_block("R", records, count))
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

        # Icons and cursors: icoutils' files of every depth (a PNG-stored
        # 256-pixel image among them), ImageMagick's multi-size icon, a cursor.
        if subprocess.run(["sh", "-c", "command -v icotool"], stdout=subprocess.DEVNULL).returncode == 0:
            rgba = os.path.join(tmp, "rgba.png")
            run(CONVERT, src, "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel", "PNG32:" + rgba)
            parts = {}
            for name, size, opts in [("1", 16, ["-colors", "2"]), ("4", 16, ["-colors", "12"]),
                                     ("8", 16, ["-colors", "60"]), ("24", 16, []), ("32", 24, []),
                                     ("256", 256, [])]:
                path = os.path.join(tmp, "ico-%s.png" % name)
                run(CONVERT, rgba, "-resize", "%dx%d!" % (size, size), *opts, "PNG32:" + path)
                parts[name] = path
            icon = os.path.join(tmp, "icotool.ico")
            run("icotool", "-c", "-o", icon, "-b", "1", parts["1"], "-b", "4", parts["4"], "-b", "8", parts["8"],
                "-b", "24", parts["24"], "-b", "32", parts["32"], "-r", parts["256"])
            data = read(icon)
            for index in range(6):
                add("ico_reader", "icotool-%d" % index, bytes([index << 5]) + data)
            add("ico_reader", "icotool-native", bytes([(1 << 5) | 8]) + data)
            add("ico_reader", "icotool-params", bytes([6]) + data)
            cursor = os.path.join(tmp, "icotool.cur")
            run("icotool", "-c", "--cursor", "-X", "3", "-Y", "4", "-o", cursor, "-b", "4", parts["4"],
                "-b", "32", parts["32"])
            add("ico_reader", "cursor-0", b"\x01" + read(cursor))
            add("ico_reader", "cursor-1", bytes([1 | (1 << 5)]) + read(cursor))
            # A resource: the 1-bit image's DIB alone.
            (offset,) = struct.unpack("<I", data[18:22])
            (length,) = struct.unpack("<I", data[14:18])
            add("ico_reader", "resource", b"\x10" + data[offset:offset + length])
        magick = os.path.join(tmp, "magick.ico")
        run(CONVERT, src, "-define", "icon:auto-resize=32,16", magick)
        add("ico_reader", "magick", b"\x00" + read(magick))

        # Targa: every depth, plain and run-length coded, both row orders.
        for name, opts in [("24", ["-compress", "None"]), ("24rle", ["-compress", "RLE"]),
                           ("24top", ["-orient", "TopLeft", "-compress", "RLE"]),
                           ("map", ["-type", "Palette", "-compress", "None"]),
                           ("maprle", ["-colors", "6", "-type", "Palette", "-compress", "RLE"]),
                           ("grey", ["-type", "Grayscale", "-compress", "RLE"]),
                           ("16", ["-depth", "5", "-compress", "RLE"]),
                           ("32", ["-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel", "-compress", "RLE"])]:
            path = os.path.join(tmp, "t-" + name + ".tga")
            run(CONVERT, src, "-resize", "12x8", *opts, path)
            add("tga_reader", name, b"\x00" + read(path))
            add("tga_reader", name + "-params", b"\x01" + read(path))
        # PNM plain and raw, 8 and 16 bits, and WBMP (option bit 2).
        for name, opts in [("p6", ["-compress", "None"]), ("p5", ["-type", "Grayscale"]),
                           ("p4", ["-monochrome"]), ("p6-16", ["-depth", "16"])]:
            ext = {"p5": ".pgm", "p4": ".pbm"}.get(name, ".ppm")
            path = os.path.join(tmp, name + ext)
            run(CONVERT, src, "-resize", "12x8", *opts, path)
            add("pnm_reader", name, b"\x00" + read(path))
            add("pnm_reader", name + "-native", b"\x02" + read(path))
        add("pnm_reader", "p1", b"\x00P1\n# c\n3 2\n0 1 0\n1 0 1\n")
        add("pnm_reader", "p3", b"\x00P3 2 1 1023\n1023 0 5 7 8 9\n")
        wbmp = os.path.join(tmp, "w.wbmp")
        run(CONVERT, src, "-resize", "12x8", "-monochrome", wbmp)
        add("pnm_reader", "wbmp", b"\x04" + read(wbmp))

        # PCX of every layout (ImageMagick and netpbm) and a three-page DCX:
        # option bit 1 reads a container, bit 2 inserts into it.
        small = os.path.join(tmp, "small.ppm")
        run(CONVERT, src, "-resize", "12x8", small)
        for name, command in [("im24", [CONVERT, small, "PCX:-"]),
                              ("im8", [CONVERT, small, "-colors", "40", "-type", "palette", "PCX:-"]),
                              ("im32", [CONVERT, small, "-alpha", "set", "PCX:-"]),
                              ("nb1", ["sh", "-c", "%s '%s' -monochrome PPM:- | ppmtopcx" % (CONVERT, small)]),
                              ("nb2x1", ["sh", "-c", "%s '%s' -colors 4 PPM:- | ppmtopcx" % (CONVERT, small)]),
                              ("nb1x4", ["sh", "-c", "%s '%s' -colors 16 PPM:- | ppmtopcx" % (CONVERT, small)]),
                              ("nb4", ["sh", "-c", "%s '%s' -colors 16 PPM:- | ppmtopcx -packed" % (CONVERT, small)])]:
            data = subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
            add("pcx_reader", name, b"\x00" + data)
            add("pcx_reader", name + "-params", b"\x01" + data)
        dcx = os.path.join(tmp, "pages.dcx")
        run(CONVERT, small, "(", small, "-colors", "20", "-type", "palette", ")", "(", small, "-resize", "50%", ")", dcx)
        add("pcx_reader", "dcx-page0", b"\x02" + read(dcx))
        add("pcx_reader", "dcx-page2", bytes([2 | (2 << 3)]) + read(dcx))
        add("pcx_reader", "dcx-insert", bytes([6 | (1 << 3)]) + read(dcx))

        # PSD: layered documents (offsets past the canvas, a translucent
        # layer), grey, CMYK, 16 bits, raw and PackBits. Option bit 0 loads
        # the layers, 2 keeps native formats, 4 writes back what was read.
        layers = ["(", small, ")", "(", small, "-resize", "50%", "-alpha", "set", "-channel", "A", "-fx", "i/w",
                  "+channel", "-repage", "-2-1", ")", "(", "-clone", "0--1", "-background", "none", "-flatten", ")",
                  "-insert", "0"]
        for name, opts in [("rgb", ["-depth", "8"]), ("rle", ["-depth", "8", "-compress", "RLE"]),
                           ("grey16", ["-colorspace", "gray", "-depth", "16", "-compress", "RLE"]),
                           ("cmyk", ["-colorspace", "cmyk", "-depth", "8", "-alpha", "off"])]:
            path = os.path.join(tmp, "p" + name + ".psd")
            run(CONVERT, *layers, *opts, path)
            add("psd_reader", name, b"\x00" + read(path))
            add("psd_reader", name + "-layers", b"\x11" + read(path))
            add("psd_reader", name + "-native", b"\x05" + read(path))

        # JPEG 2000 (opj_compress) and HD Photo (JxrEncApp): option byte 0
        # reads, 1 reads the header only, 2 also writes back.
        for name, opts, ext in [("rgb", ["-n", "3"], ".jp2"), ("lossy", ["-r", "20", "-I", "-n", "3"], ".j2k"),
                                ("tiles", ["-t", "8,8", "-n", "3", "-p", "RPCL"], ".j2k"),
                                ("rlcp", ["-p", "RLCP", "-n", "3"], ".jp2")]:
            path = os.path.join(tmp, "j" + name + ext)
            run("opj_compress", "-i", src, "-o", path, *opts)
            add("jpeg2000_reader", name, b"\x00" + read(path))
            add("jpeg2000_reader", name + "-params", b"\x01" + read(path))
            add("jpeg2000_reader", name + "-back", b"\x22" + read(path))
        grey = os.path.join(tmp, "grey.pgm")
        run(CONVERT, src, "-colorspace", "gray", "-depth", "8", grey)
        for name, source, opts in [("rgb", src, ["-c", "9"]), ("lossy", src, ["-c", "9", "-q", "0.5"]),
                                   ("grey", grey, ["-c", "2"]), ("tiled", src, ["-c", "9", "-U", "2", "2"])]:
            path = os.path.join(tmp, "h" + name + ".jxr")
            run("JxrEncApp", "-i", source, "-o", path, *opts)
            add("hdphoto_reader", name, b"\x00" + read(path))
            add("hdphoto_reader", name + "-native", b"\x03" + read(path))

    # Camera raw: small colour-filter DNGs (with a JPEG thumbnail in IFD1)
    # and a Canon CIFF heap; option byte 0 decodes, 1 reads the parameters,
    # 2 half size, 4 16-bit, 8 the embedded preview, 16 the histogram match.
    jpeg = run_output(CONVERT, "-size", "24x16", "gradient:red-blue", "jpeg:-")
    for name, width, height, with_jpeg in [("dng", 32, 24, False), ("dng-thumb", 40, 26, True)]:
        dng = camera_raw_dng(width, height, jpeg if with_jpeg else b"")
        for opts in (0, 1, 2, 4, 8 | 16):
            add("raw_reader", "%s-%d" % (name, opts), bytes([opts]) + dng)
    add("raw_reader", "crw", b"\x08" + camera_raw_ciff(jpeg))

    # Metafiles: a placeable and a bare WMF, an EMF, each with a rectangle,
    # an ellipse and a polygon (no option byte).
    for name, data in metafile_seeds():
        add("emf" if name.startswith("emf") else "wmf", name, data)

    # Lossless JPEG frames: dcmtk's encoder inside DICOM (8 and 16 bits, one
    # and three components, a few predictors), the frame taken out of the
    # encapsulated pixel data; option byte 0 decodes into the frame's own
    # buffer.
    for name, data in lossless_jpeg_seeds():
        add("lossless_jpeg", name, b"\x00" + data)

    # Packed DIBs: every depth, colour masks, a top-down one, and YUV frames
    # with their header apart (option byte 2, second byte: header size / 4).
    for name, data in dib_seeds():
        add("dib", name, bytes([0, 0]) + data)
        add("dib", name + "-drawn", bytes([1, 0]) + data)
    for code, bits, size in [(b"YUY2", 16, 4 * 4 * 2), (b"I420", 12, 5 * 3 + 2 * 3 * 2), (b"Y41P", 12, 12 * 2 * 2)]:
        header = dib_header(5 if code == b"I420" else 4 if code == b"YUY2" else 9, 3 if code == b"I420" else 2,
                            bits, struct.unpack("<I", code)[0])
        add("dib", code.decode(), bytes([2, 10]) + header + bytes(range(16, 16 + size)))

    # DICOM: a small grey and a small colour picture through img2dcm, then
    # dcmtk and GDCM into the other transfer syntaxes (option byte 0 reads
    # frame 0, 1 the parameters only).
    with tempfile.TemporaryDirectory() as tmp:
        for kind, opts in [("grey", ["-colorspace", "Gray", "-type", "Grayscale"]), ("rgb", ["-type", "TrueColor"])]:
            bmp = os.path.join(tmp, kind + ".bmp")
            run(CONVERT, "-size", "12x9", "gradient:red-blue", *opts, "BMP3:" + bmp)
            base = os.path.join(tmp, kind + ".dcm")
            if subprocess.call(["img2dcm", "-i", "BMP", bmp, base], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL) != 0:
                continue
            add("dicom_reader", kind, b"\x00" + read(base))
            add("dicom_reader", kind + "-params", b"\x01" + read(base))
            for name, tool in [("implicit", ["dcmconv", "+ti"]), ("big", ["dcmconv", "+tb"]),
                               ("rle", ["dcmcrle"]), ("lossless", ["dcmcjpeg", "+e1"]),
                               ("baseline", ["dcmcjpeg", "+eb"]), ("j2k", ["gdcmconv", "--j2k"])]:
                target = os.path.join(tmp, kind + "-" + name + ".dcm")
                if subprocess.call(tool + [base, target], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL) == 0:
                    add("dicom_reader", kind + "-" + name, b"\x00" + read(target))

    for target, items in seeds.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in items:
            with open(os.path.join(folder, "seed-" + name), "wb") as f:
                f.write(data)
        print("%s: %d seeds" % (target, len(items)))


if __name__ == "__main__":
    main()
