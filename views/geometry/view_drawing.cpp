#include "views/geometry/view_drawing.h"

#include <algorithm>

#include "platform/graphics/blend_paint.h"
#include "views/canvas/iegdiplus.h"

namespace {

// The hint box's colours: light yellow at half opacity, its frame's grey.
constexpr TColor kHintFill = 0x60FFFF;
constexpr uint8_t kHintFillAlpha = 128;
constexpr TColor kHintShadow = 0x808080;
// The navigator's dimming.
constexpr uint8_t kDimAlpha = 150;

// Fills (Left, Top)-(Right, Bottom) by the antialiasing layer's rectangle
// rule: a width of Right - Left - 1 from Left. Nothing when the corners
// come inverted, which only a rectangle outside the area gives.
void FillLayerRect(TCanvas& Canvas, int64_t Left, int64_t Top, int64_t Right, int64_t Bottom, TColor Color,
                   uint8_t Alpha, bool Antialias)
{
    const int64_t W = Right - Left - 1, H = Bottom - Top - 1;
    if (W <= 0 || H <= 0)
        return;
    FillRectBlended(Canvas, double(Left), double(Top), double(W), double(H), Color, Alpha, Antialias);
}

}  // namespace

void DrawFrame3D(TCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor TopLeftColor,
                 TColor BottomRightColor)
{
    TPen& Pen = *Canvas.Pen();
    Pen.SetMode(pmCopy);
    Pen.SetStyle(psSolid);
    Pen.SetWidth(1);
    Pen.SetColor(TopLeftColor);
    Canvas.MoveTo(X1, Y2);
    Canvas.LineTo(X1, Y1);
    Canvas.LineTo(X2, Y1);
    Pen.SetColor(BottomRightColor);
    Canvas.MoveTo(X1, Y2);
    Canvas.LineTo(X2, Y2);
    Canvas.LineTo(X2, Y1);
}

void DrawFrame3D(TIECanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor TopLeftColor,
                 TColor BottomRightColor)
{
    TIEPen& Pen = Canvas.Pen();
    Pen.SetMode(pmCopy);
    Pen.SetStyle(psSolid);
    Pen.SetColor(TopLeftColor);
    Canvas.MoveTo(X1, Y2);
    Canvas.LineTo(X1, Y1);
    Canvas.LineTo(X2, Y1);
    Pen.SetColor(BottomRightColor);
    Canvas.MoveTo(X1, Y2);
    Canvas.LineTo(X2, Y2);
    Canvas.LineTo(X2, Y1);
}

void DrawTextBoxSaving(TCanvas& Canvas, int32_t& X, int32_t& Y, const std::string& Text, const TFont& Font,
                       const TBrush& Brush, TBitmap& SaveBitmap, int32_t MaxX, int32_t MaxY, TColor TopLeftColor,
                       TColor BottomRightColor)
{
    Canvas.Font()->Assign(Font);
    Canvas.Brush()->Assign(Brush);
    const int32_t W = Canvas.TextWidth(Text) + 12;
    const int32_t H = Canvas.TextHeight(Text) + 12;
    X = std::min(std::max(X, 0), MaxX - W - 1);
    Y = std::min(std::max(Y, 0), MaxY - H - 1);

    SaveBitmap.SetPixelFormat(pf24bit);
    SaveBitmap.SetSize(W, H);
    SaveBitmap.Canvas()->SetCopyMode(cmSrcCopy);
    SaveBitmap.Canvas()->CopyRect(Rect(0, 0, W, H), Canvas, Rect(X, Y, X + W, Y + H));

    Canvas.FillRect(Rect(X + 6, Y + 6, X + W, Y + H));
    DrawFrame3D(Canvas, X + 6, Y + 6, X + W - 1, Y + H - 1, TopLeftColor, BottomRightColor);
    Canvas.TextOut(X + 9, Y + 9, Text);
}

void DrawHintBox(TCanvas& Canvas, int32_t& X, int32_t& Y, const std::string& Text, const std::string& Template)
{
    TFont& Font = *Canvas.Font();
    Font.SetName("Arial");
    Font.SetSize(9);
    Font.SetColor(clBlack);
    Canvas.Brush()->SetColor(kHintFill);
    Canvas.Brush()->SetStyle(bsSolid);

    const int32_t W = std::max(Canvas.TextWidth(Template) + 12, Canvas.TextWidth(Text) + 12);
    const int32_t H = Canvas.TextHeight(Text) + 12;
    X = std::max(X, 0);
    Y = std::max(Y, 0);

    FillLayerRect(Canvas, int64_t(X) + 6, int64_t(Y) + 6, int64_t(X) + W, int64_t(Y) + H, kHintFill, kHintFillAlpha,
                  true);
    // The frame as the antialiasing layer draws it: lines between pixel
    // centres, ends included, in the canvas pen's width.
    const double X1 = double(X) + 6, Y1 = double(Y) + 6, X2 = double(X) + W - 1, Y2 = double(Y) + H - 1;
    const double PenWidth = Canvas.Pen()->Width();
    DrawLineBlended(Canvas, X1, Y2, X1, Y1, PenWidth, clWhite, 255, true);
    DrawLineBlended(Canvas, X1, Y1, X2, Y1, PenWidth, clWhite, 255, true);
    DrawLineBlended(Canvas, X1, Y2, X2, Y2, PenWidth, kHintShadow, 255, true);
    DrawLineBlended(Canvas, X2, Y2, X2, Y1, PenWidth, kHintShadow, 255, true);

    Canvas.Brush()->SetStyle(bsClear);
    Canvas.TextOut(X + 9, Y + 9, Text);
}

void DimOutsideRect(TCanvas& Canvas, int32_t AreaLeft, int32_t AreaTop, int32_t AreaWidth, int32_t AreaHeight,
                    int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    if (Left >= Right || Top >= Bottom)
        return;
    const int64_t AreaBottom = int64_t(AreaTop) + AreaHeight + 1;
    const int64_t AreaRight = int64_t(AreaLeft) + AreaWidth + 1;
    // Left, right, top and bottom strips; the layer's rectangle rule makes
    // them meet without overlapping, so each pixel darkens once. A
    // rectangle reaching out of the area darkens nothing outside it.
    auto Strip = [&](int64_t L, int64_t T, int64_t R, int64_t B) {
        FillLayerRect(Canvas, std::max<int64_t>(L, AreaLeft), std::max<int64_t>(T, AreaTop), std::min(R, AreaRight),
                      std::min(B, AreaBottom), clBlack, kDimAlpha, false);
    };
    Strip(AreaLeft, AreaTop, int64_t(Left) + 2, AreaBottom);
    Strip(Right, AreaTop, AreaRight, AreaBottom);
    Strip(int64_t(Left) + 1, AreaTop, int64_t(Right) + 1, int64_t(Top) + 2);
    Strip(int64_t(Left) + 1, int64_t(Bottom) + 1, int64_t(Right) + 1, AreaBottom);
}
