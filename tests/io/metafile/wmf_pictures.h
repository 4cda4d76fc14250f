#pragma once

// What the WMF tests share: the picture a file draws, read at its own size
// with coverage as alpha and checked pixel by pixel against the picture
// known by how the test wrote it, and records written as producers write
// them (objects made and selected, pens, brushes, bitmaps).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace wmf_pictures {

using Bytes = std::vector<uint8_t>;
using metafile_fixture::Put16;
using metafile_fixture::Put32;
using metafile_fixture::Rgb;
using metafile_fixture::TWmf;

inline constexpr uint16_t SaveDc = 0x001E, RestoreDc = 0x0127, SelectObject = 0x012D, CreatePen = 0x02FA,
                          CreateBrush = 0x02FC, ExcludeClip = 0x0415, IntersectClip = 0x0416, SelectClipRgn = 0x012C,
                          CreateRegion = 0x06FF, SetBkMode = 0x0102, SetBkColor = 0x0201, StretchDib = 0x0F43,
                          DibStretchBlt = 0x0B41, DibBitBlt = 0x0940, SetDiBitsToDevice = 0x0D33,
                          DibCreatePatternBrush = 0x0142, MoveTo = 0x0214, LineTo = 0x0213, CreateFont = 0x02FB,
                          SetTextColor = 0x0209, TextOut = 0x0521, PaintRgn = 0x012B, FillRgn = 0x0228;
inline constexpr int32_t Transparent = 1, Opaque = 2;

// So many records that what follows lies late in a large file, hundreds
// of pieces after its start; they draw left of and above the picture,
// where no check looks.
inline constexpr int LateRecords = 20000;
inline void Padding(TWmf& W, int Count)
{
    for (int I = 0; I < Count; ++I)
        W.Rectangle(-40 + I % 20, -40, -10, -10);
}

// The picture at its own size, coverage as alpha.
inline TIEBitmap& Load(TVevuzIzIO& IO, const Bytes& File)
{
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, -1, -1, true);
    EXPECT_FALSE(IO.Aborting);
    return *IO.IEBitmap;
}

// What a pixel must be: a colour drawn opaque (any colour with
// AnyColour), or nothing drawn.
struct TPixel {
    bool Drawn = false;
    TRGB Colour{};
    bool AnyColour = false;
};
inline TPixel Drawn(uint32_t Colour)
{
    TPixel P{true, {}};
    P.Colour.r = uint8_t(Colour >> 16);
    P.Colour.g = uint8_t(Colour >> 8);
    P.Colour.b = uint8_t(Colour);
    return P;
}

// Every pixel of B against Expected; the first few that differ are told.
inline void ExpectPicture(TIEBitmap& B, int32_t Width, int32_t Height,
                          const std::function<TPixel(int32_t, int32_t)>& Expected)
{
    ASSERT_EQ(B.GetWidth(), Width);
    ASSERT_EQ(B.GetHeight(), Height);
    int Wrong = 0;
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X) {
            const TPixel E = Expected(X, Y);
            const int Alpha = B.GetAlpha(X, Y);
            const TRGB C = B.GetPixelAsRGB(X, Y);
            const bool Right = E.Drawn ? Alpha == 255 && (E.AnyColour || C == E.Colour) : Alpha == 0;
            if (!Right && ++Wrong <= 5)
                ADD_FAILURE() << "at " << X << ", " << Y << ": alpha " << Alpha << ", colour " << int(C.r) << " "
                              << int(C.g) << " " << int(C.b) << "; expected "
                              << (E.Drawn ? "drawn " + std::to_string(E.Colour.r) + " " +
                                                std::to_string(E.Colour.g) + " " + std::to_string(E.Colour.b)
                                          : std::string("nothing"));
        }
    EXPECT_EQ(Wrong, 0);
}

// Colours as TColor-like 0xRRGGBB, and as the file's COLORREF.
inline uint32_t Ref(uint32_t RRGGBB)
{
    return Rgb(uint8_t(RRGGBB >> 16), uint8_t(RRGGBB >> 8), uint8_t(RRGGBB));
}
inline TWmf& SelectNew(TWmf& W, uint16_t Function, std::initializer_list<int32_t> Words)
{
    const int32_t Object = W.NextObject();
    return W.Record(Function, Words).Record(SelectObject, {Object});
}
inline TWmf& Pen(TWmf& W, int32_t Width, uint32_t RRGGBB)
{
    const uint32_t C = Ref(RRGGBB);
    return SelectNew(W, CreatePen, {0, Width, 0, int32_t(C & 0xFFFF), int32_t(C >> 16)});
}
inline TWmf& NullPen(TWmf& W)
{
    return SelectNew(W, CreatePen, {5, 0, 0, 0, 0});
}
inline TWmf& SolidBrush(TWmf& W, uint32_t RRGGBB)
{
    const uint32_t C = Ref(RRGGBB);
    return SelectNew(W, CreateBrush, {0, int32_t(C & 0xFFFF), int32_t(C >> 16), 0});
}
inline TWmf& BkColor(TWmf& W, uint32_t RRGGBB)
{
    const uint32_t C = Ref(RRGGBB);
    return W.Record(SetBkColor, {int32_t(C & 0xFFFF), int32_t(C >> 16)});
}
// A W x H window of as many pixels, anisotropic.
inline TWmf Picture(int32_t Width, int32_t Height)
{
    TWmf W;
    W.MapMode(8).Window(0, 0, Width, Height);
    return W;
}

// A packed 24-bit DIB (header and rows, bottom row first) of Width x
// Height whose pixel at X, Y from the top is Colour(X, Y).
inline Bytes Dib(int32_t Width, int32_t Height, const std::function<uint32_t(int32_t, int32_t)>& Colour)
{
    Bytes D;
    for (const int64_t V : {int64_t(40), int64_t(Width), int64_t(Height)})
        Put32(D, V);
    Put16(D, 1);
    Put16(D, 24);
    for (int I = 0; I < 6; ++I)
        Put32(D, 0);
    for (int32_t Row = Height - 1; Row >= 0; --Row) {
        for (int32_t X = 0; X < Width; ++X) {
            const uint32_t C = Colour(X, Row);
            D.insert(D.end(), {uint8_t(C), uint8_t(C >> 8), uint8_t(C >> 16)});
        }
        D.resize(D.size() + size_t((4 - Width * 3 % 4) % 4), 0);
    }
    return D;
}

// A 4 x 3 bitmap whose every pixel has a colour of its own.
inline uint32_t BitmapColour(int32_t X, int32_t Y)
{
    return uint32_t(0x30 + 0x40 * X) << 16 | uint32_t(0x20 + 0x50 * Y) << 8 | uint32_t(0xF0 - 0x30 * X - 0x10 * Y);
}

// A region of bands, each from Top to Bottom over spans from Left to Right.
struct TBand {
    int32_t Top, Bottom;
    std::vector<std::pair<int32_t, int32_t>> Spans;
};
inline Bytes Region(const std::vector<TBand>& Bands)
{
    Bytes Scans;
    size_t Most = 0;
    int32_t L = 32767, T = 32767, R = -32768, B = -32768;
    for (const TBand& Band : Bands) {
        Put16(Scans, int32_t(Band.Spans.size() * 2));
        Put16(Scans, Band.Top);
        Put16(Scans, Band.Bottom);
        for (const auto& [Left, Right] : Band.Spans) {
            Put16(Scans, Left);
            Put16(Scans, Right);
            L = std::min(L, Left);
            R = std::max(R, Right);
        }
        Put16(Scans, int32_t(Band.Spans.size() * 2));
        Most = std::max(Most, Band.Spans.size() * 2);
        T = std::min(T, Band.Top);
        B = std::max(B, Band.Bottom);
    }
    Bytes Out;
    Put16(Out, 0);
    Put16(Out, 6);
    Put32(Out, 0);
    Put16(Out, int32_t(22 + Scans.size()));
    Put16(Out, int32_t(Bands.size()));
    Put16(Out, int32_t(Most));
    for (const int32_t V : {L, T, R, B})
        Put16(Out, V);
    Out.insert(Out.end(), Scans.begin(), Scans.end());
    return Out;
}

}  // namespace wmf_pictures
