/*
 * Shows a number in an edit with a pair of spin buttons at its right, and steps it by key, wheel
 * or button. The text is where the current value lives: reading parses it, and SetValue clamps and
 * formats a number back into it, so changes to the range or the decimals run SetValue again.
 * IncreaseBy and DecreaseBy offer the new value to OnChanging before storing it. ArrangeButtons
 * places the pair after changes of size or frame and reserves a text margin for it; a read-only
 * edit hides the pair and drops the margin.
 */
#include <cmath>

#include "controls/common/rz_old_props.h"
#include "controls/edits/RzSpnEdt.h"
#include "platform/graphics/themes.h"
#include "platform/system/float_format.h"
#include "platform/windowing/loop/message_beep.h"

TRzSpinEdit::TRzSpinEdit(TComponent* AOwner) : TRzCustomEdit(AOwner)
{
    TControlStyle Style = ControlStyle();
    Style.Exclude(csSetCaption);
    SetControlStyle(Style);
    SetBounds(Left(), Top(), 47, Height());
    SetAlignment(taRightJustify);
    FButtons = new TRzSpinButtons(this);
    FButtons->SetBounds(0, 0, 17, 17);
    FButtons->SetFocusControl(this);
    FButtons->OnUpRightClick = [this](TObject*) { SpinUpClick(); };
    FButtons->OnDownLeftClick = [this](TObject*) { SpinDownClick(); };
    FButtons->SetParent(this);
    SetValue(0);
    ArrangeButtons();
}

TRzSpinEdit::~TRzSpinEdit() = default;

// Takes the text as a whole; if it does not parse, as when it is empty, the result is FMin.
long double TRzSpinEdit::StrictTextValue() const
{
    long double V = 0;
    return TryStrToFloat(Text(), V) ? V : FMin;
}

long double TRzSpinEdit::Value()
{
    if (!Text().empty())
        return StrictTextValue();
    if (FAllowBlank)
        return FBlankValue;
    SetText(FloatToStr(FMin));
    return StrictTextValue();
}

long double TRzSpinEdit::ClampValue(long double Value) const
{
    if (RangeInForce()) {
        if (Value < FMin)
            return FMin;
        if (Value > FMax)
            return FMax;
    }
    return Value;
}

// Rewrites the text with FDecimals fixed places. The caret is saved first because replacing the
// text can move it, and it is restored only when the edit has a parent and no selection. If the
// length changes, the caret moves one place the same way: 99 to 100 takes it from 2 to 3, and 100
// to 99 from 3 to 2.
void TRzSpinEdit::SetValue(long double Value)
{
    const long double V = ClampValue(Value);
    const std::string NewText = FloatToStrF(V, ffFixedText, 18, FDecimals);
    const bool KeepCaret = Parent() != nullptr && SelLength() == 0;
    const int32_t Caret = SelStart();
    const size_t OldLength = Utf8ToU32(Text()).size();
    SetText(NewText);
    if (!KeepCaret)
        return;
    const size_t NewLength = Utf8ToU32(NewText).size();
    if (NewLength == OldLength)
        SetSelStart(Caret);
    else if (NewLength > OldLength)
        SetSelStart(Caret + 1);
    else
        SetSelStart(Caret - 1);
}

int32_t TRzSpinEdit::GetValueAsInteger()
{
    // Clamped here as well, since typed text is not held to the range until the focus leaves.
    return RoundToInt32(ClampValue(Value()));
}

void TRzSpinEdit::SetValueAsInteger(int32_t Value)
{
    SetValue(Value);
}

void TRzSpinEdit::SetMin(long double Value)
{
    if (Value == FMin)
        return;
    FMin = Value;
    // FMin <= FMax must hold again before SetValue runs, since ClampValue relies on it.
    if (FMax < FMin)
        FMax = FMin;
    SetValue(this->Value());
    Invalidate();
}

void TRzSpinEdit::SetMax(long double Value)
{
    if (Value == FMax)
        return;
    FMax = Value;
    if (FMin > FMax)
        FMin = FMax;
    SetValue(this->Value());
    Invalidate();
}

void TRzSpinEdit::SetCheckRange(bool Value)
{
    if (Value == FCheckRange)
        return;
    FCheckRange = Value;
    SetValue(this->Value());
}

void TRzSpinEdit::SetDecimals(uint8_t Value)
{
    if (Value == FDecimals)
        return;
    FDecimals = Value;
    // The value is read back from the text, so dropped digits are gone: 3.25 cut to no decimals
    // and then set to two shows 3.00.
    SetValue(this->Value());
}

void TRzSpinEdit::SetIntegersOnly(bool Value)
{
    if (Value == FIntegersOnly)
        return;
    FIntegersOnly = Value;
    if (Value) {
        // Set before SetValue so that the text is written without a fraction. In the default
        // rounding mode ties go to the even number, so 2.5 becomes 2.
        FDecimals = 0;
        SetValue(std::nearbyint(this->Value()));
    }
}

void TRzSpinEdit::SetButtonWidth(int32_t Value)
{
    FButtonWidth = std::max(Value, 0);
    // FButtonWidth is the width of one button; side by side the pair needs twice that, so 17 gives
    // 34.
    FButtons->SetWidth(Orientation() == orHorizontal ? FButtonWidth * 2 : FButtonWidth);
    ArrangeButtons();
    Invalidate();
}

void TRzSpinEdit::SetOrientation(TOrientation Value)
{
    FButtons->SetOrientation(Value);
    ArrangeButtons();
    Invalidate();
}

void TRzSpinEdit::SetDirection(TSpinDirection Value)
{
    FButtons->SetDirection(Value);
}

void TRzSpinEdit::SetFlatButtons(bool Value)
{
    TRzCustomEdit::SetFlatButtons(Value);
    FButtons->SetFlat(Value);
    ArrangeButtons();
}

void TRzSpinEdit::SetFrameStyle(TFrameStyle Value)
{
    TRzCustomEdit::SetFrameStyle(Value);
    ArrangeButtons();
}

TRzControlButton* TRzSpinEdit::SpinButtonOf(TSpinButtonType Button) const
{
    return Button == sbUp ? FButtons->UpRightButton() : FButtons->DownLeftButton();
}

void TRzSpinEdit::IncreaseBy(long double Amount)
{
    if (ReadOnly()) {
        MessageBeep(0);
        return;
    }
    // The handler is offered the value before clamping: at 95, with a step of 10 and a maximum of
    // 100 in force, it sees 105 and the text ends at 100. OnButtonClick follows the change, for
    // keys and the wheel too.
    const long double N = Value() + Amount;
    bool Allow = true;
    CallEvent(OnChanging, this, N, Allow);
    if (!Allow)
        return;
    SetValue(N);
    CallEvent(OnButtonClick, this, sbUp);
}

void TRzSpinEdit::DecreaseBy(long double Amount)
{
    if (ReadOnly()) {
        MessageBeep(0);
        return;
    }
    // Mirrors IncreaseBy, so a change to the order of events there belongs here too.
    const long double N = Value() - Amount;
    bool Allow = true;
    CallEvent(OnChanging, this, N, Allow);
    if (!Allow)
        return;
    SetValue(N);
    CallEvent(OnButtonClick, this, sbDown);
}

void TRzSpinEdit::ArrangeButtons()
{
    if (ComponentState().Contains(csLoading) || FButtons == nullptr)
        return;
    const int32_t LineHeight = FontLineHeight(*Font());
    // An edit lower than one line of its font is grown first; going on would place the buttons by
    // the old height.
    if (Height() < LineHeight) {
        SetHeight(LineHeight);  // the resize arranges again
        return;
    }
    // The places below are in the edit's client area, inside its border.
    const int32_t B = BorderWidth();
    const int32_t W = FButtons->Width();
    int32_t X = 0;
    int32_t Y = 0;
    int32_t H = 0;
    if (FrameVisible() || Ctl3D()) {
        if (ThemeServicesEnabled()) {
            X = Width() - W - 3;
            Y = -1;
            H = Height() - 1;
        } else {
            X = Width() - W - 4;
            H = Height() - 3;
        }
    } else {
        X = Width() - W - 1;
        Y = 1;
        H = Height() - 3;
    }
    // The border is added to turn client positions into the edit's own. In a themed, framed edit
    // 47 wide with W = 17, X is 27, and a border of 2 puts the pair from 29 to 46.
    FButtons->SetBounds(X + B, Y + B, W, H);
    SetTextMargins();
}

void TRzSpinEdit::SetTextMargins()
{
    if (ReadOnly()) {
        SetMargins(0, 0);
        return;
    }
    if (ComponentState().Contains(csLoading))
        return;
    // Two pixels more than the pair keep the text off the buttons. GetTextArea takes away the same
    // amount, and the two must change together.
    SetMargins(0, FButtons->Width() + 2);
}

TRect TRzSpinEdit::GetTextArea()
{
    TRect R = EditClientRect();
    if (!ReadOnly())
        R.Right -= FButtons->Width() + 2;
    return R;
}

void TRzSpinEdit::ReadOnlyStateChanged()
{
    TRzCustomEdit::ReadOnlyStateChanged();
    FButtons->SetVisible(!ReadOnly());
    ArrangeButtons();
}

void TRzSpinEdit::SetHotState(int32_t Which, bool Value)
{
    TRzCustomEdit::SetHotState(Which, Value);
    if (!FlatButtons())
        return;
    // Flat buttons take their own colour while the edit is hot or focused and blend into the edit
    // otherwise.
    const bool Hot = HotMouseOver() || HotFocused();
    FButtons->SetColor(Hot ? FlatButtonColor() : Color());
}

void TRzSpinEdit::CMEnabledChanged()
{
    TRzCustomEdit::CMEnabledChanged();
    SetTextMargins();
    FButtons->SetEnabled(Enabled());
    if (FlatButtons())
        FButtons->SetColor(Color());
}

void TRzSpinEdit::CMColorChanged()
{
    TRzCustomEdit::CMColorChanged();
    if (FButtons != nullptr)
        FButtons->SetColor(Color());
}

void TRzSpinEdit::CMFontChanged()
{
    TRzCustomEdit::CMFontChanged();
    if (FButtons == nullptr)
        return;
    SetTextMargins();
    FButtons->SetEnabled(Enabled());
}

void TRzSpinEdit::WMSize()
{
    TRzCustomEdit::WMSize();
    ArrangeButtons();
}

void TRzSpinEdit::Loaded()
{
    TRzCustomEdit::Loaded();
    // The pair does not arrange its halves while loading, so it is told that loading is over
    // before the edit places it.
    FButtons->Loaded();
    ArrangeButtons();
}

void TRzSpinEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The base class runs first and zeroes a key it has used, so an Alt+Down that presses its drop
    // button does not also step the value.
    TRzCustomEdit::KeyDown(Key, Shift);
    switch (Key) {
    case VK_DELETE:
        if (!FAllowKeyEdit) {
            Key = 0;
            MessageBeep(0);
        }
        break;
    case VK_PRIOR:
        IncreaseBy(FPageSize);
        Key = 0;
        break;
    case VK_NEXT:
        DecreaseBy(FPageSize);
        Key = 0;
        break;
    case VK_UP:
        IncreaseBy(FIncrement);
        Key = 0;
        break;
    case VK_DOWN:
        DecreaseBy(FIncrement);
        Key = 0;
        break;
    default:
        break;
    }
}

bool TRzSpinEdit::AcceptsChar(char32_t Key)
{
    const char32_t Separator = DecimalSeparatorChar();
    bool Accepted = Key == U'+' || Key == U'-' || (Key >= U'0' && Key <= U'9') ||
                    (Key == Separator && !FIntegersOnly) || (Key < U' ' && Key != U'\r');
    const std::u32string T = Utf8ToU32(Text());
    auto Has = [](const std::u32string& S, char32_t C) { return S.find(C) != std::u32string::npos; };
    const bool HasSelection = SelLength() > 0;
    const bool WholeSelected = HasSelection && SelLength() == static_cast<int32_t>(T.size());
    if (Accepted && Key == Separator) {
        const std::u32string Selected = Utf8ToU32(SelText());
        Accepted = HasSelection ? (!Has(T, Separator) || Has(Selected, Separator)) : !Has(T, Separator);
    } else if (Accepted && (Key == U'+' || Key == U'-')) {
        // A sign is taken at the front of a text that has none, or when it replaces the whole
        // text.
        Accepted = (SelStart() == 0 && !Has(T, U'+') && !Has(T, U'-')) || WholeSelected;
    }
    // With key editing off, backspace (8) and printable characters are refused, while other
    // control characters such as Ctrl+C (3) still pass.
    if (Accepted && !FAllowKeyEdit && (Key == 8 || Key >= U' '))
        Accepted = false;
    return Accepted;
}

void TRzSpinEdit::KeyPress(char32_t& Key)
{
    TRzCustomEdit::KeyPress(Key);
    if (Key != 0 && !AcceptsChar(Key)) {
        Key = 0;
        MessageBeep(0);
    }
}

bool TRzSpinEdit::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos)
{
    TRzCustomEdit::DoMouseWheel(Shift, WheelDelta, MousePos);
    // Only the sign of WheelDelta counts, so each wheel message makes one step whatever its size;
    // Ctrl makes it a page.
    const long double Step = Shift.Contains(ssCtrl) ? FPageSize : FIncrement;
    if (WheelDelta > 0)
        IncreaseBy(Step);
    else if (WheelDelta < 0)
        DecreaseBy(Step);
    return true;
}

void TRzSpinEdit::DoEnter()
{
    TRzCustomEdit::DoEnter();
    SetTextMargins();
    // When a click brings the focus the left button is still down, and selecting everything would
    // override the caret that the click places.
    if (AutoSelect() && !ControlState().Contains(csLButtonDown))
        SelectAll();
}

void TRzSpinEdit::DoExit()
{
    TRzCustomEdit::DoExit();
    SetTextMargins();
    // Typed text is settled here: a number outside a range in force is clamped, unreadable text
    // becomes FMin, and the result is rewritten with the set decimals. A permitted blank stays
    // blank.
    if (!(FAllowBlank && Text().empty()))
        SetValue(StrictTextValue());
}

void TRzSpinEdit::WMCut()
{
    if (FAllowKeyEdit && !ReadOnly())
        TRzCustomEdit::WMCut();
}

void TRzSpinEdit::WMPaste()
{
    if (FAllowKeyEdit && !ReadOnly())
        TRzCustomEdit::WMPaste();
}

// Routes a property name to its setter and returns whether the value was taken; names not matched
// here go to the base class.
bool TRzSpinEdit::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using S = TRzSpinEdit;
    if (SamePropertyName(Name, "AllowKeyEdit")) {
        SetAllowKeyEdit(Value != 0);
        return true;
    }
    if (SamePropertyName(Name, "AllowBlank")) {
        SetAllowBlank(Value != 0);
        return true;
    }
    if (SamePropertyName(Name, "CheckRange")) return PutPublished(this, &S::SetCheckRange, Value != 0);
    if (SamePropertyName(Name, "IntegersOnly")) return PutPublished(this, &S::SetIntegersOnly, Value != 0);
    // Decimals is stored in a uint8_t, so without this test 256 would wrap to 0.
    if (SamePropertyName(Name, "Decimals"))
        return Value >= 0 && Value <= 255 ? PutPublished(this, &S::SetDecimals, Value) : false;
    if (SamePropertyName(Name, "ButtonWidth")) return PutPublished(this, &S::SetButtonWidth, Value);
    if (SamePropertyName(Name, "Orientation"))
        return SetEnumOrdinal(Value, orVertical, [this](TOrientation O) { SetOrientation(O); });
    if (SamePropertyName(Name, "Direction"))
        return SetEnumOrdinal(Value, sdLeftRight, [this](TSpinDirection D) { SetDirection(D); });
    if (SamePropertyName(Name, "FlatButtonParentColor")) return TRzOldPropReader::ReadOldBooleanProp(Value);
    return TRzCustomEdit::SetPublishedOrdinal(Name, Value);
}

bool TRzSpinEdit::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    const TPublishedOrdinals Published = {
        {"AllowKeyEdit", FAllowKeyEdit}, {"AllowBlank", FAllowBlank},   {"CheckRange", FCheckRange},
        {"IntegersOnly", FIntegersOnly}, {"Decimals", FDecimals},       {"ButtonWidth", FButtonWidth},
        {"Orientation", Orientation()},  {"Direction", Direction()},
    };
    // The base class is asked only when the name is not in the table.
    return FindPublished(Name, Published, Value) || TRzCustomEdit::GetPublishedOrdinal(Name, Value);
}
