// Painting of the bitmap button: face, picture by state and caption.

#include "controls/buttons/RzBmpBtn.h"
#include "controls/common/RzCommon.h"
#include "controls/common/RzGrafx.h"
#include "platform/graphics/canvas.h"

namespace {

// The 8 by 8 checkerboard of held-down faces, shared by every bitmap
// button and freed with the last one.
int LiveButtons = 0;
// Built on first use by DownPattern and owned here; brushes only borrow it.
TBitmap* Pattern = nullptr;

TBitmap* DownPattern()
{
    if (Pattern == nullptr) {
        Pattern = new TBitmap;
        Pattern->SetSize(8, 8);
        TCanvas& C = *Pattern->Canvas();
        C.Brush()->SetColor(clBtnFace);
        C.FillRect(Rect(0, 0, 8, 8));
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                if (x % 2 == y % 2)
                    C.SetPixels(x, y, clWhite);
    }
    return Pattern;
}

// The push-button face of the platform's look: the new look is the
// two-ring button edge, the old one a black outline with cut corners and
// BevelWidth plain bevels. Focus adds a black outline. Returns the face
// inside the edges, filled with the brush colour.
TRect PaintPushButtonFace(TCanvas& C, const TRect& Client, int32_t BevelWidth, bool Rounded, bool IsDown,
                          bool IsFocused)
{
    TRect R = Client;
    // The caller passes the face colour in the brush. It is read now and set again before the
    // fill, so the edge helpers are free to change the brush.
    const TColor Face = C.Brush()->Color();
    // The old look has its outline in any case, so focus changes nothing there. In the new look
    // the outline appears only with focus and takes its room from the face.
    if (Rounded) {
        R = PaintBoxLines(C, R, clWindowFrame);
        for (const TPoint P : {Point(Client.Left, Client.Top), Point(Client.Right - 1, Client.Top),
                               Point(Client.Left, Client.Bottom - 1), Point(Client.Right - 1, Client.Bottom - 1)})
            C.SetPixels(P.X, P.Y, Face);
    } else if (IsFocused) {
        R = PaintBoxLines(C, R, clWindowFrame);
    }
    if (!Rounded) {
        // BevelWidth plays no part in the new look, as this edge takes no width.
        R = PaintButtonEdge(C, R, IsDown);
    } else if (IsDown) {
        R = PaintSideRings(C, R, clBtnShadow, clNone, BevelWidth);
    } else {
        R = PaintSideRings(C, R, clBtnHighlight, clBtnShadow, BevelWidth);
    }
    C.Brush()->SetColor(Face);
    C.FillRect(R);
    return R;
}

}  // namespace

// The result is borrowed: it belongs either to FBitmaps or to Generated, which the caller must
// keep alive until the picture is painted.
TBitmap* TRzBmpButton::ChosenPicture(std::unique_ptr<TBitmap>& Generated)
{
    const auto Present = &TRzButtonBitmaps::Present;
    TRzButtonBitmaps& B = FBitmaps;
    // Up is the base the other pictures fall back on. Without it only a disabled button with its
    // own Disabled picture shows anything, which also ensures that Up exists when a disabled
    // version is generated from it below.
    if (!Present(B.Up()) && !(Present(B.Disabled()) && FState == stDisabled))
        return nullptr;
    switch (FState) {
    case stUp:
        // Hovering wins over focus when both pictures exist.
        if (FMouseOver && Present(B.Hot()))
            return B.Hot();
        if (FFocused && FShowFocus && Present(B.UpAndFocused()))
            return B.UpAndFocused();
        return B.Up();
    case stDisabled:
        if (Present(B.Disabled()))
            return B.Disabled();
        Generated = CreateDisabledBitmap(*B.Up());
        return Generated.get();
    case stDown:
        return Present(B.Down()) ? B.Down() : B.Up();
    case stStayDown:
        // Falls back from StayDown to Down and then to Up, so a group button works with a single
        // picture.
        if (Present(B.StayDown()))
            return B.StayDown();
        return Present(B.Down()) ? B.Down() : B.Up();
    }
    return nullptr;
}

void TRzBmpButton::PaintCaption(TCanvas& C, TRect CaptionRect)
{
    if (Caption().empty())
        return;
    // A clear brush keeps the text from painting a box over the face or the picture.
    C.Brush()->SetStyle(bsClear);
    constexpr uint32_t Flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (FState == stDisabled) {
        // The white copy one pixel right and down, under the grey one, makes the disabled caption
        // look engraved.
        TRect Shadow = CaptionRect;
        OffsetRect(Shadow, 1, 1);
        C.Font()->SetColor(clWhite);
        C.DrawText(Caption(), Shadow, Flags);
        C.Font()->SetColor(RGB(128, 128, 128));
        C.DrawText(Caption(), CaptionRect, Flags);
    } else {
        // CaptionRect is a copy, so the shift stays inside this method; the focus rectangle below
        // is built from it and moves along.
        if (FState == stDown || FState == stStayDown)
            OffsetRect(CaptionRect, FCaptionDownOffset, FCaptionDownOffset);
        C.Font()->SetColor(Font()->Color());
        C.DrawText(Caption(), CaptionRect, Flags);
    }
    if (FFocused && FShowFocus) {
        C.Brush()->SetStyle(bsSolid);
        C.Brush()->SetColor(clBtnFace);
        TRect FocusRect = CaptionRect;
        InflateRect(FocusRect, 2, 2);
        DrawFocusRect(C, FocusRect);
    }
}

void TRzBmpButton::Paint()
{
    // Painting is where FState catches up with Enabled. Disabling also drops a press in progress,
    // so a later mouse or key release finds FPressing false and does not click.
    if (!Enabled()) {
        FState = stDisabled;
        FPressing = false;
    } else if (FState == stDisabled) {
        FState = stUp;
    }

    // Drawn off screen and copied in one piece.
    TBitmap Buffer;
    Buffer.SetSize(Width(), Height());
    TCanvas& C = *Buffer.Canvas();
    // Set before the caption is measured, so the measured size matches the drawn text.
    C.SetFont(*Font());
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(Color());
    // F shrinks as the border is drawn, and from then on marks the room for the picture and the
    // caption.
    TRect F = ClientRect();
    switch (FButtonBorder) {
    case bbNone:
        // See-through: what the parent shows behind the button.
        PaintParentImage(this, C);
        C.Brush()->SetColor(Color());
        break;
    case bbSingle:
        C.FillRect(F);
        C.Brush()->SetColor(clBlack);
        C.FrameRect(F);
        C.Brush()->SetColor(Color());
        InflateRect(F, -1, -1);
        break;
    case bbButton:
        F = PaintPushButtonFace(C, ClientRect(), NewLook() ? 1 : 2, !NewLook(),
                                FState == stDown || FState == stStayDown, FFocused && FShowFocus);
        InflateRect(F, -1, -1);
        break;
    }

    if (FState == stStayDown) {
        if (FShowDownPattern)
            C.Brush()->SetBitmap(DownPattern());
        // A borderless button skips the fill, because it would cover the parent's image drawn
        // above.
        if (FButtonBorder != bbNone)
            C.FillRect(NewLook() ? Rect(F.Left - 1, F.Top - 1, F.Right - 1, F.Bottom - 1)
                                 : Rect(F.Left - 2, F.Top - 2, F.Right + 1, F.Bottom + 1));
        // Takes the shared checkerboard off the brush, so later fills are plain and the brush no
        // longer refers to a bitmap it does not own.
        C.Brush()->SetBitmap(nullptr);
    }

    // Has to live until the picture is drawn, since Picture may point into it.
    std::unique_ptr<TBitmap> Generated;
    TBitmap* Picture = ChosenPicture(Generated);
    // Only in this mode do picture and caption share the face side by side. In the others the
    // picture goes over the face itself, so a zero size is passed and the caption is placed as if
    // alone.
    const bool PictureTakesPart = Picture != nullptr && FButtonSize == bszNeither;
    const TSize GlyphSize = PictureTakesPart ? TSize{Picture->Width(), Picture->Height()} : TSize{};
    TSize CaptionSize;
    if (!Caption().empty()) {
        TRect Measured = Rect(0, 0, F.Width(), 0);
        // DT_CALCRECT only measures: the rectangle starts with no height and is adjusted to the
        // text, with nothing drawn.
        C.DrawText(Caption(), Measured, DT_CALCRECT);
        CaptionSize = {Measured.Width(), Measured.Height()};
    }
    const TRzGlyphCaptionPlacement Place = PlaceGlyphAndCaption(F, GlyphSize, CaptionSize, FLayout, FMargin, FSpacing);

    if (Picture != nullptr) {
        const TColor Transparent = FBitmaps.TransparentColor();
        const TRect Whole = Rect(0, 0, Picture->Width(), Picture->Height());
        switch (FButtonSize) {
        case bszNeither:
            PaintTransparentBitmap(C, *Picture, Place.Glyph, Whole, Transparent);
            break;
        case bszButtonToBitmap:
            PaintTransparentMasked(C, *Picture, F, Whole, Transparent);
            break;
        case bszStretchToButton:
            PaintTransparentStretched(C, *Picture, F, Transparent);
            break;
        case bszTileToButton:
            PaintTransparentTiled(C, *Picture, F, Transparent);
            break;
        }
    }
    // Comes after the picture, so the caption stays readable where the two overlap.
    PaintCaption(C, Place.Caption);
    Canvas()->Draw(0, 0, Buffer);
}

void TRzBmpButton::RetainSharedPattern()
{
    ++LiveButtons;
}

void TRzBmpButton::ReleaseSharedPattern()
{
    // The last button frees the checkerboard. The pointer is reset so that a button created later
    // builds a new one instead of using freed memory.
    if (--LiveButtons == 0) {
        delete Pattern;
        Pattern = nullptr;
    }
}
