// Drawing of the list box: owner-drawn items and group headers, the custom
// frame over the window's frame, and the hint of a clipped item.

#include <algorithm>

#include "controls/common/RzGrafx.h"
#include "controls/lists/RzLstBox.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/loop/application.h"

// Paints the rows of an owner-drawn list box, the frame around its window and a pop-up hint for a
// row too wide to read. CNDrawItem sets up the shared canvas, then hands the row to DrawListHeader
// or to DrawListItem, which calls an OnDrawItem handler or falls back to DefaultDrawItem.
// DefaultDrawItem relies on the font and brush CNDrawItem left on the canvas. The hint window is
// created on first need and reused.
void TRzCustomListBox::CNDrawItem(int32_t Index, const TRect& ItemRect, TOwnerDrawState State)
{
    TRect R = ItemRect;
    // The range test comes first, so ItemIsHeader is asked only about rows that exist.
    const bool Header = FShowGroups && Index >= 0 && Index < Items()->Count() && ItemIsHeader(Index);
    if (!Header)
        R.Left += GetOwnerDrawIndent();

    TCanvas& C = *Canvas();
    // The canvas may still hold the group font or highlight colour of the previous row, so both
    // font and brush start afresh here.
    C.Font()->Assign(*Font());
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(Color());
    if (State.Contains(odSelected)) {
        C.Brush()->SetColor(clHighlight);
        C.Font()->SetColor(clHighlightText);
    }
    if (Index < 0)
        C.FillRect(R);
    else if (Header)
        DrawListHeader(Index, R, State);
    else
        DrawListItem(Index, R, State);
    if (State.Contains(odFocused))
        DrawFocusRect(C, R);
}

void TRzCustomListBox::DrawListItem(int32_t Index, const TRect& Rect, TOwnerDrawState State)
{
    if (OnDrawItem)
        CallEvent(OnDrawItem, this, Index, Rect, State);
    else
        DefaultDrawItem(Index, Rect, State);
}

void TRzCustomListBox::DefaultDrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State)
{
    (void)State;
    TCanvas& C = *Canvas();
    // Filling comes before the index check, so an index without a row still gets its background.
    C.FillRect(Rect);
    if (Index < 0 || Index >= Count())
        return;
    TRect R = Rect;
    R.Left += 2;
    // A clear brush keeps the text from painting over the background; solid is restored for later
    // fills.
    C.Brush()->SetStyle(bsClear);
    C.DrawText(ItemText(Index), R, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    C.Brush()->SetStyle(bsSolid);
}

void TRzCustomListBox::DrawListHeader(int32_t Index, const TRect& Rect, TOwnerDrawState State)
{
    TCanvas& C = *Canvas();
    C.Font()->Assign(FGroupFont);
    if (State.Contains(odSelected)) {
        C.Font()->SetColor(clHighlightText);
        C.Brush()->SetColor(clHighlight);
        C.FillRect(Rect);
    } else {
        TColor Back = FGroupColor;
        if (HeaderColorsFromTheme() && UseThemes()) {
            C.Font()->SetColor(GetThemedKitColor(5));
            Back = GetThemedKitColor(4);
        }
        // Without gradients the header is one flat colour; otherwise Back blends into the list's
        // own colour.
        if (!FUseGradients || !HasFullColorDisplay()) {
            C.Brush()->SetColor(Back);
            C.FillRect(Rect);
        } else {
            PaintGradientRect(C, Rect, gdVerticalEnd, Back, Color());
        }
    }
    // substr throws when the text is shorter than the prefix, so Index must be a row that carries
    // it.
    const std::string Text = Items()->Strings(Index).substr(FGroupPrefix.size());
    const int32_t Saved = C.SaveDC();
    C.IntersectClipRect(Rect);
    C.Brush()->SetStyle(bsClear);
    TRect R = Rect;
    R.Left += 2;
    // Centres the text by hand: a 20-pixel row with 14-pixel text starts 3 pixels down.
    R.Top += (Rect.Height() - C.TextHeight("Pp")) / 2;
    C.DrawText(Text, R, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    C.Brush()->SetStyle(bsSolid);
    C.RestoreDC(Saved);
}

void TRzCustomListBox::WMNCPaint(TCanvas& WindowCanvas)
{
    TCustomListBox::WMNCPaint(WindowCanvas);
    if (!CustomFrameInUse())
        return;
    const bool Hot = FFrameHotTrack && (FInFocus || FOverControl);
    PaintControlFrame(WindowCanvas, Width(), Height(), Hot ? FFrameHotStyle : FFrameStyle, Color(),
                      Hot ? FFrameHotColor : FFrameColor, FFrameSides, false);
}

// ---- Item hint ----------------------------------------------------------

void TRzCustomListBox::HideItemHint()
{
    // Only the window handle goes; the object and its colour stay for the next hint.
    if (FHintWindow)
        FHintWindow->ReleaseHandle();
}

void TRzCustomListBox::UpdateItemHint(int32_t X, int32_t Y)
{
    const TPoint Client{X - ClientOrigin().X, Y - ClientOrigin().Y};
    const int32_t Index = ItemAtPos(Client, true);
    if (Index < 0 || ComponentState().Contains(csDesigning)) {
        HideItemHint();
        return;
    }
    TCanvas Measure;
    Measure.Font()->Assign(*Font());
    std::string Text = ItemText(Index);
    // The 2 pixels are the left inset used when drawing: at a client width of 100, a 98-pixel text
    // gets no hint and a 99-pixel one does.
    if (Measure.TextWidth(Text) <= ClientWidth() - 2) {
        HideItemHint();
        return;
    }
    if (!FHintWindow) {
        FHintWindow = std::make_unique<THintWindow>(nullptr);
        FHintWindow->SetColor(clInfoBk);
    }
    std::string Shown;
    for (char Ch : Text)
        Shown += Ch == '\t' ? std::string(8, ' ') : std::string(1, Ch);
    TRect R = FHintWindow->CalcHintRect(Screen->Width(), Shown);
    const TRect Item = ItemRect(Index);
    const TPoint Origin = ClientToScreen(
        TPoint{Item.Left + ClientOrigin().X - 1, Item.Top + ClientOrigin().Y + (Item.Height() - R.Height()) / 2 - 2});
    OffsetRect(R, Origin.X, Origin.Y);
    // An identical hint already on screen is left alone, so repeated calls over one row do not
    // activate it again.
    if (FHintWindow->Visible() && FHintWindow->BoundsRect() == R && FHintWindow->Caption() == Shown)
        return;
    FHintWindow->ActivateHint(R, Shown);
}
