/*
 * Joins two repeating buttons into one control and reports their clicks as an up-or-right and a
 * down-or-left event. A mouse press first asks the pair, which may move the focus and can drop the
 * press. Each button shows an arrow chosen by the direction until it gets a glyph of its own, and
 * the arrow returns when that glyph is emptied. Sizing, loading and turning the pair all lay out
 * the halves through ArrangeSpinButtons. Settings such as the delay are written to both halves, so
 * the getters read just one.
 */
#include <algorithm>

#include "controls/edits/RzSpnEdt.h"

// A control button that asks its pair before it takes a press.
class TRzSpinButton : public TRzControlButton {
public:
    TRzSpinButton(TRzSpinButtons* Owner) : TRzControlButton(Owner), FPair(Owner) {}

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override
    {
        // The question comes before the base handling, so a refused press leaves the button
        // untouched.
        if (!FPair->SpinButtonMouseDown(this, Button))
            return;
        TRzControlButton::MouseDown(Button, Shift, X, Y);
    }

private:
    TRzSpinButtons* FPair;
};

TRzSpinButtons::TRzSpinButtons(TComponent* AOwner) : TWinControl(AOwner)
{
    TControlStyle Style = ControlStyle();
    Style.Exclude(csAcceptsControls);
    Style.Exclude(csSetCaption);
    SetControlStyle(Style);
    SetParentColor(false);
    SetColor(clBtnFace);
    FUpRight = CreateSpinButton();
    FDownLeft = CreateSpinButton();
    ArrowStyles();
    SetBounds(0, 0, 16, 25);
}

TRzSpinButtons::~TRzSpinButtons() = default;

TRzControlButton* TRzSpinButtons::CreateSpinButton()
{
    auto* B = new TRzSpinButton(this);
    B->SetRepeatClicks(true);
    B->SetNumGlyphs(2);
    B->SetColor(Color());
    B->SetParent(this);
    B->OnClick = [this, B](TObject*) { SpinButtonClicked(B); };
    // A glyph edited in place decides the style too.
    const TNotifyEvent ButtonsOwn = B->Glyph()->OnChange;
    // The button's own handler is kept and runs first, as replacing it outright would cut the
    // button off from changes to its glyph. SpinGlyphChanged waits until both halves exist because
    // ArrowStyles can touch both.
    B->Glyph()->OnChange = [this, B, ButtonsOwn](TObject* Sender) {
        CallEvent(ButtonsOwn, Sender);
        if (FUpRight != nullptr && FDownLeft != nullptr)
            SpinGlyphChanged(B);
    };
    return B;
}

void TRzSpinButtons::SpinButtonClicked(TRzControlButton* Button)
{
    if (Button == FUpRight)
        CallEvent(OnUpRightClick, this);
    else
        CallEvent(OnDownLeftClick, this);
}

// Returns whether the press may go on. When a left press has to move the focus, the result is
// whether the focus really arrived, so a control that holds on to it also stops the click.
bool TRzSpinButtons::SpinButtonMouseDown(TRzControlButton* Button, TMouseButton MouseButton)
{
    (void)Button;
    if (MouseButton != mbLeft)
        return true;
    if (FFocusControl != nullptr && FFocusControl->CanFocus() && FFocusControl->TabStop() &&
        !FFocusControl->Focused()) {
        FFocusControl->SetFocus();
        return FFocusControl->Focused();
    }
    if (TabStop() && !Focused() && CanFocus()) {
        SetFocus();
        return Focused();
    }
    return true;
}

void TRzSpinButtons::ArrowStyles()
{
    // A half marked custom is skipped, so refreshing the arrows for one button leaves the other's
    // glyph alone.
    if (!FCustomUpRight)
        FUpRight->SetStyle(FDirection == sdLeftRight ? cbsRight : cbsUp);
    if (!FCustomDownLeft)
        FDownLeft->SetStyle(FDirection == sdLeftRight ? cbsLeft : cbsDown);
}

void TRzSpinButtons::SpinGlyphChanged(TRzControlButton* Button)
{
    const bool Custom = !Button->Glyph()->Empty();
    if (Button == FUpRight)
        FCustomUpRight = Custom;
    else
        FCustomDownLeft = Custom;
    if (Custom)
        Button->SetStyle(cbsNone);
    ArrowStyles();
}

void TRzSpinButtons::ArrangeSpinButtons(int32_t& W, int32_t& H)
{
    if (ComponentState().Contains(csLoading))
        return;
    if (FOrientation == orVertical) {
        FUpRight->SetBounds(0, 0, W, H / 2);
        // The second half gives up one pixel at the bottom: for H = 25 the upper is 12 high, and
        // the lower starts at 12 and is 25 - 12 - 1 = 12 high.
        FDownLeft->SetBounds(0, H / 2, W, H - H / 2 - 1);
    } else {
        FDownLeft->SetBounds(0, 0, W / 2, H - 1);
        FUpRight->SetBounds(W / 2, 0, W - W / 2, H - 1);
    }
}

void TRzSpinButtons::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    int32_t W = std::max(AWidth, 0);
    int32_t H = std::max(AHeight, 0);
    if (FUpRight != nullptr)
        ArrangeSpinButtons(W, H);
    TWinControl::SetBounds(ALeft, ATop, W, H);
}

void TRzSpinButtons::Loaded()
{
    TWinControl::Loaded();
    int32_t W = Width();
    int32_t H = Height();
    // Arranging is skipped while csLoading is set, so it is made up for here.
    ArrangeSpinButtons(W, H);
}

void TRzSpinButtons::WMSize()
{
    TWinControl::WMSize();
    int32_t W = Width();
    int32_t H = Height();
    ArrangeSpinButtons(W, H);
}

bool TRzSpinButtons::WMEraseBkgnd(TCanvas& Canvas)
{
    (void)Canvas;
    // Claims the erase without painting, which avoids a flash of background behind the buttons.
    return true;
}

void TRzSpinButtons::SetOrientation(TOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    // Each half keeps its width across the turn: 16 wide upright becomes 32 wide side by side, and
    // 16 again on the way back. During loading the width is left as it is.
    if (!ComponentState().Contains(csLoading))
        SetWidth(Value == orVertical ? Width() / 2 : Width() * 2);
    int32_t W = Width();
    int32_t H = Height();
    ArrangeSpinButtons(W, H);
    Invalidate();
}

void TRzSpinButtons::SetDirection(TSpinDirection Value)
{
    if (Value == FDirection)
        return;
    FDirection = Value;
    // FDirection must be stored first, because each call goes through SpinGlyphChanged, which
    // picks the arrow for the current direction when the glyph is empty.
    SetGlyphUpRight(nullptr);
    SetGlyphDownLeft(nullptr);
    Invalidate();
}

bool TRzSpinButtons::Flat() const
{
    return FUpRight->Flat();
}

void TRzSpinButtons::SetFlat(bool Value)
{
    FUpRight->SetFlat(Value);
    FDownLeft->SetFlat(Value);
}

void TRzSpinButtons::SetEnabled(bool Value)
{
    TWinControl::SetEnabled(Value);
    FUpRight->SetEnabled(Value);
    FDownLeft->SetEnabled(Value);
}

void TRzSpinButtons::CMColorChanged()
{
    TWinControl::CMColorChanged();
    // The constructor sets the colour before it makes the buttons, so either may still be null.
    for (TRzControlButton* B : {FUpRight, FDownLeft})
        if (B != nullptr)
            B->SetColor(Color());
}

uint16_t TRzSpinButtons::Delay() const
{
    return FUpRight->Delay();
}

void TRzSpinButtons::SetDelay(uint16_t Value)
{
    FUpRight->SetDelay(Value);
    FDownLeft->SetDelay(Value);
}

uint16_t TRzSpinButtons::InitialDelay() const
{
    return FUpRight->InitialDelay();
}

void TRzSpinButtons::SetInitialDelay(uint16_t Value)
{
    FUpRight->SetInitialDelay(Value);
    FDownLeft->SetInitialDelay(Value);
}

TBitmap* TRzSpinButtons::GlyphUpRight() const
{
    return FUpRight->Glyph();
}

TBitmap* TRzSpinButtons::GlyphDownLeft() const
{
    return FDownLeft->Glyph();
}

void TRzSpinButtons::SetGlyphUpRight(const TBitmap* Value)
{
    FUpRight->SetGlyph(Value);
    SpinGlyphChanged(FUpRight);
}

void TRzSpinButtons::SetGlyphDownLeft(const TBitmap* Value)
{
    FDownLeft->SetGlyph(Value);
    SpinGlyphChanged(FDownLeft);
}

int32_t TRzSpinButtons::NumGlyphsUpRight() const
{
    return FUpRight->NumGlyphs();
}

void TRzSpinButtons::SetNumGlyphsUpRight(int32_t Value)
{
    FUpRight->SetNumGlyphs(Value);
}

int32_t TRzSpinButtons::NumGlyphsDownLeft() const
{
    return FDownLeft->NumGlyphs();
}

void TRzSpinButtons::SetNumGlyphsDownLeft(int32_t Value)
{
    FDownLeft->SetNumGlyphs(Value);
}

void TRzSpinButtons::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The keys click the buttons directly, without the focus step of a mouse press. Key is passed
    // on unchanged, so the base class still sees the arrow.
    if (Key == VK_UP)
        FUpRight->Click();
    else if (Key == VK_DOWN)
        FDownLeft->Click();
    TWinControl::KeyDown(Key, Shift);
}
