// The walk of a WMF's records to its first drawing and the window in force
// there.

#include "io/metafile/wmf_frame.h"

#include <algorithm>

#include "io/bmp/bmp_layout.h"

namespace {

constexpr uint16_t SetWindowOrg = 0x020B;
constexpr uint16_t SetWindowExt = 0x020C;

int16_t Get16s(const uint8_t* P)
{
    return int16_t(BmpGet16(P));
}

// Records that only set up the device context (mapping, objects, colours,
// modes, clipping, the current position) and draw nothing: the picture is
// placed by the mapping in force after them, which the drawing sees.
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
