/*
 * Draws a caption in the label's rectangle and can resize the label to fit it. DoDrawText does
 * both the measuring and the drawing: with DT_CALCRECT it only computes the rectangle. Paint and
 * AdjustBounds have to give it the same tab and word-break flags, or the fitted size would not
 * match the drawn text. Changes of caption, font or word wrap go through AdjustBounds, while
 * alignment and layout only need a repaint. The focus control is watched through free
 * notifications, so the pointer is cleared when that control goes away.
 */
#include "platform/windowing/controls/label.h"

namespace {
// Indexed by the alignment value, so the order has to match TAlignment.
constexpr uint32_t kAlignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
}  // namespace

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csReplicatable});
    SetBounds(0, 0, 65, 17);
    InitAutoSize(true);  // sized when it gets a caption
}

void TCustomLabel::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value)
{
    if (value == layout_)
        return;
    layout_ = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    // Wrapping changes the measured width and height, so the size is computed again.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value)
{
    if (value == showAccelChar_)
        return;
    showAccelChar_ = value;
    Invalidate();
}

void TCustomLabel::SetTransparent(bool value)
{
    if (value == Transparent())
        return;
    if (value)
        SetControlStyle(ControlStyle() - TControlStyle{csOpaque});
    else
        SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value)
{
    // Dropping the old registration first also works when the same control is set again: it is
    // removed and then re-added.
    if (focusControl_)
        RemoveFreeNotification(focusControl_);
    focusControl_ = value;
    if (value)
        FreeNotification(value);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    // Without this, CMDialogChar would call through a dangling pointer.
    if (Operation == opRemove && AComponent == focusControl_)
        focusControl_ = nullptr;
}

std::string TCustomLabel::GetLabelText()
{
    return Caption();
}

void TCustomLabel::DoDrawText(TRect& Rect, uint32_t Flags)
{
    std::string text = GetLabelText();
    // An empty line still has a height when measured.
    if ((Flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&")))
        text += ' ';
    // Without this flag DrawText turns "&x" into an underlined x.
    if (!showAccelChar_)
        Flags |= DT_NOPREFIX;
    Flags = DrawTextBiDiModeFlags(Flags);
    TCanvas* c = Canvas();
    c->SetFont(*Font());
    if (!Enabled()) {
        // The light copy, one pixel right and down, goes first so that the dark copy lies over it
        // and the text looks engraved. The shift is undone for the caller's rectangle.
        OffsetRect(Rect, 1, 1);
        c->Font()->SetColor(clBtnHighlight);
        c->DrawText(text, Rect, Flags);
        OffsetRect(Rect, -1, -1);
        c->Font()->SetColor(clBtnShadow);
        c->DrawText(text, Rect, Flags);
    } else {
        c->DrawText(text, Rect, Flags);
    }
}

void TCustomLabel::Paint()
{
    TCanvas* c = Canvas();
    if (!Transparent()) {
        c->Brush()->SetColor(Color());
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(ClientRect());
    }
    c->Brush()->SetStyle(bsClear);
    TRect r = ClientRect();
    const uint32_t style = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0) | kAlignments[alignment_];
    // The text is measured first and the whole rectangle shifted. With a height of 40 and text 16
    // high, the bottom layout moves it by 24 and the centered one by 12.
    if (layout_ != tlTop) {
        TRect calc = r;
        DoDrawText(calc, style | DT_CALCRECT);
        if (layout_ == tlBottom)
            OffsetRect(r, 0, Height() - calc.Bottom);
        else
            OffsetRect(r, 0, (Height() - calc.Bottom) / 2);
    }
    DoDrawText(r, style);
}

void TCustomLabel::AdjustBounds()
{
    if (ComponentState().Contains(csReading) || !AutoSize())
        return;
    TRect r = ClientRect();
    DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (wordWrap_ ? DT_WORDBREAK : 0));
    int32_t x = Left();
    // Keeps the right edge in place: left 100, width 65 and text 40 wide give a new left of 125,
    // and the edge stays at 165.
    if (alignment_ == taRightJustify)
        x += Width() - r.Right;
    SetBounds(x, Top(), r.Right, r.Bottom);
}

void TCustomLabel::Loaded()
{
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TCustomLabel::CMTextChanged()
{
    Invalidate();
    AdjustBounds();
}

void TCustomLabel::CMFontChanged()
{
    TGraphicControl::CMFontChanged();
    AdjustBounds();
}

bool TCustomLabel::CMDialogChar(char32_t Key)
{
    // The accelerator comes from Caption(), not from GetLabelText(), which a derived class may
    // override.
    if (focusControl_ && Enabled() && showAccelChar_ && IsAccel(Key, Caption()) && focusControl_->CanFocus()) {
        focusControl_->SetFocus();
        return true;
    }
    return false;
}

bool TCustomLabel::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    if (SamePropertyName(Name, "Alignment"))
        return SetEnumOrdinal(Value, taCenter, [this](TAlignment a) { SetAlignment(a); });
    if (SamePropertyName(Name, "Layout"))
        return SetEnumOrdinal(Value, tlBottom, [this](TTextLayout l) { SetLayout(l); });
    if (SamePropertyName(Name, "Transparent"))
        SetTransparent(Value != 0);
    else if (SamePropertyName(Name, "WordWrap"))
        SetWordWrap(Value != 0);
    else if (SamePropertyName(Name, "ShowAccelChar"))
        SetShowAccelChar(Value != 0);
    else if (SamePropertyName(Name, "AutoSize"))
        SetAutoSize(Value != 0);
    else
        return TGraphicControl::SetPublishedOrdinal(Name, Value);
    return true;
}

bool TCustomLabel::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "Transparent"))
        Value = Transparent();
    else if (SamePropertyName(Name, "Alignment"))
        Value = alignment_;
    else if (SamePropertyName(Name, "Layout"))
        Value = layout_;
    else if (SamePropertyName(Name, "WordWrap"))
        Value = wordWrap_;
    else if (SamePropertyName(Name, "ShowAccelChar"))
        Value = showAccelChar_;
    else if (SamePropertyName(Name, "AutoSize"))
        Value = AutoSize();
    else
        return TGraphicControl::GetPublishedOrdinal(Name, Value);
    return true;
}
