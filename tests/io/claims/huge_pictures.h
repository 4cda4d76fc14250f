#pragma once

// Small files that truly hold huge pictures: every pixel is there, coded so
// well that the file stays under a megabyte. The pictures are two grey
// levels in blocks (Shade), so that a read can be checked anywhere without
// a copy of the picture.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hugepic {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t Dark = 40, Light = 200;

// The grey of pixel (X, Y), Y counted from the top.
inline uint8_t Shade(int64_t X, int64_t Y)
{
    return ((X / 997) + (Y / 991)) % 2 != 0 ? Light : Dark;
}

inline void Put16LE(Bytes& B, uint32_t V)
{
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}

inline void Put32LE(Bytes& B, uint32_t V)
{
    Put16LE(B, V & 0xFFFF);
    Put16LE(B, V >> 16);
}

inline void Put32BE(Bytes& B, uint32_t V)
{
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        B.push_back(uint8_t(V >> Shift));
}

// One row of the picture as grey bytes.
inline void GreyRow(int64_t Width, int64_t Y, Bytes& Row)
{
    Row.resize(size_t(Width));
    for (int64_t X = 0; X < Width; ++X)
        Row[size_t(X)] = Shade(X, Y);
}

// A bottom-up 8-bit BMP coded by runs (RLE8) whose palette holds the two
// greys at indices 0 (Dark) and 1 (Light).
inline Bytes BmpRle8(uint32_t Width, uint32_t Height)
{
    Bytes Data;
    for (int64_t Stored = 0; Stored < Height; ++Stored) {
        const int64_t Y = int64_t(Height) - 1 - Stored;
        for (int64_t X = 0; X < Width;) {
            const uint8_t Value = Shade(X, Y);
            int64_t Run = 1;
            while (Run < 255 && X + Run < Width && Shade(X + Run, Y) == Value)
                ++Run;
            Data.push_back(uint8_t(Run));
            Data.push_back(Value == Light ? 1 : 0);
            X += Run;
        }
        Data.push_back(0);
        Data.push_back(Stored + 1 == Height ? 1 : 0);  // end of line, or of the picture
    }
    Bytes File{'B', 'M'};
    const uint32_t Offset = 14 + 40 + 2 * 4;
    Put32LE(File, uint32_t(Offset + Data.size()));
    Put32LE(File, 0);
    Put32LE(File, Offset);
    Put32LE(File, 40);
    Put32LE(File, Width);
    Put32LE(File, Height);
    Put16LE(File, 1);
    Put16LE(File, 8);
    Put32LE(File, 1);  // BI_RLE8
    Put32LE(File, uint32_t(Data.size()));
    Put32LE(File, 2835);
    Put32LE(File, 2835);
    Put32LE(File, 2);
    Put32LE(File, 2);
    for (uint8_t Grey : {Dark, Light}) {
        for (int C = 0; C < 3; ++C)
            File.push_back(Grey);
        File.push_back(0);
    }
    File.insert(File.end(), Data.begin(), Data.end());
    return File;
}

// Runs of one palette index each, in a frame's scan order.
struct TIndexRun {
    uint8_t Index;
    int64_t Count;
};

// LZW image data (code size 8) giving Runs: after a clear each run starts
// from its root and takes each next free code, a string one longer each
// time, while the table has room; a full table's longest code comes again
// and again; the rest is the one code whose string is just as long.
inline Bytes RunsLzw(const std::vector<TIndexRun>& Runs)
{
    constexpr int32_t Clear = 256, End = 257, MaxCodes = 4096;
    Bytes Data;
    uint64_t Bits = 0;
    int32_t Count = 0, Width = 9;
    auto Put = [&](int32_t Code) {
        Bits |= uint64_t(Code) << Count;
        Count += Width;
        while (Count >= 8) {
            Data.push_back(uint8_t(Bits));
            Bits >>= 8;
            Count -= 8;
        }
    };
    int32_t Next = End + 1;
    // After a code the decoder adds a string (while there is room) and may
    // widen its codes.
    auto Added = [&] {
        if (Next < MaxCodes && ++Next >= (1 << Width) && Width < 12)
            ++Width;
    };
    for (const TIndexRun& Run : Runs) {
        Put(Clear);
        Width = 9;
        Next = End + 1;
        Put(Run.Index);
        int64_t Left = Run.Count - 1;
        while (Left > 0) {
            const int64_t NextLength = Next - End + 1;
            if (Next < MaxCodes && Left >= NextLength) {
                Put(Next);
                Left -= NextLength;
                Added();
            } else if (Next >= MaxCodes && Left >= MaxCodes - End) {
                Put(MaxCodes - 1);
                Left -= MaxCodes - End;
            } else {
                Put(Left == 1 ? Run.Index : int32_t(End + Left - 1));
                Left = 0;
                Added();
            }
        }
    }
    Put(End);
    if (Count > 0)
        Data.push_back(uint8_t(Bits));
    Bytes Out{8};
    for (size_t At = 0; At < Data.size(); At += 255) {
        const size_t N = std::min<size_t>(255, Data.size() - At);
        Out.push_back(uint8_t(N));
        Out.insert(Out.end(), Data.begin() + long(At), Data.begin() + long(At + N));
    }
    Out.push_back(0);
    return Out;
}

// A GIF of the two greys whose one frame is coded as LZW does a run of one
// index at its best (RunsLzw). The picture's top half is index 0 (Dark),
// the rest index 1 (Light); Transparent: index 1 is the transparent colour.
// A 30000 x 30000 picture takes about 350 KB.
inline Bytes GifTwoHalves(uint32_t Width, uint32_t Height, bool Transparent)
{
    const int64_t Top = int64_t(Width) * (Height / 2);
    std::vector<TIndexRun> Runs;
    if (Top > 0)
        Runs.push_back({0, Top});
    if (int64_t(Width) * Height > Top)
        Runs.push_back({1, int64_t(Width) * Height - Top});

    Bytes File{'G', 'I', 'F', '8', '9', 'a'};
    Put16LE(File, Width);
    Put16LE(File, Height);
    // A global table of 256 entries, the two greys first.
    File.insert(File.end(), {0xF7, 0, 0});
    for (int32_t i = 0; i < 256; ++i) {
        const uint8_t Grey = i == 0 ? Dark : i == 1 ? Light : 0;
        File.insert(File.end(), {Grey, Grey, Grey});
    }
    if (Transparent)
        File.insert(File.end(), {0x21, 0xF9, 4, 1, 0, 0, 1, 0});
    File.push_back(0x2C);
    Put16LE(File, 0);
    Put16LE(File, 0);
    Put16LE(File, Width);
    Put16LE(File, Height);
    File.push_back(0);
    const Bytes Data = RunsLzw(Runs);
    File.insert(File.end(), Data.begin(), Data.end());
    File.push_back(0x3B);
    return File;
}

// Deflates the rows (each row given to Row as it is needed) into Out.
template <typename TRowMaker>
inline Bytes Deflated(int64_t Rows, TRowMaker&& Row)
{
    Bytes Out;
    z_stream Z{};
    deflateInit(&Z, 9);
    Bytes In, Chunk(1 << 16);
    for (int64_t Y = 0; Y <= Rows; ++Y) {
        const bool Last = Y == Rows;
        if (!Last)
            Row(Y, In);
        Z.next_in = Last ? nullptr : In.data();
        Z.avail_in = Last ? 0 : uInt(In.size());
        do {
            Z.next_out = Chunk.data();
            Z.avail_out = uInt(Chunk.size());
            deflate(&Z, Last ? Z_FINISH : Z_NO_FLUSH);
            Out.insert(Out.end(), Chunk.begin(), Chunk.end() - Z.avail_out);
        } while (Z.avail_out == 0 || (Last && Z.avail_in != 0));
    }
    deflateEnd(&Z);
    return Out;
}

// An 8-bit grey PNG, not interlaced, every row filtered with "none"; Flat:
// every pixel Dark (the blocks cost a 30000 x 30000 picture 2 MB, one grey
// a third of that).
inline Bytes PngGrey(uint32_t Width, uint32_t Height, bool Flat = false)
{
    auto Chunk = [](Bytes& File, const char* Type, const Bytes& Body) {
        Put32BE(File, uint32_t(Body.size()));
        Bytes Crc(Type, Type + 4);
        Crc.insert(Crc.end(), Body.begin(), Body.end());
        File.insert(File.end(), Crc.begin(), Crc.end());
        Put32BE(File, uint32_t(crc32(0, Crc.data(), uInt(Crc.size()))));
    };
    Bytes File{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes Header;
    Put32BE(Header, Width);
    Put32BE(Header, Height);
    Header.insert(Header.end(), {8, 0, 0, 0, 0});
    Chunk(File, "IHDR", Header);
    Chunk(File, "IDAT", Deflated(Height, [&](int64_t Y, Bytes& Row) {
              if (Flat)
                  Row.assign(size_t(Width), Dark);
              else
                  GreyRow(Width, Y, Row);
              Row.insert(Row.begin(), 0);
          }));
    Chunk(File, "IEND", {});
    return File;
}

// An 8-bit grey TIFF, deflate-coded, RowsPerStrip rows a strip.
inline Bytes TiffGreyDeflate(uint32_t Width, uint32_t Height, uint32_t RowsPerStrip)
{
    std::vector<Bytes> Strips;
    for (uint32_t Top = 0; Top < Height; Top += RowsPerStrip) {
        const uint32_t Rows = std::min(RowsPerStrip, Height - Top);
        Strips.push_back(Deflated(Rows, [&](int64_t Y, Bytes& Row) { GreyRow(Width, Top + Y, Row); }));
    }
    Bytes File{'I', 'I', 42, 0};
    uint32_t Data = 8;
    Bytes Body;
    std::vector<uint32_t> Offsets, Counts;
    for (const Bytes& S : Strips) {
        Offsets.push_back(Data + uint32_t(Body.size()));
        Counts.push_back(uint32_t(S.size()));
        Body.insert(Body.end(), S.begin(), S.end());
    }
    const uint32_t Arrays = Data + uint32_t(Body.size());
    const uint32_t Ifd = Arrays + uint32_t(8 * Strips.size());
    Put32LE(File, Ifd);
    File.insert(File.end(), Body.begin(), Body.end());
    for (uint32_t V : Offsets)
        Put32LE(File, V);
    for (uint32_t V : Counts)
        Put32LE(File, V);
    struct TEntry {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    const uint32_t N = uint32_t(Strips.size());
    const TEntry Entries[] = {
        {256, 4, 1, Width},
        {257, 4, 1, Height},
        {258, 3, 1, 8},
        {259, 3, 1, 8},  // deflate
        {262, 3, 1, 1},  // black is zero
        {273, 4, N, N == 1 ? Offsets[0] : Arrays},
        {277, 3, 1, 1},
        {278, 4, 1, RowsPerStrip},
        {279, 4, N, N == 1 ? Counts[0] : Arrays + 4 * N},
    };
    Put16LE(File, uint16_t(std::size(Entries)));
    for (const TEntry& E : Entries) {
        Put16LE(File, E.Tag);
        Put16LE(File, E.Type);
        Put32LE(File, E.Count);
        if (E.Type == 3 && E.Count == 1) {
            Put16LE(File, E.Value);
            Put16LE(File, 0);
        } else {
            Put32LE(File, E.Value);
        }
    }
    Put32LE(File, 0);
    return File;
}

}  // namespace hugepic
