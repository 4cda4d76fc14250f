#include "codecs/jpeg2000/jpeg2000_planes.h"

#include <algorithm>
#include <cstring>

namespace {

int64_t CeilDiv(int64_t A, int64_t B)
{
    return (A + B - 1) / B;
}

// A component's step on the reference grid at Factor halvings: a reduced
// component's sample covers 2^Factor of its full-resolution samples, and
// the library rounds its bounds as this step does.
int64_t Step(uint32_t D, int32_t Factor)
{
    return int64_t(D) << Factor;
}

// True when the picture's components are usable at all: each with a sane
// step and precision, the reference grid not empty.
bool ComponentsSane(const opj_image_t& Image, int32_t Factor)
{
    if (Image.numcomps < 1 || Image.comps == nullptr || Image.x1 <= Image.x0 || Image.y1 <= Image.y0 || Factor < 0 ||
        Factor > 31)
        return false;
    for (uint32_t C = 0; C < Image.numcomps; ++C) {
        const opj_image_comp_t& Comp = Image.comps[C];
        if (Comp.dx < 1 || Comp.dy < 1 || Comp.dx > 255 || Comp.dy > 255 || Comp.prec < 1 || Comp.prec > 31)
            return false;
    }
    return true;
}

}  // namespace

// The colour model by the declared colour space; a code stream without one
// by its component count, YCbCr when the second or third component is
// sampled more coarsely than the first.
bool J2kChooseLayout(const opj_image_t& Image, int32_t Factor, TJ2kLayout& Layout)
{
    if (!ComponentsSane(Image, Factor))
        return false;
    const uint32_t Count = Image.numcomps;
    const opj_image_comp_t* Comps = Image.comps;
    const bool Coarser = Count >= 3 && (Comps[1].dx > Comps[0].dx || Comps[1].dy > Comps[0].dy ||
                                        Comps[2].dx > Comps[0].dx || Comps[2].dy > Comps[0].dy);
    switch (Image.color_space) {
    case OPJ_CLRSPC_GRAY:
        Layout.Model = TJ2kModel::Grey;
        break;
    case OPJ_CLRSPC_SRGB:
        Layout.Model = Count >= 3 ? TJ2kModel::Rgb : TJ2kModel::Grey;
        break;
    case OPJ_CLRSPC_SYCC:
        Layout.Model = Count >= 3 ? TJ2kModel::YCbCr : TJ2kModel::Grey;
        break;
    case OPJ_CLRSPC_UNKNOWN:
    case OPJ_CLRSPC_UNSPECIFIED:
        Layout.Model = Count < 3 ? TJ2kModel::Grey : (Coarser ? TJ2kModel::YCbCr : TJ2kModel::Rgb);
        break;
    default:
        return false;
    }
    Layout.UsedCount = Layout.Model == TJ2kModel::Grey ? 1 : 3;
    for (int32_t I = 0; I < Layout.UsedCount; ++I)
        Layout.Used[I] = I;
    // Colour with a fourth component: the component the file marks as
    // opacity, else the fourth. (A grey picture's second component is
    // left out.)
    Layout.Alpha = -1;
    if (Layout.Model != TJ2kModel::Grey && Count >= 4) {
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
    Layout.Factor = Factor;
    Layout.StepX = Step(StepX, Factor);
    Layout.StepY = Step(StepY, Factor);
    Layout.Width = CeilDiv(Image.x1, Layout.StepX) - CeilDiv(Image.x0, Layout.StepX);
    Layout.Height = CeilDiv(Image.y1, Layout.StepY) - CeilDiv(Image.y0, Layout.StepY);
    Layout.OneBit = Layout.Model == TJ2kModel::Grey && Comps[Layout.Used[0]].prec == 1;
    return Layout.Width > 0 && Layout.Height > 0;
}

int64_t J2kPlaneBytes(const opj_image_t& Image, int32_t Factor, int64_t MaxBytes)
{
    if (!ComponentsSane(Image, Factor))
        return -1;
    int64_t Planes = 0;
    for (uint32_t C = 0; C < Image.numcomps; ++C) {
        const opj_image_comp_t& Comp = Image.comps[C];
        const int64_t W = CeilDiv(Image.x1, Step(Comp.dx, Factor)) - CeilDiv(Image.x0, Step(Comp.dx, Factor));
        const int64_t H = CeilDiv(Image.y1, Step(Comp.dy, Factor)) - CeilDiv(Image.y0, Step(Comp.dy, Factor));
        if (W < 1 || H < 1 || W > (MaxBytes - Planes) / 4 / H)
            return -1;
        Planes += W * H * 4;
    }
    return Planes;
}

int64_t J2kRowLength(const TJ2kLayout& Layout)
{
    return (Layout.Width * (Layout.OneBit ? 1 : 24) + 31) / 32 * 4;
}

int64_t J2kAlphaRowLength(const TJ2kLayout& Layout)
{
    return (Layout.Width + 3) / 4 * 4;
}

bool J2kMakePlane(const opj_image_t& Image, const TJ2kLayout& Layout, int32_t Index, TJ2kPlane& Plane)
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
    auto Map = [](std::vector<int32_t>& Out, int64_t Count, int64_t GridOrigin, int64_t LayoutStep, int64_t CompStep,
                  uint32_t CompSize) {
        Out.resize(size_t(Count));
        const int64_t First = CeilDiv(GridOrigin, LayoutStep);
        const int64_t CompFirst = CeilDiv(GridOrigin, CompStep);
        for (int64_t I = 0; I < Count; ++I) {
            const int64_t Sample = (First + I) * LayoutStep / CompStep - CompFirst;
            Out[size_t(I)] = int32_t(std::clamp<int64_t>(Sample, 0, int64_t(CompSize) - 1));
        }
    };
    Map(Plane.Columns, Layout.Width, Image.x0, Layout.StepX, Step(Comp.dx, Layout.Factor), Comp.w);
    Map(Plane.Rows, Layout.Height, Image.y0, Layout.StepY, Step(Comp.dy, Layout.Factor), Comp.h);
    Plane.Identity = true;
    for (size_t X = 0; X < Plane.Columns.size() && Plane.Identity; ++X)
        Plane.Identity = Plane.Columns[X] == int32_t(X);
    return true;
}

namespace {

// The sample as an unsigned value of the component's range: signed
// samples moved to start at 0, every value held to the range.
inline int32_t Unsigned(const TJ2kPlane& Plane, const OPJ_INT32* Row, int32_t X)
{
    const int64_t V = int64_t(Row[Plane.Identity ? X : Plane.Columns[size_t(X)]]) + Plane.Offset;
    return int32_t(std::clamp<int64_t>(V, 0, Plane.Largest));
}

// An unsigned value of the component's range as eight bits: a wider one's
// top eight bits; a narrower one stretched so that its largest value is
// 255 (a one-bit alpha opaque, a four-bit grey's white white), rounded
// down as OpenJPEG's own tool writes such samples as 8-bit ones.
inline uint8_t To8(const TJ2kPlane& Plane, int32_t V)
{
    const int32_t P = Plane.Precision;
    return uint8_t(P >= 8 ? V >> (P - 8) : V * 255 / Plane.Largest);
}

inline uint8_t Sample8(const TJ2kPlane& Plane, const OPJ_INT32* Row, int32_t X)
{
    return To8(Plane, Unsigned(Plane, Row, X));
}

// YCbCr to RGB at the components' own precision, before any is cut to
// eight bits: the luma's range, the chroma centred on its midpoint, the
// BT.601 factors, each term truncated toward zero and the sums held to the
// luma's range, as OpenJPEG's own tool converts (so that a picture reads
// here as it does there). Out: red, green, blue.
inline void YCbCrToRgb(const TJ2kPlane* Planes, int32_t Y, int32_t Cb, int32_t Cr, int32_t (&Out)[3])
{
    const double U = double(Cb - (int64_t(1) << (Planes[1].Precision - 1)));
    const double V = double(Cr - (int64_t(1) << (Planes[2].Precision - 1)));
    const int64_t Largest = Planes[0].Largest;
    Out[0] = int32_t(std::clamp(Y + int64_t(1.402 * V), int64_t(0), Largest));
    Out[1] = int32_t(std::clamp(Y - int64_t(0.344 * U + 0.714 * V), int64_t(0), Largest));
    Out[2] = int32_t(std::clamp(Y + int64_t(1.772 * U), int64_t(0), Largest));
}

inline const OPJ_INT32* PlaneRow(const TJ2kPlane& Plane, int32_t Y)
{
    return Plane.Data + size_t(Plane.Rows[size_t(Y)]) * Plane.Width;
}

inline uint8_t Clamp8(int32_t V)
{
    return uint8_t(std::clamp(V, 0, 255));
}

}  // namespace

void J2kWriteRows(const TJ2kLayout& Layout, const TJ2kPlane* Planes, const TJ2kPlane* Alpha, int32_t First,
                  int32_t Count, uint8_t* Rows, int64_t RowStride, uint8_t* AlphaRows, int64_t AlphaStride)
{
    const int32_t Width = int32_t(Layout.Width);
    const int32_t End = int32_t(std::min<int64_t>(Layout.Height, int64_t(First) + Count));
    bool Plain = Layout.Model == TJ2kModel::Rgb;
    for (int32_t I = 0; I < 3 && Plain; ++I)
        Plain = Planes[I].Identity && Planes[I].Precision == 8 && Planes[I].Offset == 0;
    for (int32_t Y = std::max(First, 0); Y < End; ++Y) {
        uint8_t* Out = Rows + (Y - First) * RowStride;
        if (Layout.Model == TJ2kModel::Grey) {
            const OPJ_INT32* G = PlaneRow(Planes[0], Y);
            if (Layout.OneBit) {
                std::memset(Out, 0, size_t((Width + 7) / 8));
                for (int32_t X = 0; X < Width; ++X)
                    if (Unsigned(Planes[0], G, X) != 0)
                        Out[X >> 3] |= uint8_t(0x80 >> (X & 7));
            } else {
                for (int32_t X = 0; X < Width; ++X) {
                    const uint8_t V = Sample8(Planes[0], G, X);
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
            if (Layout.Model == TJ2kModel::Rgb) {
                for (int32_t X = 0; X < Width; ++X) {
                    Out[X * 3] = Sample8(Planes[2], C, X);
                    Out[X * 3 + 1] = Sample8(Planes[1], B, X);
                    Out[X * 3 + 2] = Sample8(Planes[0], A, X);
                }
            } else {
                for (int32_t X = 0; X < Width; ++X) {
                    int32_t Rgb[3];
                    YCbCrToRgb(Planes, Unsigned(Planes[0], A, X), Unsigned(Planes[1], B, X), Unsigned(Planes[2], C, X),
                               Rgb);
                    Out[X * 3] = To8(Planes[0], Rgb[2]);
                    Out[X * 3 + 1] = To8(Planes[0], Rgb[1]);
                    Out[X * 3 + 2] = To8(Planes[0], Rgb[0]);
                }
            }
        }
        if (Alpha != nullptr && AlphaRows != nullptr) {
            uint8_t* AlphaRow = AlphaRows + (Y - First) * AlphaStride;
            const OPJ_INT32* Source = PlaneRow(*Alpha, Y);
            for (int32_t X = 0; X < Width; ++X)
                AlphaRow[X] = Sample8(*Alpha, Source, X);
        }
    }
}
