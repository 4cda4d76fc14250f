// The bar painters of the progress bar: traditional, gradient and LED.

#include <algorithm>

#include "controls/common/RzGrafx.h"
#include "controls/progress/RzPrgres.h"
#include "platform/graphics/canvas.h"

std::string PercentText(uint16_t Percent, bool ShowPercent)
{
    return ShowPercent ? std::to_string(Percent) + "%" : std::string();
}

namespace {
// What the traditional and gradient bars share: the filled part and the
// rest, and the percent text, drawn into either part clipped to it. The
// text is centred on R.Right div 2 (not on the middle of R, as the kit has
// always placed it) and vertically on the height of "X"; the canvas keeps
// centre-top text alignment while the bar is drawn.
class TSplitBar {
public:
    TSplitBar(TCanvas& Canvas, const TRect& Bounds, uint16_t Percent, TOrientation Orientation, bool ShowPercent)
        : Filled(FilledBarRect(Bounds, Percent, Orientation)),
          Rest(RemainingBarRect(Bounds, Filled, Orientation)),
          FCanvas(Canvas),
          FSavedAlign(Canvas.TextAlign()),
          FText(PercentText(Percent, ShowPercent))
    {
        Canvas.SetTextAlign(TA_CENTER | TA_TOP);
        FOrigin = {Bounds.Right / 2, Bounds.Top + (Bounds.Height() - Canvas.TextHeight("X")) / 2};
    }
    ~TSplitBar() { FCanvas.SetTextAlign(FSavedAlign); }
    TSplitBar(const TSplitBar&) = delete;
    TSplitBar& operator=(const TSplitBar&) = delete;

    // The text in TextColor clipped to Part; the brush decides whether Part
    // is filled first.
    void DrawText(const TRect& Part, TColor TextColor)
    {
        FCanvas.Font()->SetColor(TextColor);
        FCanvas.TextRect(Part, FOrigin.X, FOrigin.Y, FText);
    }

    const TRect Filled;
    const TRect Rest;

private:
    TCanvas& FCanvas;
    const uint32_t FSavedAlign;
    const std::string FText;
    TPoint FOrigin;
};
}  // namespace

void DrawTraditionalBar(TCanvas& Canvas, const TRect& Bounds, uint16_t Percent, TOrientation Orientation,
                        TColor BackColor, TColor BarColor, bool ShowPercent)
{
    TSplitBar Bar(Canvas, Bounds, Percent, Orientation, ShowPercent);
    // The opaque text call fills its rectangle, so both parts are painted
    // even without text.
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(BarColor);
    Bar.DrawText(Bar.Filled, BackColor);
    Canvas.Brush()->SetColor(BackColor);
    Bar.DrawText(Bar.Rest, BarColor);
}

void DrawGradientBar(TCanvas& Canvas, const TRect& Bounds, uint16_t Percent, TOrientation Orientation,
                     TColor BackColor, TColor BackColorStop, TColor BarColor, TColor BarColorStop,
                     TGradientDirection Direction, bool ShowPercent)
{
    TSplitBar Bar(Canvas, Bounds, Percent, Orientation, ShowPercent);
    PaintGradientRect(Canvas, Bar.Filled, Direction, BarColor, BarColorStop, 1);
    Canvas.Brush()->SetStyle(bsClear);
    Bar.DrawText(Bar.Filled, BackColor);
    PaintGradientRect(Canvas, Bar.Rest, Direction, BackColor, BackColorStop, 1);
    Canvas.Brush()->SetStyle(bsClear);
    Bar.DrawText(Bar.Rest, BarColor);
    Canvas.Brush()->SetStyle(bsSolid);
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
