#pragma once

// What the PNG picture class's tests share: PNG files built chunk by chunk,
// pictures loaded from and saved to memory, the fixtures of every colour
// type and depth (written by make_png_fixtures.py), and libpng's decoding
// of the same bytes as the peer.

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/png/pngimage.h"
#include "platform/system/streams.h"
#include "tests_source_dir.h"

namespace pngtest {

using Bytes = std::vector<uint8_t>;

inline void PutBE32(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 24)), b.push_back(uint8_t(v >> 16)), b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v));
}

inline uint32_t BE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline const Bytes Signature{137, 80, 78, 71, 13, 10, 26, 10};

// One chunk: length, type, payload, CRC (BadCrc spoils the CRC).
inline Bytes Chunk(const std::string& Type, const Bytes& Payload, bool BadCrc = false)
{
    Bytes b;
    PutBE32(b, uint32_t(Payload.size()));
    b.insert(b.end(), Type.begin(), Type.end());
    b.insert(b.end(), Payload.begin(), Payload.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(Type.data()), 4);
    if (!Payload.empty())  // zlib answers a null block with its start value
        crc = crc32(crc, Payload.data(), uInt(Payload.size()));
    PutBE32(b, uint32_t(crc) ^ (BadCrc ? 1u : 0u));
    return b;
}

inline Bytes Ihdr(uint32_t W, uint32_t H, uint8_t Depth, uint8_t ColorType, uint8_t Interlace = 0,
                  uint8_t Compression = 0)
{
    Bytes p;
    PutBE32(p, W);
    PutBE32(p, H);
    p.push_back(Depth), p.push_back(ColorType), p.push_back(Compression), p.push_back(0), p.push_back(Interlace);
    return Chunk("IHDR", p);
}

inline Bytes Deflate(const Bytes& Raw)
{
    uLongf n = compressBound(uLong(Raw.size()));
    Bytes out(n);
    compress2(out.data(), &n, Raw.data(), uLong(Raw.size()), 9);
    out.resize(n);
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> Parts)
{
    Bytes b;
    for (const auto& p : Parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// An 8-bit grey picture W x H from its filtered rows (each row: filter type
// byte, then W samples).
inline Bytes GreyPng(uint32_t W, uint32_t H, const Bytes& FilteredRows)
{
    return Cat({Signature, Ihdr(W, H, 8, 0), Chunk("IDAT", Deflate(FilteredRows)), Chunk("IEND", {})});
}

// Rows of an 8-bit grey picture with filter type 0 and sample (x + 3y) * 7.
inline Bytes GreyRows(uint32_t W, uint32_t H)
{
    Bytes r;
    for (uint32_t y = 0; y < H; ++y) {
        r.push_back(0);
        for (uint32_t x = 0; x < W; ++x)
            r.push_back(uint8_t((x + 3 * y) * 7));
    }
    return r;
}

class TBytesStream : public TMemoryStream {
public:
    explicit TBytesStream(const Bytes& b = {})
    {
        if (!b.empty())
            WriteBuffer(b.data(), int64_t(b.size()));
        SetPosition(0);
    }
    Bytes Contents()
    {
        const auto* p = static_cast<const uint8_t*>(Memory());
        return Bytes(p, p + GetSize());
    }
};

inline void Load(TPNGObject& Picture, const Bytes& File)
{
    TBytesStream s(File);
    Picture.LoadFromStream(s);
}

inline Bytes Save(TPNGObject& Picture)
{
    TBytesStream s;
    Picture.SaveToStream(s);
    return s.Contents();
}

inline Bytes ReadFile(const std::string& Path)
{
    std::ifstream f(Path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void WriteFile(const std::string& Path, const Bytes& b)
{
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The chunks of a PNG file: type and payload, in order.
struct TChunkView {
    std::string Type;
    Bytes Payload;
};
inline std::vector<TChunkView> ChunksOf(const Bytes& File)
{
    std::vector<TChunkView> out;
    size_t at = 8;
    while (at + 12 <= File.size()) {
        const uint32_t n = BE32(&File[at]);
        if (at + 12 + n > File.size())
            break;
        out.push_back({std::string(File.begin() + long(at) + 4, File.begin() + long(at) + 8),
                       Bytes(File.begin() + long(at) + 8, File.begin() + long(at) + 8 + n)});
        at += 12 + n;
    }
    return out;
}

// The inflated image data of a PNG file (all its IDAT chunks in order).
inline Bytes InflatedImageData(const Bytes& File)
{
    Bytes z;
    for (const auto& c : ChunksOf(File))
        if (c.Type == "IDAT")
            z.insert(z.end(), c.Payload.begin(), c.Payload.end());
    Bytes out(1 << 20);
    z_stream s{};
    inflateInit(&s);
    s.next_in = z.data();
    s.avail_in = uInt(z.size());
    Bytes result;
    int r;
    do {
        s.next_out = out.data();
        s.avail_out = uInt(out.size());
        r = inflate(&s, Z_NO_FLUSH);
        result.insert(result.end(), out.data(), out.data() + (out.size() - s.avail_out));
    } while (r == Z_OK);
    inflateEnd(&s);
    return result;
}

// libpng's decoding: every pixel as red, green, blue, alpha, 8 bits each
// (16-bit samples cut to their high byte) or, with Deep, 16 bits each.
struct TPeerImage {
    bool Ok = false;
    uint32_t Width = 0, Height = 0;
    std::vector<uint16_t> Rgba;
    const uint16_t* At(uint32_t x, uint32_t y) const { return &Rgba[(size_t(y) * Width + x) * 4]; }
};

namespace detail {
struct TReadSource {
    const Bytes* File;
    size_t At;
};
inline void ReadFromMemory(png_structp Png, png_bytep Out, png_size_t n)
{
    auto* src = static_cast<TReadSource*>(png_get_io_ptr(Png));
    if (src->At + n > src->File->size())
        png_error(Png, "short");
    std::memcpy(Out, src->File->data() + src->At, n);
    src->At += n;
}
// Kept in one C frame: libpng's errors longjmp back here.
inline bool DecodeInto(const Bytes& File, bool Deep, TPeerImage& Out, std::vector<uint8_t>& Pixels)
{
    png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    TReadSource Source{&File, 0};
    std::vector<png_bytep> Rows;
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_read_struct(&Png, &Info, nullptr);
        return false;
    }
    png_set_read_fn(Png, &Source, ReadFromMemory);
    png_read_info(Png, Info);
    png_set_expand(Png);
    if (!Deep)
        png_set_strip_16(Png);
    png_set_gray_to_rgb(Png);
    png_set_add_alpha(Png, Deep ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(Png);
    png_read_update_info(Png, Info);
    Out.Width = png_get_image_width(Png, Info);
    Out.Height = png_get_image_height(Png, Info);
    const size_t RowBytes = png_get_rowbytes(Png, Info);
    Pixels.assign(RowBytes * Out.Height, 0);
    for (uint32_t y = 0; y < Out.Height; ++y)
        Rows.push_back(Pixels.data() + y * RowBytes);
    png_read_image(Png, Rows.data());
    png_destroy_read_struct(&Png, &Info, nullptr);
    return true;
}
} // namespace detail

inline TPeerImage DecodeWithLibpng(const Bytes& File, bool Deep = false)
{
    TPeerImage Out;
    std::vector<uint8_t> Pixels;
    if (!detail::DecodeInto(File, Deep, Out, Pixels))
        return Out;
    Out.Rgba.resize(size_t(Out.Width) * Out.Height * 4);
    for (size_t i = 0; i < Out.Rgba.size(); ++i)
        Out.Rgba[i] = Deep ? uint16_t(Pixels[2 * i] << 8 | Pixels[2 * i + 1]) : Pixels[i];
    Out.Ok = true;
    return Out;
}

// A scratch folder, removed with the object.
struct TScratch {
    TScratch()
    {
        char Pattern[] = "/tmp/quire-png-XXXXXX";
        Dir = mkdtemp(Pattern);
    }
    ~TScratch() { std::filesystem::remove_all(Dir); }
    std::string Dir;
};

// Writes the fixtures of every legal colour type and depth into Dir; false
// when python3 cannot run the script.
inline bool MakeFixtures(const std::string& Dir, int Width, int Height)
{
    const std::string Script = std::string(kTestsSourceDir) + "/controls/png/make_png_fixtures.py";
    const std::string Command =
        "python3 '" + Script + "' '" + Dir + "' " + std::to_string(Width) + " " + std::to_string(Height);
    return std::system(Command.c_str()) == 0;
}

struct TPair {
    int ColorType, Depth;
};
inline const TPair LegalPairs[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                   {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

inline std::string FixtureName(const TPair& p, int Interlace)
{
    return "ct" + std::to_string(p.ColorType) + "_d" + std::to_string(p.Depth) + "_i" + std::to_string(Interlace) +
           ".png";
}

} // namespace pngtest
