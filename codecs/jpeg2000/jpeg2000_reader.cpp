// The JPEG 2000 reader: signature tests, the header checks made before
// anything is decoded, and the component planes turned into bitmap rows.

#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/jpeg2000/iej2000.h"
#include "codecs/jpeg2000/jpeg2000_internal.h"
#include "core/storage/tempfile_storage.h"
#include "core/util/untrusted_input.h"
#include "core/defaults/view_defaults.h"

namespace {

bool LeadingBytesAre(TStream* Stream, const uint8_t* Expected, int64_t Count)
{
    const int64_t Position = Stream->GetPosition();
    uint8_t Head[16];
    bool Result = false;
    try {
        Result = Stream->Read(Head, Count) == Count && std::memcmp(Head, Expected, size_t(Count)) == 0;
    } catch (...) {
        Result = false;
    }
    Stream->SetPosition(Position);
    return Result;
}

// Owns what one decode holds of the library; everything goes with it.
struct TDecoder {
    TJ2kStreamState State;
    TJ2kMessages Messages;
    opj_stream_t* Stream = nullptr;
    opj_codec_t* Codec = nullptr;
    opj_image_t* Image = nullptr;

    TDecoder() = default;
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;
    ~TDecoder()
    {
        if (Image)
            opj_image_destroy(Image);
        if (Codec)
            opj_destroy_codec(Codec);
        if (Stream)
            opj_stream_destroy(Stream);
    }
};

enum class TModel { Grey, Rgb, YCbCr };

// How the picture's components become a bitmap.
struct TLayout {
    TModel Model = TModel::Grey;
    // Components used for the colour samples (1 or 3), and the alpha
    // component or -1.
    int32_t Used[3] = {0, 0, 0};
    int32_t UsedCount = 1;
    int32_t Alpha = -1;
    // The bitmap's size on the finest sampling of the used components.
    int64_t Width = 0;
    int64_t Height = 0;
    uint32_t StepX = 1;
    uint32_t StepY = 1;
};

int64_t CeilDiv(int64_t A, int64_t B)
{
    return (A + B - 1) / B;
}

// True when the picture's components are usable at all: each with a sane
// step and precision, the reference grid not empty.
bool ComponentsSane(const opj_image_t& Image)
{
    if (Image.numcomps < 1 || Image.comps == nullptr || Image.x1 <= Image.x0 || Image.y1 <= Image.y0)
        return false;
    for (uint32_t C = 0; C < Image.numcomps; ++C) {
        const opj_image_comp_t& Comp = Image.comps[C];
        if (Comp.dx < 1 || Comp.dy < 1 || Comp.prec < 1 || Comp.prec > 31)
            return false;
    }
    return true;
}

// The colour model by the declared colour space; a code stream without one
// by its component count, YCbCr when the second or third component is
// sampled more coarsely than the first. False for colour spaces the bitmap
// cannot hold (CMYK, e-YCC).
bool ChooseLayout(const opj_image_t& Image, TLayout& Layout)
{
    if (!ComponentsSane(Image))
        return false;
    const uint32_t Count = Image.numcomps;
    const opj_image_comp_t* Comps = Image.comps;
    const bool Coarser = Count >= 3 && (Comps[1].dx > Comps[0].dx || Comps[1].dy > Comps[0].dy ||
                                        Comps[2].dx > Comps[0].dx || Comps[2].dy > Comps[0].dy);
    switch (Image.color_space) {
    case OPJ_CLRSPC_GRAY:
        Layout.Model = TModel::Grey;
        break;
    case OPJ_CLRSPC_SRGB:
        Layout.Model = Count >= 3 ? TModel::Rgb : TModel::Grey;
        break;
    case OPJ_CLRSPC_SYCC:
        Layout.Model = Count >= 3 ? TModel::YCbCr : TModel::Grey;
        break;
    case OPJ_CLRSPC_UNKNOWN:
    case OPJ_CLRSPC_UNSPECIFIED:
        Layout.Model = Count < 3 ? TModel::Grey : (Coarser ? TModel::YCbCr : TModel::Rgb);
        break;
    default:
        return false;
    }
    Layout.UsedCount = Layout.Model == TModel::Grey ? 1 : 3;
    for (int32_t I = 0; I < Layout.UsedCount; ++I)
        Layout.Used[I] = I;
    // Colour with a fourth component: the component the file marks as
    // opacity, else the fourth. (A grey picture's second component is
    // left out.)
    Layout.Alpha = -1;
    if (Layout.Model != TModel::Grey && Count >= 4) {
        Layout.Alpha = 3;
        for (uint32_t C = 3; C < Count; ++C)
            if (Comps[C].alpha != 0) {
                Layout.Alpha = int32_t(C);
                break;
            }
    }
    uint32_t StepX = Comps[0].dx, StepY = Comps[0].dy;
    for (int32_t I = 0; I < Layout.UsedCount; ++I) {
        StepX = std::min(StepX, Comps[Layout.Used[I]].dx);
        StepY = std::min(StepY, Comps[Layout.Used[I]].dy);
    }
    Layout.StepX = StepX;
    Layout.StepY = StepY;
    Layout.Width = CeilDiv(Image.x1, StepX) - CeilDiv(Image.x0, StepX);
    Layout.Height = CeilDiv(Image.y1, StepY) - CeilDiv(Image.y0, StepY);
    return Layout.Width > 0 && Layout.Height > 0;
}

// What the library will hold while decoding (one 32-bit sample per
// component sample, all components) and what the bitmap will take: both
// must pass the bitmap cap, and the library's share must fit in memory.
bool SizesAcceptable(const opj_image_t& Image, const TLayout& Layout)
{
    if (IECheckedImageBytes(Layout.Width, Layout.Height, 24) < 0)
        return false;
    int64_t Planes = 0;
    for (uint32_t C = 0; C < Image.numcomps; ++C) {
        const opj_image_comp_t& Comp = Image.comps[C];
        const int64_t W = CeilDiv(Image.x1, Comp.dx) - CeilDiv(Image.x0, Comp.dx);
        const int64_t H = CeilDiv(Image.y1, Comp.dy) - CeilDiv(Image.y0, Comp.dy);
        const int64_t Bytes = IECheckedImageBytes(W, H, 32);
        if (Bytes < 0 || Bytes > IEMaxBitmapBytes - Planes)
            return false;
        Planes += Bytes;
    }
    // The planes and the bitmap live side by side for a moment; a picture
    // that would push the machine into swapping (or the allocator into
    // failing deep inside the library) is refused here.
    const int64_t Available = PhysicalMemorySize(true);
    const int64_t Bitmap = IECheckedImageBytes(Layout.Width, Layout.Height, 24);
    return Available <= 0 || Planes + Bitmap <= Available;
}

int32_t ClampedBits(uint32_t Precision)
{
    return int32_t(std::clamp<uint32_t>(Precision, 1, 16));
}

void FillParams(TIOParamsVals& Params, const TLayout& Layout, const opj_image_t& Image)
{
    Params.SetImageCount(1);
    Params.BitsPerSample = ClampedBits(Image.comps[Layout.Used[0]].prec);
    Params.SamplesPerPixel = Layout.UsedCount;
    Params.SetDpiX(DefaultDpiX);
    Params.SetDpiY(DefaultDpiY);
    Params.FreeColorMap();
    Params.Width = int32_t(Layout.Width);
    Params.Height = int32_t(Layout.Height);
    Params.OriginalWidth = Params.Width;
    Params.OriginalHeight = Params.Height;
}

// One component as the rows see it: for each bitmap column and row, the
// index of the sample that covers that point of the reference grid.
struct TPlane {
    const OPJ_INT32* Data = nullptr;
    std::vector<int32_t> Columns;
    std::vector<int32_t> Rows;
    uint32_t Width = 0;
    int32_t Precision = 8;
    int32_t Offset = 0;  // added to signed samples
    int32_t Largest = 255;
    // Column X is sample X (the usual case, taken without the map).
    bool Identity = false;
};

bool MakePlane(const opj_image_t& Image, const TLayout& Layout, int32_t Index, TPlane& Plane)
{
    const opj_image_comp_t& Comp = Image.comps[Index];
    if (Comp.data == nullptr || Comp.w < 1 || Comp.h < 1)
        return false;
    Plane.Data = Comp.data;
    Plane.Width = Comp.w;
    Plane.Precision = int32_t(Comp.prec);
    Plane.Offset = Comp.sgnd ? int32_t(1u << (Comp.prec - 1)) : 0;
    Plane.Largest = int32_t((uint32_t(1) << Comp.prec) - 1);
    // Bitmap column X sits at grid position (first + X) * step; the sample
    // covering it is that position divided by the component's step, counted
    // from the component's first sample.
    auto Map = [](std::vector<int32_t>& Out, int64_t Count, int64_t GridOrigin, uint32_t Step, uint32_t CompStep,
                  uint32_t CompSize) {
        Out.resize(size_t(Count));
        const int64_t First = CeilDiv(GridOrigin, Step);
        const int64_t CompFirst = CeilDiv(GridOrigin, CompStep);
        for (int64_t I = 0; I < Count; ++I) {
            const int64_t Sample = (First + I) * Step / CompStep - CompFirst;
            Out[size_t(I)] = int32_t(std::clamp<int64_t>(Sample, 0, int64_t(CompSize) - 1));
        }
    };
    Map(Plane.Columns, Layout.Width, Image.x0, Layout.StepX, Comp.dx, Comp.w);
    Map(Plane.Rows, Layout.Height, Image.y0, Layout.StepY, Comp.dy, Comp.h);
    Plane.Identity = true;
    for (size_t X = 0; X < Plane.Columns.size() && Plane.Identity; ++X)
        Plane.Identity = Plane.Columns[X] == int32_t(X);
    return true;
}

// The sample's top eight bits, signed samples moved to start at 0 and every
// value held to the component's range first.
inline uint8_t Top8(const TPlane& Plane, const OPJ_INT32* Row, int32_t X)
{
    int64_t V = int64_t(Row[Plane.Identity ? X : Plane.Columns[size_t(X)]]) + Plane.Offset;
    V = std::clamp<int64_t>(V, 0, Plane.Largest);
    const int32_t P = Plane.Precision;
    return uint8_t(P >= 8 ? (V >> (P - 8)) : (V << (8 - P)));
}

inline const OPJ_INT32* PlaneRow(const TPlane& Plane, int32_t Y)
{
    return Plane.Data + size_t(Plane.Rows[size_t(Y)]) * Plane.Width;
}

inline uint8_t Clamp8(int32_t V)
{
    return uint8_t(std::clamp(V, 0, 255));
}

void WriteRows(const TLayout& Layout, const TPlane* Planes, const TPlane* Alpha, TIEBitmap* Bitmap,
               TIEProgressRecord& Progress)
{
    const int32_t Width = int32_t(Layout.Width);
    const int32_t Height = int32_t(Layout.Height);
    const bool OneBit = Bitmap->GetPixelFormat() == ie1g;
    TIEBitmap* AlphaChannel = Alpha ? Bitmap->GetAlphaChannel() : nullptr;
    const TJ2kYCbCrTables& T = J2kYCbCr();
    bool Plain = Layout.Model == TModel::Rgb;
    for (int32_t I = 0; I < 3 && Plain; ++I)
        Plain = Planes[I].Identity && Planes[I].Precision == 8 && Planes[I].Offset == 0;
    IEProgressBegin(Progress, Height);
    for (int32_t Y = 0; Y < Height; ++Y) {
        uint8_t* Out = Bitmap->GetScanline(Y);
        if (Layout.Model == TModel::Grey) {
            const OPJ_INT32* G = PlaneRow(Planes[0], Y);
            if (OneBit) {
                std::memset(Out, 0, size_t((Width + 7) / 8));
                for (int32_t X = 0; X < Width; ++X)
                    if (Top8(Planes[0], G, X) != 0)
                        Out[X >> 3] |= uint8_t(0x80 >> (X & 7));
            } else {
                for (int32_t X = 0; X < Width; ++X) {
                    const uint8_t V = Top8(Planes[0], G, X);
                    Out[X * 3] = Out[X * 3 + 1] = Out[X * 3 + 2] = V;
                }
            }
        } else if (Plain) {
            // The common picture: 8-bit unsigned RGB on the full grid.
            const OPJ_INT32* R = PlaneRow(Planes[0], Y);
            const OPJ_INT32* G = PlaneRow(Planes[1], Y);
            const OPJ_INT32* B = PlaneRow(Planes[2], Y);
            for (int32_t X = 0; X < Width; ++X) {
                Out[X * 3] = Clamp8(B[X]);
                Out[X * 3 + 1] = Clamp8(G[X]);
                Out[X * 3 + 2] = Clamp8(R[X]);
            }
        } else {
            const OPJ_INT32* A = PlaneRow(Planes[0], Y);
            const OPJ_INT32* B = PlaneRow(Planes[1], Y);
            const OPJ_INT32* C = PlaneRow(Planes[2], Y);
            for (int32_t X = 0; X < Width; ++X) {
                const uint8_t V0 = Top8(Planes[0], A, X), V1 = Top8(Planes[1], B, X), V2 = Top8(Planes[2], C, X);
                if (Layout.Model == TModel::Rgb) {
                    Out[X * 3] = V2;
                    Out[X * 3 + 1] = V1;
                    Out[X * 3 + 2] = V0;
                } else {
                    Out[X * 3 + 2] = Clamp8(V0 + T.RedFromCr[V2]);
                    Out[X * 3 + 1] = Clamp8(V0 + T.GreenFromCb[V1] + T.GreenFromCr[V2]);
                    Out[X * 3] = Clamp8(V0 + T.BlueFromCb[V1]);
                }
            }
        }
        if (AlphaChannel) {
            uint8_t* AlphaRow = AlphaChannel->GetScanline(Y);
            const OPJ_INT32* Source = PlaneRow(*Alpha, Y);
            for (int32_t X = 0; X < Width; ++X)
                AlphaRow[X] = Top8(*Alpha, Source, X);
        }
        IEProgressStep(Progress);
        if (IEProgressAborting(Progress))
            break;
    }
    if (AlphaChannel)
        AlphaChannel->SyncFull();
}

uint32_t Be32(const uint8_t* P)
{
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

// The code stream's tiles against the bytes that carry them. Every tile has
// at least one tile-part (a 12-byte SOT segment and a 2-byte SOD marker),
// so a stream too short for its tiles is broken, and refusing it here
// spares the library's header reading, whose work grows with the tile
// count before a single tile is read. The SIZ segment follows the SOC
// marker, in a JP2 file inside its code-stream box: it is looked for in
// the first bytes.
bool TilesFitTheData(TStream* Stream)
{
    const int64_t Start = Stream->GetPosition();
    const int64_t Remaining = IEStreamRemaining(Stream);
    if (Remaining == IEUnknownRemaining)
        return true;
    std::vector<uint8_t> Head;
    const bool Read = IEReadBlockChecked(Stream, std::min<int64_t>(Remaining, 1 << 16), Head);
    Stream->SetPosition(Start);
    if (!Read && Head.empty())
        return false;
    for (size_t I = 0; I + 4 + 38 <= Head.size(); ++I) {
        if (Head[I] != 0xFF || Head[I + 1] != 0x4F || Head[I + 2] != 0xFF || Head[I + 3] != 0x51)
            continue;
        const uint8_t* Siz = Head.data() + I + 4;  // Lsiz, Rsiz, then the sizes
        const uint64_t X = Be32(Siz + 4), Y = Be32(Siz + 8), X0 = Be32(Siz + 12), Y0 = Be32(Siz + 16);
        const uint64_t Tw = Be32(Siz + 20), Th = Be32(Siz + 24), Tx0 = Be32(Siz + 28), Ty0 = Be32(Siz + 32);
        // Sizes the library refuses itself are left to it.
        if (Tw == 0 || Th == 0 || X <= Tx0 || Y <= Ty0 || X0 >= X || Y0 >= Y)
            return true;
        const uint64_t Tiles = ((X - Tx0 + Tw - 1) / Tw) * ((Y - Ty0 + Th - 1) / Th);
        return Tiles <= uint64_t(Remaining - int64_t(I)) / 14;
    }
    return true;
}

}  // namespace

bool Jp2IsFormat(TStream* Stream)
{
    static const uint8_t Signature[12] = {0, 0, 0, 12, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    return Stream != nullptr && LeadingBytesAre(Stream, Signature, 12);
}

bool J2kIsFormat(TStream* Stream)
{
    static const uint8_t Signature[4] = {0xFF, 0x4F, 0xFF, 0x51};
    return Stream != nullptr && LeadingBytesAre(Stream, Signature, 4);
}

void Jpeg2000DecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                          bool ParamsOnly)
{
    const bool IsJp2 = Jp2IsFormat(Stream);
    if (!IsJp2 && !J2kIsFormat(Stream)) {
        IEProgressAbort(Progress);
        return;
    }
    if (!TilesFitTheData(Stream)) {
        IEProgressAbort(Progress);
        return;
    }
    TDecoder D;
    D.State.Stream = Stream;
    D.Stream = J2kCreateReadStream(D.State);
    D.Codec = opj_create_decompress(IsJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (D.Stream == nullptr || D.Codec == nullptr) {
        IEProgressAbort(Progress);
        return;
    }
    J2kInstallHandlers(D.Codec, D.Messages);
    opj_dparameters_t Parameters;
    opj_set_default_decoder_parameters(&Parameters);
    TLayout Layout;
    if (!opj_setup_decoder(D.Codec, &Parameters) || !opj_read_header(D.Stream, D.Codec, &D.Image) ||
        D.Image == nullptr || !ChooseLayout(*D.Image, Layout)) {
        IEProgressAbort(Progress);
        return;
    }
    // Nothing is decoded for a picture the bitmap or the memory cannot take:
    // the library would allocate every plane first.
    if (!SizesAcceptable(*D.Image, Layout)) {
        IEProgressAbort(Progress);
        return;
    }
    FillParams(Params, Layout, *D.Image);
    if (ParamsOnly)
        return;

    D.State.HitEnd = false;
    const bool Decoded = opj_decode(D.Codec, D.Stream, D.Image);
    // Only the code stream counts: after it, a JP2 reader looks for further
    // boxes until the data ends, which every whole file does.
    const bool Cut = D.State.HitEnd;
    if (!Decoded || !opj_end_decompress(D.Codec, D.Stream) || D.State.Failed) {
        IEProgressAbort(Progress);
        return;
    }
    // A palette or the channel definitions of a JP2 file change the
    // components while decoding: the layout is chosen again on what came.
    if (!ChooseLayout(*D.Image, Layout) || !SizesAcceptable(*D.Image, Layout)) {
        IEProgressAbort(Progress);
        return;
    }
    FillParams(Params, Layout, *D.Image);

    TPlane Planes[3];
    TPlane AlphaPlane;
    for (int32_t I = 0; I < Layout.UsedCount; ++I)
        if (!MakePlane(*D.Image, Layout, Layout.Used[I], Planes[I])) {
            IEProgressAbort(Progress);
            return;
        }
    if (Layout.Alpha >= 0 && !MakePlane(*D.Image, Layout, Layout.Alpha, AlphaPlane)) {
        IEProgressAbort(Progress);
        return;
    }
    const bool OneBit = Layout.Model == TModel::Grey && D.Image->comps[Layout.Used[0]].prec == 1;
    if (!IEAllocateChecked(Bitmap, Layout.Width, Layout.Height, OneBit ? ie1g : ie24RGB, Progress))
        return;
    WriteRows(Layout, Planes, Layout.Alpha >= 0 ? &AlphaPlane : nullptr, Bitmap, Progress);
    // A cut file decodes to what its data held: that picture stays, and the
    // flag tells that it is not the whole one.
    if (Cut)
        IEProgressAbort(Progress);
}
