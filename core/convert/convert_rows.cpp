/*
 * Converts single rows of pixels between bitmap formats, with blue, green, red bytes as the common
 * middle form. RowSourceOf describes the source row; ConvertRowDirect then handles the pairs that
 * have a rule of their own and refuses the rest, which go through RowToBgr and then BgrToRow.
 * RowToBgr and RowToGrey reuse the same DirectFrom helpers, so a rule changed there also shows in
 * the middle form and in the grey values. Nothing is kept between calls, and no buffer size is
 * checked: each output must hold Width pixels of its format.
 */
#include "core/convert/convert_rows.h"

#include <algorithm>
#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "core/convert/conversion_formulas.h"
#include "core/convert/pixel_conversion.h"
#include "core/util/bit_helpers.h"

namespace {

const TRGB Black{0, 0, 0};

// The index is not checked against the palette length. That holds because an index is one byte and
// RowSourceOf sets Palette only when at least 256 entries exist.
inline TRGB PaletteAt(const TRowSource& S, uint8_t Index)
{
    return S.Palette ? S.Palette[Index] : Black;
}

inline void PutBgr(uint8_t* P, uint8_t B, uint8_t G, uint8_t R)
{
    P[0] = B;
    P[1] = G;
    P[2] = R;
}

// Also used on four-byte pixels, where the caller has to fill the fourth byte itself.
inline void PutGrey3(uint8_t* P, uint8_t V)
{
    P[0] = P[1] = P[2] = V;
}

// A 16-bit grey stretched from the display range onto 0..255.
struct TDisplayRange {
    // Equal ends switch the stretch off, which also keeps Span from being a zero divisor.
    bool On;
    // The ends are cut to whole numbers while Span keeps its fraction, so the quotient can pass 1:
    // a range of 0.5..10.2 gives 10 / 9.7 * 255 = 262, which the final clamp brings back to 255.
    int32_t Lo, Hi;
    double Span;
    explicit TDisplayRange(const TRowSource& S)
        : On(S.DisplayRangeMax != S.DisplayRangeMin), Lo(Trunc(S.DisplayRangeMin)), Hi(Trunc(S.DisplayRangeMax)),
          Span(S.DisplayRangeMax - S.DisplayRangeMin)
    {
    }
    // With a range of 1000..3000, sample 2000 gives 1000 / 2000 * 255 = 127; samples below 1000
    // give 0 and those above 3000 give 255.
    uint8_t operator()(uint16_t W) const
    {
        if (!On)
            return uint8_t(W >> 8);
        // Lo above Hi (a reversed range) must not make std::clamp misbehave.
        const int32_t V = std::max(Lo, std::min(int32_t(W), Hi));
        // For a reversed range V is Lo whatever the sample, so the quotient is zero and the whole
        // row comes out black.
        return uint8_t(std::clamp(Trunc((V - Lo) / Span * 255), 0, 255));
    }
};

void Bits1ToBgr(const uint8_t* Row, uint8_t* Bgr, int32_t Width)
{
    for (int32_t x = 0; x < Width; ++x, Bgr += 3)
        PutGrey3(Bgr, GetBitAt(Row, x) ? 255 : 0);
}

// The a and b bytes hold signed values, so they are cast before use: byte 200 stands for -56.
// BgrToRow stores them the same way.
void LabRowToBgr(const uint8_t* Row, uint8_t* Bgr, int32_t Width)
{
    for (int32_t x = 0; x < Width; ++x, Row += 3, Bgr += 3) {
        const TRGB C = CIELabToRGB(TCIELab{Row[0], int8_t(Row[1]), int8_t(Row[2])});
        PutBgr(Bgr, C.b, C.g, C.r);
    }
}

// Grey of each pixel of a 24-bit row.
void BgrToGrey(const uint8_t* Bgr, uint8_t* Grey, int32_t Width)
{
    // Grey8 takes red first while the row stores blue first, hence the descending indices.
    for (int32_t x = 0; x < Width; ++x, Bgr += 3)
        Grey[x] = Grey8(Bgr[2], Bgr[1], Bgr[0]);
}

// Writers of one value per pixel into the targets that direct rules fill.
// Each source below gives, per pixel, what its own rule says for that
// target.

bool DirectFrom1g(const uint8_t* Row, TIEPixelFormat Dest, uint8_t* Out, int32_t Width)
{
    // Dest is examined inside the loop, but an unsupported one is refused at the first pixel,
    // before anything has been written.
    for (int32_t x = 0; x < Width; ++x) {
        const bool White = GetBitAt(Row, x);
        switch (Dest) {
        case ie8p:
            // These are palette indices, not grey levels: the caller's palette has to give entries
            // 0 and 1 their colours.
            Out[x] = White ? 1 : 0;
            break;
        case ie8g:
            Out[x] = White ? 255 : 0;
            break;
        case ie16g:
            StoreWord(Out + x * 2, White ? 65535 : 0);
            break;
        case ie24RGB:
            PutGrey3(Out + x * 3, White ? 255 : 0);
            break;
        case ie32f:
            StoreFloat(Out + x * 4, White ? 1.0f : 0.0f);
            break;
        case ieRGB48:
            for (int c = 0; c < 3; ++c)
                StoreWord(Out + x * 6 + c * 2, White ? 65535 : 0);
            break;
        case ie32RGB:
            PutGrey3(Out + x * 4, White ? 255 : 0);
            Out[x * 4 + 3] = 255;
            break;
        default:
            return false;
        }
    }
    return true;
}

// Widening to 16 bits multiplies by 257, which repeats the byte in both halves of the word: 128
// becomes 0x8080 and 255 becomes 65535, so both ends of the scale are met exactly.
bool DirectFrom8g(const uint8_t* Row, TIEPixelFormat Dest, uint8_t* Out, int32_t Width)
{
    switch (Dest) {
    case ie8p:
        // The grey level itself becomes the index, so the picture keeps its look only with a
        // palette in which entry n is grey n.
        std::memcpy(Out, Row, size_t(Width));
        return true;
    case ie16g:
        for (int32_t x = 0; x < Width; ++x)
            StoreWord(Out + x * 2, uint16_t(Row[x] * 257));
        return true;
    case ie24RGB:
        for (int32_t x = 0; x < Width; ++x)
            PutGrey3(Out + x * 3, Row[x]);
        return true;
    case ie32f:
        for (int32_t x = 0; x < Width; ++x)
            StoreFloat(Out + x * 4, float(Row[x] / 255.0));
        return true;
    case ieRGB48:
        for (int32_t x = 0; x < Width; ++x)
            for (int c = 0; c < 3; ++c)
                StoreWord(Out + x * 6 + c * 2, uint16_t(Row[x] * 257));
        return true;
    case ie32RGB:
        for (int32_t x = 0; x < Width; ++x) {
            PutGrey3(Out + x * 4, Row[x]);
            Out[x * 4 + 3] = 255;
        }
        return true;
    default:
        return false;
    }
}

// The display range counts for the 24-bit target only. The other targets use the stored sample,
// either its high byte or the full word.
bool DirectFrom16g(const TRowSource& S, const uint8_t* Row, TIEPixelFormat Dest, uint8_t* Out, int32_t Width)
{
    switch (Dest) {
    case ie8p:
    case ie8g:
        for (int32_t x = 0; x < Width; ++x)
            Out[x] = Row[x * 2 + 1];  // high byte of the little-endian word
        return true;
    case ie24RGB: {
        // Built once per row, since the range is the same for all its pixels.
        const TDisplayRange Range(S);
        for (int32_t x = 0; x < Width; ++x)
            PutGrey3(Out + x * 3, Range(LoadWord(Row + x * 2)));
        return true;
    }
    case ie32f:
        for (int32_t x = 0; x < Width; ++x)
            StoreFloat(Out + x * 4, float(LoadWord(Row + x * 2) / 65535.0));
        return true;
    case ieRGB48:
        for (int32_t x = 0; x < Width; ++x)
            for (int c = 0; c < 3; ++c)
                StoreWord(Out + x * 6 + c * 2, LoadWord(Row + x * 2));
        return true;
    case ie32RGB:
        for (int32_t x = 0; x < Width; ++x) {
            // With a range of 1000..3000, sample 2000 is written here as its high byte, 7, where
            // the 24-bit rule above gives 127.
            PutGrey3(Out + x * 4, Row[x * 2 + 1]);
            Out[x * 4 + 3] = 255;
        }
        return true;
    default:
        return false;
    }
}

// Each target is computed straight from the float, so the 16-bit targets keep precision that a
// detour through bytes would lose.
bool DirectFrom32f(const uint8_t* Row, TIEPixelFormat Dest, uint8_t* Out, int32_t Width)
{
    switch (Dest) {
    case ie8p:
    case ie8g:
        for (int32_t x = 0; x < Width; ++x)
            Out[x] = FloatToByte(LoadFloat(Row + x * 4));
        return true;
    case ie16g:
        for (int32_t x = 0; x < Width; ++x)
            StoreWord(Out + x * 2, FloatToWord(LoadFloat(Row + x * 4)));
        return true;
    case ie24RGB:
        for (int32_t x = 0; x < Width; ++x)
            PutGrey3(Out + x * 3, FloatToByte(LoadFloat(Row + x * 4)));
        return true;
    case ieRGB48:
        for (int32_t x = 0; x < Width; ++x) {
            // One conversion serves all three channels, which keeps the pixel exactly neutral.
            const uint16_t W = FloatToWord(LoadFloat(Row + x * 4));
            for (int c = 0; c < 3; ++c)
                StoreWord(Out + x * 6 + c * 2, W);
        }
        return true;
    case ie32RGB:
        for (int32_t x = 0; x < Width; ++x) {
            PutGrey3(Out + x * 4, FloatToByte(LoadFloat(Row + x * 4)));
            Out[x * 4 + 3] = 255;
        }
        return true;
    default:
        return false;
    }
}

// Byte targets use the high bytes alone, while the 16-bit and float greys weigh the full words.
// There is no rule for ie8p, so that pair is refused.
bool DirectFromRGB48(const uint8_t* Row, TIEPixelFormat Dest, uint8_t* Out, int32_t Width)
{
    // Words red, green, blue; byte 1 of each is its high byte.
    switch (Dest) {
    case ie8g:
        for (int32_t x = 0; x < Width; ++x, Row += 6)
            Out[x] = Grey8(Row[1], Row[3], Row[5]);
        return true;
    case ie16g:
        for (int32_t x = 0; x < Width; ++x, Row += 6)
            StoreWord(Out + x * 2, Luma16Of16(LoadWord(Row), LoadWord(Row + 2), LoadWord(Row + 4)));
        return true;
    case ie24RGB:
        for (int32_t x = 0; x < Width; ++x, Row += 6)
            PutBgr(Out + x * 3, Row[5], Row[3], Row[1]);
        return true;
    case ie32f:
        for (int32_t x = 0; x < Width; ++x, Row += 6) {
            // Dividing by 256 brings a word to byte scale without losing its fraction, and 255
            // then maps it to 0..1: three words of 32768 give 128 / 255, about 0.502.
            const double V = (LoadWord(Row) * 0.2126 / 256 + LoadWord(Row + 2) * 0.7152 / 256 +
                              LoadWord(Row + 4) * 0.0722 / 256) /
                             255;
            // White reaches 65535 / 65280: keep the result inside the format.
            StoreFloat(Out + x * 4, float(std::min(V, 1.0)));
        }
        return true;
    case ie32RGB:
        for (int32_t x = 0; x < Width; ++x, Row += 6) {
            PutBgr(Out + x * 4, Row[5], Row[3], Row[1]);
            Out[x * 4 + 3] = 255;
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

// Both pointers are dereferenced unchecked, so neither may be null; they may be the same bitmap.
// The result holds the palette by pointer, so that buffer must outlive every use of the result.
TRowSource RowSourceOf(TIEBitmap* Bitmap, TIEBitmap* RangeOf)
{
    TRowSource S;
    S.Format = Bitmap->GetPixelFormat();
    // A shorter palette is left out altogether, and the row then reads as black instead of
    // indexing past its end.
    if (S.Format == ie8p && Bitmap->GetPaletteCount() >= 256)
        S.Palette = Bitmap->GetPaletteBuffer();
    S.DisplayRangeMin = RangeOf->DisplayRangeMin;
    S.DisplayRangeMax = RangeOf->DisplayRangeMax;
    return S;
}

// Every format yields a fully written row: one without a case here gives black. The single-channel
// formats and ieRGB48 share their rules with ConvertRowDirect, whose result can be ignored because
// each helper supports ie24RGB.
void RowToBgr(const TRowSource& S, const uint8_t* Row, uint8_t* Bgr, int32_t Width)
{
    switch (S.Format) {
    case ie1g:
        Bits1ToBgr(Row, Bgr, Width);
        break;
    case ie8p:
        for (int32_t x = 0; x < Width; ++x, Bgr += 3) {
            const TRGB C = PaletteAt(S, Row[x]);
            PutBgr(Bgr, C.b, C.g, C.r);
        }
        break;
    case ie8g:
        DirectFrom8g(Row, ie24RGB, Bgr, Width);
        break;
    // S is passed on because this is the conversion that honours the display range.
    case ie16g:
        DirectFrom16g(S, Row, ie24RGB, Bgr, Width);
        break;
    case ie24RGB:
        std::memcpy(Bgr, Row, size_t(Width) * 3);
        break;
    case ie32f:
        DirectFrom32f(Row, ie24RGB, Bgr, Width);
        break;
    case ieCMYK:
        CmykRowToBgr(Row, Bgr, Width);
        break;
    case ieRGB48:
        DirectFromRGB48(Row, ie24RGB, Bgr, Width);
        break;
    case ieCIELab:
        LabRowToBgr(Row, Bgr, Width);
        break;
    case ie32RGB:
        // The fourth byte of each source pixel is dropped.
        for (int32_t x = 0; x < Width; ++x, Row += 4, Bgr += 3)
            PutBgr(Bgr, Row[0], Row[1], Row[2]);
        break;
    default:
        std::memset(Bgr, 0, size_t(Width) * 3);
        break;
    }
}

// Unlike RowToBgr, a format without a case leaves Out untouched, so the caller must not count on a
// cleared row.
void BgrToRow(const uint8_t* Bgr, TIEPixelFormat Format, uint8_t* Out, int32_t Width)
{
    switch (Format) {
    case ie8g:
        BgrToGrey(Bgr, Out, Width);
        break;
    case ie16g:
        for (int32_t x = 0; x < Width; ++x, Bgr += 3)
            StoreWord(Out + x * 2, Luma16Of8(Bgr[2], Bgr[1], Bgr[0]));
        break;
    case ie24RGB:
        std::memcpy(Out, Bgr, size_t(Width) * 3);
        break;
    case ie32f:
        for (int32_t x = 0; x < Width; ++x, Bgr += 3)
            StoreFloat(Out + x * 4, LumaFOf8(Bgr[2], Bgr[1], Bgr[0]));
        break;
    case ieCMYK:
        BgrRowToCmyk(Bgr, Out, Width);
        break;
    case ieRGB48:
        for (int32_t x = 0; x < Width; ++x, Bgr += 3, Out += 6) {
            // The words run red, green, blue, the reverse of the source bytes.
            StoreWord(Out, uint16_t(Bgr[2] * 257));
            StoreWord(Out + 2, uint16_t(Bgr[1] * 257));
            StoreWord(Out + 4, uint16_t(Bgr[0] * 257));
        }
        break;
    case ieCIELab:
        for (int32_t x = 0; x < Width; ++x, Bgr += 3, Out += 3) {
            // The TRGB fields are filled blue first, in the order of the row.
            const TCIELab L = RGBToCIELab(TRGBToPacked(TRGB{Bgr[0], Bgr[1], Bgr[2]}));
            Out[0] = L.l;
            Out[1] = uint8_t(L.a);
            Out[2] = uint8_t(L.b);
        }
        break;
    case ie32RGB:
        for (int32_t x = 0; x < Width; ++x, Bgr += 3, Out += 4) {
            PutBgr(Out, Bgr[0], Bgr[1], Bgr[2]);
            Out[3] = 255;
        }
        break;
    default:
        break;
    }
}

// The source format picks the helper and the helper judges Dest. Equal source and target formats
// are refused too, as no helper has a case for its own format, so plain copies are left to the
// caller.
bool ConvertRowDirect(const TRowSource& S, const uint8_t* Row, TIEPixelFormat Dest, uint8_t* Out, int32_t Width)
{
    switch (S.Format) {
    case ie1g:
        return DirectFrom1g(Row, Dest, Out, Width);
    case ie8g:
        return DirectFrom8g(Row, Dest, Out, Width);
    case ie16g:
        return DirectFrom16g(S, Row, Dest, Out, Width);
    case ie32f:
        return DirectFrom32f(Row, Dest, Out, Width);
    case ieRGB48:
        return DirectFromRGB48(Row, Dest, Out, Width);
    default:
        return false;
    }
}

// Gives one byte per pixel for any source; an unknown format reads as 0. Palette pixels are judged
// by the colour of their entry, not by their index.
void RowToGrey(const TRowSource& S, const uint8_t* Row, uint8_t* Grey, int32_t Width)
{
    switch (S.Format) {
    case ie1g:
        for (int32_t x = 0; x < Width; ++x)
            Grey[x] = GetBitAt(Row, x) ? 255 : 0;
        break;
    case ie8p:
        for (int32_t x = 0; x < Width; ++x)
            Grey[x] = Grey8(PaletteAt(S, Row[x]));
        break;
    case ie8g:
        std::memcpy(Grey, Row, size_t(Width));
        break;
    case ie16g:
        // An empty source description is enough, because the ie8g rule never reads the display
        // range. Greys therefore stay the same when the display settings change.
        DirectFrom16g(TRowSource{}, Row, ie8g, Grey, Width);
        break;
    case ie24RGB:
        BgrToGrey(Row, Grey, Width);
        break;
    case ie32RGB:
        for (int32_t x = 0; x < Width; ++x, Row += 4)
            Grey[x] = Grey8(Row[2], Row[1], Row[0]);
        break;
    case ie32f:
        DirectFrom32f(Row, ie8g, Grey, Width);
        break;
    case ieRGB48:
        DirectFromRGB48(Row, ie8g, Grey, Width);
        break;
    case ieCMYK:
    case ieCIELab: {
        // Through blue, green, red in slices, so that whole rows still go to
        // the colour profile in few calls without a row-sized buffer here.
        constexpr int32_t Slice = 1024;
        uint8_t Bgr[Slice * 3];
        // Bytes per source pixel. The offsets below are computed in 64 bits, since x * Step could
        // pass the 32-bit limit in an extremely wide row.
        const int32_t Step = S.Format == ieCMYK ? 4 : 3;
        for (int32_t x = 0; x < Width; x += Slice) {
            // The last slice may be short: a width of 2500 is handled as 1024, 1024 and 452
            // pixels.
            const int32_t N = std::min(Slice, Width - x);
            if (S.Format == ieCMYK)
                CmykRowToBgr(Row + int64_t(x) * Step, Bgr, N);
            else
                LabRowToBgr(Row + int64_t(x) * Step, Bgr, N);
            BgrToGrey(Bgr, Grey + x, N);
        }
        break;
    }
    default:
        std::memset(Grey, 0, size_t(Width));
        break;
    }
}
