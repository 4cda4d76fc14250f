// The bar painters of the progress bar: traditional, gradient and LED.

#include <algorithm>

#include "controls/RzGrafx.h"
#include "controls/RzPrgres.h"
#include "platform/canvas.h"

std::string PercentText(uint16_t Percent, bool ShowPercent)
{
    return ShowPercent ? std::to_string(Percent) + "%" : std::string();
}

namespace {
// Where the percent text goes: centred on R.Right div 2 (not on the middle
// of R, as the kit has always placed it), vertically centred on the height
// of "X".
TPoint PercentTextOrigin(TCanvas& Canvas, const TRect& R)
{
    return {R.Right / 2, R.Top + (R.Height() - Canvas.TextHeight("X")) / 2};
}

// Draws Text at Origin clipped to Part; Brush decides whether Part is
// filled first.
void TextInPart(TCanvas& Canvas, const TRect& Part, const TPoint& Origin, const std::string& Text, TColor TextColor)
{
    Canvas.Font()->SetColor(TextColor);
    Canvas.TextRect(Part, Origin.X, Origin.Y, Text);
}
}  // namespace

void DrawTraditionalBar(TCanvas& Canvas, const TRect& Bounds, uint16_t Percent, TOrientation Orientation,
                        TColor BackColor, TColor BarColor, bool ShowPercent)
{
    const TRect filled = FilledBarRect(Bounds, Percent, Orientation);
    const TRect rest = RemainingBarRect(Bounds, filled, Orientation);
    const std::string text = PercentText(Percent, ShowPercent);
    const uint32_t savedAlign = Canvas.TextAlign();
    Canvas.SetTextAlign(TA_CENTER | TA_TOP);
    const TPoint origin = PercentTextOrigin(Canvas, Bounds);

    // The opaque text call fills its rectangle, so both parts are painted
    // even without text.
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(BarColor);
    TextInPart(Canvas, filled, origin, text, BackColor);
    Canvas.Brush()->SetColor(BackColor);
    TextInPart(Canvas, rest, origin, text, BarColor);
    Canvas.SetTextAlign(savedAlign);
}

void DrawGradientBar(TCanvas& Canvas, const TRect& Bounds, uint16_t Percent, TOrientation Orientation,
                     TColor BackColor, TColor BackColorStop, TColor BarColor, TColor BarColorStop,
                     TGradientDirection Direction, bool ShowPercent)
{
    const TRect filled = FilledBarRect(Bounds, Percent, Orientation);
    const TRect rest = RemainingBarRect(Bounds, filled, Orientation);
    const std::string text = PercentText(Percent, ShowPercent);
    const uint32_t savedAlign = Canvas.TextAlign();
    Canvas.SetTextAlign(TA_CENTER | TA_TOP);
    const TPoint origin = PercentTextOrigin(Canvas, Bounds);

    PaintGradientRect(Canvas, filled, Direction, BarColor, BarColorStop, 1);
    Canvas.Brush()->SetStyle(bsClear);
    TextInPart(Canvas, filled, origin, text, BackColor);
    PaintGradientRect(Canvas, rest, Direction, BackColor, BackColorStop, 1);
    Canvas.Brush()->SetStyle(bsClear);
    TextInPart(Canvas, rest, origin, text, BarColor);
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.SetTextAlign(savedAlign);
}

void DrawLEDBar(TCanvas& Canvas, const TRect& Bounds, uint16_t Percent, TOrientation Orientation,
                TColor BackColor, TColor BarColor, int32_t NumSegments)
{
    const TRect& R = Bounds;
    const bool vertical = Orientation == orVertical;
    const int32_t length = std::max(vertical ? R.Height() : R.Width(), 0);
    const TRzLEDLayout layout = LEDLayout(length, NumSegments);
    const int32_t margin = layout.Margin;

    // The end margins. With a clear pen a rectangle fills up to one pixel
    // before its right and bottom edges.
    Canvas.Pen()->SetStyle(psClear);
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(BackColor);
    if (vertical) {
        Canvas.Rectangle(R.Left, R.Top, R.Right + 1, R.Top + margin + 1);
        Canvas.Rectangle(R.Left, R.Bottom - margin - 1, R.Right + 1, R.Bottom + 1);
    } else {
        Canvas.Rectangle(R.Left, R.Top, R.Left + margin + 1, R.Bottom + 1);
        Canvas.Rectangle(R.Right - margin - 1, R.Top, R.Right + 1, R.Bottom + 1);
    }

    // The BackColor outline of each segment forms the gaps between them.
    Canvas.Pen()->SetStyle(psSolid);
    Canvas.Pen()->SetColor(BackColor);
    const int32_t lit = LitSegments(Percent, layout.Count);
    for (int32_t i = 1; i <= layout.Count; ++i) {
        Canvas.Brush()->SetColor(i <= lit ? BarColor : BackColor);
        if (vertical) {
            const int32_t y = R.Top + margin + layout.Size * (layout.Count - i);
            Canvas.Rectangle(R.Left, y, R.Right, y + layout.Size);
        } else {
            const int32_t x = R.Left + margin + layout.Size * (i - 1);
            Canvas.Rectangle(x, R.Top, x + layout.Size, R.Bottom);
        }
    }
}
