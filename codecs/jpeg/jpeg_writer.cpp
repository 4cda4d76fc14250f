// Encoding a TIEBitmap as one JPEG file: the options of the parameters, the
// markers of its marker list, and 24-bit rows handed to the library in the
// bitmap's own blue, green, red order (or converted to CMYK). A library error
// becomes EIEJpegException once everything is released; the program's own
// failures met inside the library (its memory run out, a stream whose
// storage fails) go on to the caller as they were raised.

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <jerror.h>

#include "codecs/jpeg/jpeg_error_trampoline.h"
#include "codecs/jpeg/jpeg_settings.h"
#include "codecs/jpeg/jpeg_stream_managers.h"
#include "codecs/jpeg/jpegfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"
#include "platform/system/rounding.h"
#include "core/defaults/view_defaults.h"

static_assert(JpegMaxSide == JPEG_MAX_DIMENSION, "the longest side is the library's");

namespace {

constexpr int JpegApp14 = JPEG_APP0 + 14;

// The library's own message for a picture with a side beyond its largest.
std::string TooBigText()
{
    JpegErrorRecord Record;
    JpegInitErrorRecord(Record, nullptr);
    Record.Manager.msg_parm.i[0] = int(JPEG_MAX_DIMENSION);
    return JpegMessageText(Record.Manager, JERR_IMAGE_TOO_BIG);
}

// A JFIF density: 0 (or less) means the default resolution.
UINT16 Density(int32_t Dpi, int32_t Default)
{
    if (Dpi < 1)
        Dpi = Default;
    return UINT16(std::clamp(Dpi, 1, 65535));
}

class JpegWriter {
public:
    JpegWriter(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, bool* Abort)
        : FStream(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress), FAbort(Abort)
    {
        std::memset(static_cast<void*>(&FInfo), 0, sizeof(FInfo));
    }
    ~JpegWriter() { Release(); }
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    // False when the library raised: Text() holds its message.
    bool Run();
    const char* Text() const { return FError.Text; }

private:
    // A library call in its guarded frame; the program's own failures met
    // inside it are raised once the frame is left.
    template <class TBody>
    bool Guarded(TBody&& Body);

    bool Create();
    bool Configure();
    bool WriteMarkers();
    bool WriteRows();
    void Release();

    TStream* FStream;
    TIEBitmap* FBitmap;  // ie24RGB
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    bool* FAbort;

    jpeg_compress_struct FInfo;
    JpegErrorRecord FError;
    bool FCreated = false;
    JpegStreamDest* FDest = nullptr;
    std::exception_ptr FProgramFailure;
    bool FCmykInput = false;
};

bool JpegWriter::Run()
{
    if (!Create())
        return false;
    if (*FAbort)
        return true;  // nothing to do: the caller already gave up
    if (!Configure() || !WriteMarkers() || !WriteRows())
        return false;
    if (!*FAbort && !Guarded([&] { jpeg_finish_compress(&FInfo); }))
        return false;
    return true;
}

template <class TBody>
bool JpegWriter::Guarded(TBody&& Body)
{
    const bool Returned = JpegGuarded(FError, static_cast<TBody&&>(Body));
    if (FError.OutOfMemory) {
        FError.OutOfMemory = false;
        throw std::bad_alloc();
    }
    if (FProgramFailure) {
        std::exception_ptr Failure;
        std::swap(Failure, FProgramFailure);
        std::rethrow_exception(Failure);
    }
    return Returned;
}

bool JpegWriter::Create()
{
    JpegInitErrorRecord(FError, FAbort);
    FInfo.err = &FError.Manager;
    FCreated = Guarded([&] { jpeg_CreateCompress(&FInfo, JPEG_LIB_VERSION, sizeof(FInfo)); });
    if (!FCreated)
        return false;
    FDest = JpegNewDest(FStream, FAbort, &FProgramFailure);
    if (!FDest) {
        *FAbort = true;
        throw std::bad_alloc();
    }
    FInfo.dest = &FDest->Manager;
    return true;
}

// Size, colour spaces, resolution, tables and scan script; then the
// library writes the file header and its tables.
bool JpegWriter::Configure()
{
    const J_COLOR_SPACE Target = JpegFileColorSpace(FParams.JpegColorSpace);
    FCmykInput = Target == JCS_CMYK || Target == JCS_YCCK;
    return Guarded([&] {
        FInfo.image_width = JDIMENSION(FBitmap->GetWidth());
        FInfo.image_height = JDIMENSION(FBitmap->GetHeight());
        FInfo.input_components = FCmykInput ? 4 : 3;
        FInfo.in_color_space = FCmykInput ? JCS_CMYK : JCS_EXT_BGR;
        jpeg_set_defaults(&FInfo);
        jpeg_set_colorspace(&FInfo, Target);
        FInfo.density_unit = 1;
        FInfo.X_density = Density(FParams.DpiX(), DefaultDpiX);
        FInfo.Y_density = Density(FParams.DpiY(), DefaultDpiY);
        JpegSetDctMethod(FInfo.dct_method, FParams.JpegDctMethod);
        FInfo.optimize_coding = FParams.JpegOptimalHuffman ? TRUE : FALSE;
        FInfo.smoothing_factor = std::clamp(FParams.JpegSmooth, 0, 100);
        jpeg_set_quality(&FInfo, FParams.JpegQuality, TRUE);
        if (Target == JCS_YCbCr) {
            static const int Factors[3][2] = {{2, 1}, {2, 2}, {1, 1}};  // by JpegCromaSubsampling
            if (FParams.JpegCromaSubsampling < 3) {
                FInfo.comp_info[0].h_samp_factor = Factors[FParams.JpegCromaSubsampling][0];
                FInfo.comp_info[0].v_samp_factor = Factors[FParams.JpegCromaSubsampling][1];
            }
            for (int c = 1; c < 3; ++c)
                FInfo.comp_info[c].h_samp_factor = FInfo.comp_info[c].v_samp_factor = 1;
        }
        if (Target == JCS_CMYK)
            FInfo.write_JFIF_header = TRUE;  // beside the library's APP14
        if (FParams.JpegProgressive)
            jpeg_simple_progression(&FInfo);
        jpeg_start_compress(&FInfo, TRUE);
    });
}

// The markers of the parameters in writing order; the APP14 colour marker
// is the library's own.
bool JpegWriter::WriteMarkers()
{
    TIEMarkerList& Markers = FParams.JpegMarkerList;
    Markers.Sort();
    for (int32_t i = 0; i < Markers.Count(); ++i) {
        const int Type = Markers.GetMarkerType(i);
        if (Type == JpegApp14)
            continue;
        const JOCTET* Data = Markers.GetMarkerData(i);
        const unsigned Length = unsigned(Markers.GetMarkerLength(i));
        if (!Guarded([&] { jpeg_write_marker(&FInfo, Type, Data, Length); }))
            return false;
    }
    return true;
}

bool JpegWriter::WriteRows()
{
    const int32_t Width = FBitmap->GetWidth();
    const int32_t Height = FBitmap->GetHeight();
    std::vector<uint8_t> Cmyk(FCmykInput ? size_t(Width) * 4 : 0);
    IEProgressBegin(FProgress, Height);
    int32_t LastPercent = -1;
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* Row = FBitmap->GetScanline(y);
        if (FCmykInput) {
            DefConvertPixelRow(Row, iecsBGR, Cmyk.data(), iecsCMYK, Width, nullptr);
            Row = Cmyk.data();
        }
        JSAMPROW Rows[1] = {Row};
        if (!Guarded([&] { jpeg_write_scanlines(&FInfo, Rows, 1); }))
            return false;
        ++FProgress.Counter;
        const int32_t Percent = Trunc(FProgress.Counter * FProgress.PerUnit);
        if (Percent != LastPercent) {
            LastPercent = Percent;
            IEProgressReport(FProgress, Percent);
        }
        // A stop asked for by another thread is heard at every row, not
        // only at the reports of whole percents.
        if (FProgress.Cancel != nullptr && FProgress.Cancel->load(std::memory_order_acquire))
            *FAbort = true;
        if (*FAbort)
            break;
    }
    return true;
}

void JpegWriter::Release()
{
    if (FCreated) {
        JpegGuarded(FError, [&] { jpeg_destroy_compress(&FInfo); });
        FCreated = false;
    }
    JpegFreeDest(FDest);
}

}  // namespace

void JpegEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    bool LocalAbort = false;
    bool* Abort = Progress.Aborting ? Progress.Aborting : &LocalAbort;
    if (!Bitmap || Bitmap->GetWidth() == 0 || Bitmap->GetHeight() == 0) {
        *Abort = true;
        return;
    }
    // Refused before a copy of a huge picture is made for nothing.
    if (Bitmap->GetWidth() > JpegMaxSide || Bitmap->GetHeight() > JpegMaxSide) {
        *Abort = true;
        throw EIEJpegException(TooBigText());
    }
    // The library takes 24-bit rows; other formats go through a copy.
    std::unique_ptr<TIEBitmap> Copy;
    TIEBitmap* Source = Bitmap;
    if (Bitmap->GetPixelFormat() != ie24RGB) {
        Copy = std::make_unique<TIEBitmap>();
        if (!Copy->Allocate(Bitmap->GetWidth(), Bitmap->GetHeight(), ie24RGB)) {
            *Abort = true;
            return;
        }
        Copy->ConvertPixelFormat(Bitmap);
        Source = Copy.get();
    }
    bool Failed = false;
    std::string Text;
    {
        JpegWriter Writer(Stream, Source, Params, Progress, Abort);
        Failed = !Writer.Run();
        if (Failed)
            Text = Writer.Text();
    }  // compressor and destination released before the exception leaves
    if (Failed)
        throw EIEJpegException(Text);
}
