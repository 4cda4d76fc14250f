// Painting of the label: frames, then straight, turned or arched text in
// layers (the 3-D styles are copies of the text in other colours, offset).

#include <algorithm>
#include <cmath>
#include <numbers>

#include "controls/labels/RzLabel.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"

namespace {
// Indexed by the label's Alignment(), so the order must follow TAlignment: left, right, centre.
constexpr uint32_t kAlignmentFlags[] = {DT_LEFT, DT_RIGHT, DT_CENTER};

// The UTF-8 characters of Text, one string each.
std::vector<std::string> Characters(const std::string& Text)
{
    std::vector<std::string> Result;
    for (size_t i = 0; i < Text.size();) {
        const auto Lead = static_cast<unsigned char>(Text[i]);
        // The lead byte tells the length. A stray continuation byte counts as one character, so
        // the loop advances on malformed text too.
        size_t Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off at the end of the text yields just the bytes that are left.
        Length = std::min(Length, Text.size() - i);
        Result.push_back(Text.substr(i, Length));
        i += Length;
    }
    return Result;
}
}  // namespace

std::string TRzLabel::GetLabelText()
{
    return Caption();
}

void TRzLabel::DoDrawText(TRect& Rect, uint32_t Flags)
{
    if (Flags & DT_CALCRECT) {
        TLabel::DoDrawText(Rect, Flags);
        return;
    }
    // Callers other than TextFlags may not have set this flag; without it an ampersand would be
    // taken as an accelerator mark.
    if (!ShowAccelChar())
        Flags |= DT_NOPREFIX;
    Canvas()->DrawText(GetLabelText(), Rect, Flags);
}

uint32_t TRzLabel::TextFlags() const
{
    uint32_t Flags = kAlignmentFlags[Alignment()] | DT_EXPANDTABS;
    if (WordWrap())
        Flags |= DT_WORDBREAK;
    if (!ShowAccelChar())
        Flags |= DT_NOPREFIX;
    return Flags | EllipsisFlag();
}

uint32_t TRzLabel::EllipsisFlag() const
{
    switch (FCondenseCaption) {
    case ccAtEnd: return DT_END_ELLIPSIS;
    case ccWithinPath: return DT_PATH_ELLIPSIS;
    default: return 0;
    }
}

TRect TRzLabel::TextRect() const
{
    // A client area of 100 by 30 without frames, with a band of 2 and a margin of 3, leaves (5, 5)
    // to (95, 25).
    TRect T = ClientRect();
    ShrinkToContent(T, true);
    InflateRect(T, -FTextMargin, -FTextMargin);
    return T;
}

template <typename LayerFn>
void TRzLabel::ForEachLayer(int32_t ShadowOffset, int32_t TextOffset, LayerFn Layer)
{
    if (!Enabled()) {
        // A disabled label ignores the text style and its own colours: a shadow-coloured text over
        // a highlight copy one pixel down and right looks engraved.
        Layer(1, 1, clBtnHighlight);
        Layer(0, 0, clBtnShadow);
        return;
    }
    // Layers are painted back to front, so the text in FCurrentColor has to come last or its
    // copies would cover it. The light variants leave out the shadow copy.
    switch (FTextStyle) {
    case tsRaised:
        if (!FLightTextStyle)
            Layer(1, 1, FShadowColor);
        Layer(-1, -1, FHighlightColor);
        Layer(0, 0, FCurrentColor);
        break;
    case tsRecessed:
        Layer(1, 1, FHighlightColor);
        if (!FLightTextStyle)
            Layer(-1, -1, FShadowColor);
        Layer(0, 0, FCurrentColor);
        break;
    case tsShadow:
        Layer(ShadowOffset, ShadowOffset, FShadowColor);
        Layer(TextOffset, TextOffset, FCurrentColor);
        break;
    case tsNormal:
        Layer(0, 0, FCurrentColor);
        break;
    }
}

void TRzLabel::DrawStraightLayer(TCanvas& C, int32_t DX, int32_t DY, TColor Color)
{
    // The rectangle is worked out anew for each layer, so offsets do not add up from one to the
    // next.
    TRect R = TextRect();
    OffsetRect(R, DX, DY);
    const uint32_t Flags = TextFlags();
    if (Layout() != tlTop) {
        // DT_CALCRECT overwrites the rectangle it is given, hence the copy. In a rectangle 40
        // high, text 16 high leaves 24 free: it moves down 12 when centred, 24 at the bottom.
        TRect Measured = R;
        DoDrawText(Measured, Flags | DT_CALCRECT);
        const int32_t Free = R.Height() - Measured.Height();
        OffsetRect(R, 0, Layout() == tlCenter ? Free / 2 : Free);
    }
    // Keep the shadow inside when the text sits at the right or bottom.
    if (FTextStyle == tsShadow) {
        if (Alignment() == taRightJustify)
            OffsetRect(R, -FShadowDepth, 0);
        if (Layout() == tlBottom)
            OffsetRect(R, 0, -FShadowDepth);
    }
    // The font goes in before the colour, as setting it afterwards would bring back the label's
    // own font colour.
    C.SetFont(*Font());
    C.Font()->SetColor(Color);
    DoDrawText(R, Flags);
}

void TRzLabel::DrawStraightText(TCanvas& C)
{
    ForEachLayer(FShadowDepth, 0, [&](int32_t DX, int32_t DY, TColor Color) { DrawStraightLayer(C, DX, DY, Color); });
}

void TRzLabel::DrawTurnedText(TCanvas& C)
{
    const std::string Text = GetLabelText();
    TCanvas Measure;
    Measure.SetFont(*Font());
    // A points a quarter turn ahead of the text direction, across the line. Stepping Q along it
    // moves the baseline off the centre so that the letters straddle it: with Q = 4, by 4 to the
    // right at 90 degrees, and by 3 right and 3 down at 45.
    const double A = FAngle * std::numbers::pi / 180.0 + std::numbers::pi / 2.0;
    const int32_t Q = Measure.TextHeight("Pp") / 4;
    const int32_t W = Measure.TextWidth(Text);
    // The shadow style draws its copies at +E and -E, so a depth of 4 splits into 2 each way and
    // the text stays centred between them.
    const int32_t E = FTextStyle == tsShadow ? FShadowDepth / 2 : 0;
    const int32_t G = W + E;
    const int32_t H = Measure.TextHeight("Pp") + E;
    const TRect T = TextRect();
    const TAlignment Align = Alignment();

    TPoint P{Width() / 2, Height() / 2};
    uint32_t TextAlign = TA_LEFT | TA_TOP;
    const int32_t Shift = Round(std::cos(A) * Q);
    // Alignment is honoured at the four right angles only; any other angle centres the text on the
    // control.
    switch (FAngle) {
    case 0:
        if (Align == taCenter)
            TextAlign = TA_CENTER | TA_TOP;
        else if (Align == taRightJustify)
            P.X = T.Right - W - 2 * E;
        else
            P.X = T.Left + E;
        P.Y -= H / 2;
        break;
    case 90:
        P.X -= Shift;
        // The text runs upwards, so P.Y is its lower end. With T.Bottom = 100 and G = 60, centring
        // starts it at 80 and it ends at 20.
        P.Y = Align == taCenter ? T.Bottom - (T.Bottom - G) / 2 : Align == taRightJustify ? T.Top + G + E : T.Bottom - E;
        TextAlign = TA_LEFT | TA_BASELINE;
        break;
    case 180:
        // Upside down, the text runs from right to left, so P.X is its right end.
        P.X = Align == taCenter ? T.Right - (T.Right - G) / 2 : Align == taRightJustify ? T.Left + G : T.Right - E;
        P.Y -= H / 4;
        TextAlign = TA_LEFT | TA_BASELINE;
        break;
    case 270:
        P.X -= Shift;
        // The text runs downwards, so P.Y is its upper end.
        P.Y = Align == taCenter ? (T.Bottom - G) / 2 : Align == taRightJustify ? T.Bottom - G - E : T.Top + E;
        TextAlign = TA_LEFT | TA_BASELINE;
        break;
    default:
        P.X -= Shift;
        P.Y += Round(std::sin(A) * Q);
        TextAlign = TA_CENTER | TA_BASELINE;
        break;
    }

    const std::unique_ptr<TFont> Turned = CreateAngledFont(*Font(), FAngle);
    C.SetFont(*Turned);
    C.SetTextAlign(TextAlign);
    // With a solid brush, each layer's background would wipe out the layer below it.
    C.Brush()->SetStyle(bsClear);
    ForEachLayer(E, -E, [&](int32_t DX, int32_t DY, TColor Color) {
        C.Font()->SetColor(Color);
        C.TextRect(T, P.X + DX, P.Y + DY, Text);
    });
    // Straight text is drawn with DrawText, which expects the default alignment, so the canvas is
    // handed back with it.
    C.SetTextAlign(TA_LEFT | TA_TOP);
}

void TRzLabel::DrawArcText(TCanvas& C)
{
    const std::string Text = GetLabelText();
    const TRzArc Arc = ArcForCenterPoint(FCenterPoint, Width(), Height(), FBorderWidth);
    // A label too small for its band has no arc to follow (and the step
    // along it would divide by zero).
    if (Text.empty() || Arc.RadiusX <= 0)
        return;
    TCanvas Measure;
    Measure.SetFont(*Font());
    const int32_t T = Measure.TextHeight("Yy");
    // Every character advances by the same angle, the width of a "w" plus 2 over the horizontal
    // radius: 12 over 120 is 0.1 radian, almost 6 degrees.
    const double Step = (Measure.TextWidth("w") + 2) / static_cast<double>(Arc.RadiusX);

    C.SetTextAlign(TA_CENTER | TA_BASELINE);
    C.Brush()->SetStyle(bsClear);
    double R = FAngle * std::numbers::pi / 180.0;
    for (const std::string& Character : Characters(Text)) {
        // Angle 0 is the top of the ellipse and positive angles go counterclockwise. The radii are
        // shortened by the text height to keep the letters inside it.
        const int32_t X = Arc.Center.X - Round(std::sin(R) * (Arc.RadiusX - T));
        const int32_t Y = Arc.Center.Y - Round(std::cos(R) * (Arc.RadiusY - T));
        TFont Turned;
        Turned.Assign(*Font());
        // Orientation is in tenths of a degree, so 30 degrees gives 300 and each letter leans with
        // its place on the arc.
        Turned.SetOrientation(Round(R * 1800.0 / std::numbers::pi));
        C.SetFont(Turned);
        ForEachLayer(FShadowDepth, 0, [&](int32_t DX, int32_t DY, TColor Color) {
            C.Font()->SetColor(Color);
            C.TextOut(X + DX, Y + DY, Character);
        });
        // Going down in angle moves clockwise, so text over the top reads from left to right.
        R -= Step;
    }
    C.SetTextAlign(TA_LEFT | TA_TOP);
}

void TRzLabel::Paint()
{
    TCanvas& C = *Canvas();
    C.SetFont(*Font());
    const TColor ParentColour = Parent() != nullptr ? Parent()->Color() : Color();
    // The frames are painted first, and the rectangle returned is what remains for the background,
    // so the fill does not cover them.
    TRect R = PaintBorderPair(C, ClientRect(), FBorderOuter, FBorderInner, FBorderWidth, FBorderSides, FBevelWidth,
                              FBorderColor, FBorderHighlight, FBorderShadow, FFlatColor, FFlatColorAdjustment, Color(),
                              ParentColour, Transparent(), false);
    if (!Transparent()) {
        C.Brush()->SetStyle(bsSolid);
        C.Brush()->SetColor(Color());
        C.FillRect(R);
    }
    C.Brush()->SetStyle(bsClear);
    switch (FRotation) {
    case roNone:
        DrawStraightText(C);
        break;
    case roFlat:
        DrawTurnedText(C);
        break;
    case roCurve:
        DrawArcText(C);
        break;
    }
}
