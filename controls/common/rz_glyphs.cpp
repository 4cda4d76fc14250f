// The small drop-down and arrow glyphs of combo boxes, spin buttons and
// control buttons.

#include <vector>

#include "controls/common/RzCommon.h"
#include "platform/graphics/canvas.h"

namespace {

// The XP look samples the themed drop-down button for its glyph colour; the
// platform draws no themed elements, so there is no sample and the glyph
// takes the classic black.
TColor GlyphColor(int32_t Style, bool Enabled)
{
    (void)Style;
    if (!Enabled)
        return clBtnShadow;
    return clBlack;
}

TPoint GlyphCentre(const TRect& Rect)
{
    TPoint C{Rect.Left + (Rect.Right - Rect.Left) / 2, Rect.Top + (Rect.Bottom - Rect.Top) / 2};
    if ((Rect.Bottom - Rect.Top) % 2 == 0)
        C.Y -= 1;
    return C;
}

// Fills the polygon with a clear pen in Color, restoring the brush colour
// and a solid pen afterwards.
void FillGlyph(TCanvas& Canvas, const std::vector<TPoint>& Points, TColor Color)
{
    const TColor SavedBrush = Canvas.Brush()->Color();
    Canvas.Brush()->SetColor(Color);
    Canvas.Pen()->SetStyle(psClear);
    Canvas.Polygon(Points);
    Canvas.Pen()->SetStyle(psSolid);
    Canvas.Brush()->SetColor(SavedBrush);
}

}  // namespace

void PaintDropDownGlyph(TCanvas& Canvas, const TRect& Rect, int32_t Style, bool Down, bool Enabled)
{
    TPoint C = GlyphCentre(Rect);
    int32_t cx = C.X, cy = C.Y + (Style == 1 ? 4 : 2);
    if (Down) {
        ++cx;
        ++cy;
    }
    std::vector<TPoint> P;
    if (Style == 1)
        P = {{cx, cy}, {cx - 4, cy - 5}, {cx - 3, cy - 7}, {cx, cy - 3}, {cx + 3, cy - 7}, {cx + 5, cy - 5}};
    else
        P = {{cx, cy}, {cx - 3, cy - 4}, {cx + 4, cy - 4}};
    FillGlyph(Canvas, P, GlyphColor(Style, Enabled));
}

void PaintArrowGlyph(TCanvas& Canvas, const TRect& Rect, int32_t Style, int32_t Direction, bool Down, bool Enabled)
{
    TPoint C = GlyphCentre(Rect);
    int32_t cx = C.X, cy = C.Y;
    if (Style == 1) {
        switch (Direction) {
        case 0: cy += 4; break;
        case 1: cy += 2; break;
        case 2: cx -= 1; break;
        case 3: cx -= 3; break;
        }
    } else {
        switch (Direction) {
        case 0:
        case 1: cy += 2; break;
        case 2:
        case 3: cx -= 2; break;
        }
    }
    if (Down && Enabled) {
        ++cx;
        ++cy;
    }
    std::vector<TPoint> P;
    if (Style == 1) {
        switch (Direction) {
        case 0: P = {{cx, cy - 5}, {cx + 4, cy}, {cx + 1, cy}, {cx, cy - 2}, {cx - 1, cy}, {cx - 4, cy}}; break;
        case 1: P = {{cx, cy}, {cx - 3, cy - 4}, {cx, cy - 4}, {cx, cy - 3}, {cx + 1, cy - 4}, {cx + 4, cy - 4}}; break;
        case 2: P = {{cx, cy}, {cx + 4, cy - 4}, {cx + 4, cy - 1}, {cx + 3, cy}, {cx + 4, cy + 1}, {cx + 4, cy + 4}}; break;
        case 3: P = {{cx + 4, cy}, {cx, cy + 4}, {cx, cy + 1}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy - 4}}; break;
        default: return;
        }
    } else {
        switch (Direction) {
        case 0: P = {{cx, cy - 5}, {cx + 4, cy}, {cx - 4, cy}}; break;
        case 1: P = {{cx, cy + 1}, {cx - 3, cy - 3}, {cx + 4, cy - 3}}; break;
        case 2: P = {{cx, cy}, {cx + 4, cy - 4}, {cx + 4, cy + 4}}; break;
        case 3: P = {{cx + 4, cy}, {cx, cy + 4}, {cx, cy - 4}}; break;
        default: return;
        }
    }
    FillGlyph(Canvas, P, GlyphColor(Style, Enabled));
}
