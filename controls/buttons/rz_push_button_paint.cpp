// Painting of the push buttons: the caption in its text styles, the
// hot-track look and the classic 3-D look.

#include "controls/buttons/RzButton.h"
#include "controls/common/RzGrafx.h"
#include "controls/common/rz_old_props.h"
#include "platform/graphics/canvas.h"

namespace {

// Draws one layer of the caption, shifted by Dx and Dy. The shift is applied to a copy, so each
// layer starts from the same rectangle.
void DrawTextAt(TCanvas& C, const std::string& Text, const TRect& R, int32_t Dx, int32_t Dy, TColor Color,
                uint32_t Flags)
{
    TRect Moved = R;
    OffsetRect(Moved, Dx, Dy);
    C.Font()->SetColor(Color);
    C.DrawText(Text, Moved, Flags);
}

}  // namespace

// Measures the caption, places it vertically in R, then draws it in layers: the relief or shadow
// copies first, the text itself last, so that it covers them.
void TRzCustomButton::DrawCaptionText(TCanvas& C, TRect R, uint32_t Flags)
{
    // With a clear brush a layer does not wipe out the one beneath it.
    C.Brush()->SetStyle(bsClear);
    C.Font()->Assign(*Font());
    const std::string Text = Caption();

    // DT_CALCRECT draws nothing but changes the rectangle it is given, so a copy is measured and R
    // keeps the full space.
    TRect Measure = R;
    const int32_t H =
        C.DrawText(Text, Measure, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_VCENTER | DT_CENTER);
    // For R from 5 to 20 and a text height of 13, avTop gives 5 to 18, avCenter gives (5 + 20 -
    // 13) / 2 = 6 to 19, and avBottom gives 6 to 20, which leaves one spare pixel.
    switch (FAlignmentVertical) {
    case avTop:
        R.Bottom = R.Top + H;
        break;
    case avCenter:
        R.Top = (R.Top + R.Bottom - H) / 2;
        R.Bottom = R.Top + H;
        break;
    case avBottom:
        R.Top = R.Bottom - H - 1;
        break;
    }
    Flags = DrawTextBiDiModeFlags(Flags);

    // Tested after the reading-order adjustment, since that can swap left and right.
    const bool RightAligned = (Flags & DT_RIGHT) != 0;
    if (!Enabled()) {
        // Disabled text looks engraved: a light copy one pixel down and right under a grey one.
        // TextStyle plays no part here.
        DrawTextAt(C, Text, R, 1, 1, clBtnHighlight, Flags);
        DrawTextAt(C, Text, R, 0, 0, clBtnShadow, Flags);
        return;
    }
    switch (FTextStyle) {
    case tsRaised:
        // LightTextStyle drops the shadow layer and keeps the highlight. Recessed text is the same
        // with the two colours on opposite sides.
        if (!FLightTextStyle)
            DrawTextAt(C, Text, R, 1, 1, FTextShadowColor, Flags);
        DrawTextAt(C, Text, R, -1, -1, FTextHighlightColor, Flags);
        break;
    case tsRecessed:
        DrawTextAt(C, Text, R, 1, 1, FTextHighlightColor, Flags);
        if (!FLightTextStyle)
            DrawTextAt(C, Text, R, -1, -1, FTextShadowColor, Flags);
        break;
    case tsShadow:
        // With depth 2, left-aligned text has its shadow at (2, 2) and its face at (0, 0).
        // Right-aligned, the shadow is at (0, 2) and the face at (-2, 0): the same distance, but
        // the shadow does not run past the right edge.
        DrawTextAt(C, Text, R, RightAligned ? 0 : FTextShadowDepth, FTextShadowDepth, FTextShadowColor, Flags);
        break;
    case tsNormal:
        break;
    }
    DrawTextAt(C, Text, R, RightAligned ? -FTextShadowDepth : 0, 0, Font()->Color(), Flags);
}

TRect TRzButton::CaptionRect()
{
    TRect R = ClientRect();
    InflateRect(R, -5, -5);
    // The caption moves with the pressed face in the classic look only. On a 75 x 25 button the
    // rectangle is (5, 5, 70, 20), and (6, 6, 71, 21) when pressed or down.
    if ((ShowingPressed() || (Grouped() && FDown)) && !HotTrack() && !UsingThemes())
        OffsetRect(R, 1, 1);
    return R;
}

void TRzButton::DrawCaption(TCanvas& C)
{
    // Indexed by the TAlignment value, so the entries must keep the order of that enum: left,
    // right, centre.
    static constexpr uint32_t AlignFlags[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    const uint32_t Flags = AlignFlags[FAlignment] | DT_WORDBREAK | DT_EXPANDTABS;
    C.Brush()->SetColor(Color());
    DrawCaptionText(C, CaptionRect(), Flags);
}

// Two darker lines along the bottom give the face its thickness. For F from 2 to 23 they are rows
// 21 and 22, and the gradient, or a flat fill without a full-colour display, takes rows 2 to 20.
void TRzButton::PaintHotTrackFace(TCanvas& C, const TRect& F)
{
    C.Pen()->SetColor(ShadeDarker(Color(), 20));
    C.MoveTo(F.Left, F.Bottom - 2);
    C.LineTo(F.Right, F.Bottom - 2);
    C.Pen()->SetColor(ShadeDarker(Color(), 30));
    C.MoveTo(F.Left, F.Bottom - 1);
    C.LineTo(F.Right, F.Bottom - 1);
    const TRect Above = Rect(F.Left, F.Top, F.Right, F.Bottom - 2);
    if (HasFullColorDisplay()) {
        PaintGradientRect(C, Above, gdHorizontalEnd, ShadeLighter(Color(), 30), ShadeDarker(Color(), 10));
    } else {
        C.Brush()->SetColor(Color());
        C.FillRect(Above);
    }
}

// Works from the outside in, shrinking its own copy of F by one pixel after each ring: on a 75 x
// 25 button the edge is at (0, 0, 75, 25), the border at (1, 1, 74, 24) and the face at (2, 2, 73,
// 23).
void TRzButton::PaintHotTrackLook(TCanvas& C, TRect F)
{
    if (!Enabled()) {
        // A disabled button has no outer edge; that ring is left unpainted and keeps the
        // background.
        InflateRect(F, -1, -1);
        const TColor Border = Color() == clBtnFace ? ShadeLighter(clBtnShadow, 30) : ShadeDarker(Color(), 80);
        PaintRoundedFlatSides(C, F, Border);
        InflateRect(F, -1, -1);
        C.Brush()->SetColor(Color());
        C.FillRect(F);
        return;
    }
    // The outer rounded edge: lines that leave out the corners, and one
    // pixel diagonally inside each corner.
    const TColor Dark = ShadeDarker(clBtnFace, 20);
    const TColor Light = ShadeLighter(clBtnFace, 20);
    // Dark above and left, light below and right, makes the button look set into its surroundings.
    // LineTo leaves out its end point, so the top line of a 75 pixel wide button covers x from 1
    // to 73.
    C.Pen()->SetColor(Dark);
    C.MoveTo(F.Left + 1, F.Top);
    C.LineTo(F.Right - 1, F.Top);
    C.MoveTo(F.Left, F.Top + 1);
    C.LineTo(F.Left, F.Bottom - 1);
    C.Pen()->SetColor(Light);
    C.MoveTo(F.Left + 1, F.Bottom - 1);
    C.LineTo(F.Right - 1, F.Bottom - 1);
    C.MoveTo(F.Right - 1, F.Top + 1);
    C.LineTo(F.Right - 1, F.Bottom - 1);
    // These pixels are the corners of the next ring, which the border lines below leave open, so
    // they remain visible.
    C.SetPixels(F.Left + 1, F.Top + 1, Dark);
    C.SetPixels(F.Right - 2, F.Top + 1, Dark);
    C.SetPixels(F.Left + 1, F.Bottom - 2, Light);
    C.SetPixels(F.Right - 2, F.Bottom - 2, Light);
    InflateRect(F, -1, -1);
    // The border with open corners.
    C.Pen()->SetColor(FFrameColor);
    C.MoveTo(F.Left + 1, F.Top);
    C.LineTo(F.Right - 1, F.Top);
    C.MoveTo(F.Left + 1, F.Bottom - 1);
    C.LineTo(F.Right - 1, F.Bottom - 1);
    C.MoveTo(F.Left, F.Top + 1);
    C.LineTo(F.Left, F.Bottom - 1);
    C.MoveTo(F.Right - 1, F.Top + 1);
    C.LineTo(F.Right - 1, F.Bottom - 1);
    InflateRect(F, -1, -1);

    // The order of the tests matters: a pressed button gets the plain darker fill even with the
    // mouse over it, and the mouse-over ring goes before the ring of the active button.
    if (PressedNow()) {
        C.Brush()->SetColor(ShadeDarker(Color(), 10));
        C.FillRect(F);
    } else if (MouseOver()) {
        PaintHotTrackFace(C, F);
        if (HotTrackColorType() == htctActual) {
            PaintGradientRing(C, F, gdHorizontalEnd, MixColors(clWhite, HotTrackColor(), 190), HotTrackColor());
        } else {
            const TColor Opposite = OppositeHueColor(HotTrackColor(), 180);
            PaintGradientRing(C, F, gdHorizontalEnd, Opposite, ShadeDarker(Opposite, 30));
        }
    } else if (Grouped() || (!FActive && !Focused()) || ShowingPressed()) {
        PaintHotTrackFace(C, F);
    } else {
        // What remains is an ungrouped button that is active or focused, neither pressed nor under
        // the mouse; the ring in the highlight colour marks it.
        PaintHotTrackFace(C, F);
        TColor H = HighlightColor();
        // A highlight close to the button face colour would hardly show, so it is darkened first.
        if (ColorsAlike(H, clBtnFace))
            H = ShadeDarker(H, 30);
        const TColor L = ShadeLighter(Color(), 30);
        PaintGradientRing(C, F, gdHorizontalEnd, MixColors(H, L, 60), MixColors(H, L, 160));
    }
}

// Each painter returns what is left inside its edge, so F ends up as the interior that the down
// pattern may fill.
void TRzButton::PaintClassicLook(TCanvas& C, TRect F)
{
    const bool Look = ShowingPressed();
    // The extra dark frame marks the active or focused button. It goes away while the button is
    // shown pressed, except during a click, and a grouped button does not get it.
    if (!Grouped() && (((FActive || Focused()) && !Look) || FClicking))
        F = PaintSides(C, F, clWindowFrame, clWindowFrame);
    if (Color() == clBtnFace) {
        if (Grouped())
            F = PaintFrameStyle(C, F, PressedNow() ? fsLowered : fsButtonUp);
        else
            F = PaintButtonEdge(C, F, Look);
    } else if (Grouped() && PressedNow()) {
        // Colours other than clBtnFace need edges tinted from Color. A grouped button that is not
        // pressed falls to the branch below, where Look is ignored and the edge is drawn raised.
        F = PaintTintedFrameStyle(C, F, Color(), fsLowered);
    } else {
        F = PaintTintedButtonEdge(C, F, Color(), !Grouped() && Look);
    }

    if (Grouped() && FDown && FShowDownPattern) {
        // Silver dots would vanish on a silver button, hence grey there.
        const TColor Dots = Color() == clSilver ? clGray : clSilver;
        // A one-pixel checkerboard counted from the corner of F: (0, 0) and (1, 1) get Dots, (1,
        // 0) and (0, 1) get Color().
        for (int32_t y = F.Top; y < F.Bottom; ++y)
            for (int32_t x = F.Left; x < F.Right; ++x)
                C.SetPixels(x, y, ((x - F.Left) % 2 == (y - F.Top) % 2) ? Dots : Color());
    }
}

void TRzButton::Paint()
{
    TCanvas& C = *Canvas();
    const TRect F = ClientRect();
    if (HotTrack())
        PaintHotTrackLook(C, F);
    else
        PaintClassicLook(C, F);

    // Caption and focus rectangle come after the face, which would otherwise paint over them.
    DrawCaption(C);
    if (Focused() && FShowFocusRect) {
        TRect R = ClientRect();
        // Keeps the dotted rectangle inside the frame but outside the caption, which is inset by
        // 5: in the classic look a 75 x 25 button has it at (4, 4, 71, 21).
        const int32_t Inset = HotTrack() || UsingThemes() ? 3 : 4;
        InflateRect(R, -Inset, -Inset);
        if (Grouped() && PressedNow())
            OffsetRect(R, 1, 1);
        PaintDottedFocus(C, R);
    }
}

// ---- Published properties ----------------------------------------------

bool TRzCustomButton::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using B = TRzCustomButton;
    // Values go through the setters, so setting a property by name has the same side effects as
    // setting it in code. A name not matched here goes on to the base class.
    if (SamePropertyName(Name, "AlignmentVertical")) return PutPublished(this, &B::SetAlignmentVertical, Value);
    if (SamePropertyName(Name, "HighlightColor")) return PutPublished(this, &B::SetHighlightColor, Value);
    if (SamePropertyName(Name, "HotTrack")) return PutPublished(this, &B::SetHotTrack, Value);
    if (SamePropertyName(Name, "HotTrackColor")) return PutPublished(this, &B::SetHotTrackColor, Value);
    if (SamePropertyName(Name, "HotTrackColorType")) return PutPublished(this, &B::SetHotTrackColorType, Value);
    if (SamePropertyName(Name, "LightTextStyle")) return PutPublished(this, &B::SetLightTextStyle, Value);
    if (SamePropertyName(Name, "TextStyle")) return PutPublished(this, &B::SetTextStyle, Value);
    if (SamePropertyName(Name, "TextHighlightColor")) return PutPublished(this, &B::SetTextHighlightColor, Value);
    if (SamePropertyName(Name, "TextShadowColor")) return PutPublished(this, &B::SetTextShadowColor, Value);
    if (SamePropertyName(Name, "TextShadowDepth")) return PutPublished(this, &B::SetTextShadowDepth, Value);
    if (SamePropertyName(Name, "ThemeAware")) return PutPublished(this, &B::SetThemeAware, Value);
    // Older forms: the flat look is today's hot tracking.
    if (SamePropertyName(Name, "FrameFlat")) return SetHotTrack(Value != 0), true;
    return TCustomControl::SetPublishedOrdinal(Name, Value);
}

bool TRzCustomButton::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // Keep these names in step with SetPublishedOrdinal. FrameFlat is accepted there but not
    // listed here; its value is reported as HotTrack.
    const TPublishedOrdinals Published = {
        {"AlignmentVertical", FAlignmentVertical}, {"HighlightColor", FHighlightColor},
        {"HotTrack", FHotTrack},                   {"HotTrackColor", FHotTrackColor},
        {"HotTrackColorType", FHotTrackColorType}, {"LightTextStyle", FLightTextStyle},
        {"TextStyle", FTextStyle},                 {"TextHighlightColor", FTextHighlightColor},
        {"TextShadowColor", FTextShadowColor},     {"TextShadowDepth", FTextShadowDepth},
        {"ThemeAware", FThemeAware},
    };
    return FindPublished(Name, Published, Value) || TCustomControl::GetPublishedOrdinal(Name, Value);
}

bool TRzButton::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using B = TRzButton;
    // The button's own names are tried first, then those of TRzCustomButton, then the platform's.
    if (SamePropertyName(Name, "Alignment")) return PutPublished(this, &B::SetAlignment, Value);
    if (SamePropertyName(Name, "AllowAllUp")) return PutPublished(this, &B::SetAllowAllUp, Value);
    if (SamePropertyName(Name, "Cancel")) return PutPublished(this, &B::SetCancel, Value);
    if (SamePropertyName(Name, "Default")) return PutPublished(this, &B::SetDefault, Value);
    if (SamePropertyName(Name, "Down")) return PutPublished(this, &B::SetDown, Value);
    if (SamePropertyName(Name, "DropDownOnEnter")) return PutPublished(this, &B::SetDropDownOnEnter, Value);
    if (SamePropertyName(Name, "FrameColor")) return PutPublished(this, &B::SetFrameColor, Value);
    if (SamePropertyName(Name, "GroupIndex")) return PutPublished(this, &B::SetGroupIndex, Value);
    if (SamePropertyName(Name, "ModalResult")) return PutPublished(this, &B::SetModalResult, Value);
    if (SamePropertyName(Name, "ShowDownPattern")) return PutPublished(this, &B::SetShowDownPattern, Value);
    if (SamePropertyName(Name, "ShowFocusRect")) return PutPublished(this, &B::SetShowFocusRect, Value);
    return TRzCustomButton::SetPublishedOrdinal(Name, Value);
}

bool TRzButton::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // Filled from the fields on each call, so it gives the state of the moment: Down, for example,
    // may have been cleared by another button of the group.
    const TPublishedOrdinals Published = {
        {"Alignment", FAlignment},       {"AllowAllUp", FAllowAllUp},
        {"Cancel", FCancel},             {"Default", FDefault},
        {"Down", FDown},                 {"DropDownOnEnter", FDropDownOnEnter},
        {"FrameColor", FFrameColor},     {"GroupIndex", FGroupIndex},
        {"ModalResult", FModalResult},   {"ShowDownPattern", FShowDownPattern},
        {"ShowFocusRect", FShowFocusRect},
    };
    return FindPublished(Name, Published, Value) || TRzCustomButton::GetPublishedOrdinal(Name, Value);
}
