// The border-painting routines every framed control of the kit uses. Each
// works on the current result rectangle and returns what is left inside.

#include "controls/common/RzCommon.h"
#include "controls/common/RzGrafx.h"
#include "platform/graphics/canvas.h"

namespace {

// Draws control borders as one-pixel lines along a chosen set of sides, working from the outside
// in. PaintSides lays down a single ring, PaintSideRings repeats it, and the style routines mostly
// just pick colours and a ring count before handing over to these two. Because a side left out of
// the set is neither drawn nor shrunk, the returned rectangle can be passed straight on as the
// bounds of the next ring. The canvas pen is shared state: its colour is left as the last line set
// it, and only PaintSideRings sets its width. PaintBorderPair and PaintControlFrame sit on top and
// combine whole frames with the fills around them.
struct TEdgeColors {
    TColor UL;
    TColor LR;
};

// Left/top and right/bottom colours of the one-ring styles.
TEdgeColors OneRingColors(TFrameStyle Style)
{
    // fsGroove and fsStatus share their colours, as do fsBump and fsPopup. They differ in shape:
    // PaintFrameStyle sends the first of each pair to PaintEtchedEdge and the second to a plain
    // ring.
    switch (Style) {
    case fsFlat: return {cl3DDkShadow, cl3DDkShadow};
    case fsGroove: return {clBtnShadow, clBtnHighlight};
    case fsBump: return {clBtnHighlight, clBtnShadow};
    case fsStatus: return {clBtnShadow, clBtnHighlight};
    case fsPopup: return {clBtnHighlight, clBtnShadow};
    default: return {clBtnShadow, clBtnShadow};  // fsFlatBold
    }
}

// The end point is exclusive, as with GDI lines, which is why callers pass Right and Bottom
// themselves as the end of a line but Right - 1 and Bottom - 1 as its position.
void Line(TCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    Canvas.MoveTo(X1, Y1);
    Canvas.LineTo(X2, Y2);
}

// The etched edge of fsGroove and fsBump: corner pixels that make the two
// colours meet cleanly on partial side sets, then a ring of D one pixel in
// and a ring of U on the outer edge.
TRect PaintEtchedEdge(TCanvas& Canvas, const TRect& Bounds, TColor U, TColor D, TSides Sides)
{
    const int32_t L = Bounds.Left, T = Bounds.Top, R = Bounds.Right, B = Bounds.Bottom;
    const bool Left = Sides.Contains(sdLeft), Top = Sides.Contains(sdTop);
    const bool Right = Sides.Contains(sdRight), Bottom = Sides.Contains(sdBottom);
    // Neither ring below reaches the top-right and bottom-left corner pixels. In a 10 by 10 box at
    // 0,0 the D ring starts at row 1 and the U ring ends at column 8, so pixel (9, 0) has to be
    // set here.
    if (Right)
        Canvas.SetPixels(R - 1, T, D);
    else if (Top)
        Canvas.SetPixels(R - 1, T, U);
    if (Bottom)
        Canvas.SetPixels(L, B - 1, D);
    else if (Left)
        Canvas.SetPixels(L, B - 1, U);
    // With no left side the D line under the top edge would start at L + 1, so this pixel carries
    // it out to the open edge. The next three tests do the same for the other open ends.
    if (Top && !Left)
        Canvas.SetPixels(L, T + 1, D);
    if (Left && !Top)
        Canvas.SetPixels(L + 1, T, D);
    if (Bottom && !Right)
        Canvas.SetPixels(R - 1, B - 2, U);
    if (Right && !Bottom)
        Canvas.SetPixels(R - 2, B - 1, U);
    // D goes first because the rings overlap. In a 10 by 10 box the U ring's right line at column
    // 8 crosses D's top line at (8, 1), and U has to win there.
    PaintSides(Canvas, Rect(L + 1, T + 1, R, B), D, D, Sides);
    PaintSides(Canvas, Rect(L, T, R - 1, B - 1), U, U, Sides);
    return ShrinkSides(Bounds, 2, Sides);
}

}  // namespace

int32_t FrameWidthOfStyle(TFrameStyleEx Style, int32_t BevelWidth)
{
    // The widths must match what PaintPairFrame and PaintRoundedFlatSides take off each side.
    // Popup and status frames are BevelWidth rings there, whereas PaintFrameStyle draws them as
    // one.
    switch (Style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return BevelWidth;
    default: return 2;  // fsGroove..fsButtonUp, fsFlatBold, fsFlatRounded
    }
}

TRect ShrinkSides(const TRect& Bounds, int32_t N, TSides Sides)
{
    // The result is not clamped. A rectangle from 0 to 3 shrunk by 2 on both left and right comes
    // back with Left 2 and Right 1.
    TRect Result = Bounds;
    if (Sides.Contains(sdLeft))
        Result.Left += N;
    if (Sides.Contains(sdTop))
        Result.Top += N;
    if (Sides.Contains(sdRight))
        Result.Right -= N;
    if (Sides.Contains(sdBottom))
        Result.Bottom -= N;
    return Result;
}

TRect PaintSides(TCanvas& Canvas, const TRect& Bounds, TColor ULColor, TColor LRColor, TSides Sides)
{
    const int32_t L = Bounds.Left, T = Bounds.Top, R = Bounds.Right, B = Bounds.Bottom;
    // clNone leaves its two sides unpainted, but the result still shrinks by one on them, so the
    // layout does not depend on the colours.
    if (ULColor != clNone) {
        Canvas.Pen()->SetColor(ULColor);
        if (Sides.Contains(sdLeft))
            Line(Canvas, L, T, L, B);
        if (Sides.Contains(sdTop))
            Line(Canvas, L, T, R, T);
    }
    // Drawn second, so where the sides meet, LRColor takes the top-right and bottom-left corner
    // pixels.
    if (LRColor != clNone) {
        Canvas.Pen()->SetColor(LRColor);
        if (Sides.Contains(sdRight))
            Line(Canvas, R - 1, T, R - 1, B);
        if (Sides.Contains(sdBottom))
            Line(Canvas, L, B - 1, R, B - 1);
    }
    return ShrinkSides(Bounds, 1, Sides);
}

TRect PaintSides(TCanvas& Canvas, const TRect& Bounds, TColor ULColor, TColor LRColor)
{
    return PaintSides(Canvas, Bounds, ULColor, LRColor, sdAllSides);
}

TRect PaintSideRings(TCanvas& Canvas, const TRect& Bounds, TColor ULColor, TColor LRColor, int32_t Count,
                     TSides Sides)
{
    // PaintSides relies on a one-pixel pen, since each ring moves in by exactly one. A Count of 0
    // or less paints nothing and returns Bounds; a Count of 2 on 0,0,10,10 with all sides returns
    // 2,2,8,8.
    Canvas.Pen()->SetWidth(1);
    TRect R = Bounds;
    for (int32_t i = 0; i < Count; ++i)
        R = PaintSides(Canvas, R, ULColor, LRColor, Sides);
    return R;
}

TRect PaintSideRings(TCanvas& Canvas, const TRect& Bounds, TColor ULColor, TColor LRColor, int32_t Count)
{
    return PaintSideRings(Canvas, Bounds, ULColor, LRColor, Count, sdAllSides);
}

namespace {
// The two-ring frames: Outer on the edge, Inner one pixel in.
TRect PaintTwoRings(TCanvas& Canvas, const TRect& Bounds, TEdgeColors Outer, TEdgeColors Inner, TSides Sides)
{
    // The inner ring starts from what the outer one left. On a side that is not drawn nothing was
    // taken off, so the inner lines run right up to that edge.
    const TRect R = PaintSideRings(Canvas, Bounds, Outer.UL, Outer.LR, 1, Sides);
    return PaintSideRings(Canvas, R, Inner.UL, Inner.LR, 1, Sides);
}
}  // namespace

TRect PaintCtl3DEdge(TCanvas& Canvas, const TRect& Bounds, bool Lowered, TSides Sides)
{
    if (Lowered)
        return PaintTwoRings(Canvas, Bounds, {clBtnShadow, clBtnHighlight}, {cl3DDkShadow, cl3DLight}, Sides);
    return PaintTwoRings(Canvas, Bounds, {cl3DLight, cl3DDkShadow}, {clBtnHighlight, clBtnShadow}, Sides);
}

TRect PaintCtl3DEdge(TCanvas& Canvas, const TRect& Bounds, bool Lowered)
{
    return PaintCtl3DEdge(Canvas, Bounds, Lowered, sdAllSides);
}

TRect PaintButtonEdge(TCanvas& Canvas, const TRect& Bounds, bool Lowered, TSides Sides)
{
    // A pressed button has the same colour on all sides of each ring, unlike the lowered edge of
    // PaintCtl3DEdge, which keeps a dark and a light half.
    if (Lowered)
        return PaintTwoRings(Canvas, Bounds, {clBtnText, clBtnText}, {clBtnShadow, clBtnShadow}, Sides);
    return PaintTwoRings(Canvas, Bounds, {clBtnHighlight, cl3DDkShadow}, {cl3DLight, clBtnShadow}, Sides);
}

TRect PaintButtonEdge(TCanvas& Canvas, const TRect& Bounds, bool Lowered)
{
    return PaintButtonEdge(Canvas, Bounds, Lowered, sdAllSides);
}

TRect PaintTintedButtonEdge(TCanvas& Canvas, const TRect& Bounds, TColor FaceColor, bool Lowered, TSides Sides)
{
    // Same ring layout as PaintButtonEdge, with shades of the face colour in place of the system
    // button colours.
    const TColor Dark100 = ShadeDarker(FaceColor, 100);
    const TColor Dark50 = ShadeDarker(FaceColor, 50);
    if (Lowered)
        return PaintTwoRings(Canvas, Bounds, {Dark100, Dark100}, {Dark50, Dark50}, Sides);
    return PaintTwoRings(Canvas, Bounds, {ShadeLighter(FaceColor, 100), Dark100}, {ShadeLighter(FaceColor, 40), Dark50},
                         Sides);
}

TRect PaintTintedButtonEdge(TCanvas& Canvas, const TRect& Bounds, TColor FaceColor, bool Lowered)
{
    return PaintTintedButtonEdge(Canvas, Bounds, FaceColor, Lowered, sdAllSides);
}

TRect PaintFrameStyle(TCanvas& Canvas, const TRect& Bounds, TFrameStyle Style, TSides Sides)
{
    switch (Style) {
    case fsNone:
        return Bounds;
    case fsFlat:
    case fsStatus:
    case fsPopup: {
        const TEdgeColors C = OneRingColors(Style);
        return PaintSideRings(Canvas, Bounds, C.UL, C.LR, 1, Sides);
    }
    case fsLowered:
    case fsRaised:
        return PaintCtl3DEdge(Canvas, Bounds, Style == fsLowered, Sides);
    case fsButtonDown:
    case fsButtonUp:
        return PaintButtonEdge(Canvas, Bounds, Style == fsButtonDown, Sides);
    case fsFlatBold:
        return PaintSideRings(Canvas, Bounds, clBtnShadow, clBtnShadow, 2, Sides);
    case fsGroove:
    case fsBump: {
        // Here the pair is not one ring's two halves: UL becomes the outer etched ring and LR the
        // ring one pixel in.
        const TEdgeColors C = OneRingColors(Style);
        return PaintEtchedEdge(Canvas, Bounds, C.UL, C.LR, Sides);
    }
    // Other ordinals, such as fsFlatRounded, paint nothing and take no width; PaintBorderPair
    // handles that style itself.
    default:
        return Bounds;
    }
}

TRect PaintFrameStyle(TCanvas& Canvas, const TRect& Bounds, TFrameStyle Style)
{
    return PaintFrameStyle(Canvas, Bounds, Style, sdAllSides);
}

TRect PaintTintedFrameStyle(TCanvas& Canvas, const TRect& Bounds, TColor FaceColor, TFrameStyle Style, TSides Sides)
{
    // This has to be tested first, because the default branch below would paint fsNone as a bump.
    if (Style == fsNone)
        return Bounds;
    const TColor Dark50 = ShadeDarker(FaceColor, 50);
    const TColor Dark100 = ShadeDarker(FaceColor, 100);
    const TColor Light50 = ShadeLighter(FaceColor, 50);
    const TColor Light100 = ShadeLighter(FaceColor, 100);
    switch (Style) {
    case fsFlat:
        return PaintSideRings(Canvas, Bounds, Dark50, Dark50, 1, Sides);
    case fsGroove:
        return PaintEtchedEdge(Canvas, Bounds, Dark50, Light100, Sides);
    case fsLowered:
        return PaintTwoRings(Canvas, Bounds, {Dark50, Light100}, {Dark100, Light50}, Sides);
    case fsRaised:
        return PaintTwoRings(Canvas, Bounds, {Light50, Dark100}, {Light100, Dark50}, Sides);
    case fsButtonDown:
    case fsButtonUp:
        return PaintTintedButtonEdge(Canvas, Bounds, FaceColor, Style == fsButtonDown, Sides);
    case fsStatus:
        return PaintSideRings(Canvas, Bounds, Dark50, Light100, 1, Sides);
    case fsPopup:
        return PaintSideRings(Canvas, Bounds, Light100, Dark50, 1, Sides);
    case fsFlatBold:
        return PaintSideRings(Canvas, Bounds, Dark50, Dark50, 2, Sides);
    default:  // fsBump, and any larger ordinal
        return PaintEtchedEdge(Canvas, Bounds, Light100, Dark50, Sides);
    }
}

TRect PaintTintedFrameStyle(TCanvas& Canvas, const TRect& Bounds, TColor FaceColor, TFrameStyle Style)
{
    return PaintTintedFrameStyle(Canvas, Bounds, FaceColor, Style, sdAllSides);
}

TRect PaintBoxLines(TCanvas& Canvas, const TRect& Bounds, TColor LineColor)
{
    // Calls PaintSides directly, so the line is as wide as the canvas pen already is.
    return PaintSides(Canvas, Bounds, LineColor, LineColor, sdAllSides);
}

TRect PaintDottedFocus(TCanvas& Canvas, const TRect& Bounds)
{
    const int32_t L = Bounds.Left, T = Bounds.Top, R = Bounds.Right, B = Bounds.Bottom;
    // Every second pixel is set, starting one past the corner. In a 6 by 6 box at 0,0 that is rows
    // 1, 3 and 5 and columns 1, 3 and 5, leaving (0, 0) blank. The pixels are plain black, so
    // painting again does not erase them as an XOR focus rectangle would.
    for (int32_t y = T + 1; y < B; y += 2) {
        Canvas.SetPixels(L, y, clBlack);
        Canvas.SetPixels(R - 1, y, clBlack);
    }
    for (int32_t x = L + 1; x < R; x += 2) {
        Canvas.SetPixels(x, T, clBlack);
        Canvas.SetPixels(x, B - 1, clBlack);
    }
    return Rect(L + 1, T + 1, R - 1, B - 1);
}

TRect PaintRoundedFlatSides(TCanvas& Canvas, const TRect& Bounds, TColor Color, TSides Sides)
{
    const int32_t L = Bounds.Left, T = Bounds.Top, R = Bounds.Right, B = Bounds.Bottom;
    const bool Left = Sides.Contains(sdLeft), Top = Sides.Contains(sdTop);
    const bool Right = Sides.Contains(sdRight), Bottom = Sides.Contains(sdBottom);
    // A line stops two pixels short only where it meets another drawn side; towards a missing side
    // it runs to the edge.
    const int32_t T2 = Top ? T + 2 : T;
    const int32_t B2 = Bottom ? B - 2 : B;
    const int32_t L2 = Left ? L + 2 : L;
    const int32_t R2 = Right ? R - 2 : R;

    Canvas.Pen()->SetColor(Color);
    if (Left)
        Line(Canvas, L, T2, L, B2);
    if (Top)
        Line(Canvas, L2, T, R2, T);
    if (Right)
        Line(Canvas, R - 1, T2, R - 1, B2);
    if (Bottom)
        Line(Canvas, L2, B - 1, R2, B - 1);
    // The cut corners: one pixel diagonally inside where two drawn sides meet.
    if (Left && Top)
        Canvas.SetPixels(L + 1, T + 1, Color);
    if (Top && Right)
        Canvas.SetPixels(R - 2, T + 1, Color);
    if (Right && Bottom)
        Canvas.SetPixels(R - 2, B - 2, Color);
    if (Bottom && Left)
        Canvas.SetPixels(L + 1, B - 2, Color);
    // Two pixels are taken off each drawn side though the line covers only one. The second ring,
    // apart from the corner dots, and the cut corners stay unpainted, so the caller fills them
    // beforehand, as PaintBorderPair does.
    return Rect(L2, T2, R2, B2);
}

TRect PaintRoundedFlatSides(TCanvas& Canvas, const TRect& Bounds, TColor Color)
{
    return PaintRoundedFlatSides(Canvas, Bounds, Color, sdAllSides);
}

namespace {
// The styles that the outer and inner frames of a border pair paint alike:
// the flat ones in the adjusted flat colour K, popup and status as
// BevelWidth rings of the border's highlight and shadow, the others as
// PaintFrameStyle. (fsFlatRounded differs between the two frames.)
TRect PaintPairFrame(TCanvas& Canvas, const TRect& R, TFrameStyleEx Style, TColor K, TColor Highlight,
                     TColor Shadow, int32_t BevelWidth, TSides S)
{
    // A BevelWidth of 0 makes popup and status frames vanish without taking any width.
    switch (Style) {
    case fsFlat: return PaintSideRings(Canvas, R, K, K, 1, S);
    case fsFlatBold: return PaintSideRings(Canvas, R, K, K, 2, S);
    case fsPopup: return PaintSideRings(Canvas, R, Highlight, Shadow, BevelWidth, S);
    case fsStatus: return PaintSideRings(Canvas, R, Shadow, Highlight, BevelWidth, S);
    default: return PaintFrameStyle(Canvas, R, Style, S);
    }
}
}  // namespace

TRect PaintBorderPair(TCanvas& Canvas, const TRect& Bounds, TFrameStyleEx BorderOuter, TFrameStyleEx BorderInner,
                      int32_t BorderWidth, TSides BorderSides, int32_t BevelWidth, TColor BorderColor,
                      TColor BorderHighlight, TColor BorderShadow, TColor FlatColor, int32_t FlatColorAdjustment,
                      TColor Color, TColor ParentColor, bool Transparent, bool CutCorners)
{
    const TSides S = BorderSides;
    const TColor K = ShadeColor(FlatColor, FlatColorAdjustment);
    TRect R = Bounds;

    // Outer frame.
    if (BorderOuter == fsFlatRounded) {
        const TRect Start = R;
        // Decides what the second ring of the rounded frame borders on: the band or inner frame if
        // there is one, otherwise the control's own interior.
        const bool Band = BorderWidth > 0 || BorderInner != fsNone;
        if (!Transparent) {
            // The parent's colour shows in the cut corners.
            TRect Inside = PaintSideRings(Canvas, Start, ParentColor, ParentColor, 1, S);
            const TColor Fill = Band ? BorderColor : Color;
            PaintSideRings(Canvas, Inside, Fill, Fill, 1, S);
        } else if (Band) {
            // The outermost ring is skipped, so the cut corners keep whatever is already on the
            // canvas.
            PaintSideRings(Canvas, ShrinkSides(Start, 1, S), BorderColor, BorderColor, 1, S);
        }
        // Painted after the fills, which would otherwise cover its lines and corner dots. It
        // starts again from Start because the fills lie under the frame and take no width of their
        // own.
        R = PaintRoundedFlatSides(Canvas, Start, K, S);
    } else {
        R = PaintPairFrame(Canvas, R, BorderOuter, K, BorderHighlight, BorderShadow, BevelWidth, S);
    }

    // The band between the frames.
    if (BorderWidth > 0)
        R = PaintSideRings(Canvas, R, BorderColor, BorderColor, BorderWidth, S);

    // Inner frame.
    if (BorderInner == fsFlat && CutCorners) {
        // Each line stops one pixel short at both ends, so the four corner pixels keep what was
        // painted before. On 0,0,10,10 the top line covers columns 1 to 8.
        Canvas.Pen()->SetColor(K);
        Line(Canvas, R.Left, R.Top + 1, R.Left, R.Bottom - 1);
        Line(Canvas, R.Left + 1, R.Top, R.Right - 1, R.Top);
        Line(Canvas, R.Right - 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
        Line(Canvas, R.Left + 1, R.Bottom - 1, R.Right - 1, R.Bottom - 1);
        return Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    }
    if (BorderInner == fsFlatRounded) {
        const TRect Start = R;
        TRect Inside = Start;
        // The inner frame's cut corners border on the band, so they take BorderColor where the
        // outer frame used ParentColor.
        if (!Transparent)
            Inside = PaintSideRings(Canvas, Inside, BorderColor, BorderColor, 1, S);
        const TColor Fill = Transparent ? BorderColor : Color;
        PaintSideRings(Canvas, Inside, Fill, Fill, 1, S);
        return PaintRoundedFlatSides(Canvas, Start, K, S);
    }
    return PaintPairFrame(Canvas, R, BorderInner, K, BorderHighlight, BorderShadow, BevelWidth, S);
}

void PaintGradientRing(TCanvas& Canvas, const TRect& Bounds, TGradientDirection Direction, TColor StartColor,
                       TColor StopColor)
{
    if (!HasFullColorDisplay())
        return;
    // Clipping out the interior leaves a two-pixel ring, yet the gradient is still computed over
    // the full bounds, so its colours run as they would across the whole rectangle.
    Canvas.ExcludeClipRect(Rect(Bounds.Left + 2, Bounds.Top + 2, Bounds.Right - 2, Bounds.Bottom - 2));
    PaintGradientRect(Canvas, Bounds, Direction, StartColor, StopColor, 1);
    // Without this, later painting would still miss the interior. It clears the clip region
    // entirely, so a caller that clips has to select its region again.
    Canvas.SelectClipRegion(nullptr);
}

void PaintControlFrame(TCanvas& Canvas, int32_t Width, int32_t Height, TFrameStyle FrameStyle, TColor Color,
                       TColor FrameColor, TSides FrameSides, bool KeepBackground)
{
    const TRect R = Rect(0, 0, Width, Height);
    // Clears the widest frame drawn below, two pixels, on all four sides, so nothing of an
    // earlier, wider frame remains where the new one is thinner or lacks a side.
    if (!KeepBackground)
        PaintSideRings(Canvas, R, Color, Color, 2, sdAllSides);
    // FrameColor counts only for the two flat styles. The others use system colours on clWindow
    // and shades of Color otherwise; the test compares the constant itself, so a literal white
    // still takes the tinted path.
    if (FrameStyle == fsFlat)
        PaintSideRings(Canvas, R, FrameColor, FrameColor, 1, FrameSides);
    else if (FrameStyle == fsFlatBold)
        PaintSideRings(Canvas, R, FrameColor, FrameColor, 2, FrameSides);
    else if (Color == clWindow)
        PaintFrameStyle(Canvas, R, FrameStyle, FrameSides);
    else
        PaintTintedFrameStyle(Canvas, R, Color, FrameStyle, FrameSides);
}
