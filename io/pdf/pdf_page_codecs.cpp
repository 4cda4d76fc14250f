// The page coders that sit on the codec library: CCITT fax and JPEG.

#include <cstring>

#include "codecs/ccitt/tifccitt.h"
#include "codecs/jpeg/jpegfilt.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "io/pdf/pdf_document.h"
#include "io/pdf/pdf_page_image.h"

void PdfCcittData(TIEBitmap* Bitmap, bool G4, TIEProgressRecord& Progress, TStream* Sink)
{
    const int32_t Width = Bitmap->GetWidth();
    const size_t RowBytes = size_t(Width + 7) / 8;
    // The two-dimensional coders read the row padded to whole 32-bit words.
    const size_t PaddedBytes = size_t((int64_t(Width) + 31) / 32) * 4;
    auto Row = PdfNewBlock(int64_t(PaddedBytes));
    std::memset(Row.get(), 0, PaddedBytes);

    auto* Encode = G4 ? CcittEncodeG4Row : CcittEncodeG3Row2D;
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    uint8_t PendingByte = 0;
    int32_t PendingBits = 0;
    uint8_t* RefLine = nullptr;
    // The page says BlackIs1, so the coder's "black" (1) bits are what the
    // reader hands on as 1 = white in DeviceGray: the rows go in as the
    // bitmap holds them (1 = white), without inverting.
    try {
        for (int32_t Y = 0; Y < Bitmap->GetHeight(); ++Y) {
            if (PdfPageStopped(Progress))
                break;
            std::memcpy(Row.get(), Bitmap->GetScanline(Y), RowBytes);
            Encode(Row.get(), Width, Sink, PendingByte, PendingBits, RefLine, Progress.Aborting, 1);
        }
    } catch (...) {
        // The finishing call frees the coder's reference row.
        try {
            Encode(nullptr, 0, Sink, PendingByte, PendingBits, RefLine, Progress.Aborting, 1);
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    Encode(nullptr, 0, Sink, PendingByte, PendingBits, RefLine, Progress.Aborting, 1);
    // Group 3 can leave the last bits of its final end of line pending.
    if (PendingBits > 0)
        Sink->WriteBuffer(&PendingByte, 1);
}

namespace {

bool AllPixelsGrey(TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    // A grey photograph is scanned whole: the size is read once, not per
    // pixel (each read is a virtual call).
    const int32_t Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
    for (int32_t Y = 0; Y < Height; ++Y) {
        if (PdfPageStopped(Progress))
            return false;
        const uint8_t* Row = Bitmap->GetScanline(Y);
        bool Grey = true;
        for (int32_t X = 0; X < Width; ++X, Row += 3)
            Grey &= Row[0] == Row[1] && Row[1] == Row[2];
        if (!Grey)
            return false;
    }
    return true;
}

// Sets the JPEG colour space for one page and puts the caller's value back.
class JpegColorSpaceScope {
public:
    JpegColorSpaceScope(TIOParamsVals& Params, uint8_t Value) : FParams(Params), FSaved(Params.JpegColorSpace)
    {
        Params.JpegColorSpace = Value;
    }
    ~JpegColorSpaceScope() { FParams.JpegColorSpace = FSaved; }
    JpegColorSpaceScope(const JpegColorSpaceScope&) = delete;
    JpegColorSpaceScope& operator=(const JpegColorSpaceScope&) = delete;

private:
    TIOParamsVals& FParams;
    uint8_t FSaved;
};

constexpr uint8_t JpegRGB = 0, JpegGrey = 1, JpegYCbCr = 2;

// Leaves the APP1 markers (EXIF, XMP) of the source picture out of one page
// and puts the caller's list back afterwards. A page's EXIF block would
// bring a thumbnail per page and an orientation that no longer holds for
// the page as drawn; the markers a decoder needs stay (the Adobe APP14 of
// CMYK data is the JPEG library's own).
class PageMarkersScope {
public:
    explicit PageMarkersScope(TIEMarkerList& Markers) : FMarkers(Markers)
    {
        FSaved.Assign(&Markers);
        for (int32_t i = Markers.Count() - 1; i >= 0; --i)
            if (Markers.GetMarkerType(i) == 0xE1)
                Markers.Delete(i);
    }
    ~PageMarkersScope() { FMarkers.Assign(&FSaved); }
    PageMarkersScope(const PageMarkersScope&) = delete;
    PageMarkersScope& operator=(const PageMarkersScope&) = delete;

private:
    TIEMarkerList& FMarkers;
    TIEMarkerList FSaved;
};

}  // namespace

bool PdfDctHolds(TIEBitmap* Bitmap)
{
    return Bitmap->GetWidth() <= JpegMaxSide && Bitmap->GetHeight() <= JpegMaxSide;
}

void PdfDctData(TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, bool& Grey, TStream* Sink)
{
    // JpegColorSpace is left behind by the last JPEG read into the same
    // parameters. The page's data must match the colour space it declares
    // (DeviceGray or DeviceRGB), and a grey or CMYK value from an earlier
    // picture must not turn this one grey or into CMYK: grey only when asked
    // for and the picture is grey; RGB when asked for; otherwise YCbCr.
    const uint8_t Asked = Params.JpegColorSpace;
    Grey = Asked == JpegGrey && AllPixelsGrey(Bitmap, Progress);
    if (PdfPageStopped(Progress))
        return;
    JpegColorSpaceScope ColorSpace(Params, Grey ? JpegGrey : (Asked == JpegRGB ? JpegRGB : JpegYCbCr));
    PageMarkersScope Markers(Params.JpegMarkerList);
    // Straight into the page store: the coded page never sits in memory.
    JpegEncodeStream(Sink, Bitmap, Params, Progress);
}
