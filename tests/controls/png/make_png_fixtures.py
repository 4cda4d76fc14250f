#!/usr/bin/env python3
"""Writes PNG files of every legal colour type and bit depth, plain and
Adam7-interlaced, for the PNG picture class's tests.

Usage: make_png_fixtures.py OUTDIR WIDTH HEIGHT

Each file is named ct<type>_d<depth>_i<interlace>.png. Samples are
pseudo-random with a fixed seed; rows cycle through the five filter types;
the compressed data is split over several IDAT chunks. Palette pictures get
a palette of fewer entries than their depth allows and a tRNS chunk with
varied alpha; no gAMA chunk is written, so colours are the stored samples.
"""
import random
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
PAIRS = [(0, 1), (0, 2), (0, 4), (0, 8), (0, 16), (2, 8), (2, 16), (3, 1), (3, 2), (3, 4), (3, 8),
         (4, 8), (4, 16), (6, 8), (6, 16)]
ADAM7 = [(0, 0, 8, 8), (0, 4, 8, 8), (4, 0, 8, 4), (0, 2, 4, 4), (2, 0, 4, 2), (0, 1, 2, 2), (1, 0, 2, 1)]


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def pack_row(pixels, depth):
    if depth == 16:
        return b''.join(struct.pack('>H', s) for p in pixels for s in p)
    if depth == 8:
        return bytes(s for p in pixels for s in p)
    out, acc, nbits = bytearray(), 0, 0
    for p in pixels:
        for s in p:
            acc = (acc << depth) | s
            nbits += depth
            if nbits == 8:
                out.append(acc)
                acc, nbits = 0, 0
    if nbits:
        out.append(acc << (8 - nbits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, raw, prev, bpp):
    out = bytearray(len(raw))
    for i, x in enumerate(raw):
        a = raw[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out[i] = (x - pred) & 255
    return bytes([kind]) + bytes(out)


def encode(rows_of_pixels, depth, bpp, counter):
    data, prev = bytearray(), None
    for pixels in rows_of_pixels:
        raw = pack_row(pixels, depth)
        if prev is None:
            prev = bytes(len(raw))
        data += filter_row(counter[0] % 5, raw, prev, bpp)
        counter[0] += 1
        prev = raw
    return bytes(data)


def make(path, width, height, ct, depth, interlace, seed):
    rnd = random.Random(seed)
    ch = CHANNELS[ct]
    top = (1 << depth) - 1
    palette_size = min(1 << depth, 200) if ct == 3 else 0
    if ct == 3:
        top = palette_size - 1
    image = [[[rnd.randint(0, top) for _ in range(ch)] for _ in range(width)] for _ in range(height)]
    bpp = max(1, ch * depth // 8)
    counter = [0]
    if interlace == 0:
        data = encode(image, depth, bpp, counter)
    else:
        data = b''
        for ys, xs, dy, dx in ADAM7:
            rows = [[image[y][x] for x in range(xs, width, dx)] for y in range(ys, height, dy)]
            rows = [r for r in rows if r]
            if rows:
                data += encode(rows, depth, bpp, counter)
    packed = zlib.compress(data, 9)
    out = b'\x89PNG\r\n\x1a\n'
    out += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, ct, 0, 0, interlace))
    if ct == 3:
        colours = bytes(rnd.randint(0, 255) for _ in range(3 * palette_size))
        out += chunk(b'PLTE', colours)
        out += chunk(b'tRNS', bytes(rnd.choice([0, 255, rnd.randint(0, 255)]) for _ in range(palette_size)))
    step = max(1, len(packed) // 3)
    for i in range(0, len(packed), step):
        out += chunk(b'IDAT', packed[i:i + step])
    out += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(out)


def main():
    outdir, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    for n, (ct, depth) in enumerate(PAIRS):
        for interlace in (0, 1):
            make('%s/ct%d_d%d_i%d.png' % (outdir, ct, depth, interlace), width, height, ct, depth, interlace,
                 1000 + 2 * n + interlace)


if __name__ == '__main__':
    main()
