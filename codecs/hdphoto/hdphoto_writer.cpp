// The HD Photo writer: the encoder's settings from the parameters, the
// bitmap's rows handed over a macroblock row at a time, and the metadata
// tags copied into the finished container.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "codecs/hdphoto/iewic.h"
#include "codecs/tiff/tiffilt.h"
#include "core/defaults/view_defaults.h"
// libjxr last: its macros would upset the headers above.
#include "codecs/hdphoto/hdphoto_internal.h"

namespace {

constexpr int32_t HdPhotoFileType = 29;
// A band is one macroblock row high, and the loop in WriteFrame hands the encoder full bands
// except for the last.
constexpr int32_t BandRows = 16;

// The library's format for each bitmap format it takes as it is.
const PKPixelFormatGUID* LibraryFormat(TIEPixelFormat Format)
{
    // A null answer doubles as the signal for WriteFrame to make an RGB copy first. The rows of
    // ie24RGB are later copied byte for byte, so the library is told the order the bytes really
    // have, blue first.
    switch (Format) {
    case ie1g: return &GUID_PKPixelFormatBlackWhite;
    case ie8g: return &GUID_PKPixelFormat8bppGray;
    case ie16g: return &GUID_PKPixelFormat16bppGray;
    case ie24RGB: return &GUID_PKPixelFormat24bppBGR;
    case ieCMYK: return &GUID_PKPixelFormat32bppCMYK;
    case ieRGB48: return &GUID_PKPixelFormat48bppRGB;
    default: return nullptr;
    }
}

// Bytes a row of pixels fills, without padding; an ie1g row 10 pixels wide takes 2. The default
// case serves ie24RGB, the one other format that reaches this.
int64_t PixelBytes(TIEPixelFormat Format, int64_t Width)
{
    switch (Format) {
    case ie1g: return (Width + 7) / 8;
    case ie8g: return Width;
    case ie16g: return Width * 2;
    case ieCMYK: return Width * 4;
    case ieRGB48: return Width * 6;
    default: return Width * 3;
    }
}

// The quantizer for a quality from 0 (coarsest) to 1 (lossless).
uint8_t QuantizerFor(double Quality)
{
    // Written as a negation so that NaN, which fails every comparison, lands here too.
    if (!(Quality < 1))
        return 1;
    const double Q = std::clamp(Quality, 0.0, 1.0);
    // 0.9 gives 1 + 16 = 17 and 0 gives 161. A quality just under 1, such as 0.998, still rounds
    // to 1.
    return uint8_t(std::clamp(1 + std::nearbyint((1 - Q) * 160), 1.0, 255.0));
}

}  // namespace

// The library's stream keeps a pointer to State, so State has to stay at one address while Stream
// exists; holding the whole struct through a unique_ptr ensures that.
struct TIEWICWriter::TImpl {
    TJxrStreamState State;
    WMPStream* Stream = nullptr;
    PKImageEncode* Encoder = nullptr;
    bool Initialized = false;

    // The encoder goes first because it was initialized with Stream and may still use it. The
    // stream's Close callback does nothing, so its memory is freed once, here. A repeated call
    // finds null pointers and has no effect.
    void Release()
    {
        if (Encoder)
            Encoder->Release(&Encoder);
        Encoder = nullptr;
        Initialized = false;
        JxrFreeStream(Stream);
    }
};

TIEWICWriter::TIEWICWriter() : DpiX(DefaultDpiX), DpiY(DefaultDpiY), FImpl(std::make_unique<TImpl>()) {}

TIEWICWriter::~TIEWICWriter()
{
    Close();
}

bool TIEWICWriter::Open(TStream* Stream, int32_t FileType)
{
    // Drops whatever an earlier Open left. FFailed is not cleared, so a failure sticks to the
    // writer even when it is opened again; a refused file type returns false without setting it.
    FImpl->Release();
    if (Stream == nullptr || FileType != HdPhotoFileType || !WicAvailable())
        return false;
    try {
        FImpl->State = TJxrStreamState{};
        FImpl->State.Stream = Stream;
        FImpl->Stream = JxrCreateStream(FImpl->State, true);
    } catch (...) {
        FImpl->Stream = nullptr;
    }
    // Without a stream the encoder is not even created; Release copes with either one missing.
    if (FImpl->Stream == nullptr || JxrFailed(PKImageEncode_Create_WMP(&FImpl->Encoder))) {
        FFailed = true;
        FImpl->Release();
        return false;
    }
    return true;
}

void TIEWICWriter::Close()
{
    // FFailed is left alone, so HasFailed still answers after closing.
    FImpl->Release();
}

void TIEWICWriter::WriteFrame(TIEBitmap* Bitmap, TIOParamsVals* Params)
{
    PKImageEncode* Encoder = FImpl->Encoder;
    // One frame per successful Open: a second call fails here.
    if (Encoder == nullptr || FImpl->Initialized || Bitmap == nullptr || Bitmap->IsEmpty()) {
        FFailed = true;
        return;
    }
    // Formats the encoder has no place for go through an RGB copy.
    TIEBitmap Converted;
    // The conversion works on a copy, so the caller's bitmap keeps its format and alpha.
    TIEBitmap* Source = Bitmap;
    if (LibraryFormat(Bitmap->GetPixelFormat()) == nullptr) {
        Converted.Assign(Bitmap);
        Converted.RemoveAlphaChannel(false, 0);
        if (!Converted.SetPixelFormat(ie24RGB)) {
            FFailed = true;
            return;
        }
        Source = &Converted;
    }
    const TIEPixelFormat Format = Source->GetPixelFormat();
    // These overwrite the writer's own fields; without Params the values set on the writer
    // beforehand apply.
    if (Params != nullptr) {
        DpiX = Params->DpiX();
        DpiY = Params->DpiY();
        ImageQuality = Params->HdpImageQuality;
        Lossless = Params->HdpLossless;
    }

    CWMIStrCodecParam Settings;
    std::memset(&Settings, 0, sizeof Settings);
    Settings.bVerbose = FALSE;
    Settings.bdBitDepth = BD_LONG;
    Settings.sbSubband = SB_ALL;
    Settings.uAlphaMode = 0;
    Settings.bProgressiveMode = TRUE;
    Settings.bfBitstreamFormat = FrequencyOrder ? FREQUENCY : SPATIAL;
    const bool Grey = Format == ie1g || Format == ie8g || Format == ie16g;
    // Here ImageQuality and Lossless are ignored. Values out of range are pulled in: a Quality of
    // 0 becomes 1, an Overlap of 9 becomes 2, a Subsampling of 7 becomes 3.
    if (UseCodecOptions) {
        Settings.uiDefaultQPIndex = std::max<uint8_t>(Quality, 1);
        Settings.olOverlap = OVERLAP(std::min<uint8_t>(Overlap, 2));
        static const COLORFORMAT Sampling[] = {Y_ONLY, YUV_420, YUV_422, YUV_444};
        Settings.cfColorFormat = Sampling[std::min<uint8_t>(Subsampling, 3)];
        Settings.cNumOfSliceMinus1H = std::min<U32>(HorizontalTileSlices, MAX_TILES - 1);
        Settings.cNumOfSliceMinus1V = std::min<U32>(VerticalTileSlices, MAX_TILES - 1);
    } else {
        // The quality decides; "not set" is the imaging component's default.
        const double Wanted = Lossless ? 1.0 : (ImageQuality >= 0 ? ImageQuality : 0.9);
        // Lossless wins over any quality; a negative or NaN ImageQuality falls back to 0.9.
        Settings.uiDefaultQPIndex = QuantizerFor(Wanted);
        Settings.olOverlap = OL_ONE;
        Settings.cfColorFormat = YUV_444;
    }
    // The pixel format overrides the sampling chosen in either branch above.
    if (Grey)
        Settings.cfColorFormat = Y_ONLY;
    else if (Format == ieCMYK)
        Settings.cfColorFormat = CMYK;

    const int32_t Width = Source->GetWidth();
    const int32_t Height = Source->GetHeight();
    auto Resolution = [](double V) { return Float(std::isfinite(V) && V > 0 ? V : DefaultDpiX); };
    if (JxrFailed(Encoder->Initialize(Encoder, FImpl->Stream, &Settings, sizeof Settings))) {
        FFailed = true;
        return;
    }
    // Set before the calls below, so that a failure in them also bars another attempt on this
    // half-prepared encoder.
    FImpl->Initialized = true;
    // The pointer cannot be null: a format without an entry was converted to ie24RGB above.
    if (JxrFailed(Encoder->SetPixelFormat(Encoder, *LibraryFormat(Format))) ||
        JxrFailed(Encoder->SetSize(Encoder, Width, Height)) ||
        JxrFailed(Encoder->SetResolution(Encoder, Resolution(DpiX), Resolution(DpiY)))) {
        FFailed = true;
        return;
    }
    const int64_t RowBytes = PixelBytes(Format, Width);
    // The encoder reads whole 32-bit words of a row: rows are padded.
    const int64_t Stride = (RowBytes + 15) / 16 * 16;
    std::vector<uint8_t> Band;
    try {
        // The zero fill gives the padding a fixed value. A 24-bit row 10 pixels wide has 30 bytes
        // and a stride of 32, so the band takes 512.
        Band.assign(size_t(Stride * BandRows), 0);
    } catch (...) {
        FFailed = true;
        return;
    }
    // No temporary stream is passed, as no separate alpha plane is written.
    if (JxrFailed(Encoder->WritePixelsBandedBegin(Encoder, nullptr))) {
        FFailed = true;
        return;
    }
    for (int32_t Top = 0; Top < Height; Top += BandRows) {
        // A height of 40 gives bands of 16, 16 and 8 rows; only the last may be short.
        const int32_t Rows = std::min(BandRows, Height - Top);
        for (int32_t R = 0; R < Rows; ++R) {
            const uint8_t* In = Source->GetScanline(Top + R);
            uint8_t* Out = Band.data() + R * Stride;
            // Ink values are stored complemented: 0 in the bitmap goes out as 255.
            if (Format == ieCMYK) {
                for (int64_t I = 0; I < RowBytes; ++I)
                    Out[I] = uint8_t(~In[I]);
            } else {
                std::memcpy(Out, In, size_t(RowBytes));
            }
        }
        const bool Last = Top + Rows >= Height;
        // State.Failed is checked besides the result, since a callback records a stream exception
        // there whatever the library makes of its error code.
        if (JxrFailed(Encoder->WritePixelsBanded(Encoder, U32(Rows), Band.data(), U32(Stride), Last ? TRUE : FALSE)) ||
            FImpl->State.Failed) {
            FFailed = true;
            return;
        }
    }
    if (JxrFailed(Encoder->WritePixelsBandedEnd(Encoder)) || FImpl->State.Failed)
        FFailed = true;
}

namespace {

void RollBack(TStream* Stream, int64_t Start, int64_t SizeBefore)
{
    try {
        // Cuts only when nothing lay beyond Start before. With Start 100 and a former size of 500
        // the tail is the caller's, so the size stays and just the position goes back.
        if (SizeBefore <= Start)
            Stream->SetSize(Start);
        Stream->SetPosition(Start);
    } catch (...) {
        // The abort flag already marks the data as worthless.
    }
}

}  // namespace

void HdPhotoEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    if (!WicAvailable() || Stream == nullptr || Bitmap == nullptr || Bitmap->IsEmpty()) {
        IEProgressAbort(Progress);
        return;
    }
    IEProgressReport(Progress, 0);
    int64_t Start = 0, SizeBefore = 0;
    try {
        Start = Stream->GetPosition();
        SizeBefore = Stream->GetSize();
    } catch (...) {
        IEProgressAbort(Progress);
        return;
    }
    bool Good = false;
    {
        // The scope ends the writer before the tags are edited, so the encoder no longer holds the
        // stream when it is repositioned.
        TIEWICWriter Writer;
        if (Writer.Open(Stream, HdPhotoFileType)) {
            Writer.WriteFrame(Bitmap, &Params);
            Writer.Close();
            Good = !Writer.HasFailed();
        }
    }
    if (Good) {
        // The descriptive and EXIF tags go into the container's directory;
        // the editor moves the code stream along with it.
        try {
            // The tag copy works from the stream's position, which encoding has moved.
            Stream->SetPosition(Start);
            Good = TiffCopyMetadataTags(Stream, Stream, std::string(), std::string(), 0, Params);
            const int64_t End = Stream->GetPosition();
            // Bytes left past the edited file are trimmed, unless the stream already held data
            // beyond Start.
            if (Good && SizeBefore <= Start && End < Stream->GetSize())
                Stream->SetSize(End);
        } catch (...) {
            Good = false;
        }
    }
    if (!Good) {
        IEProgressAbort(Progress);
        RollBack(Stream, Start, SizeBefore);
    }
    // Reached after a failure too; only the early returns above skip it.
    IEProgressReport(Progress, 100);
}
