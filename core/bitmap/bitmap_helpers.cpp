/*
 * Works on whole bitmaps: averages their colour, reduces a two-colour picture to 1 bit per pixel,
 * flips, compares and inverts. The work goes row by row, and a row pointer is not used after
 * another row of the same bitmap is fetched, since a bitmap in a temporary file keeps just one row
 * mapped. FindTwoColors relies on InvertBitmapRows to order its colours, while FlipBitmap and
 * SameBitmap call themselves for the alpha channel.
 */
#include "core/bitmap/bitmap_helpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/pixel_helpers.h"
#include "core/defaults/library_defaults.h"
#include "core/util/bit_helpers.h"
#include "core/util/ielists.h"
#include "core/util/numeric_routines.h"
#include "platform/system/rounding.h"

// ---------------------------------------------------------------------------
// AverageColor

namespace {

struct ChannelSums {
    int64_t r = 0, g = 0, b = 0;
    void Add(int32_t R, int32_t G, int32_t B)
    {
        r += R;
        g += G;
        b += B;
    }
    void Add(TRGB c) { Add(c.r, c.g, c.b); }
};

// Sums of one row's channels.
ChannelSums SumRow(TIEBitmap* Bitmap, const uint8_t* row, int32_t width)
{
    ChannelSums s;
    switch (Bitmap->GetPixelFormat()) {
    case ie1g:
        for (int32_t x = 0; x < width; ++x) {
            const int32_t v = GetBitAt(row, x) ? 255 : 0;
            s.Add(v, v, v);
        }
        break;
    case ie8p:
        for (int32_t x = 0; x < width; ++x)
            s.Add(Bitmap->GetPaletteEntry(row[x]));
        break;
    case ie8g:
        for (int32_t x = 0; x < width; ++x)
            s.Add(row[x], row[x], row[x]);
        break;
    case ie16g:
        for (int32_t x = 0; x < width; ++x) {
            const int32_t v = row[x * 2 + 1];  // high byte of the little-endian word
            s.Add(v, v, v);
        }
        break;
    case ie24RGB:
    case ie32RGB: {
        // Both formats store blue, green, red from the lowest byte, so row[2] is red; the step of
        // 4 skips the fourth byte of ie32RGB.
        const int32_t step = Bitmap->GetPixelFormat() == ie24RGB ? 3 : 4;
        for (int32_t x = 0; x < width; ++x, row += step)
            s.Add(row[2], row[1], row[0]);
        break;
    }
    case ie32f:
        for (int32_t x = 0; x < width; ++x) {
            float f;
            std::memcpy(&f, row + x * 4, 4);
            // A float of 1.0 counts as 255, and the fraction is cut off: 0.5 gives 127.5 and is
            // added as 127.
            const int32_t v = Trunc(double(f) * 255);
            s.Add(v, v, v);
        }
        break;
    case ieRGB48:
        for (int32_t x = 0; x < width; ++x, row += 6) {
            uint16_t w[3];
            std::memcpy(w, row, 6);
            s.Add(Trunc(w[0] / 65535.0 * 255), Trunc(w[1] / 65535.0 * 255), Trunc(w[2] / 65535.0 * 255));
        }
        break;
    case ieCMYK:
        for (int32_t x = 0; x < width; ++x) {
            int32_t cmyk;
            std::memcpy(&cmyk, row + x * 4, 4);
            s.Add(CmykToRgb(cmyk));
        }
        break;
    case ieCIELab:
        for (int32_t x = 0; x < width; ++x) {
            TCIELab lab;
            std::memcpy(&lab, row + x * 3, 3);
            s.Add(CIELabToRGB(lab));
        }
        break;
    default:
        break;
    }
    return s;
}

}  // namespace

bool AverageColor(TIEBitmap* Bitmap, int32_t& R, int32_t& G, int32_t& B)
{
    // Mid grey is the answer for a null or empty bitmap and, set again in the catch block, after
    // an exception.
    R = G = B = 128;
    if (Bitmap == nullptr || Bitmap->IsEmpty())
        return false;
    try {
        const int32_t width = Bitmap->GetWidth();
        const int32_t height = Bitmap->GetHeight();
        int64_t r = 0, g = 0, b = 0;
        for (int32_t y = 0; y < height; ++y) {
            const ChannelSums s = SumRow(Bitmap, Bitmap->GetScanline(y), width);
            // Each row is averaged with integer division before the rows are, so fractions are
            // dropped twice: row sums of 500 and 503 over width 3 give 166 and 167, and the two
            // rows then give 333 / 2 = 166.
            r += s.r / width;
            g += s.g / width;
            b += s.b / width;
        }
        R = int32_t(r / height);
        G = int32_t(g / height);
        B = int32_t(b / height);
        return true;
    } catch (...) {
        R = G = B = 128;
        return false;
    }
}

// ---------------------------------------------------------------------------
// FindTwoColors

namespace {

uint8_t GreyOf(TRGB c)
{
    return uint8_t(std::clamp(Round((c.r * GrayWeightRed + c.g * GrayWeightGreen + c.b * GrayWeightBlue) / 100.0), 0, 255));
}

}  // namespace

// In the result bit 0 stands for Color1 and bit 1 for Color2, with Color1 the darker one. Both
// references may have been overwritten even when nullptr is returned, for instance Color1 for a
// picture of a single colour.
std::unique_ptr<TIEBitmap> FindTwoColors(TIEBitmap* Bitmap, TRGB& Color1, TRGB& Color2)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty())
        return nullptr;
    const int32_t width = Bitmap->GetWidth();
    const int32_t height = Bitmap->GetHeight();
    auto result = std::make_unique<TIEBitmap>();
    if (!result->Allocate(width, height, ie1g))
        return nullptr;

    THash1 colours(13);
    // The break on a third colour leaves only the inner loop; the count test here then stops the
    // rows.
    for (int32_t y = 0; y < height && colours.Count() <= 2; ++y) {
        uint8_t* out = result->GetScanline(y);
        for (int32_t x = 0; x < width; ++x) {
            const TRGB c = Bitmap->GetPixelAsRGB(x, y);
            if (colours.Insert(TRGBToPacked(c))) {
                if (colours.Count() == 1)
                    Color1 = c;
                else if (colours.Count() == 2)
                    Color2 = c;
                else
                    break;  // a third colour: the answer is known
            }
            // The new bitmap is all zero, so only Color2's bits are set.
            if (!SameRGB(c, Color1))
                PutBitAt(out, x, true);
        }
    }
    if (colours.Count() != 2)
        return nullptr;
    // Colours are numbered as they are met. Pixels white, black, white give bits 0 1 0 with Color1
    // white; black is darker, so the bits become 1 0 1 and the colours are swapped. Equal greys
    // keep the order found.
    if (GreyOf(Color2) < GreyOf(Color1)) {
        InvertBitmapRows(result.get());
        std::swap(Color1, Color2);
    }
    return result;
}

// ---------------------------------------------------------------------------
// FlipBitmap

namespace {

// copy must be a separate buffer with the old row, since row is overwritten from its start while
// the source is read from its end.
void MirrorRow(uint8_t* row, const uint8_t* copy, TIEPixelFormat format, int32_t width)
{
    if (format == ie1g) {
        // Reverse the used bytes and the bits in each, then move pixel 0 back
        // to the first bit; the bits after the last pixel come out 0.
        const int32_t bytes = (width + 7) / 8;
        for (int32_t i = 0; i < bytes; ++i)
            row[i] = ReversedBitsTable[copy[bytes - 1 - i]];
        // With width 10 the two reversed bytes start with 8 - 10 % 8 = 6 unused bits, so the
        // pixels move 6 bits towards the start; a width divisible by 8 has none.
        if (width % 8 != 0)
            CopyBits(row, row, 0, 8 - width % 8, bytes * 8, bytes);
        return;
    }
    const int32_t size = IEPixelFormatBitCount[format] / 8;
    for (int32_t x = 0; x < width; ++x)
        std::memcpy(row + int64_t(x) * size, copy + int64_t(width - 1 - x) * size, size_t(size));
}

}  // namespace

// Direction 1 swaps rows top to bottom, 0 mirrors each row left to right, and other values do
// nothing.
void FlipBitmap(TIEBitmap* Bitmap, int32_t Direction)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty() || (Direction != 0 && Direction != 1))
        return;
    const int32_t width = Bitmap->GetWidth();
    const int32_t height = Bitmap->GetHeight();
    const TIEPixelFormat format = Bitmap->GetPixelFormat();
    const size_t rowLen = size_t(Bitmap->GetRowLen());
    // Rows are reached one at a time (a bitmap in a temporary file keeps only
    // the last row mapped), so each one goes through a buffer.
    std::vector<uint8_t> first(rowLen), second(rowLen);
    if (Direction == 1) {
        // The indexes meet in the middle: with height 5, rows 0 and 4 and then 1 and 3 are
        // exchanged, and row 2 stays.
        for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::memcpy(first.data(), Bitmap->GetScanline(top), rowLen);
            uint8_t* lower = Bitmap->GetScanline(bottom);
            std::memcpy(second.data(), lower, rowLen);
            std::memcpy(lower, first.data(), rowLen);
            // The top row is asked for again because fetching the bottom row may have ended the
            // earlier mapping.
            std::memcpy(Bitmap->GetScanline(top), second.data(), rowLen);
        }
    } else {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = Bitmap->GetScanline(y);
            std::memcpy(first.data(), row, rowLen);
            MirrorRow(row, first.data(), format, width);
        }
    }
    if (Bitmap->HasAlphaChannel())
        FlipBitmap(Bitmap->GetAlphaChannel(), Direction);
}

// ---------------------------------------------------------------------------
// SameBitmap, InvertBitmapRows

bool SameBitmap(TIEBitmap* A, TIEBitmap* B)
{
    // Two null pointers count as the same here.
    if (A == B)
        return true;
    if (A == nullptr || B == nullptr)
        return false;
    // Row lengths must agree because memcmp below uses A's length for both bitmaps.
    if (A->GetWidth() != B->GetWidth() || A->GetHeight() != B->GetHeight() ||
        A->GetPixelFormat() != B->GetPixelFormat() || A->GetRowLen() != B->GetRowLen() ||
        A->HasAlphaChannel() != B->HasAlphaChannel())
        return false;
    // Pixel bytes are palette indexes in this format, so equal bytes mean equal colours only when
    // the palettes match too.
    if (A->GetPixelFormat() == ie8p) {
        if (A->GetPaletteCount() != B->GetPaletteCount())
            return false;
        for (int32_t i = 0; i < A->GetPaletteCount(); ++i)
            if (!SameRGB(A->GetPaletteEntry(i), B->GetPaletteEntry(i)))
                return false;
    }
    const size_t rowLen = size_t(A->GetRowLen());
    for (int32_t y = 0; y < A->GetHeight(); ++y)
        if (std::memcmp(A->GetScanline(y), B->GetScanline(y), rowLen) != 0)
            return false;
    if (A->HasAlphaChannel())
        return SameBitmap(A->GetAlphaChannel(), B->GetAlphaChannel());
    return true;
}

// Works on the row bytes alone: an alpha channel and a palette stay as they are.
void InvertBitmapRows(TIEBitmap* Bitmap)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty())
        return;
    // Whole rows: a row length that is not a multiple of 2 (8-bit alignment)
    // still has every byte inverted.
    const int64_t rowLen = Bitmap->GetRowLen();
    for (int32_t y = 0; y < Bitmap->GetHeight(); ++y)
        InvertBytes(Bitmap->GetScanline(y), rowLen);
}
