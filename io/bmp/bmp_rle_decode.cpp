// Run-length decoding of BMP pixel data. Both variants share one walk over
// the commands; they differ only in how a run or a literal byte yields
// indices (bytes or nibbles).
//
// Some writers (ImageMagick among them) encode each row's padding too, so
// indices that land in the padding of the stored row are dropped quietly;
// only indices past the padded row, or a delta leaving the image, count as
// broken data.

#include "io/bmp/bmp_rle.h"

#include <algorithm>
#include <cstdlib>

#include "core/bitmap/iebitmap.h"
#include "core/util/untrusted_input.h"
#include "io/bmp/bmp_layout.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"

namespace {

// Places indices into the rows of the bitmap, never outside them.
class TRleCanvas {
public:
    TRleCanvas(TIEBitmap* Bitmap, const TRGB* Palette, bool TopDown, int32_t BitsPerIndex)
        : FBitmap(Bitmap), FPalette(Palette), FWidth(Bitmap->GetWidth()), FHeight(Bitmap->GetHeight()),
          FLimit(int32_t(std::min<int64_t>(BmpRowBytes(FWidth, BitsPerIndex) * 8 / BitsPerIndex, INT32_MAX))), FTop(TopDown ? FHeight - 1 : 0),
          FRowCounter(FHeight - 1)
    {
    }

    int32_t Height() const { return FHeight; }
    int32_t RowCounter() const { return FRowCounter; }
    int32_t Column() const { return FColumn; }

    // One index at the write position; one in the row's padding is dropped.
    void Put(uint8_t Index)
    {
        if (FColumn >= FLimit) {
            FOverflow = true;
            return;
        }
        const int32_t X = FColumn++;
        if (X >= FWidth)
            return;
        uint8_t* Row = CurrentRow();
        if (FPalette)
            reinterpret_cast<TRGB*>(Row)[X] = FPalette[Index];
        else
            Row[X] = Index;
    }

    // Next row, column 0; false when the rows are used up.
    bool EndOfLine()
    {
        --FRowCounter;
        FColumn = 0;
        FRow = nullptr;
        return FRowCounter >= 0;
    }

    // Moves the write position; false when it leaves the image.
    bool Delta(int32_t Dx, int32_t Dy)
    {
        FRowCounter -= Dy;
        FColumn += Dx;
        if (Dy != 0)
            FRow = nullptr;
        return FRowCounter >= 0 && FColumn <= FLimit;
    }

    bool Overflow() const { return FOverflow; }

private:
    uint8_t* CurrentRow()
    {
        // A bitmap in a temporary file keeps only the last row valid, so the
        // row is fetched again after every change of row.
        if (FRow == nullptr)
            FRow = FBitmap->GetScanline(std::abs(FTop - FRowCounter));
        return FRow;
    }

    TIEBitmap* FBitmap;
    const TRGB* FPalette;
    int32_t FWidth;
    int32_t FHeight;
    int32_t FLimit;  // pixels of the stored row, padding included
    int32_t FTop;
    int32_t FRowCounter;
    int32_t FColumn = 0;
    uint8_t* FRow = nullptr;
    bool FOverflow = false;
};

bool RleDecode(const uint8_t* Data, int64_t Size, TIEBitmap* Bitmap, const TRGB* Palette, bool TopDown,
               TIEProgressRecord& Progress, bool Nibbles)
{
    TRleCanvas Canvas(Bitmap, Palette, TopDown, Nibbles ? 4 : 8);
    TIEBoundedBytes In(Data, Size);
    bool Sound = true;
    bool Ended = false;  // end of bitmap, or the rows used up
    uint8_t N = 0, V = 0;
    while (Sound && !Ended && In.Take(N)) {
        if (!In.Take(V))
            break;  // a command cut in half: truncated
        if (N > 0) {
            for (int32_t i = 0; i < N; ++i)
                Canvas.Put(Nibbles ? uint8_t((i & 1) ? (V & 0x0F) : (V >> 4)) : V);
        } else if (V == 0) {
            if (!Canvas.EndOfLine()) {
                Ended = true;
                break;
            }
            IEProgressReport(Progress, Trunc(double(Canvas.Height() - Canvas.RowCounter()) * Progress.PerUnit));
            if (IEProgressAborting(Progress))
                return false;
        } else if (V == 1) {
            Ended = true;
        } else if (V == 2) {
            uint8_t Dx = 0, Dy = 0;
            if (!In.Take(Dx) || !In.Take(Dy))
                break;
            Sound = Canvas.Delta(Dx, Dy);
        } else {
            // Absolute mode: V literal indices, padded to a 16-bit boundary.
            const int32_t Bytes = Nibbles ? (V + 1) / 2 : V;
            const uint8_t* Literal = In.TakeBlock(Bytes + (Bytes & 1));
            if (Literal == nullptr)
                break;
            for (int32_t i = 0; i < V; ++i)
                Canvas.Put(Nibbles ? uint8_t((i & 1) ? (Literal[i / 2] & 0x0F) : (Literal[i / 2] >> 4))
                                   : Literal[i]);
        }
        if (Canvas.Overflow())
            Sound = false;
    }
    // Data that stop inside the last row, without its end of line, are
    // accepted; stopping any earlier means the file was cut short.
    if (!Ended && !(Canvas.RowCounter() == 0 && Canvas.Column() > 0))
        Sound = false;
    if (!Sound)
        IEProgressAbort(Progress);
    return Sound;
}

}  // namespace

bool BmpRle8Decode(const uint8_t* Data, int64_t Size, TIEBitmap* Bitmap, const TRGB* Palette, bool TopDown,
                   TIEProgressRecord& Progress)
{
    return RleDecode(Data, Size, Bitmap, Palette, TopDown, Progress, false);
}

bool BmpRle4Decode(const uint8_t* Data, int64_t Size, TIEBitmap* Bitmap, const TRGB* Palette, bool TopDown,
                   TIEProgressRecord& Progress)
{
    return RleDecode(Data, Size, Bitmap, Palette, TopDown, Progress, true);
}
