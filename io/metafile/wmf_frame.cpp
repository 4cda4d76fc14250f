// The WMF picture's rectangle in libwmf's device units, found by planting
// two pixel records before the first drawing record.

#include "io/metafile/wmf_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "io/bmp/bmp_layout.h"

namespace {

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableHeaderSize = 22;
constexpr size_t WmfHeaderSize = 18;
constexpr uint16_t SetWindowOrg = 0x020B;
constexpr uint16_t SetWindowExt = 0x020C;
constexpr uint16_t SetPixel = 0x041F;
constexpr uint16_t IntersectClipRect = 0x0416;
constexpr uint32_t ClipWords = 7;

int16_t Get16s(const uint8_t* P)
{
    return int16_t(BmpGet16(P));
}

// Records that only set up the device context (mapping, objects, colours,
// modes, clipping, the current position) and draw nothing: the probes go
// after them, so that they see the mapping the drawing sees.
bool SetsUpOnly(uint16_t Function)
{
    switch (Function) {
    case 0x0103:  // SetMapMode
    case 0x020B:  // SetWindowOrg
    case 0x020C:  // SetWindowExt
    case 0x020D:  // SetViewportOrg
    case 0x020E:  // SetViewportExt
    case 0x020F:  // OffsetWindowOrg
    case 0x0211:  // OffsetViewportOrg
    case 0x0410:  // ScaleWindowExt
    case 0x0412:  // ScaleViewportExt
    case 0x0102:  // SetBkMode
    case 0x0104:  // SetROP2
    case 0x0105:  // SetRelAbs
    case 0x0106:  // SetPolyFillMode
    case 0x0107:  // SetStretchBltMode
    case 0x0108:  // SetTextCharExtra
    case 0x0201:  // SetBkColor
    case 0x0209:  // SetTextColor
    case 0x020A:  // SetTextJustification
    case 0x012E:  // SetTextAlign
    case 0x0231:  // SetMapperFlags
    case 0x001E:  // SaveDC
    case 0x0127:  // RestoreDC
    case 0x012D:  // SelectObject
    case 0x01F0:  // DeleteObject
    case 0x0234:  // SelectPalette
    case 0x0035:  // RealizePalette
    case 0x0037:  // SetPalEntries
    case 0x0139:  // ResizePalette
    case 0x0436:  // AnimatePalette
    case 0x00F7:  // CreatePalette
    case 0x01F9:  // CreatePatternBrush
    case 0x0142:  // DibCreatePatternBrush
    case 0x02FA:  // CreatePenIndirect
    case 0x02FB:  // CreateFontIndirect
    case 0x02FC:  // CreateBrushIndirect
    case 0x06FF:  // CreateRegion
    case 0x0626:  // Escape
    case 0x0214:  // MoveTo
    case 0x0415:  // ExcludeClipRect
    case 0x0416:  // IntersectClipRect
    case 0x012C:  // SelectClipRegion
    case 0x0220:  // OffsetClipRgn
        return true;
    default:
        return false;
    }
}

bool FitsShort(int64_t V)
{
    return V >= std::numeric_limits<int16_t>::min() && V <= std::numeric_limits<int16_t>::max();
}

// A probe point from From towards To that fits the records' 16-bit
// coordinates: To itself, else the point half, a quarter, ... of the way.
int32_t Towards(int32_t From, int32_t To)
{
    int64_t Step = int64_t(To) - From;
    while (!FitsShort(From + Step))
        Step /= 2;
    return int32_t(From + Step);
}

}  // namespace

bool WmfWalkToFirstDrawing(const uint8_t* Data, size_t Size, size_t At, TWmfWalk& Walk)
{
    Walk = TWmfWalk{};
    bool Found = false;
    while (At + 6 <= Size) {
        const uint64_t Words = BmpGet32(Data + At);
        const uint16_t Function = BmpGet16(Data + At + 4);
        if (Words < 3 || Words * 2 > Size - At)
            break;
        if (!Found && !SetsUpOnly(Function)) {
            Found = true;
            Walk.FirstDrawing = At;
        }
        if (Function == 0)
            break;
        if ((Function == SetWindowOrg || Function == SetWindowExt) && Words >= 5) {
            const int32_t Y = Get16s(Data + At + 6), X = Get16s(Data + At + 8);
            if (Function == SetWindowOrg && !Found) {
                Walk.OrgX = X;
                Walk.OrgY = Y;
            } else if (Function == SetWindowExt && (!Found || !Walk.HaveExt)) {
                Walk.ExtX = X;
                Walk.ExtY = Y;
                Walk.HaveExt = true;
            }
        }
        if (Found && Walk.HaveExt)
            break;
        At += size_t(Words * 2);
    }
    if (!Found)
        Walk.FirstDrawing = std::min(At, Size);
    return Walk.HaveExt;
}

bool WmfPlantFrameProbes(const uint8_t* Data, size_t Size, TWmfFrame& Frame)
{
    Frame = TWmfFrame{};
    if (Data == nullptr)
        return false;
    const bool Placeable = Size >= 4 && BmpGet32(Data) == PlaceableKey;
    const size_t HeaderAt = Placeable ? PlaceableHeaderSize : 0;
    if (Size < HeaderAt + WmfHeaderSize)
        return false;
    TWmfWalk Walk;
    WmfWalkToFirstDrawing(Data, Size, HeaderAt + WmfHeaderSize, Walk);
    const size_t ProbeAt = Walk.FirstDrawing;

    if (Placeable) {
        Frame.Left = Get16s(Data + 6);
        Frame.Top = Get16s(Data + 8);
        Frame.Right = Get16s(Data + 10);
        Frame.Bottom = Get16s(Data + 12);
    } else if (Walk.HaveExt) {
        Frame.Left = Walk.OrgX;
        Frame.Top = Walk.OrgY;
        Frame.Right = Walk.OrgX + Walk.ExtX;
        Frame.Bottom = Walk.OrgY + Walk.ExtY;
    } else {
        return false;
    }
    if (Frame.Left == Frame.Right || Frame.Top == Frame.Bottom)
        return false;
    Frame.AX = Frame.Left;
    Frame.AY = Frame.Top;
    Frame.BX = Towards(Frame.Left, Frame.Right);
    Frame.BY = Towards(Frame.Top, Frame.Bottom);

    // Two SetPixel records (colour, y, x), black.
    uint8_t Probes[2 * WmfProbeWords * 2] = {};
    const int32_t Points[2][2] = {{Frame.AX, Frame.AY}, {Frame.BX, Frame.BY}};
    for (int i = 0; i < 2; ++i) {
        uint8_t* R = Probes + i * WmfProbeWords * 2;
        BmpPut32(R, WmfProbeWords);
        BmpPut16(R + 4, SetPixel);
        BmpPut16(R + 10, uint32_t(Points[i][1]));
        BmpPut16(R + 12, uint32_t(Points[i][0]));
    }
    Frame.Data.reserve(Size + sizeof Probes);
    Frame.Data.assign(Data, Data + ProbeAt);
    Frame.Data.insert(Frame.Data.end(), Probes, Probes + sizeof Probes);
    Frame.Data.insert(Frame.Data.end(), Data + ProbeAt, Data + Size);
    // The header's file size and largest record, in words.
    uint8_t* Header = Frame.Data.data() + HeaderAt;
    BmpPut32(Header + 6, BmpGet32(Header + 6) + 2 * WmfProbeWords);
    BmpPut32(Header + 12, std::max(BmpGet32(Header + 12), WmfProbeWords));
    return true;
}

bool WmfPlantWholeClip(std::vector<uint8_t>& Data)
{
    const size_t HeaderAt = Data.size() >= 4 && BmpGet32(Data.data()) == PlaceableKey ? PlaceableHeaderSize : 0;
    if (Data.size() < HeaderAt + WmfHeaderSize)
        return false;
    // IntersectClipRect: bottom, right, top, left.
    uint8_t Clip[ClipWords * 2] = {};
    BmpPut32(Clip, ClipWords);
    BmpPut16(Clip + 4, IntersectClipRect);
    BmpPut16(Clip + 6, uint32_t(std::numeric_limits<int16_t>::max()));
    BmpPut16(Clip + 8, uint32_t(std::numeric_limits<int16_t>::max()));
    BmpPut16(Clip + 10, uint32_t(std::numeric_limits<int16_t>::min()));
    BmpPut16(Clip + 12, uint32_t(std::numeric_limits<int16_t>::min()));
    const size_t At = HeaderAt + WmfHeaderSize;
    Data.insert(Data.begin() + ptrdiff_t(At), Clip, Clip + sizeof Clip);
    uint8_t* Header = Data.data() + HeaderAt;
    BmpPut32(Header + 6, BmpGet32(Header + 6) + ClipWords);
    BmpPut32(Header + 12, std::max(BmpGet32(Header + 12), ClipWords));
    return true;
}

bool WmfFrameOnDevice(const TWmfFrame& Frame, double DevAX, double DevAY, double DevBX, double DevBY, double& X,
                      double& Y, double& W, double& H)
{
    if (Frame.BX == Frame.AX || Frame.BY == Frame.AY)
        return false;
    // Device = A's device point + scale x (logical - A), on each axis.
    const double ScaleX = (DevBX - DevAX) / (double(Frame.BX) - Frame.AX);
    const double ScaleY = (DevBY - DevAY) / (double(Frame.BY) - Frame.AY);
    const double X0 = DevAX, X1 = DevAX + ScaleX * (double(Frame.Right) - Frame.AX);
    const double Y0 = DevAY, Y1 = DevAY + ScaleY * (double(Frame.Bottom) - Frame.AY);
    X = std::min(X0, X1);
    Y = std::min(Y0, Y1);
    W = std::abs(X1 - X0);
    H = std::abs(Y1 - Y0);
    return std::isfinite(X) && std::isfinite(Y) && std::isfinite(W) && std::isfinite(H) && W > 0 && H > 0;
}
