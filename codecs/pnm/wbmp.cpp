// The WBMP type 0 reader and writer: four multi-byte integers, then rows of
// packed bits, top row first, a set bit white (as in ie1g).

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "codecs/pnm/pnmfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

// The longest side the writer gives a picture.
constexpr int32_t WbmpMaxSide = 255;

// A row's bits past the width are cleared.
void ClearTail(uint8_t* Row, int32_t Width)
{
    // For a width of 10, 10 & 7 is 2, so byte (10 - 1) / 8 = 1 is masked with the low byte of
    // 0xFF00 >> 2, 0xC0, which keeps its two leftmost bits. A width divisible by 8 has no spare
    // bits.
    if ((Width & 7) != 0)
        Row[(Width - 1) / 8] &= uint8_t(0xFF00 >> (Width & 7));
}

void Decode(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, bool ParamsOnly)
{
    // Each field is read only if the one before it was acceptable; otherwise -1 is handed down, so
    // the single test of Height catches a failure in any of the four.
    const int32_t Type = WbmpReadInt(Stream);
    const int32_t Fixed = Type == 0 ? WbmpReadInt(Stream) : -1;
    const int32_t Width = Fixed == 0 ? WbmpReadInt(Stream) : -1;
    const int32_t Height = Width > 0 ? WbmpReadInt(Stream) : -1;
    if (Height <= 0) {
        IEProgressAbort(Progress);
        return;
    }
    Params.BitsPerSample = 1;
    Params.SamplesPerPixel = 1;
    Params.Width = Params.OriginalWidth = Width;
    Params.Height = Params.OriginalHeight = Height;
    Params.SetDpiX(DefaultDpiX);
    Params.SetDpiY(DefaultDpiY);
    Params.FreeColorMap();
    if (ParamsOnly || Bitmap == nullptr)
        return;

    // WbmpReadInt gives at most 28 bits, so RowBytes * Height stays well inside 64 bits.
    const int64_t RowBytes = (int64_t(Width) + 7) / 8;
    // One byte of data paints eight pixels; a header that claims far more
    // than the data could paint is not allocated for.
    const int64_t Remaining = IEStreamRemaining(Stream);
    // A 1024 x 1024 header calls for 131072 bytes and is refused when fewer than 131072 / 64 =
    // 2048 remain. A raster that is short by less than that is still decoded as far as it goes.
    if (Remaining != IEUnknownRemaining && RowBytes * Height / 64 > Remaining) {
        IEProgressAbort(Progress);
        return;
    }
    Bitmap->DiscardPixels();
    if (!IEAllocateChecked(Bitmap, Width, Height, ie1g, Progress))
        return;
    IEProgressBegin(Progress, Height);
    for (int32_t Y = 0; Y < Height; ++Y) {
        if (IEProgressAborting(Progress))
            return;
        uint8_t* Row = Bitmap->GetScanline(Y);
        // A negative result counts as nothing read, so the memset below cannot start before the
        // row.
        const int64_t Got = std::max<int64_t>(0, Stream->Read(Row, RowBytes));
        if (Got < RowBytes) {
            // The zeroed part includes the row's last byte, so this path needs no ClearTail.
            std::memset(Row + Got, 0, size_t(RowBytes - Got));
            IEProgressAbort(Progress);
            return;
        }
        ClearTail(Row, Width);
        IEProgressStep(Progress);
    }
}

// The bytes of one multi-byte integer (at most 5 for 32 bits).
int32_t EncodeInt(uint32_t Value, uint8_t* Out)
{
    uint8_t Groups[5];
    int32_t n = 0;
    // Collects the 7-bit groups lowest first; the loop below writes them in reverse and marks all
    // but the last with 0x80. 200 gives the groups 0x48 and 0x01, written as 0x81, 0x48. Testing
    // after the step makes 0 take one byte.
    do {
        Groups[n++] = uint8_t(Value & 0x7F);
        Value >>= 7;
    } while (Value != 0);
    for (int32_t i = 0; i < n; ++i)
        Out[i] = uint8_t(Groups[n - 1 - i] | (i < n - 1 ? 0x80 : 0));
    return n;
}

void Encode(TStream* Stream, TIEBitmap* Bitmap, TIEProgressRecord& Progress, bool* Cropped)
{
    std::unique_ptr<TIEBitmap> Copy;
    TIEBitmap* Work = Bitmap;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    const bool Cut = W > WbmpMaxSide || H > WbmpMaxSide;
    // Cutting changes the canvas, so even an ie1g picture is copied when it is too large;
    // otherwise its rows are written straight from the caller's bitmap.
    if (Bitmap->GetPixelFormat() != ie1g || Cut) {
        Copy = std::make_unique<TIEBitmap>();
        Copy->Assign(Bitmap);
        if (Copy->GetPixelFormat() != ie1g && !Copy->SetPixelFormat(ie1g)) {
            IEProgressAbort(Progress);
            return;
        }
        Work = Copy.get();
    }
    // 1000 x 300 becomes 255 x 76 (76.5 truncated). For 2000 x 3 the quotient is below 1 and
    // std::max keeps one row.
    if (Cut) {
        // The top-left part, 255 pixels on the longer side and the other in
        // proportion (at least one pixel).
        const int32_t NewW = W >= H ? WbmpMaxSide : std::max(1, Trunc(double(W) * WbmpMaxSide / H));
        const int32_t NewH = W >= H ? std::max(1, Trunc(double(H) * WbmpMaxSide / W)) : WbmpMaxSide;
        Work->ResizeCanvas(NewW, NewH, 0, 255, 0, 0);
    }
    const int32_t OutW = Work->GetWidth(), OutH = Work->GetHeight();
    // Type 0 and fixed header 0, then two integers of at most 5 bytes each: 2 + 5 + 5 = 12.
    uint8_t Header[12] = {0, 0};
    int32_t Length = 2;
    Length += EncodeInt(uint32_t(OutW), Header + Length);
    Length += EncodeInt(uint32_t(OutH), Header + Length);
    bool Failed = false;
    StreamWriteFlagged(Stream, Failed, Header, Length);
    const int64_t RowBytes = (int64_t(OutW) + 7) / 8;
    IEProgressBegin(Progress, OutH);
    // Failed may already be set by the header, in which case no row is written.
    for (int32_t Y = 0; Y < OutH && !Failed && !IEProgressAborting(Progress); ++Y) {
        StreamWriteFlagged(Stream, Failed, Work->GetScanline(Y), RowBytes);
        IEProgressStep(Progress);
    }
    if (Failed) {
        IEProgressAbort(Progress);
        return;
    }
    // Reported only after the write check, so a failed write leaves Cropped false and sets the
    // abort flag instead.
    if (Cut) {
        if (Cropped)
            *Cropped = true;
        else
            IEProgressAbort(Progress);
    }
}

}  // namespace

int32_t WbmpReadInt(TStream* Stream)
{
    int32_t Value = 0;
    for (int32_t i = 0; i < 4; ++i) {
        uint8_t Byte = 0;
        try {
            if (Stream->Read(&Byte, 1) != 1)
                return -1;
        } catch (...) {
            RethrowProgramFailure();
            return -1;
        }
        // 0x81, 0x48 gives (1 << 7) | 0x48 = 200. Four groups fill 28 bits, so Value never turns
        // negative and -1 is free to mean failure.
        Value = (Value << 7) | (Byte & 0x7F);
        if ((Byte & 0x80) == 0)
            return Value;
    }
    return -1;
}

bool WbmpIsFormat(TStream* Stream)
{
    bool Result = false;
    int64_t Start = 0;
    try {
        Start = Stream->GetPosition();
        const int32_t Type = WbmpReadInt(Stream);
        const int32_t Fixed = Type == 0 ? WbmpReadInt(Stream) : -1;
        const int32_t Width = Fixed == 0 ? WbmpReadInt(Stream) : -1;
        const int32_t Height = Width > 0 ? WbmpReadInt(Stream) : -1;
        // The row is rounded up to whole bytes before it is multiplied: a 10 x 4 header needs
        // exactly 2 * 4 = 8 bytes after it.
        Result = Height > 0 && IEStreamRemaining(Stream) == (int64_t(Width) + 7) / 8 * Height;
    } catch (...) {
        RethrowProgramFailure();
        Result = false;
    }
    // Restoring has its own try, so it also runs after a failed read, and an exception here does
    // not replace the result.
    try {
        Stream->SetPosition(Start);
    } catch (...) {
    }
    return Result;
}

void WbmpDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                      bool ParamsOnly)
{
    try {
        Decode(Stream, Bitmap, Params, Progress, ParamsOnly);
    } catch (const std::exception&) {
        IEAbortUnlessProgramFailure(Progress);
    }
}

void WbmpEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals&, TIEProgressRecord& Progress,
                      bool* Cropped)
{
    // Cleared before any exit, so the caller can read it even when nothing was written.
    if (Cropped)
        *Cropped = false;
    if (Bitmap == nullptr || Bitmap->IsEmpty()) {
        IEProgressAbort(Progress);
        return;
    }
    try {
        Encode(Stream, Bitmap, Progress, Cropped);
    } catch (const std::exception&) {
        IEProgressAbort(Progress);
    }
}
