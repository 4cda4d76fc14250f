// The processing component's colour operations: grey, reduction to a number
// of colours, fill and clear. Each follows the component's pattern: the
// start checks (and converts) the pixel format and takes the undo entry,
// the end sends the change notice, progress 100 and the finish event.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/convert/conversion_formulas.h"
#include "core/convert/pixel_conversion.h"
#include "core/util/bit_helpers.h"
#include "platform/system/rounding.h"
#include "processing/colour/colour_routines.h"
#include "processing/component/vevuzizproc.h"
#include "processing/filters/row_access.h"

namespace {

const TIEPixelFormatSet Only24RGB{ie24RGB};

// Percent done after row Row of the rows First..First + Span - 1 of a
// selection walk, never above 100 (the finish event reports 100 itself).
int32_t RowPercent(int32_t Row, int32_t First, double Span)
{
    if (Span <= 0)
        return 100;
    return std::clamp(Trunc((Row - First + 1) * 100.0 / Span), 0, 100);
}

// The rectangle (X1, Y1)-(X2 - 1, Y2 - 1) held inside Bitmap; false when
// nothing is left of it.
bool ClampArea(TIEBitmap* Bitmap, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2)
{
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, Bitmap->GetWidth());
    Y2 = std::min(Y2, Bitmap->GetHeight());
    return X1 < X2 && Y1 < Y2;
}

// The two-colour reduction of an ie24RGB picture into ie1g.
void ToTwoColours(TIEBitmap* Bitmap, bool Threshold, TObject* Sender, const TIEProgressEvent& OnProgress)
{
    TIEProgressRecord Progress;
    Progress.OnProgress = OnProgress;
    Progress.Sender = Sender;
    if (Threshold)
        ThresholdToBilevel(Bitmap, ieThresholdAverage, Progress);
    else
        DitherToBilevel(Bitmap, Progress);
}

}  // namespace

void TVevuzIzProc::ConvertToGray()
{
    int32_t x1, y1, x2, y2;
    TIEBitmap* Proc;
    TIEMask* Mask;
    if (!BeginSelectionWork(Only24RGB, x1, y1, x2, y2, "ConvertToGray", Proc, Mask))
        return;
    if (Proc->GetPixelFormat() == ie24RGB && ClampArea(Proc, x1, y1, x2, y2)) {
        const double Span = y2 - y1 - 0.5;
        for (int32_t y = y1; y < y2; ++y) {
            TRowView Row(Proc, y, ieaRead | ieaWrite);
            TRGB* Pixels = reinterpret_cast<TRGB*>(Row.Data());
            for (int32_t x = x1; x < x2; ++x) {
                const uint8_t V = Grey8(Pixels[x]);
                Pixels[x] = TRGB{V, V, V};
            }
            Row.Release();
            ReportProgress(RowPercent(y, y1, Span));
        }
    }
    EndSelectionWork(Proc, Mask);
    DoFinishWork();
}

void TVevuzIzProc::ConvertTo(int32_t NColors, bool Threshold)
{
    if (!BeginOperation(Only24RGB, "ConvertTo " + std::to_string(NColors)))
        return;
    if (NColors < 3)
        ToTwoColours(FWorkBitmap, Threshold, this, OnProgress);
    else if (NColors <= 1024)
        QuantizeColors(FWorkBitmap, NColors, nullptr, this, OnProgress);
    EndOperation();
}

void TVevuzIzProc::ConvertToPalette(int32_t NColors, TRGB* Palette, bool Threshold)
{
    if (NColors == 0)
        return;
    if (!BeginOperation(Only24RGB, "ConvertToPalette"))
        return;
    if (NColors < 3) {
        ToTwoColours(FWorkBitmap, Threshold, this, OnProgress);
        if (Palette != nullptr) {
            Palette[0] = TRGB{0, 0, 0};
            Palette[1] = TRGB{255, 255, 255};
        }
    } else if (NColors <= 1024) {
        QuantizeColors(FWorkBitmap, NColors, Palette, this, OnProgress);
    }
    EndOperation();
}

void TVevuzIzProc::Fill(TRGB Color)
{
    char Caption[48];
    std::snprintf(Caption, sizeof Caption, "Fill (%d, %d, %d)", Color.r, Color.g, Color.b);
    int32_t x1, y1, x2, y2;
    TIEBitmap* Proc;
    TIEMask* Mask;
    if (!BeginSelectionWork({}, x1, y1, x2, y2, Caption, Proc, Mask))
        return;
    if (ClampArea(Proc, x1, y1, x2, y2)) {
        const TIEPixelFormat Format = Proc->GetPixelFormat();
        if (Format == ie1g || Format == ie8g || Format == ie24RGB) {
            const double Span = y2 - 1 - y1 + 0.5;
            const uint8_t Grey = Grey8(Color);
            for (int32_t y = y1; y < y2; ++y) {
                TRowView Row(Proc, y, ieaRead | ieaWrite);
                uint8_t* Data = Row.Data();
                if (Format == ie1g) {
                    // Only red decides between the two levels.
                    for (int32_t x = x1; x < x2; ++x)
                        PutBitAt(Data, x, Color.r != 0);
                } else if (Format == ie8g) {
                    std::memset(Data + x1, Grey, size_t(x2 - x1));
                } else {
                    TRGB* Pixels = reinterpret_cast<TRGB*>(Data);
                    std::fill(Pixels + x1, Pixels + x2, Color);
                }
                Row.Release();
                ReportProgress(RowPercent(y, y1, Span));
            }
        } else {
            // The container reads a TColor: red in the low byte.
            Proc->FillRect(x1, y1, x2 - 1, y2 - 1, double(uint32_t(Color.r) | uint32_t(Color.g) << 8 | uint32_t(Color.b) << 16));
        }
    }
    EndSelectionWork(Proc, Mask);
    DoFinishWork();
}

void TVevuzIzProc::Clear()
{
    if (!BeginOperation({}, "Clear"))
        return;
    FWorkBitmap->Fill(GetBackground());
    EndOperation();
}
