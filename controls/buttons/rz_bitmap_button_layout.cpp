/*
 * Turns the sizes of a face, a picture and a caption into two rectangles, without drawing or
 * keeping state. Both are first centred across the direction in which they line up; then margin
 * and spacing are settled along it, and the switch places the picture from its own edge with the
 * caption after it. The face's corner is added last.
 */
#include "controls/buttons/rz_bitmap_button_layout.h"

TRzGlyphCaptionPlacement PlaceGlyphAndCaption(const TRect& Face, TSize GlyphSize, TSize CaptionSize,
                                              TButtonLayout Layout, int32_t Margin, int32_t Spacing)
{
    const int32_t CX = Face.Width();
    const int32_t CY = Face.Height();
    const int32_t GX = GlyphSize.cx;
    const int32_t GY = GlyphSize.cy;
    const int32_t TX = CaptionSize.cx;
    const int32_t TY = CaptionSize.cy;
    const bool sideBySide = Layout == blGlyphLeft || Layout == blGlyphRight;

    TPoint glyph;
    TPoint caption;
    if (sideBySide) {
        glyph.Y = CY / 2 - GY / 2;
        caption.Y = CY / 2 - TY / 2;
    } else {
        glyph.X = CX / 2 - GX / 2;
        caption.X = CX / 2 - TX / 2;
    }

    // With only one of the two present a gap makes no sense, and zero lets margin -1 centre the
    // remaining one exactly.
    int32_t spacing = (TX == 0 || GX == 0) ? 0 : Spacing;
    int32_t margin = Margin;
    if (margin == -1) {
        if (spacing == -1) {
            // Face 100 wide, picture 16, caption 40: 44 is free, so margin and spacing become 14
            // and 16 remains at the far side.
            const int32_t freeRoom = sideBySide ? CX - (GX + TX) : CY - (GY + TY);
            margin = freeRoom / 3;
            spacing = margin;
        } else {
            margin = sideBySide ? CX / 2 - (GX + spacing + TX) / 2 : CY / 2 - (GY + spacing + TY) / 2;
        }
    } else if (spacing == -1) {
        // Centres the caption in what the picture leaves: with width 100, margin 4, picture 16 and
        // caption 40 this is 80 / 2 - 20 = 20.
        spacing = sideBySide ? (CX - (margin + GX)) / 2 - TX / 2 : (CY - (margin + GY)) / 2 - TY / 2;
    }

    switch (Layout) {
    case blGlyphLeft:
        glyph.X = margin;
        caption.X = margin + GX + spacing;
        break;
    case blGlyphRight:
        glyph.X = CX - margin - GX;
        caption.X = glyph.X - spacing - TX;
        break;
    case blGlyphTop:
        glyph.Y = margin;
        caption.Y = margin + GY + spacing;
        break;
    case blGlyphBottom:
        glyph.Y = CY - margin - GY;
        caption.Y = glyph.Y - spacing - TY;
        break;
    }

    TRzGlyphCaptionPlacement placement;
    placement.Caption = Bounds(Face.Left + caption.X, Face.Top + caption.Y, TX, TY);
    if (GX != 0 && GY != 0)
        placement.Glyph = Bounds(Face.Left + glyph.X, Face.Top + glyph.Y, GX, GY);
    return placement;
}
