// Painting of the combo box over the platform's face: the custom frame,
// the flat drop-down button and owner-drawn items.

#include "controls/combo/RzCmboBx.h"
#include "platform/graphics/canvas.h"

// Paints on top of what the platform drew, in a fixed order: first the native border is covered,
// then the button is redrawn, and the custom frame comes last so that nothing overlaps it.
void TRzCustomComboBox::PaintOver(TCanvas& C)
{
    const TRect Client = Rect(0, 0, Width(), Height());
    const TRect B = ButtonRect();
    const bool Hot = FIsFocused || FOverControl;

    // Without visual styles the custom frame first hides the 3-D border.
    if (CustomFrameInUse())
        PaintSideRings(C, Client, Color(), Color(), 2);

    if (!IsRectEmpty(B)) {
        if (FReadOnly) {
            // A read-only combo shows no button; its area is filled with the control's colour.
            C.Brush()->SetColor(Color());
            C.FillRect(B);
        } else if (FFlatButtons) {
            if (!Hot) {
                C.Brush()->SetColor(Color());
                C.FillRect(B);
                PaintDropDownGlyph(C, B, 0, false, Enabled());
            } else {
                TRect Inside = B;
                const bool Dropped = DroppedDown();
                if (FFlatButtonColor == clBtnFace) {
                    // Swapping the light and dark sides makes the button look pressed while the
                    // list is open. Only the rectangle left inside the edge is filled.
                    Inside = Dropped ? PaintSideRings(C, B, clBtnShadow, clBtnHighlight, 1)
                                     : PaintSideRings(C, B, clBtnHighlight, clBtnShadow, 1);
                } else {
                    Inside = PaintTintedFrameStyle(C, B, FFlatButtonColor, Dropped ? fsStatus : fsPopup);
                }
                C.Brush()->SetColor(FFlatButtonColor);
                C.FillRect(Inside);
                PaintDropDownGlyph(C, Inside, 0, Dropped, Enabled());
            }
        }
    }

    if (CustomFrameInUse()) {
        // The frame turns hot only with FFrameHotTrack, while the flat button follows Hot alone.
        const bool UseHot = FFrameHotTrack && Hot;
        const TFrameStyle Style = UseHot ? FFrameHotStyle : FFrameStyle;
        const TColor FrameColor = UseHot ? FFrameHotColor : FFrameColor;
        // FrameColor applies to the two flat styles only; the others use system colours or shades
        // of the control's colour.
        if (Style == fsFlat)
            PaintSides(C, Client, FrameColor, FrameColor, FFrameSides);
        else if (Style == fsFlatBold)
            PaintSideRings(C, Client, FrameColor, FrameColor, 2, FFrameSides);
        else if (Color() == clWindow)
            PaintFrameStyle(C, Client, Style, FFrameSides);
        else
            PaintTintedFrameStyle(C, Client, Color(), Style, FFrameSides);
    }
}

void TRzCustomComboBox::CNDrawItem(TCanvas& C, int32_t Index, const TRect& Rect, TOwnerDrawState State)
{
    C.Font()->Assign(*Font());
    C.Brush()->SetStyle(bsSolid);
    // Font and brush are prepared before DrawItem, which paints with them.
    C.Brush()->SetColor(Color());
    const bool Selected = State.Contains(odSelected);
    if (Selected) {
        C.Brush()->SetColor(clHighlight);
        C.Font()->SetColor(clHighlightText);
    }
    if (Index >= 0) {
        DrawItem(C, Index, Rect, State);
        if (Selected)
            PaintDottedFocus(C, Rect);
    } else if (Selected) {
        // A negative index has no item to draw, but its background must still be filled.
        C.FillRect(Rect);
        PaintDottedFocus(C, Rect);
    } else {
        C.FillRect(Rect);
    }
}
