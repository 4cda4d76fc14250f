// The JPEG 2000 writer: the bitmap's rows become the library's component
// planes, the parameters its settings, and the caller's stream its output.

#include <algorithm>
#include <cmath>
#include <memory>

#include "codecs/jpeg2000/iej2000.h"
#include "codecs/jpeg2000/jpeg2000_internal.h"
#include "core/defaults/library_defaults.h"
#include "core/util/untrusted_input.h"

namespace {

// Owns what one encode holds of the library.
struct TEncoder {
    TJ2kStreamState State;
    TJ2kMessages Messages;
    opj_stream_t* Stream = nullptr;
    opj_codec_t* Codec = nullptr;
    opj_image_t* Image = nullptr;

    TEncoder() = default;
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;
    ~TEncoder()
    {
        if (Codec)
            opj_destroy_codec(Codec);
        if (Stream)
            opj_stream_destroy(Stream);
        if (Image)
            opj_image_destroy(Image);
    }
};

// Resolution levels: the library's default of six, fewer for a picture too
// small to halve that often.
int32_t ResolutionLevels(int32_t Width, int32_t Height)
{
    int32_t Levels = 6;
    const int32_t Shorter = std::min(Width, Height);
    while (Levels > 1 && (1 << (Levels - 1)) > Shorter)
        --Levels;
    return Levels;
}

// Fills the planes from the bitmap, reporting every row. False when the
// caller asked to stop.
bool FillPlanes(TIEBitmap* Bitmap, opj_image_t* Image, bool Grey, bool WithAlpha, int32_t Largest,
                TIEProgressRecord& Progress)
{
    const int32_t Width = Bitmap->GetWidth();
    const int32_t Height = Bitmap->GetHeight();
    const bool OneBit = Bitmap->GetPixelFormat() == ie1g;
    TIEBitmap* Alpha = WithAlpha ? Bitmap->GetAlphaChannel() : nullptr;
    // value / 255 x largest, truncated.
    auto Scale = [Largest](int32_t V) { return OPJ_INT32(V * Largest / 255); };
    IEProgressBegin(Progress, Height);
    for (int32_t Y = 0; Y < Height; ++Y) {
        const uint8_t* Row = Bitmap->GetScanline(Y);
        const size_t Base = size_t(Y) * size_t(Width);
        if (OneBit) {
            OPJ_INT32* G = Image->comps[0].data + Base;
            for (int32_t X = 0; X < Width; ++X)
                G[X] = (Row[X >> 3] & (0x80 >> (X & 7))) ? std::min(Largest, 1) : 0;
        } else if (Grey) {
            OPJ_INT32* G = Image->comps[0].data + Base;
            for (int32_t X = 0; X < Width; ++X) {
                const uint8_t* P = Row + X * 3;
                G[X] = Scale((P[2] * GrayWeightRed + P[1] * GrayWeightGreen + P[0] * GrayWeightBlue) / 100);
            }
        } else {
            OPJ_INT32* R = Image->comps[0].data + Base;
            OPJ_INT32* G = Image->comps[1].data + Base;
            OPJ_INT32* B = Image->comps[2].data + Base;
            for (int32_t X = 0; X < Width; ++X) {
                const uint8_t* P = Row + X * 3;
                R[X] = Scale(P[2]);
                G[X] = Scale(P[1]);
                B[X] = Scale(P[0]);
            }
        }
        if (Alpha) {
            const uint8_t* A = Alpha->GetScanline(Y);
            OPJ_INT32* Out = Image->comps[3].data + Base;
            for (int32_t X = 0; X < Width; ++X)
                Out[X] = Scale(A[X]);
        }
        IEProgressStep(Progress);
        if (IEProgressAborting(Progress))
            return false;
    }
    return true;
}

// Takes back a failed encode: what was appended to the stream goes; what
// was there before stays.
void RollBack(TStream* Stream, int64_t Start, int64_t SizeBefore)
{
    try {
        if (SizeBefore <= Start)
            Stream->SetSize(Start);
        Stream->SetPosition(Start);
    } catch (...) {
        // A stream that cannot be cut keeps the partial data; the abort flag
        // already says it is worthless.
    }
}

bool Encode(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, int32_t Format)
{
    const int32_t Width = Bitmap->GetWidth();
    const int32_t Height = Bitmap->GetHeight();
    if (Params.J2kColorSpace > 2)
        return false;
    const bool Grey = Params.J2kColorSpace == 0;
    const int32_t Bits = std::clamp<int32_t>(Params.BitsPerSample, 1, 16);
    const double Rate = Params.J2kRate;
    if (!(Rate > 0) || !std::isfinite(Rate))
        return false;
    const bool WithAlpha = !Grey && Bitmap->HasAlphaChannel() && !Bitmap->GetAlphaChannel()->Full;
    const int32_t Count = Grey ? 1 : (WithAlpha ? 4 : 3);
    // The planes are 32 bits a sample, all at once.
    if (IECheckedImageBytes(Width, Height, 32 * int64_t(Count)) < 0)
        return false;

    opj_image_cmptparm_t Parts[4] = {};
    for (int32_t C = 0; C < Count; ++C) {
        Parts[C].dx = Parts[C].dy = 1;
        Parts[C].w = OPJ_UINT32(Width);
        Parts[C].h = OPJ_UINT32(Height);
        Parts[C].x0 = Parts[C].y0 = 0;
        Parts[C].prec = OPJ_UINT32(Bits);
        Parts[C].sgnd = 0;
    }
    TEncoder E;
    E.Image = opj_image_create(OPJ_UINT32(Count), Parts, Grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (E.Image == nullptr)
        return false;
    E.Image->x0 = E.Image->y0 = 0;
    E.Image->x1 = OPJ_UINT32(Width);
    E.Image->y1 = OPJ_UINT32(Height);
    if (WithAlpha)
        E.Image->comps[3].alpha = 1;
    if (!FillPlanes(Bitmap, E.Image, Grey, WithAlpha, (1 << Bits) - 1, Progress))
        return false;

    opj_cparameters_t Settings;
    opj_set_default_encoder_parameters(&Settings);
    Settings.tcp_numlayers = 1;
    Settings.cp_disto_alloc = 1;
    if (Rate < 1) {
        // The fraction of the raw size to keep, as the library's ratio.
        Settings.irreversible = 1;
        Settings.tcp_rates[0] = float(1.0 / Rate);
    } else {
        Settings.irreversible = 0;
        Settings.tcp_rates[0] = 0;  // lossless
    }
    Settings.prog_order = Params.J2kProgressionOrder == 1 ? OPJ_RLCP : OPJ_LRCP;
    Settings.tcp_mct = Count >= 3 ? 1 : 0;
    Settings.numresolution = ResolutionLevels(Width, Height);

    E.Codec = opj_create_compress(Format == Jpeg2000FormatJ2k ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    if (E.Codec == nullptr)
        return false;
    J2kInstallHandlers(E.Codec, E.Messages);
    E.State.Stream = Stream;
    E.Stream = J2kCreateWriteStream(E.State);
    if (E.Stream == nullptr)
        return false;
    return opj_setup_encoder(E.Codec, &Settings, E.Image) && opj_start_compress(E.Codec, E.Image, E.Stream) &&
           opj_encode(E.Codec, E.Stream) && opj_end_compress(E.Codec, E.Stream) && !E.State.Failed;
}

}  // namespace

void Jpeg2000EncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                          int32_t Format)
{
    if (Stream == nullptr || Bitmap == nullptr || Bitmap->IsEmpty() ||
        (Format != Jpeg2000FormatJp2 && Format != Jpeg2000FormatJ2k)) {
        IEProgressAbort(Progress);
        return;
    }
    // The planes are made from ie24RGB or ie1g rows; any other format goes
    // through an RGB copy.
    std::unique_ptr<TIEBitmap> Converted;
    TIEBitmap* Source = Bitmap;
    const TIEPixelFormat PixelFormat = Bitmap->GetPixelFormat();
    if (PixelFormat != ie24RGB && PixelFormat != ie1g) {
        Converted = std::make_unique<TIEBitmap>();
        Converted->Assign(Bitmap);
        if (!Converted->SetPixelFormat(ie24RGB)) {
            IEProgressAbort(Progress);
            return;
        }
        Source = Converted.get();
    }
    if (Source->GetPixelFormat() == ie1g) {
        Params.BitsPerSample = 1;
        Params.J2kColorSpace = 0;
    }
    int64_t Start = 0, SizeBefore = 0;
    try {
        Start = Stream->GetPosition();
        SizeBefore = Stream->GetSize();
    } catch (...) {
        IEProgressAbort(Progress);
        return;
    }
    if (!Encode(Stream, Source, Params, Progress, Format)) {
        IEProgressAbort(Progress);
        RollBack(Stream, Start, SizeBefore);
    }
}
