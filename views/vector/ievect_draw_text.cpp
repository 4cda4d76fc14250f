// TVevuzIzVect: texts, memos, texts along curves and the labels of
// labelled lines.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/geometry/vector_geometry.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"
#include "platform/windowing/controls/edit_control.h"
#include "views/canvas/iegdiplus.h"
#include "views/text/ietextc.h"
#include "views/vector/ievect.h"
#include "views/vector/ievect_draw_parts.h"

namespace {

// Text heights past this are no text anyone reads; larger ones only cost.
constexpr double MaxTextHeight = 4096;

double EscapementRadians(const LOGFONTA* Font)
{
    // The remainder keeps the sign of lfEscapement. A value of 900 gives 90 degrees, about 1.5708;
    // an object without a font is upright.
    return Font != nullptr ? double(Font->lfEscapement % 3600) / 10 * std::numbers::pi / 180 : 0.0;
}

}  // namespace

void TVevuzIzVect::SelectObjFont(TCanvas& Canvas, const LOGFONTA* Font, double Zoom, int32_t ZeroHeight,
                                 TColor Color, uint8_t TextQuality)
{
    // An object's text quality indexes the platform's font qualities:
    // antialiased, the two ClearType ones, default, draft, whole pixels, proof.
    static constexpr uint8_t FontQualities[7] = {4, 5, 6, 0, 1, 3, 2};
    TFont& F = *Canvas.Font();
    std::string Face;
    // The face name may fill its array without a terminating zero, so the length is bounded by the
    // array.
    if (Font != nullptr)
        Face.assign(Font->lfFaceName, strnlen(Font->lfFaceName, sizeof Font->lfFaceName));
    F.SetName(Face.empty() ? "Arial" : Face);
    // The sign of lfHeight is kept, since in a LOGFONT a negative height means character height
    // and a positive one cell height.
    const double Height = Font != nullptr ? double(Font->lfHeight) * HoldZoom(Zoom) : -13 * HoldZoom(Zoom);
    int32_t H = int32_t(std::clamp(std::trunc(Height), -MaxTextHeight, MaxTextHeight));
    // Reached for a stored height of 0 and also when a small zoom cuts the height to 0, such as
    // -13 * 0.05. DrawTextObject passes the box height here and DrawLineLabel 13; the clamp turns
    // a zero or negative box height into 1.
    if (H == 0)
        H = int32_t(std::clamp<int64_t>(ZeroHeight, 1, int64_t(MaxTextHeight)));
    F.SetHeight(H);
    F.SetStyle(LogFontStyles(Font));
    F.SetOrientation(Font != nullptr ? Font->lfEscapement % 3600 : 0);
    F.SetColor(Color);
    // An unknown quality falls back to the first entry, so the index cannot leave the table.
    F.SetQuality(FontQualities[TextQuality < 7 ? TextQuality : 0]);
}

void TVevuzIzVect::DrawTextObject(TIECanvas& Canvas, TVectObject& Obj, int32_t hobj, const TRect& Dest, double ZoomX,
                                  double ZoomY, bool DrawingAlpha, TRect& Bounds)
{
    // The test for a negative handle keeps an object drawn without one from matching an edit index
    // that is negative too.
    if (hobj >= 0 && hobj == FTextEditIndex) {
        // The editor shows the text; the object only frames it.
        Canvas.Brush().SetStyle(bsClear);
        Canvas.Rectangle(Dest.Left - 1, Dest.Top - 1, Dest.Right + 1, Dest.Bottom + 1);
        GrowBounds(Bounds, Dest.Left - 1, Dest.Top - 1);
        GrowBounds(Bounds, Dest.Right + 1, Dest.Bottom + 1);
        return;
    }
    // Memos leave before the test for empty text, so an empty memo still reaches DrawMemo.
    if (Obj.Kind == vokMemo) {
        DrawMemo(Canvas, Obj, Dest, ZoomY, DrawingAlpha);
        return;
    }
    if (Obj.Text.empty())
        return;
    TCanvas& C = Canvas.Handle();
    const LOGFONTA* Font = Obj.Font ? &*Obj.Font : nullptr;
    const int32_t BoxW = Dest.Right - Dest.Left, BoxH = Dest.Bottom - Dest.Top;
    // The font must be selected before anything is measured: TextWidth and TextHeight below, and
    // the glyph sizes in DrawCurveText, depend on it.
    SelectObjFont(C, Font, ZoomY, BoxH, Obj.PenColor, Obj.TextQuality);
    if (Obj.CurveCount() != 0) {
        DrawCurveText(Canvas, Obj, Dest, Bounds);
        return;
    }
    const std::string Text = U32ToUtf8(Obj.Text);
    const int32_t TW = C.TextWidth(Text), TH = C.TextHeight(Text);
    const double A = EscapementRadians(Font);
    // The frame is drawn with whatever pen and brush the canvas holds at this point, before the
    // brush is cleared for the text.
    Canvas.Rectangle(Dest.Left, Dest.Top, Dest.Right, Dest.Bottom);
    // Only left and right aligned texts with a visible pen are moved off the frame: a zoom of 2
    // and a pen of 1 give 2 * (1 + 1) = 4 pixels.
    const int32_t Allowance =
        Obj.PenStyle != psClear && Obj.TextAlign <= 1 ? Round(ZoomX * (double(Obj.PenWidth) + 1)) : 0;
    const TPoint Off = TextOffsetInBox(Obj.TextAlign, A, TW, TH, BoxW, BoxH, Allowance);
    // A clear brush lets the text go out without a filled background; the old style is put back
    // afterwards for later drawing.
    const TBrushStyle Style = C.Brush()->Style();
    C.Brush()->SetStyle(bsClear);
    // The sum is taken in long double, so a far out box edge plus the offset is held in range
    // instead of overflowing 32 bits.
    const int32_t X = HoldDrawable((long double)Dest.Left + Off.X), Y = HoldDrawable((long double)Dest.Top + Off.Y);
    if (!FMeasuringOnly)
        C.TextOut(X, Y, Text);
    C.Brush()->SetStyle(Style);
    // The turned text's box round its origin.
    const double S = std::sin(A), Co = std::cos(A);
    // The corners are the origin, the end of the width, the far corner and the end of the height.
    // At 90 degrees a 40 by 10 text gives (0,0), (0,-40), (10,-40), (10,0), so it runs upwards.
    const double CX[4] = {0, TW * Co, TW * Co + TH * S, TH * S};
    const double CY[4] = {0, -TW * S, -TW * S + TH * Co, TH * Co};
    for (int I = 0; I < 4; ++I)
        GrowBounds(Bounds, HoldDrawable(X + CX[I]), HoldDrawable(Y + CY[I]));
}

void TVevuzIzVect::DrawCurveText(TIECanvas& Canvas, TVectObject& Obj, const TRect& Dest, TRect& Bounds)
{
    TCanvas& C = Canvas.Handle();
    const double W = double(Dest.Right) - Dest.Left, H = double(Dest.Bottom) - Dest.Top;
    std::vector<std::array<double, 2>> Path;
    Path.reserve(Obj.CurvePoints.size());
    for (const TVectCurvePoint& P : Obj.CurvePoints) {
        const double X = W * P.X, Y = H * P.Y;
        // Curve points are fractions of the box, scaled here to pixels relative to its corner. NaN
        // and infinities become 0 and the rest is held in range, so the lengths summed in
        // WalkCurve stay finite.
        Path.push_back({std::isfinite(X) ? std::clamp(X, -double(VectDrawLimit), double(VectDrawLimit)) : 0.0,
                        std::isfinite(Y) ? std::clamp(Y, -double(VectDrawLimit), double(VectDrawLimit)) : 0.0});
    }
    const uint32_t SavedAlign = C.TextAlign();
    const TBrushStyle Style = C.Brush()->Style();
    // Each letter is centred on its path point and stands on it with its baseline.
    C.SetTextAlign(TA_BASELINE | TA_CENTER);
    C.Brush()->SetStyle(bsClear);
    // The walk counts the characters of the 32-bit text, so L.Index is a valid index into Obj.Text
    // and a letter is never split into UTF-8 bytes.
    for (const TCurveLetter& L : WalkCurve(Path, Obj.Text.size()))
        DrawRotatedChar(Canvas, Dest, Obj.Text[L.Index], L.FromX, L.FromY, L.ToX, L.ToY, Obj.CurveCharAngle, Bounds);
    C.Brush()->SetStyle(Style);
    C.SetTextAlign(SavedAlign);
    // DrawRotatedChar leaves the font at the last letter's angle; it is set upright again here,
    // not to the angle SelectObjFont chose.
    C.Font()->SetOrientation(0);
}

void TVevuzIzVect::DrawRotatedChar(TIECanvas& Canvas, const TRect& Box, char32_t Ch, double FromX, double FromY,
                                   double ToX, double ToY, int32_t Angle, TRect& Bounds)
{
    TCanvas& C = Canvas.Handle();
    // An Angle of -10 means that the letter follows its step of the path; any other value is a
    // fixed escapement for every letter.
    const int32_t Escapement = Angle == -10 ? LetterEscapement(FromX, FromY, ToX, ToY) : Angle;
    // Letters along a straight stretch share one angle, so the font is changed only when the angle
    // differs.
    if (C.Font()->Orientation() != Escapement)
        C.Font()->SetOrientation(Escapement);
    // FromX and FromY are relative to the box; its corner is added here.
    const int32_t X = HoldDrawable((long double)Box.Left + std::trunc(FromX));
    const int32_t Y = HoldDrawable((long double)Box.Top + std::trunc(FromY));
    if (!FMeasuringOnly)
        C.TextOut(X, Y, U32ToUtf8(std::u32string(1, Ch)));
    // Bounds grow in a measuring pass too, which skips only the output of the letter.
    const TRect G = GlyphExtent(C, Ch);
    GrowBounds(Bounds, HoldDrawable((long double)X + G.Left), HoldDrawable((long double)Y + G.Top));
    GrowBounds(Bounds, HoldDrawable((long double)X + G.Right), HoldDrawable((long double)Y + G.Bottom));
}

TRect TVevuzIzVect::GlyphExtent(TCanvas& Canvas, char32_t Ch)
{
    // The letter turns round its origin: whatever its angle, its black box
    // lies within its larger side of that point.
    const std::string S = U32ToUtf8(std::u32string(1, Ch));
    // A glyph 8 wide and 16 high gives a square reaching 16 to each side of the origin.
    const int32_t R = std::max(Canvas.TextWidth(S), Canvas.TextHeight(S));
    return TRect{-R, -R, R, R};
}

void TVevuzIzVect::DrawLineLabel(TIECanvas& Canvas, TVectObject& Obj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                 double Zoom, TRect& Bounds)
{
    if (Obj.Text.empty())
        return;
    // P is the end that carries the label and Q the other one; LineLabelBox uses Q only to choose
    // the side away from the line.
    const TPoint P = Obj.LabelPosition == 1 ? TPoint{X2, Y2} : TPoint{X1, Y1};
    const TPoint Q = Obj.LabelPosition == 1 ? TPoint{X1, Y1} : TPoint{X2, Y2};
    TCanvas& C = Canvas.Handle();
    const LOGFONTA* Font = Obj.Font ? &*Obj.Font : nullptr;
    SelectObjFont(C, Font, Zoom, 13, Obj.PenColor, Obj.TextQuality);
    const std::string Text = U32ToUtf8(Obj.Text);
    const int32_t TW = C.TextWidth(Text), TH = C.TextHeight(Text);
    const double A = EscapementRadians(Font);
    const TRect Box = LineLabelBox(P, Q, TW, TH);
    Canvas.Brush().SetColor(Obj.LabelBrushColor);
    // A stored style beyond the known ones is drawn solid rather than cast to a value outside the
    // enumeration.
    Canvas.Brush().SetStyle(Obj.LabelBrushStyle <= bsDiagCross ? TBrushStyle(Obj.LabelBrushStyle) : bsSolid);
    // The frame is a plain one-pixel pen, whatever the line's width, so it
    // stays off the text it holds.
    Canvas.Pen().SetColor(Obj.PenColor);
    Canvas.Pen().SetWidth(1);
    // Without a border the default case below still draws the rectangle, which then shows only its
    // filling.
    Canvas.Pen().SetStyle(Obj.LabelBorder != 0 ? psSolid : psClear);
    switch (Obj.LabelBorder) {
    case 2:
        Canvas.RoundRect(Box.Left, Box.Top, Box.Right + 1, Box.Bottom + 1, 10, 10);
        break;
    case 3:
        // The ellipse reaches one text height above and below the box, so it grows Bounds by
        // itself; the common growth at the end covers only the box. With a text height of 12 it
        // spans 36 pixels plus the exclusive edge.
        Canvas.Ellipse(Box.Left, Box.Top - TH, Box.Right + 1, Box.Bottom + TH + 1);
        GrowBounds(Bounds, Box.Left, Box.Top - TH);
        GrowBounds(Bounds, Box.Right + 1, Box.Bottom + TH + 1);
        break;
    default:
        Canvas.Rectangle(Box.Left, Box.Top, Box.Right + 1, Box.Bottom + 1);
        break;
    }
    // The box has exactly the text's size, so at angle 0 the offset is 0 for every alignment; only
    // a turned text is moved.
    const TPoint Off = TextOffsetInBox(Obj.TextAlign, A, TW, TH, Box.Right - Box.Left, Box.Bottom - Box.Top, 0);
    const TBrushStyle Style = C.Brush()->Style();
    C.Brush()->SetStyle(bsClear);
    if (!FMeasuringOnly)
        C.TextOut(Box.Left + Off.X, Box.Top + Off.Y, Text);
    C.Brush()->SetStyle(Style);
    GrowBounds(Bounds, Box.Left, Box.Top);
    GrowBounds(Bounds, Box.Right + 1, Box.Bottom + 1);
    // The box in bitmap pixels, for hit-testing.
    Obj.LabelBox = DestRectToBitmap(Box);
}

void TVevuzIzVect::DrawMemo(TIECanvas& Canvas, TVectObject& Obj, const TRect& Dest, double Zoom, bool DrawingAlpha)
{
    // The layout works in 32 bits at the zoom: sides are held far below.
    constexpr int64_t MaxSide = int64_t(1) << 20;
    // The sides come from the object's own coordinates, both ends included, and not from Dest: the
    // control applies the zoom itself. They are widened to 64 bits before subtracting.
    const int64_t W = std::min(std::abs(int64_t(Obj.X2) - Obj.X1) + 1, MaxSide);
    const int64_t H = std::min(std::abs(int64_t(Obj.Y2) - Obj.Y1) + 1, MaxSide);
    // A memo is not laid out in a measuring pass, and nothing is added to the bounds here.
    if (FMeasuringOnly)
        return;
    TIETextControl Control(nullptr);
    PutMemoIntoControl(Obj, Control);
    Control.SetZoom(HoldZoom(Zoom));
    for (int I = 0; I < 4; ++I)
        Control.Margins[I] = std::isfinite(Obj.MemoMargins[I]) ? Obj.MemoMargins[I] : 0.0;
    TFont& F = *Control.DefaultFont();
    const LOGFONTA* Font = Obj.Font ? &*Obj.Font : nullptr;
    std::string Face;
    if (Font != nullptr)
        Face.assign(Font->lfFaceName, strnlen(Font->lfFaceName, sizeof Font->lfFaceName));
    F.SetName(Face.empty() ? "Arial" : Face);
    F.SetStyle(LogFontStyles(Font));
    F.SetColor(Obj.PenColor);
    // The height is passed without the zoom, which SetZoom has already given to the control;
    // scaling it here would apply the zoom twice.
    F.SetHeight(Font != nullptr ? std::clamp(Font->lfHeight, -4096, 4096) : -13);
    Control.TextBrush()->SetColor(Obj.BrushColor);
    Control.TextBrush()->SetStyle(Obj.MemoBackStyle <= bsDiagCross ? TBrushStyle(Obj.MemoBackStyle) : bsSolid);
    Control.SetAlignment(Obj.TextAlign);
    Control.BackBrush()->SetColor(Obj.BrushColor);
    // An unknown style for the whole memo becomes clear, whereas one behind the characters becomes
    // solid.
    Control.BackBrush()->SetStyle(Obj.BrushStyle <= bsDiagCross ? TBrushStyle(Obj.BrushStyle) : bsClear);
    // The alpha of a memo is one grey: every character's own colours give
    // way to the canvas's.
    Control.KeepColors = DrawingAlpha;
    Control.AutoHeight = Obj.AutoSize != 0;
    Control.LineSpacing = Obj.MemoLineSpacing;
    Control.BorderPen()->SetColor(Obj.MemoBorderColor);
    Control.BorderPen()->SetStyle(Obj.MemoBorderStyle <= psInsideFrame ? TPenStyle(Obj.MemoBorderStyle) : psSolid);
    Control.FixedLineHeight = Obj.MemoLineHeight;
    // These are the canvas colours that replace the characters' own while the alpha is drawn.
    if (DrawingAlpha) {
        Canvas.Font()->SetColor(Obj.PenColor);
        Canvas.Handle().Brush()->SetColor(Obj.BrushColor);
    }
    // Dest may be mirrored, so the smaller coordinate on each axis is taken as the top left
    // corner.
    Control.LayoutAndDraw(Canvas, std::min(Dest.Left, Dest.Right), std::min(Dest.Top, Dest.Bottom), int32_t(W),
                          int32_t(H));
    // Counterpart of PutMemoIntoControl: it has to follow the layout and come before Control goes
    // out of scope.
    TakeMemoFromControl(Obj, Control);
}

TRect TVevuzIzVect::DestRectToBitmap(const TRect& R) const
{
    // Away from the screen, dividing by FDrawScale already gives bitmap pixels; on the screen it
    // gives view pixels, which still have to be mapped to the bitmap. FDrawScale must not be 0.
    if (!FDrawScreen)
        return TRect{R.Left / FDrawScale, R.Top / FDrawScale, R.Right / FDrawScale, R.Bottom / FDrawScale};
    return TRect{ScreenToBitmapX(R.Left / FDrawScale), ScreenToBitmapY(R.Top / FDrawScale),
                 ScreenToBitmapX(R.Right / FDrawScale), ScreenToBitmapY(R.Bottom / FDrawScale)};
}
