// WMF records that draw over what is already drawn or with an old
// device-dependent bitmap, played through the same device context as an
// EMF's, against pictures known by how the test wrote the file: a
// region's rim and its inversion, blits and pattern brushes of device
// bitmaps in the colours the device gives them, a DIB brush of style
// BS_PATTERN in the DIB's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "tests/io/metafile/wmf_pictures.h"

namespace wmf_records {
namespace {

using namespace wmf_pictures;

constexpr uint16_t FrameRgn = 0x0429, InvertRgn = 0x012A, BitBlt = 0x0922, StretchBlt = 0x0B23,
                   CreatePatternBrush = 0x01F9, CreatePalette = 0x00F7, SelectPalette = 0x0234,
                   RealizePalette = 0x0035, SetPalEntries = 0x0037, AnimatePalette = 0x0436,
                   CreateBrushIndirect = 0x02FC;
constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, Yellow = 0xFFFF00, Black = 0x000000,
                   Orange = 0xFF8000, Navy = 0x000080, Cyan = 0x00FFFF, Magenta = 0xFF00FF;
constexpr int32_t SrcCopyLow = 0x0020, SrcCopyHigh = 0x00CC;

TWmf& TextColour(TWmf& W, uint32_t RRGGBB)
{
    const uint32_t C = Ref(RRGGBB);
    return W.Record(SetTextColor, {int32_t(C & 0xFFFF), int32_t(C >> 16)});
}

// A device bitmap's header (type, width, height, bytes a row, one plane,
// its depth) and rows from the top, each a whole number of words; Spare
// bytes of nothing between them.
Bytes Bitmap16(int32_t Width, int32_t Height, int Depth, const std::vector<Bytes>& Rows, size_t Spare = 0)
{
    const int32_t RowBytes = (Width * Depth + 15) / 16 * 2;
    Bytes B;
    for (const int32_t V : {0, Width, Height, RowBytes})
        Put16(B, V);
    B.push_back(1);
    B.push_back(uint8_t(Depth));
    B.resize(B.size() + Spare, 0);
    for (const Bytes& Row : Rows) {
        B.insert(B.end(), Row.begin(), Row.end());
        B.resize(B.size() + size_t(RowBytes) - Row.size(), 0);
    }
    return B;
}

// A monochrome 8 x 8 bitmap: a triangle of 1 bits, row Y holding Y + 1.
const std::vector<Bytes> Triangle = {{0x80}, {0xC0}, {0xE0}, {0xF0}, {0xF8}, {0xFC}, {0xFE}, {0xFF}};
bool TriangleBit(int32_t X, int32_t Y)
{
    return X <= Y;
}

// The 4 x 3 bitmap of BitmapColour in 24 bits, blue, green, red.
Bytes ColourBitmap16(size_t Spare = 0)
{
    std::vector<Bytes> Rows;
    for (int32_t Y = 0; Y < 3; ++Y) {
        Bytes Row;
        for (int32_t X = 0; X < 4; ++X) {
            const uint32_t C = BitmapColour(X, Y);
            Row.insert(Row.end(), {uint8_t(C), uint8_t(C >> 8), uint8_t(C >> 16)});
        }
        Rows.push_back(Row);
    }
    return Bitmap16(4, 3, 24, Rows, Spare);
}

// An L of two bands: 50-250 across rows 50-100, 50-150 across 100-150.
const std::vector<TBand> LShape = {{50, 100, {{50, 250}}}, {100, 150, {{50, 150}}}};
bool InL(int32_t X, int32_t Y)
{
    return (Y >= 50 && Y < 100 && X >= 50 && X < 250) || (Y >= 100 && Y < 150 && X >= 50 && X < 150);
}

TEST(WmfRecords, FrameRgnDrawsTheRimOfTheRegion)
{
    // A rim 3 pixels across and 5 down, in the brush the record names:
    // the pixels of the region less those it holds all about them.
    TWmf W = Picture(300, 200);
    const int32_t Rgn = W.NextObject();
    W.Raw(CreateRegion, {}, Region(LShape));
    const int32_t Brush = W.NextObject();
    const uint32_t C = Ref(Blue);
    W.Record(CreateBrush, {0, int32_t(C & 0xFFFF), int32_t(C >> 16), 0});
    W.Record(FrameRgn, {Rgn, Brush, 5, 3});
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 300, 200, [](int32_t X, int32_t Y) {
        if (!InL(X, Y))
            return TPixel{};
        for (int32_t DY = -5; DY <= 5; ++DY)
            for (int32_t DX = -3; DX <= 3; ++DX)
                if (!InL(X + DX, Y + DY))
                    return Drawn(Blue);
        return TPixel{};
    });
}

TEST(WmfRecords, InvertRgnInvertsThePixelsOfTheRegion)
{
    // Over blue, yellow; over nothing, which is the device's white, black.
    TWmf W = Picture(300, 200);
    NullPen(W);
    SolidBrush(W, Blue).Rectangle(0, 0, 101, 201);
    const int32_t Rgn = W.NextObject();
    W.Raw(CreateRegion, {}, Region(LShape));
    W.Record(InvertRgn, {Rgn});
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 300, 200, [](int32_t X, int32_t Y) {
        if (InL(X, Y))
            return Drawn(X < 100 ? Yellow : Black);
        return X < 100 ? Drawn(Blue) : TPixel{};
    });
}

TEST(WmfRecords, DeviceBitmapsAreBlittedInTheColoursTheDeviceGivesThem)
{
    // A monochrome bitmap to the colour device: its 0 bits in the text
    // colour, its 1 bits in the background colour, as they are at the
    // blit; BitBlt at its size, StretchBlt four times over. A colour one
    // in its own colours.
    TWmf W = Picture(200, 100);
    TextColour(W, Red);
    BkColor(W, Blue);
    W.Raw(BitBlt, {SrcCopyLow, SrcCopyHigh, 0, 0, 8, 8, 10, 10}, Bitmap16(8, 8, 1, Triangle));
    TextColour(W, Green);
    BkColor(W, Yellow);
    W.Raw(StretchBlt, {SrcCopyLow, SrcCopyHigh, 8, 8, 0, 0, 32, 32, 10, 50}, Bitmap16(8, 8, 1, Triangle));
    W.Raw(StretchBlt, {SrcCopyLow, SrcCopyHigh, 3, 4, 0, 0, 30, 40, 50, 120}, ColourBitmap16());
    // A bitmap whose rows run past its record, or of two planes, draws
    // nothing.
    Bytes Short = Bitmap16(8, 8, 1, Triangle);
    Short.resize(Short.size() - 4);
    W.Raw(BitBlt, {SrcCopyLow, SrcCopyHigh, 0, 0, 8, 8, 10, 180}, Short);
    Bytes Planes = Bitmap16(8, 8, 1, Triangle);
    Planes[8] = 2;
    W.Raw(BitBlt, {SrcCopyLow, SrcCopyHigh, 0, 0, 8, 8, 60, 180}, Planes);
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 200, 100, [](int32_t X, int32_t Y) {
        if (X >= 10 && X < 18 && Y >= 10 && Y < 18)
            return Drawn(TriangleBit(X - 10, Y - 10) ? Blue : Red);
        if (X >= 50 && X < 82 && Y >= 10 && Y < 42)
            return Drawn(TriangleBit((X - 50) / 4, (Y - 10) / 4) ? Yellow : Green);
        if (X >= 120 && X < 160 && Y >= 50 && Y < 80)
            return Drawn(BitmapColour((X - 120) / 10, (Y - 50) / 10));
        return TPixel{};
    });
}

TEST(WmfRecords, APatternBrushOfADeviceBitmapPaintsItsPattern)
{
    // A monochrome pattern takes the text and background colours in
    // force at each fill; a colour one keeps its own. The pattern starts
    // at the picture's corner.
    TWmf W = Picture(64, 72);
    NullPen(W);
    const int32_t Mono = W.NextObject();
    W.Raw(CreatePatternBrush, {}, Bitmap16(8, 8, 1, Triangle, 4 + 18)).Record(SelectObject, {Mono});
    TextColour(W, Red);
    BkColor(W, Blue);
    W.Rectangle(0, 0, 65, 25);
    TextColour(W, Green);
    BkColor(W, Yellow);
    W.Rectangle(0, 24, 65, 49);
    const int32_t Colour = W.NextObject();
    W.Raw(CreatePatternBrush, {}, ColourBitmap16(4 + 18)).Record(SelectObject, {Colour});
    W.Rectangle(0, 48, 65, 73);
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 64, 72, [](int32_t X, int32_t Y) {
        if (Y >= 48)
            return Drawn(BitmapColour(X % 4, Y % 3));
        const bool Bit = TriangleBit(X % 8, Y % 8);
        if (Y < 24)
            return Drawn(Bit ? Blue : Red);
        return Drawn(Bit ? Yellow : Green);
    });
}

// A packed DIB of 1, 4 or 8 bits (header, colour table, rows bottom row
// first) of Width x Height whose pixel at X, Y from the top is the entry
// Index(X, Y) of Table: colours (0xRRGGBB), or with Indexes palette indexes
// (DIB_PAL_COLORS).
Bytes PaletteDib(int Depth, int32_t Width, int32_t Height, const std::vector<uint32_t>& Table,
                 const std::function<uint32_t(int32_t, int32_t)>& Index, bool Indexes = false)
{
    Bytes D;
    for (const int64_t V : {int64_t(40), int64_t(Width), int64_t(Height)})
        Put32(D, V);
    Put16(D, 1);
    Put16(D, Depth);
    for (const int64_t V : {int64_t(0), int64_t(0), int64_t(0), int64_t(0), int64_t(Table.size()), int64_t(0)})
        Put32(D, V);
    for (const uint32_t C : Table)
        if (Indexes)
            Put16(D, int32_t(C));
        else
            D.insert(D.end(), {uint8_t(C), uint8_t(C >> 8), uint8_t(C >> 16), 0});
    D.resize((D.size() + 3) / 4 * 4, 0);
    const size_t Stride = size_t(Width * Depth + 31) / 32 * 4;
    for (int32_t Y = Height - 1; Y >= 0; --Y) {
        Bytes Row(Stride, 0);
        for (int32_t X = 0; X < Width; ++X)
            Row[size_t(X * Depth / 8)] |= uint8_t(Index(X, Y) << (8 - Depth - X * Depth % 8));
        D.insert(D.end(), Row.begin(), Row.end());
    }
    return D;
}

TEST(WmfRecords, ABrushOfStyleBsPatternPaintsItsDibInTheDibsOwnColours)
{
    // DIBCreatePatternBrush of style BS_PATTERN holds a DIB as one of
    // BS_DIBPATTERN does and paints it in the colours of its own table,
    // whatever its usage says and whatever the text and background
    // colours: a 24-bit DIB, a monochrome one (orange and navy, the usage
    // DIB_PAL_COLORS), and an 8-bit one.
    constexpr int32_t BsPattern = 3, DibRgbColors = 0, DibPalColors = 1;
    TWmf W = Picture(64, 72);
    NullPen(W);
    TextColour(W, Red);
    BkColor(W, Blue);
    const int32_t Colour = W.NextObject();
    W.Raw(DibCreatePatternBrush, {BsPattern, DibRgbColors}, Dib(4, 3, BitmapColour)).Record(SelectObject, {Colour});
    W.Rectangle(0, 0, 65, 25);
    const int32_t Mono = W.NextObject();
    W.Raw(DibCreatePatternBrush, {BsPattern, DibPalColors},
          PaletteDib(1, 8, 8, {Orange, Navy}, [](int32_t X, int32_t Y) { return TriangleBit(X, Y) ? 1u : 0u; }));
    W.Record(SelectObject, {Mono}).Rectangle(0, 24, 65, 49);
    const int32_t Eight = W.NextObject();
    W.Raw(DibCreatePatternBrush, {BsPattern, DibPalColors},
          PaletteDib(8, 4, 4, {Cyan, Magenta, Yellow}, [](int32_t X, int32_t Y) { return uint32_t(X + Y) % 3; }));
    W.Record(SelectObject, {Eight}).Rectangle(0, 48, 65, 73);
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 64, 72, [](int32_t X, int32_t Y) {
        if (Y < 24)
            return Drawn(BitmapColour(X % 4, Y % 3));
        if (Y < 48)
            return Drawn(TriangleBit(X % 8, Y % 8) ? Navy : Orange);
        return Drawn(std::vector<uint32_t>{Cyan, Magenta, Yellow}[size_t(X % 4 + Y % 4) % 3]);
    });
}

// A palette's entries (red, green, blue, flags), as CreatePalette,
// SetPalEntries and AnimatePalette carry them.
Bytes Entries(std::initializer_list<std::pair<uint32_t, uint8_t>> List)
{
    Bytes B;
    for (const auto& [C, Flags] : List)
        B.insert(B.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C), Flags});
    return B;
}

TEST(WmfRecords, PaletteRecordsGiveTheColoursThatPaletteIndexesName)
{
    // Bands 10 pixels high, each a StretchDIB of a DIB_PAL_COLORS DIB
    // whose four pixels, 16 pixels wide each, index the entries 0 to 3 of
    // the palette selected; the default palette's until one is. A change
    // to the selected palette's entries is drawn once it is realized; an
    // animation of its reserved entries at once. A brush of PALETTEINDEX(1)
    // paints that entry of the palette selected.
    constexpr int32_t PcReserved = 1;
    const Bytes Indexes =
        PaletteDib(8, 4, 1, {0, 1, 2, 3}, [](int32_t X, int32_t) { return uint32_t(X); }, true);
    auto Band = [&](TWmf& W, int32_t Row) {
        W.Raw(StretchDib, {SrcCopyLow, SrcCopyHigh, 1, 1, 4, 0, 0, 10, 64, Row * 10, 0}, Indexes);
    };
    TWmf W = Picture(64, 70);
    NullPen(W);
    const int32_t Palette = W.NextObject();
    Bytes Logical;
    Put16(Logical, 0x300);
    Put16(Logical, 4);
    const Bytes Four = Entries({{Orange, PcReserved}, {Navy, 0}, {Cyan, 0}, {Magenta, 0}});
    Logical.insert(Logical.end(), Four.begin(), Four.end());
    W.Raw(CreatePalette, {}, Logical);
    Band(W, 0);
    W.Record(SelectPalette, {Palette});
    Band(W, 1);
    Bytes Changed;
    Put16(Changed, 1);
    Put16(Changed, 2);
    const Bytes Two = Entries({{Red, 0}, {Green, 0}});
    Changed.insert(Changed.end(), Two.begin(), Two.end());
    W.Raw(SetPalEntries, {}, Changed);
    Band(W, 2);
    W.Record(RealizePalette, {});
    Band(W, 3);
    W.Raw(AnimatePalette, {0, 3}, Entries({{Yellow, PcReserved}, {Blue, PcReserved}, {Black, PcReserved}}));
    Band(W, 4);
    const int32_t Brush = W.NextObject();
    W.Record(CreateBrushIndirect, {0, 1, 0x0100, 0}).Record(SelectObject, {Brush}).Rectangle(-8, 50, 80, 80);
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 64, 70, [](int32_t X, int32_t Y) {
        static const uint32_t Bands[5][4] = {{Black, 0x800000, 0x008000, 0x808000},
                                             {Orange, Navy, Cyan, Magenta},
                                             {Orange, Navy, Cyan, Magenta},
                                             {Orange, Red, Green, Magenta},
                                             {Yellow, Red, Green, Magenta}};
        return Drawn(Y < 50 ? Bands[Y / 10][X / 16] : Red);
    });
}

}  // namespace
}  // namespace wmf_records
