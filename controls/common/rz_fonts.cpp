// Font measures and turned fonts. Measuring uses a canvas without a surface,
// which only measures text.

#include "controls/common/RzCommon.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"

namespace {

TTextMetric MetricsOf(const TFont& Font)
{
    TCanvas Canvas;
    Canvas.Font()->Assign(Font);
    return Canvas.TextMetrics();
}

}  // namespace

std::unique_ptr<TFont> CreateAngledFont(const TFont& Font, int32_t Angle)
{
    // Height, styles (bold is the weight), character set, pitch and face
    // carry over; only the escapement is new.
    auto Result = std::make_unique<TFont>();
    Result->Assign(Font);
    Result->SetOrientation(Angle * 10);
    return Result;
}

bool FontIsTrueType(const TFont& Font)
{
    return (MetricsOf(Font).tmPitchAndFamily & TMPF_TRUETYPE) != 0;
}

int32_t FontLineHeight(const TFont& Font)
{
    return MetricsOf(Font).tmHeight + 2;
}

int32_t FontAverageCharWidth(const TFont& Font)
{
    TCanvas Canvas;
    Canvas.Font()->Assign(Font);
    return Round(Canvas.TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0);
}

TRect CenteredBox(const TRect& Rect, int32_t Width, int32_t Height)
{
    const int32_t Left = (Rect.Left + Rect.Right - Width) / 2;
    const int32_t Top = (Rect.Top + Rect.Bottom - Height) / 2;
    return Bounds(Left, Top, Width, Height);
}

int32_t CountCharOccurrences(char C, const std::string& S)
{
    int32_t Count = 0;
    for (char X : S)
        if (X == C)
            ++Count;
    return Count;
}
