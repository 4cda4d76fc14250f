// The combo box's state: colours, read-only mode, frame settings, focus,
// pointer, wheel, the list's notifications and the values of TRzComboBox.

#include <algorithm>

#include "controls/combo/RzCmboBx.h"
#include "controls/common/rz_custom_frame.h"
#include "controls/common/rz_old_props.h"
#include "controls/common/rz_state_colors.h"
#include "platform/graphics/themes.h"

// The control keeps its state in plain fields that the setters store and, for the most part,
// repaint for when the value changed. UpdateColors turns the state colours, focus and read-only
// mode into the one colour shown, and UpdateFrame feeds it focus and pointer changes. TRzComboBox
// adds a list of values beside the items and keeps FValue in step through Change and Click.
TRzCustomComboBox::TRzCustomComboBox(TComponent* AOwner) : TCustomComboBox(AOwner), FFrameController(this)
{
    // The starting colour becomes the normal one, so UpdateColors has something to return to
    // before any colour is assigned.
    FNormalColor = Color();
    FSearchTimeout.OnExpired = [this](TObject*) { ClearSearch(); };
}

TRzCustomComboBox::~TRzCustomComboBox() = default;

bool TRzCustomComboBox::UseThemes() const
{
    return FFramingPreference == fpXPThemes && ThemeServicesEnabled();
}

void TRzCustomComboBox::Loaded()
{
    TCustomComboBox::Loaded();
    // While csLoading is set UpdateColors does nothing, so the colours set during loading take
    // effect here. The call has to come after the inherited Loaded.
    UpdateColors();
}

// ---- State colours ------------------------------------------------------

void TRzCustomComboBox::UpdateColors()
{
    if (ComponentState().Contains(csLoading))
        return;
    // SetColor leads back into CMColorChanged. Without this flag the disabled, focus or read-only
    // colour would be adopted there as the user's normal colour.
    FUpdatingColor = true;
    SetColor(RzStateColor({FNormalColor, FDisabledColor, FFocusColor, FReadOnlyColor, FReadOnlyColorOnFocus}, Enabled(),
                          FIsFocused, FReadOnly));
    FUpdatingColor = false;
}

void TRzCustomComboBox::CMColorChanged()
{
    TCustomComboBox::CMColorChanged();
    if (FUpdatingColor)
        return;
    // A change that did not come from UpdateColors counts as the user's own choice of colour.
    RzAdoptUserColor(Color(), FNormalColor, FFocusColor);
}

void TRzCustomComboBox::CMEnabledChanged()
{
    TCustomComboBox::CMEnabledChanged();
    UpdateColors();
}

void TRzCustomComboBox::SetDisabledColor(TColor Value)
{
    // On an enabled control the colour is only stored; CMEnabledChanged applies it later. The
    // setters below follow the same pattern with the state their colour belongs to.
    if (StoreChanged(FDisabledColor, Value) && !Enabled())
        UpdateColors();
}

void TRzCustomComboBox::SetFocusColor(TColor Value)
{
    if (StoreChanged(FFocusColor, Value) && FIsFocused)
        UpdateColors();
}

void TRzCustomComboBox::SetReadOnlyColor(TColor Value)
{
    if (StoreChanged(FReadOnlyColor, Value) && FReadOnly)
        UpdateColors();
}

void TRzCustomComboBox::SetReadOnlyColorOnFocus(bool Value)
{
    if (StoreChanged(FReadOnlyColorOnFocus, Value) && FReadOnly && FIsFocused)
        UpdateColors();
}

void TRzCustomComboBox::SetReadOnly(bool Value)
{
    if (!StoreChanged(FReadOnly, Value))
        return;
    // Only an editable combo has an edit to lock. A drop-down list relies on the FReadOnly tests
    // in KeyDown, WMChar, MouseDown and DoMouseWheel.
    if (Editable())
        SetEditReadOnly(Value);
    UpdateColors();
    Invalidate();
}

// ---- Frame and button settings ------------------------------------------

void TRzCustomComboBox::SetFlatButtons(bool Value) { StoreAndInvalidate(FFlatButtons, Value); }
void TRzCustomComboBox::SetFlatButtonColor(TColor Value) { StoreAndInvalidate(FFlatButtonColor, Value); }
void TRzCustomComboBox::SetFrameColor(TColor Value) { StoreAndInvalidate(FFrameColor, Value); }
void TRzCustomComboBox::SetFrameHotColor(TColor Value) { StoreAndInvalidate(FFrameHotColor, Value); }
void TRzCustomComboBox::SetFrameHotStyle(TFrameStyle Value) { StoreAndInvalidate(FFrameHotStyle, Value); }
void TRzCustomComboBox::SetFrameSides(TSides Value) { StoreAndInvalidate(FFrameSides, Value); }
void TRzCustomComboBox::SetFrameStyle(TFrameStyle Value) { StoreAndInvalidate(FFrameStyle, Value); }
void TRzCustomComboBox::SetFrameVisible(bool Value) { StoreAndInvalidate(FFrameVisible, Value); }

void TRzCustomComboBox::SetFrameHotTrack(bool Value)
{
    if (RzStoreFrameHotTrack(this, FFrameHotTrack, Value))
        Invalidate();
}

void TRzCustomComboBox::SetFramingPreference(TFramingPreference Value)
{
    if (StoreChanged(FFramingPreference, Value) && Value == fpCustomFraming)
        Invalidate();
}

void TRzCustomComboBox::SetDropDownWidth(int32_t Value)
{
    FDropDownWidth = Value;
    SetDroppedWidth(Value);
}

void TRzCustomComboBox::SetItemHeight(int32_t Value)
{
    // For other styles the request is ignored, as only owner-drawn lists take a chosen item
    // height.
    if (Style() == csOwnerDrawFixed || Style() == csOwnerDrawVariable)
        TCustomComboBox::SetItemHeight(Value);
}

void TRzCustomComboBox::WMSize()
{
    TCustomComboBox::WMSize();
    // PaintOver draws the frame along the outer edges, so after a resize the old edges must be
    // painted again.
    if (CustomFrameInUse())
        Invalidate();
}

// ---- Focus and pointer --------------------------------------------------

void TRzCustomComboBox::UpdateFrame(bool ViaMouse, bool InFocus)
{
    // InFocus means "pointer inside" for a mouse call and "has the focus" otherwise. The two flags
    // stay apart because PaintOver treats either as hot: a focused combo stays hot when the
    // pointer leaves.
    if (ViaMouse)
        FOverControl = InFocus;
    else
        FIsFocused = InFocus;
    // While the list is open no repaint is asked for; CNCloseUp invalidates once it closes.
    if ((FFlatButtons || FFrameHotTrack) && !DroppedDown())
        Invalidate();
    UpdateColors();
}

void TRzCustomComboBox::WMSetFocus()
{
    UpdateFrame(false, true);
    TCustomComboBox::WMSetFocus();
}

void TRzCustomComboBox::WMKillFocus()
{
    TCustomComboBox::WMKillFocus();
    UpdateFrame(false, false);
    ClearSearch();
    // Reported on leaving the control, and only for free text: an empty text or one equal to an
    // item raises nothing.
    if (Style() == csDropDown && !Text().empty() && IndexOfItemText(Text()) < 0)
        CallEvent(OnNotInList, this);
}

void TRzCustomComboBox::CMMouseEnter()
{
    if (ComponentState().Contains(csDesigning))
        return;
    TCustomComboBox::CMMouseEnter();
    UpdateFrame(true, true);
}

void TRzCustomComboBox::CMMouseLeave()
{
    TCustomComboBox::CMMouseLeave();
    UpdateFrame(true, false);
}

void TRzCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    // Dropping the left press keeps the platform from opening the list of a read-only combo. Other
    // buttons still get through.
    if (FReadOnly && Button == mbLeft)
        return;
    TCustomComboBox::MouseDown(Button, Shift, X, Y);
}

void TRzCustomComboBox::DblClick()
{
    if (!FReadOnly)
        TCustomComboBox::DblClick();
}

bool TRzCustomComboBox::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, const TPoint& MousePos)
{
    (void)Shift;
    (void)MousePos;
    // Every path returns true, so a wheel turn over the combo counts as handled even when it
    // changes nothing.
    if (FReadOnly || WheelDelta == 0)
        return true;
    if (DroppedDown()) {
        // Three rows for each full notch of 120, never above row 0: from top row 5 one notch up
        // gives 2, from row 2 it gives 0. The integer division comes first, so a delta of 60
        // scrolls nothing.
        SetListTopIndex(std::max(ListTopIndex() - WheelDelta / 120 * 3, 0));
        return true;
    }
    const int32_t N = Items()->Count();
    if (N == 0)
        return true;
    if (WheelDelta > 0) {
        if (ItemIndex() <= 0) {
            SetItemIndex(0);
        } else {
            // One item per message, whatever the size of the delta. Click and Change follow the
            // move so that handlers and TRzComboBox's FValue see the new item.
            SetItemIndex(ItemIndex() - 1);
            Click();
            Change();
        }
    } else if (ItemIndex() < N - 1) {
        // With nothing selected the index is -1, so the first turn down selects item 0. On the
        // last item nothing happens.
        SetItemIndex(ItemIndex() + 1);
        Click();
        Change();
    }
    return true;
}

// ---- The list's notifications and items ---------------------------------

void TRzCustomComboBox::CNSelEndOk()
{
    // Stops EditTextChanged from completing the text that the accepted item puts into the edit.
    // CNCloseUp lifts it again.
    FNoCompletion = true;
    CallEvent(OnSelEndOk, this);
}

void TRzCustomComboBox::CNSelEndCancel()
{
    CallEvent(OnSelEndCancel, this);
}

void TRzCustomComboBox::CNCloseUp()
{
    FNoCompletion = false;
    // Catches up on the repaints that UpdateFrame skipped while the list was open.
    Invalidate();
    TCustomComboBox::CNCloseUp();
}

void TRzCustomComboBox::DeleteItem(intptr_t Data)
{
    CallEvent(OnDeleteItem, this, Data);
}

void TRzCustomComboBox::WndProc(TMessage& Message)
{
    if (Message.Msg == CB_DELETESTRING) {
        const int32_t Index = static_cast<int32_t>(Message.WParam);
        // The data must be read and handed to OnDeleteItem before the inherited call, which
        // removes the item. Items whose data is 0 raise no event.
        const intptr_t Data = ItemData(Index);
        if (Data != 0) {
            DeleteItem(Data);
            // The handler has run by now, so the index is checked against the current count.
            // Clearing the data keeps it from being handed out again.
            if (Index >= 0 && Index < Items()->Count())
                Items()->SetObjects(Index, 0);
        }
    }
    TCustomComboBox::WndProc(Message);
}

void TRzCustomComboBox::SetTextWithoutCompletion(const std::string& Value)
{
    if (Value == Text())
        return;
    // With FAutoComplete off, EditTextChanged passes the new text on without searching for a
    // match.
    FAutoComplete = false;
    SetText(Value);
    FAutoComplete = true;
}

// ---- Published properties -----------------------------------------------

bool TRzCustomComboBox::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using C = TRzCustomComboBox;
    const auto Col = static_cast<TColor>(static_cast<int32_t>(Value));
    if (SamePropertyName(Name, "DisabledColor")) return SetDisabledColor(Col), true;
    if (SamePropertyName(Name, "FlatButtonColor")) return SetFlatButtonColor(Col), true;
    if (SamePropertyName(Name, "FlatButtons")) return PutPublished(this, &C::SetFlatButtons, Value);
    if (SamePropertyName(Name, "FocusColor")) return SetFocusColor(Col), true;
    // The helper's return value says whether it knew the name, and Result whether the value was
    // accepted. An unknown name falls through to the next test and in the end to the base class.
    if (bool Result; RzSetFramePublished(this, Name, Value, Result)) return Result;
    if (bool Result; RzReadOldFrameProperty(this, Name, Value, Result)) return Result;
    if (SamePropertyName(Name, "ReadOnlyColor")) return SetReadOnlyColor(Col), true;
    if (SamePropertyName(Name, "ReadOnlyColorOnFocus")) return PutPublished(this, &C::SetReadOnlyColorOnFocus, Value);
    if (SamePropertyName(Name, "ReadOnly")) return PutPublished(this, &C::SetReadOnly, Value);
    if (SamePropertyName(Name, "DropDownWidth")) return PutPublished(this, &C::SetDropDownWidth, Value);
    return TCustomComboBox::SetPublishedOrdinal(Name, Value);
}

bool TRzCustomComboBox::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // The table is built from the current fields at each call; sets are given as their bit masks.
    // A name not found here is left to the base class.
    const TPublishedOrdinals Published = {
        {"AllowEdit", FAllowEdit},
        {"AutoComplete", FAutoComplete},
        {"BeepOnInvalidKey", FBeepOnInvalidKey},
        {"DisabledColor", FDisabledColor},
        {"DropDownWidth", FDropDownWidth},
        {"FlatButtonColor", FFlatButtonColor},
        {"FlatButtons", FFlatButtons},
        {"FocusColor", FFocusColor},
        {"FrameColor", FFrameColor},
        {"FrameControllerNotifications", static_cast<int64_t>(FFrameControllerNotifications.Mask())},
        {"FrameHotColor", FFrameHotColor},
        {"FrameHotTrack", FFrameHotTrack},
        {"FrameHotStyle", FFrameHotStyle},
        {"FrameSides", static_cast<int64_t>(FFrameSides.Mask())},
        {"FrameStyle", FFrameStyle},
        {"FrameVisible", FFrameVisible},
        {"FramingPreference", FFramingPreference},
        {"KeepSearchCase", FKeepSearchCase},
        {"ReadOnly", FReadOnly},
        {"ReadOnlyColor", FReadOnlyColor},
        {"ReadOnlyColorOnFocus", FReadOnlyColorOnFocus},
        {"TabOnEnter", FTabOnEnter},
    };
    return FindPublished(Name, Published, Value) || TCustomComboBox::GetPublishedOrdinal(Name, Value);
}

// ---- TRzComboBox --------------------------------------------------------

TRzComboBox::TRzComboBox(TComponent* AOwner) : TRzCustomComboBox(AOwner)
{
    // Force is needed because the value may equal FValue while its item has moved to another
    // index; an unforced call would return early.
    FValues.OnChange = [this](TObject*) { SetValue(Value(), true); };
}

TRzComboBox::~TRzComboBox()
{
    // The callback uses this object, so it is removed before the members are torn down.
    FValues.OnChange = nullptr;
}

std::string TRzComboBox::GetItemValue(int32_t Index) const
{
    // Values run parallel to the items, and a missing or empty one falls back to the item's text.
    // With items Red, Green and the single value r, index 0 gives "r", 1 gives "Green", and -1 or
    // 2 gives an empty string.
    if (Index >= 0 && Index < FValues.Count() && !FValues.Strings(Index).empty())
        return FValues.Strings(Index);
    if (Index >= 0 && Index < Items()->Count())
        return Items()->Strings(Index);
    return {};
}

std::string TRzComboBox::Value() const
{
    if (!Editable())
        return ItemIndex() >= 0 ? GetItemValue(ItemIndex()) : std::string();
    // In an editable combo the text decides, not the index: the first item with exactly this text
    // supplies the value, and text that matches no item is its own value.
    for (int32_t i = 0; i < Items()->Count(); ++i)
        if (Items()->Strings(i) == Text()) {
            const std::string V = GetItemValue(i);
            return V.empty() ? Text() : V;
        }
    return Text();
}

void TRzComboBox::SetValue(const std::string& NewValue, bool Force)
{
    if (NewValue == FValue && !Force)
        return;
    // Change is held back in both cases, but Click only in an unforced call, so a forced one can
    // still reach the Click handlers.
    FSettingValue = !Force;
    FForcingValue = Force;
    int32_t Found = -1;
    for (int32_t i = 0; i < Items()->Count() && Found < 0; ++i)
        if (GetItemValue(i) == NewValue)
            Found = i;
    // The first of several equal values wins. Without a match the selection is cleared, yet FValue
    // still takes the requested value.
    SetItemIndex(Found);
    FValue = NewValue;
    FSettingValue = false;
    FForcingValue = false;
}

void TRzComboBox::Change()
{
    if (FSettingValue || FForcingValue)
        return;
    TRzCustomComboBox::Change();
    // Taken after the inherited call, so an item chosen by a handler is the one recorded.
    if (ItemIndex() >= 0)
        FValue = GetItemValue(ItemIndex());
}

void TRzComboBox::Click()
{
    if (FSettingValue)
        return;
    TRzCustomComboBox::Click();
    if (ItemIndex() >= 0)
        FValue = GetItemValue(ItemIndex());
}
