// The row painters of TIEBitmap: one pair per source pixel format, without
// and with alpha, called by RenderBitmap with a run whose painted area lies
// inside the destination and whose coordinate tables lie inside the source.
// Each turns the source pixel into a colour, adjusts and blends it where the
// format allows, and writes or composites it into the 24-bit destination.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/convert/conversion_formulas.h"
#include "core/convert/pixel_conversion.h"
#include "core/render/blend_pixel.h"
#include "platform/system/rounding.h"

namespace {

inline void Put(uint8_t* D, TRGB V)
{
    D[0] = V.b;
    D[1] = V.g;
    D[2] = V.r;
}

inline TRGB Get(const uint8_t* D)
{
    return TRGB{D[0], D[1], D[2]};
}

// Whether painting row y with the painter's settings gives the same bytes
// whatever the destination held: only then may a row that repeats the
// source row above be copied from the destination row above. Compositing
// and blending read the destination, and the even/odd row operations
// depend on the row, so they always paint.
inline bool RowsReusable(const TIERenderRun& R, bool Blends)
{
    return R.ReuseRows && !Blends;
}

// A fetcher turns a source row into colours: Row(address) once per row,
// then operator()(column) per pixel.

// Walks the painted area without alpha. Put is what happens to one
// destination pixel: (destination address, colour, destination row).
template <class TFetch, class TPut>
void PaintRows(const TIERenderRun& R, TIEBitmap* Source, TFetch& Fetch, bool Reuse, TPut&& Write)
{
    const int32_t Count = R.X2 - R.X1 + 1;
    for (int32_t Y = R.Y1; Y <= R.Y2; ++Y) {
        const int32_t SrcRow = R.RowTable[Y - R.Y1];
        uint8_t* D = R.DestRows[Y] + int64_t(R.X1) * 3;
        if (Reuse && Y > R.Y1 && SrcRow == R.RowTable[Y - 1 - R.Y1]) {
            std::memcpy(D, R.DestRows[Y - 1] + int64_t(R.X1) * 3, size_t(Count) * 3);
            continue;
        }
        Fetch.Row(Source->GetScanline(SrcRow));
        const int32_t* Columns = R.ColumnTable;
        for (int32_t I = 0; I < Count; ++I, D += 3)
            Write(D, Fetch(Columns[I]), Y);
    }
}

// Composites a span of bytes: D[k] += W x (C[k] - D[k]) shr 8, with a
// signed product so that the shift floors, where the weight W is the
// opacity O[k] except that a full opacity of 255 weighs 256: an opaque
// pixel then lands exactly on its colour (255 / 256 of the way would leave
// a white pixel over black at 254), and opacity 0 leaves the destination
// as it is. Kept to plain byte arrays so that the compiler can run it over
// many bytes at once.
void CompositeSpan(uint8_t* D, const uint8_t* C, const uint8_t* O, int64_t Bytes)
{
    for (int64_t K = 0; K < Bytes; ++K) {
        const int32_t W = int32_t(O[K]) + (O[K] == 255);
        D[K] = uint8_t(D[K] + ((W * (int32_t(C[K]) - int32_t(D[K]))) >> 8));
    }
}

// Walks the painted area compositing by min(Transparency, alpha), where the
// alpha comes from Alpha (the source's alpha channel) when given. Each row
// is first gathered (colours and opacities per destination byte), then
// composited as one span; a row that repeats the source row above reuses
// the gathered row when the colours do not depend on the destination.
template <class TFetch, class TValue>
void PaintRowsAlpha(const TIERenderRun& R, TIEBitmap* Source, TIEBitmap* Alpha, TFetch& Fetch, TValue&& Value,
                    bool ReadsDest)
{
    const int32_t Count = R.X2 - R.X1 + 1;
    const int32_t T = R.Transparency;
    std::vector<uint8_t> Colours(size_t(Count) * 3), Opacities(size_t(Count) * 3);
    for (int32_t Y = R.Y1; Y <= R.Y2; ++Y) {
        const int32_t SrcRow = R.RowTable[Y - R.Y1];
        uint8_t* D = R.DestRows[Y] + int64_t(R.X1) * 3;
        if (ReadsDest || Y == R.Y1 || SrcRow != R.RowTable[Y - 1 - R.Y1]) {
            Fetch.Row(Source->GetScanline(SrcRow));
            const uint8_t* A = Alpha ? Alpha->GetScanline(SrcRow) : nullptr;
            const int32_t* Columns = R.ColumnTable;
            uint8_t* C = Colours.data();
            uint8_t* O = Opacities.data();
            for (int32_t I = 0; I < Count; ++I, C += 3, O += 3) {
                const int32_t X = Columns[I];
                const TRGB V = Value(D + int64_t(I) * 3, Fetch(X), Y);
                C[0] = V.b;
                C[1] = V.g;
                C[2] = V.r;
                const uint8_t Opacity = uint8_t(A ? std::min<int32_t>(T, A[X]) : T);
                O[0] = O[1] = O[2] = Opacity;
            }
        }
        CompositeSpan(D, Colours.data(), Opacities.data(), int64_t(Count) * 3);
    }
}

// ---- Fetchers

struct TFetch1g {
    const uint8_t* P = nullptr;
    void Row(const uint8_t* Row) { P = Row; }
    TRGB operator()(int32_t X) const
    {
        const uint8_t V = (P[X >> 3] & (0x80 >> (X & 7))) ? 255 : 0;
        return TRGB{V, V, V};
    }
};

struct TFetch8p {
    const TRGB* Palette;
    const uint8_t* P = nullptr;
    explicit TFetch8p(const TRGB* Pal) : Palette(Pal) {}
    void Row(const uint8_t* Row) { P = Row; }
    TRGB operator()(int32_t X) const { return Palette[P[X]]; }
};

// Grey through a table of every sample value (ie8g and ie16g).
template <int Bytes>
struct TFetchGreyTable {
    std::vector<uint8_t> Table;
    const uint8_t* P = nullptr;
    void Row(const uint8_t* Row) { P = Row; }
    TRGB operator()(int32_t X) const
    {
        const uint8_t V = Bytes == 1 ? Table[P[X]] : Table[LoadWord(P + int64_t(X) * 2)];
        return TRGB{V, V, V};
    }
};

TFetchGreyTable<1> MakeFetch8g(const TDisplayRange& Range)
{
    TFetchGreyTable<1> F;
    F.Table.resize(256);
    for (int32_t V = 0; V < 256; ++V)
        F.Table[V] = Range.Active ? Range.Map(V) : uint8_t(V);
    return F;
}

TFetchGreyTable<2> MakeFetch16g(const TDisplayRange& Range)
{
    TFetchGreyTable<2> F;
    F.Table.resize(65536);
    for (int32_t V = 0; V < 65536; ++V)
        F.Table[V] = Range.Active ? Range.Map(V) : uint8_t(V >> 8);
    return F;
}

struct TFetch32f {
    TDisplayRange Range;
    const uint8_t* P = nullptr;
    void Row(const uint8_t* Row) { P = Row; }
    TRGB operator()(int32_t X) const
    {
        const float F = LoadFloat(P + int64_t(X) * 4);
        const uint8_t V = Range.Active ? Range.MapFloat(F) : FloatToByte(F);
        return TRGB{V, V, V};
    }
};

struct TFetchCMYK {
    const uint8_t* P = nullptr;
    void Row(const uint8_t* Row) { P = Row; }
    TRGB operator()(int32_t X) const
    {
        int32_t Cmyk;
        std::memcpy(&Cmyk, P + int64_t(X) * 4, 4);
        return CmykToRgb(Cmyk);
    }
};

struct TFetchLab {
    const uint8_t* P = nullptr;
    void Row(const uint8_t* Row) { P = Row; }
    TRGB operator()(int32_t X) const
    {
        TCIELab Lab;
        std::memcpy(&Lab, P + int64_t(X) * 3, 3);
        return CIELabToRGB(Lab);
    }
};

// Blue, green, red bytes at a stride of 3 (ie24RGB) or 4 (ie32RGB), as they
// are or through a table per channel (the adjustments).
template <int Stride>
struct TFetchBGR {
    const uint8_t* P = nullptr;
    void Row(const uint8_t* Row) { P = Row; }
    TRGB operator()(int32_t X) const { return Get(P + int64_t(X) * Stride); }
};

template <int Stride>
struct TFetchBGRAdjusted {
    std::array<std::array<uint8_t, 256>, 3> Table{};  // blue, green, red
    const uint8_t* P = nullptr;
    void Row(const uint8_t* Row) { P = Row; }
    TRGB operator()(int32_t X) const
    {
        const uint8_t* S = P + int64_t(X) * Stride;
        return TRGB{Table[0][S[0]], Table[1][S[1]], Table[2][S[2]]};
    }
};

// The adjustment tables of a 24/32-bit source: contrast and channel offsets,
// then the display range when asked for.
template <int Stride>
TFetchBGRAdjusted<Stride> MakeAdjusted(TIEBitmap* Source, const TDisplayRange* Range)
{
    TFetchBGRAdjusted<Stride> F;
    const int32_t K = ContrastFactor(Source->Contrast);
    // ChannelOffsets are red, green, blue; the tables blue, green, red.
    const int32_t Offsets[3] = {Source->ChannelOffsets[2], Source->ChannelOffsets[1], Source->ChannelOffsets[0]};
    for (int32_t C = 0; C < 3; ++C)
        for (int32_t V = 0; V < 256; ++V) {
            const uint8_t A = AdjustChannel8(V, Offsets[C], K);
            F.Table[C][V] = Range && Range->Active ? Range->Map(A) : A;
        }
    return F;
}

struct TFetch48 {
    const uint8_t* P = nullptr;
    void Row(const uint8_t* Row) { P = Row; }
    TRGB operator()(int32_t X) const
    {
        const uint8_t* S = P + int64_t(X) * 6;
        return TRGB{S[5], S[3], S[1]};  // high bytes of blue, green, red
    }
};

struct TFetch48Adjusted {
    double K = 1;
    int32_t OffsetR = 0, OffsetG = 0, OffsetB = 0;
    const uint8_t* P = nullptr;
    void Row(const uint8_t* Row) { P = Row; }
    uint8_t Channel(uint16_t W, int32_t Offset) const
    {
        const int64_t V = int64_t(Trunc((double(W) + Offset - 32768.0) * K + 32768.0)) >> 8;
        return uint8_t(V < 0 ? 0 : V > 255 ? 255 : V);
    }
    TRGB operator()(int32_t X) const
    {
        const uint8_t* S = P + int64_t(X) * 6;
        return TRGB{Channel(LoadWord(S + 4), OffsetB), Channel(LoadWord(S + 2), OffsetG),
                    Channel(LoadWord(S), OffsetR)};
    }
};

TFetch48Adjusted MakeAdjusted48(TIEBitmap* Source)
{
    TFetch48Adjusted F;
    F.K = ContrastFactor(Source->Contrast) / 65536.0;
    F.OffsetR = Source->ChannelOffsets[0];
    F.OffsetG = Source->ChannelOffsets[1];
    F.OffsetB = Source->ChannelOffsets[2];
    return F;
}

// ---- What a painter does with one colour

inline void WriteColour(uint8_t* D, TRGB V, int32_t)
{
    Put(D, V);
}

// The painters without alpha on the adjusting path: blend into the pixel.
struct TWriteBlended {
    TIEBlendOperation Op;
    void operator()(uint8_t* D, TRGB V, int32_t Y) const
    {
        if (Op == ieboCopy) {
            Put(D, V);
            return;
        }
        TRGB Out = Get(D);
        BlendPixel(V, Out, Op, Y);
        Put(D, Out);
    }
};

inline TRGB ValueAsIs(const uint8_t*, TRGB V, int32_t)
{
    return V;
}

// The painters with alpha on the adjusting path: the value composited is
// the blend of the colour with a copy of the destination pixel.
struct TValueBlended {
    TIEBlendOperation Op;
    TRGB operator()(const uint8_t* D, TRGB V, int32_t Y) const
    {
        if (Op == ieboCopy)
            return V;
        TRGB Out = Get(D);
        BlendPixel(V, Out, Op, Y);
        return Out;
    }
};

bool Adjusting(TIEBitmap* Source, TIEBlendOperation Op)
{
    return Source->AdjustFlag || Source->Contrast != 0 || Op != ieboCopy;
}

// The plain 1:1 copy of 24-bit rows: span by span, no tables.
void CopySpans(const TIERenderRun& R, TIEBitmap* Source)
{
    const int64_t Bytes = int64_t(R.X2 - R.X1 + 1) * 3;
    const int64_t SrcOffset = int64_t(R.X1 + R.SrcX - R.DestX) * 3;
    for (int32_t Y = R.Y1; Y <= R.Y2; ++Y) {
        const uint8_t* S = Source->GetScanline(Y + R.SrcY - R.DestY) + SrcOffset;
        uint8_t* D = R.DestRows[Y] + int64_t(R.X1) * 3;
        std::memmove(D, S, size_t(Bytes));
    }
}

// Whether the painted columns read consecutive source columns (drawing at
// 1:1 across), so that source row spans can be composited as they lie.
bool ColumnsContiguous(const TIERenderRun& R)
{
    const int32_t Count = R.X2 - R.X1 + 1;
    for (int32_t I = 1; I < Count; ++I)
        if (R.ColumnTable[I] != R.ColumnTable[0] + I)
            return false;
    return true;
}

// The 24-bit alpha painter over consecutive source columns: no gathering,
// the source span is composited straight from its row.
void CompositeContiguous(const TIERenderRun& R, TIEBitmap* Source, TIEBitmap* Alpha)
{
    const int32_t Count = R.X2 - R.X1 + 1;
    const int32_t First = R.ColumnTable[0];
    const uint8_t T = uint8_t(R.Transparency);
    std::vector<uint8_t> Opacities(size_t(Count) * 3, T);
    for (int32_t Y = R.Y1; Y <= R.Y2; ++Y) {
        const int32_t SrcRow = R.RowTable[Y - R.Y1];
        if (Alpha) {
            const uint8_t* A = Alpha->GetScanline(SrcRow) + First;
            uint8_t* O = Opacities.data();
            for (int32_t I = 0; I < Count; ++I, O += 3)
                O[0] = O[1] = O[2] = std::min(T, A[I]);
        }
        const uint8_t* S = Source->GetScanline(SrcRow) + int64_t(First) * 3;
        CompositeSpan(R.DestRows[Y] + int64_t(R.X1) * 3, S, Opacities.data(), int64_t(Count) * 3);
    }
}

}  // namespace

void TIEBitmap::Render_ie24RGB(const TIERenderRun& R)
{
    const TDisplayRange Range(DisplayRangeMin, DisplayRangeMax);
    if (Adjusting(this, R.BlendOp) || Range.Active) {
        auto Fetch = MakeAdjusted<3>(this, &Range);
        const bool Reuse = !Range.Active && RowsReusable(R, R.BlendOp != ieboCopy);
        PaintRows(R, this, Fetch, Reuse, TWriteBlended{R.BlendOp});
        return;
    }
    if (R.SpanCopy) {
        CopySpans(R, this);
        return;
    }
    TFetchBGR<3> Fetch;
    PaintRows(R, this, Fetch, RowsReusable(R, false), WriteColour);
}

void TIEBitmap::Render_ie24RGB_alpha(const TIERenderRun& R)
{
    TIEBitmap* Alpha = R.UseAlpha ? AlphaChannel : nullptr;
    if (Adjusting(this, R.BlendOp)) {
        auto Fetch = MakeAdjusted<3>(this, nullptr);
        PaintRowsAlpha(R, this, Alpha, Fetch, TValueBlended{R.BlendOp}, R.BlendOp != ieboCopy);
        return;
    }
    if (ColumnsContiguous(R)) {
        CompositeContiguous(R, this, Alpha);
        return;
    }
    TFetchBGR<3> Fetch;
    PaintRowsAlpha(R, this, Alpha, Fetch, ValueAsIs, false);
}

void TIEBitmap::Render_ie32RGB(const TIERenderRun& R)
{
    if (Adjusting(this, R.BlendOp) || (R.StepX == 16384 && R.StepY == 16384)) {
        auto Fetch = MakeAdjusted<4>(this, nullptr);
        PaintRows(R, this, Fetch, RowsReusable(R, R.BlendOp != ieboCopy), TWriteBlended{R.BlendOp});
        return;
    }
    TFetchBGR<4> Fetch;
    PaintRows(R, this, Fetch, RowsReusable(R, false), WriteColour);
}

void TIEBitmap::Render_ie32RGB_alpha(const TIERenderRun& R)
{
    TIEBitmap* Alpha = R.UseAlpha ? AlphaChannel : nullptr;
    if (Adjusting(this, R.BlendOp)) {
        auto Fetch = MakeAdjusted<4>(this, nullptr);
        PaintRowsAlpha(R, this, Alpha, Fetch, TValueBlended{R.BlendOp}, R.BlendOp != ieboCopy);
        return;
    }
    TFetchBGR<4> Fetch;
    PaintRowsAlpha(R, this, Alpha, Fetch, ValueAsIs, false);
}

void TIEBitmap::Render_ie1g(const TIERenderRun& R)
{
    TFetch1g Fetch;
    PaintRows(R, this, Fetch, RowsReusable(R, false), WriteColour);
}

void TIEBitmap::Render_ie1g_alpha(const TIERenderRun& R)
{
    TFetch1g Fetch;
    PaintRowsAlpha(R, this, R.UseAlpha ? AlphaChannel : nullptr, Fetch, ValueAsIs, false);
}

void TIEBitmap::Render_ie8g(const TIERenderRun& R)
{
    auto Fetch = MakeFetch8g(TDisplayRange(DisplayRangeMin, DisplayRangeMax));
    PaintRows(R, this, Fetch, false, WriteColour);
}

void TIEBitmap::Render_ie8g_alpha(const TIERenderRun& R)
{
    auto Fetch = MakeFetch8g(TDisplayRange(DisplayRangeMin, DisplayRangeMax));
    PaintRowsAlpha(R, this, R.UseAlpha ? AlphaChannel : nullptr, Fetch, ValueAsIs, false);
}

void TIEBitmap::Render_ie8p(const TIERenderRun& R)
{
    // A palette always has 256 entries, so every index byte finds one.
    if (!Palette || PaletteCount < 256)
        return;
    TFetch8p Fetch(Palette);
    PaintRows(R, this, Fetch, false, WriteColour);
}

void TIEBitmap::Render_ie8p_alpha(const TIERenderRun& R)
{
    if (!Palette || PaletteCount < 256)
        return;
    TFetch8p Fetch(Palette);
    PaintRowsAlpha(R, this, R.UseAlpha ? AlphaChannel : nullptr, Fetch, ValueAsIs, false);
}

void TIEBitmap::Render_ie16g(const TIERenderRun& R)
{
    auto Fetch = MakeFetch16g(TDisplayRange(DisplayRangeMin, DisplayRangeMax));
    PaintRows(R, this, Fetch, false, WriteColour);
}

void TIEBitmap::Render_ie16g_alpha(const TIERenderRun& R)
{
    auto Fetch = MakeFetch16g(TDisplayRange(DisplayRangeMin, DisplayRangeMax));
    PaintRowsAlpha(R, this, R.UseAlpha ? AlphaChannel : nullptr, Fetch, ValueAsIs, false);
}

void TIEBitmap::Render_ie32f(const TIERenderRun& R)
{
    TFetch32f Fetch{TDisplayRange(DisplayRangeMin, DisplayRangeMax)};
    PaintRows(R, this, Fetch, false, WriteColour);
}

void TIEBitmap::Render_ie32f_alpha(const TIERenderRun& R)
{
    TFetch32f Fetch{TDisplayRange(DisplayRangeMin, DisplayRangeMax)};
    PaintRowsAlpha(R, this, R.UseAlpha ? AlphaChannel : nullptr, Fetch, ValueAsIs, false);
}

void TIEBitmap::Render_ieCMYK(const TIERenderRun& R)
{
    TFetchCMYK Fetch;
    PaintRows(R, this, Fetch, false, WriteColour);
}

void TIEBitmap::Render_ieCMYK_alpha(const TIERenderRun& R)
{
    TFetchCMYK Fetch;
    PaintRowsAlpha(R, this, R.UseAlpha ? AlphaChannel : nullptr, Fetch, ValueAsIs, false);
}

void TIEBitmap::Render_ieCIELab(const TIERenderRun& R)
{
    TFetchLab Fetch;
    PaintRows(R, this, Fetch, false, WriteColour);
}

void TIEBitmap::Render_ieCIELab_alpha(const TIERenderRun& R)
{
    TFetchLab Fetch;
    PaintRowsAlpha(R, this, R.UseAlpha ? AlphaChannel : nullptr, Fetch, ValueAsIs, false);
}

void TIEBitmap::Render_ieRGB48(const TIERenderRun& R)
{
    if (Adjusting(this, R.BlendOp)) {
        auto Fetch = MakeAdjusted48(this);
        PaintRows(R, this, Fetch, false, TWriteBlended{R.BlendOp});
        return;
    }
    TFetch48 Fetch;
    PaintRows(R, this, Fetch, false, WriteColour);
}

void TIEBitmap::Render_ieRGB48_alpha(const TIERenderRun& R)
{
    TIEBitmap* Alpha = R.UseAlpha ? AlphaChannel : nullptr;
    if (Adjusting(this, R.BlendOp)) {
        auto Fetch = MakeAdjusted48(this);
        PaintRowsAlpha(R, this, Alpha, Fetch, TValueBlended{R.BlendOp}, R.BlendOp != ieboCopy);
        return;
    }
    TFetch48 Fetch;
    PaintRowsAlpha(R, this, Alpha, Fetch, ValueAsIs, false);
}
