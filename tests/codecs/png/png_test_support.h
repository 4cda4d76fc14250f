/*
 * Byte vectors carry everything between the parts here: a PngSpec, its rows usually packed by
 * PackRows, becomes a file in MakePng, and Decode turns a file into a bitmap with its parameters
 * while Encode goes the other way. Chunks lists a file's chunks as offsets into the vector it was
 * given, and FindChunk, ChunkData and FixCrc work from that list, so the list goes stale once an
 * edit moves bytes. Failures are reported as values: an empty vector, a default Pam or Header, a
 * null Chunk pointer, or the abort flag. A test must therefore check the result before it indexes
 * into it.
 */
#pragma once

// Fixtures of the PNG codec tests: PNG files made here through libpng with
// exactly the chunks a test needs, chunk-level views and edits of a file,
// PAM files of the peers (pngtopam, ImageMagick), and one-call decode and
// encode through the codec.

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codecs/png/pngfilt.h"
#include "codecs/png/pngfiltw.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "tests/peer_tools.h"

namespace pngtest {

using Bytes = std::vector<uint8_t>;

using peer::HaveTool;
using peer::ReadFileBytes;
using peer::RunQuiet;
using peer::RunTool;
using peer::WriteFileBytes;

// Copies GetSize() bytes from the start of the store, wherever the stream's position stands after
// writing.
inline Bytes StreamBytes(TMemoryStream& S)
{
    const uint8_t* P = static_cast<const uint8_t*>(S.Memory());
    return Bytes(P, P + S.GetSize());
}

// ---- Files made through libpng

struct PngSpec {
    uint32_t Width = 0, Height = 0;
    int ColorType = PNG_COLOR_TYPE_RGB;
    int Depth = 8;
    bool Interlaced = false;
    // Rows top first in the file's packed layout (big-endian 16-bit samples).
    std::vector<Bytes> Rows;
    std::vector<png_color> Palette;
    // One alpha byte per palette entry counted from entry 0; entries past the end of the list are
    // opaque, so {0} makes only entry 0 transparent.
    Bytes TransparentIndexes;        // tRNS of a palette
    bool HasTransparentColor = false;  // tRNS of grey or RGB
    png_color_16 TransparentColor{};
    bool HasBackground = false;
    // Which fields count depends on the colour type: index for a palette, gray for grey, and red,
    // green and blue for colour.
    png_color_16 Background{};
    bool HasPhys = false;
    uint32_t PhysX = 0, PhysY = 0;
    int PhysUnit = PNG_RESOLUTION_METER;
    std::vector<std::pair<std::string, std::string>> Texts;  // before IDAT
    std::vector<std::pair<std::string, std::string>> TextsAfter;  // after IDAT
};

namespace detail {
// libpng calls this for each piece of output; the io pointer must be the Bytes that MakePng
// registered.
inline void Append(png_structp Png, png_bytep Data, size_t Length)
{
    Bytes* Out = static_cast<Bytes*>(png_get_io_ptr(Png));
    Out->insert(Out->end(), Data, Data + Length);
}
// Passed in place of null, because with a null flush function libpng falls back to its own, which
// treats the io pointer as a FILE.
inline void NoFlush(png_structp) {}
}  // namespace detail

// Settings made before png_write_info go ahead of the image data and those made after the rows go
// behind it, so the order of the calls below decides the order of the chunks.
inline Bytes MakePng(const PngSpec& S)
{
    Bytes Out;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    // No error handler was given, so any libpng error from here on jumps back to this branch,
    // which fails the test and returns no bytes instead of a partial file.
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_write_struct(&Png, &Info);
        ADD_FAILURE() << "libpng refused the fixture";
        return Bytes();
    }
    png_set_write_fn(Png, &Out, detail::Append, detail::NoFlush);
    png_set_IHDR(Png, Info, S.Width, S.Height, S.Depth, S.ColorType,
                 S.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!S.Palette.empty())
        png_set_PLTE(Png, Info, S.Palette.data(), int(S.Palette.size()));
    if (!S.TransparentIndexes.empty())
        png_set_tRNS(Png, Info, S.TransparentIndexes.data(), int(S.TransparentIndexes.size()), nullptr);
    if (S.HasTransparentColor)
        png_set_tRNS(Png, Info, nullptr, 0, &S.TransparentColor);
    if (S.HasBackground) {
        png_color_16 B = S.Background;
        png_set_bKGD(Png, Info, &B);
    }
    if (S.HasPhys)
        png_set_pHYs(Png, Info, S.PhysX, S.PhysY, S.PhysUnit);
    // The png_text entries borrow the strings of S.Texts; png_set_text makes its own copies, so
    // the list only has to last until that call.
    std::vector<png_text> Texts;
    for (const auto& T : S.Texts) {
        png_text Text{};
        Text.compression = PNG_TEXT_COMPRESSION_NONE;
        Text.key = const_cast<char*>(T.first.c_str());
        Text.text = const_cast<char*>(T.second.c_str());
        Texts.push_back(Text);
    }
    if (!Texts.empty())
        png_set_text(Png, Info, Texts.data(), int(Texts.size()));
    png_write_info(Png, Info);
    // Gives 7 for Adam7 and 1 otherwise. Every pass is fed all rows at full width, and libpng
    // itself picks the pixels that belong to the pass.
    const int Passes = png_set_interlace_handling(Png);
    for (int Pass = 0; Pass < Passes; ++Pass)
        for (const Bytes& Row : S.Rows)
            png_write_row(Png, Row.data());
    // Set only now, after png_write_info has run, these texts are left for png_write_end and so
    // land behind the IDAT chunks.
    std::vector<png_text> After;
    for (const auto& T : S.TextsAfter) {
        png_text Text{};
        Text.compression = PNG_TEXT_COMPRESSION_NONE;
        Text.key = const_cast<char*>(T.first.c_str());
        Text.text = const_cast<char*>(T.second.c_str());
        After.push_back(Text);
    }
    if (!After.empty())
        png_set_text(Png, Info, After.data(), int(After.size()));
    png_write_end(Png, Info);
    png_destroy_write_struct(&Png, &Info);
    return Out;
}

// A picture of W x H samples of the given depth and colour type whose
// sample at (X, Y, channel C) is Value(X, Y, C), packed as the file stores
// it.
template <class TValue>
std::vector<Bytes> PackRows(uint32_t W, uint32_t H, int Depth, int Channels, TValue&& Value)
{
    std::vector<Bytes> Rows;
    for (uint32_t Y = 0; Y < H; ++Y) {
        // Rounded up to whole bytes: 23 one-bit samples need (23 + 7) / 8 = 3. The zero fill
        // matters because samples below 8 bits are ORed in.
        Bytes Row((size_t(W) * size_t(Channels) * size_t(Depth) + 7) / 8, 0);
        size_t Bit = 0;
        for (uint32_t X = 0; X < W; ++X)
            for (int C = 0; C < Channels; ++C) {
                const uint32_t V = Value(X, Y, C);
                if (Depth == 16) {
                    Row[Bit / 8] = uint8_t(V >> 8);
                    Row[Bit / 8 + 1] = uint8_t(V);
                } else if (Depth == 8) {
                    Row[Bit / 8] = uint8_t(V);
                } else {
                    // The first sample takes the high bits: at depth 2 with Bit % 8 = 4 the shift
                    // is 2, so a value of 3 adds 0x0C. Value must fit the depth, since larger ones
                    // spill into the sample before it.
                    Row[Bit / 8] |= uint8_t(V << (8 - Depth - Bit % 8));
                }
                Bit += size_t(Depth);
            }
        Rows.push_back(std::move(Row));
    }
    return Rows;
}

// ---- Chunks

struct Chunk {
    std::string Type;
    size_t Offset;  // of the length field
    uint32_t Length;
};

inline uint32_t Be32(const uint8_t* P)
{
    return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3];
}

inline void PutBe32(uint8_t* P, uint32_t V)
{
    P[0] = uint8_t(V >> 24);
    P[1] = uint8_t(V >> 16);
    P[2] = uint8_t(V >> 8);
    P[3] = uint8_t(V);
}

inline std::vector<Chunk> Chunks(const Bytes& P)
{
    std::vector<Chunk> Out;
    // The first chunk follows the 8-byte signature. The 12 below is what a chunk takes besides its
    // data: length, type and CRC at 4 bytes each.
    size_t At = 8;
    while (At + 12 <= P.size()) {
        const uint32_t Length = Be32(&P[At]);
        Out.push_back({std::string(reinterpret_cast<const char*>(&P[At + 4]), 4), At, Length});
        // A chunk that claims more data than the file holds is still listed, as the last one, so
        // its Length must not be used to fetch data. The subtraction cannot wrap, as the loop
        // condition has made sure of 12 bytes.
        if (Length > P.size() - At - 12)
            break;
        At += 12 + size_t(Length);
    }
    return Out;
}

// Gives the first chunk of that type or null. The pointer leads into C and is good only as long as
// that vector lives.
inline const Chunk* FindChunk(const std::vector<Chunk>& C, const std::string& Type)
{
    for (const Chunk& Each : C)
        if (Each.Type == Type)
            return &Each;
    return nullptr;
}

inline Bytes ChunkData(const Bytes& P, const Chunk& C)
{
    return Bytes(P.begin() + long(C.Offset) + 8, P.begin() + long(C.Offset) + 8 + long(C.Length));
}

// Recomputes the CRC of the chunk at Offset after an edit of its data.
inline void FixCrc(Bytes& P, const Chunk& C)
{
    // The CRC covers the type and the data but not the length field. For an IHDR at offset 8 it
    // runs over 17 bytes from offset 12 and is stored at offset 29.
    const uint32_t Crc = uint32_t(crc32(0, &P[C.Offset + 4], uInt(C.Length + 4)));
    PutBe32(&P[C.Offset + 8 + C.Length], Crc);
}

// The -1 defaults match no real colour type or interlace method, so a header that was not found
// fails a comparison even against type 0.
struct Header {
    uint32_t Width = 0, Height = 0;
    int Depth = 0, ColorType = -1, Interlace = -1;
};

inline Header ReadIhdr(const Bytes& P)
{
    Header H;
    const auto C = Chunks(P);
    const Chunk* I = FindChunk(C, "IHDR");
    if (!I || I->Length != 13)
        return H;
    // Bytes 10 and 11, the compression and filter methods, are skipped.
    const uint8_t* D = &P[I->Offset + 8];
    H.Width = Be32(D);
    H.Height = Be32(D + 4);
    H.Depth = D[8];
    H.ColorType = D[9];
    H.Interlace = D[12];
    return H;
}

// The inflated image data of a file (all IDAT chunks joined).
inline Bytes InflatedImageData(const Bytes& P)
{
    // The IDAT chunks are pieces of one zlib stream, cut at arbitrary places, so they have to be
    // joined before inflating.
    Bytes Z;
    for (const Chunk& C : Chunks(P))
        if (C.Type == "IDAT") {
            const Bytes D = ChunkData(P, C);
            Z.insert(Z.end(), D.begin(), D.end());
        }
    // The result may take at most 1 MiB, the filter byte of each row included; a larger picture
    // makes uncompress fail and gives an empty vector.
    Bytes Out(1 << 20);
    uLongf Size = uLongf(Out.size());
    if (uncompress(Out.data(), &Size, Z.data(), uLong(Z.size())) != Z_OK)
        return Bytes();
    Out.resize(Size);
    return Out;
}

// ---- Peer pictures

// A PAM file (what pngtopam -alphapam writes), samples widened to 16 bits.
struct Pam {
    int32_t Width = 0, Height = 0, Depth = 0;
    uint32_t MaxVal = 0;
    std::string TupleType;
    std::vector<uint16_t> Samples;

    // The sample on the 8-bit scale: a 16-bit one cut to its high byte, as
    // 16-bit pictures are read; a smaller depth spread over 0..255.
    uint8_t At8(int32_t X, int32_t Y, int32_t C) const
    {
        const uint32_t V = Samples[(size_t(Y) * size_t(Width) + size_t(X)) * size_t(Depth) + size_t(C)];
        // With MaxVal 15 a sample of 7 becomes 7 * 255 / 15 = 119; with MaxVal 65535 a sample of
        // 0x8001 becomes 0x80.
        return MaxVal == 65535 ? uint8_t(V >> 8) : uint8_t(V * 255 / MaxVal);
    }
};

inline Pam ParsePam(const Bytes& Data)
{
    Pam P;
    size_t At = 0;
    // Steps over the newline as well, so after the ENDHDR line At stands on the first sample byte.
    auto Line = [&] {
        std::string L;
        while (At < Data.size() && Data[At] != '\n')
            L += char(Data[At++]);
        ++At;
        return L;
    };
    if (Line() != "P7")
        return Pam();
    for (std::string L = Line(); L != "ENDHDR" && At < Data.size(); L = Line()) {
        // A line without a space is all key and has an empty value; keys not listed below are
        // passed over.
        const size_t Space = L.find(' ');
        const std::string Key = L.substr(0, Space), Value = Space == std::string::npos ? "" : L.substr(Space + 1);
        if (Key == "WIDTH")
            P.Width = std::stoi(Value);
        else if (Key == "HEIGHT")
            P.Height = std::stoi(Value);
        else if (Key == "DEPTH")
            P.Depth = std::stoi(Value);
        else if (Key == "MAXVAL")
            P.MaxVal = uint32_t(std::stoul(Value));
        else if (Key == "TUPLTYPE")
            P.TupleType = Value;
    }
    const size_t Count = size_t(P.Width) * size_t(P.Height) * size_t(P.Depth);
    // Samples take two bytes, high byte first, as soon as MaxVal exceeds 255.
    const size_t Each = P.MaxVal > 255 ? 2 : 1;
    // Refusing a MaxVal of 0, which is also what a header without one leaves, keeps At8 from
    // dividing by zero.
    if (P.MaxVal == 0 || Data.size() < At + Count * Each)
        return Pam();
    P.Samples.resize(Count);
    for (size_t i = 0; i < Count; ++i)
        P.Samples[i] = Each == 2 ? uint16_t((Data[At + 2 * i] << 8) | Data[At + 2 * i + 1]) : Data[At + i];
    return P;
}

// ---- The codec

struct Decoded {
    std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
    std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>(nullptr);
    bool Aborting = false;
    std::vector<int32_t> Percents;
};

template <class TPrepare>
Decoded Decode(const Bytes& Data, bool ParamsOnly, TPrepare&& Prepare)
{
    // The progress record below points at D.Aborting and its callback refers to D, so both serve
    // only during this one call.
    Decoded D;
    Prepare(*D.Params);
    TIEMemStream In(Data.data(), int64_t(Data.size()));
    TIEProgressRecord Progress;
    Progress.Aborting = &D.Aborting;
    Progress.OnProgress = [&D](TObject*, int32_t Percent) { D.Percents.push_back(Percent); };
    PngDecodeStream(&In, D.Bitmap.get(), *D.Params, Progress, ParamsOnly);
    return D;
}

// The bool here is Native, whereas in the three-argument form the bool in the same place is
// ParamsOnly.
inline Decoded Decode(const Bytes& Data, bool Native = false)
{
    return Decode(Data, false, [Native](TIOParamsVals& P) { P.NativePixelFormat = Native; });
}

// Encodes Bitmap with Params (and Mask); Aborting receives the flag.
inline Bytes Encode(TIEBitmap& Bitmap, TIOParamsVals& Params, TIEMask* Mask = nullptr, bool* Aborting = nullptr)
{
    TMemoryStream Out;
    // The caller's flag is overwritten with this one whether or not the write failed, so its
    // starting value has no effect.
    bool Flag = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Flag;
    PngEncodeStream(&Out, &Bitmap, Params, Progress, Mask);
    if (Aborting)
        *Aborting = Flag;
    return StreamBytes(Out);
}

// A picture with gradients, a block and stripes in every channel.
inline std::unique_ptr<TIEBitmap> TestPicture(int32_t W, int32_t H)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < W; ++X) {
            uint8_t* P = Row + X * 3;
            const bool Block = X > W / 3 && X < W / 2 && Y > H / 4 && Y < H / 2;
            // The divisor W - 1 brings the last column to exactly 255, and a width of 1 divides by
            // 1 instead of 0. H is treated alike below.
            P[0] = Block ? 20 : uint8_t(X * 255 / (W > 1 ? W - 1 : 1));
            P[1] = Block ? 220 : uint8_t(Y * 255 / (H > 1 ? H - 1 : 1));
            // Stripes three pixels wide: columns 3 to 5 hold 240, columns 0 to 2 and 6 to 8 the
            // gradient, wrapped at 256.
            P[2] = uint8_t(((X / 3) % 2) ? 240 : (X * 3 + Y * 5) & 0xFF);
        }
    }
    return B;
}

// An 8-bit mask of W x H whose value at (X, Y) is Value(X, Y).
template <class TValue>
std::unique_ptr<TIEMask> MakeMask(int32_t W, int32_t H, TValue&& Value)
{
    auto M = std::make_unique<TIEMask>();
    M->Allocate(W, H, 8);
    // Stays true only if every value written is 255, so that the mask's Full flag agrees with its
    // contents.
    bool Full = true;
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            const uint8_t V = uint8_t(Value(X, Y));
            M->GetScanline(Y)[X] = V;
            Full = Full && V == 255;
        }
    M->Full = Full;
    return M;
}

}  // namespace pngtest
