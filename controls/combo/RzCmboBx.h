#pragma once

// The kit's combo box. TRzCustomComboBox is the platform combo box with a
// custom frame (styles on chosen sides, hot tracking), a flat drop-down
// button, colours that follow the state (disabled, focused, read-only), a
// read-only mode, an incremental keyboard search for drop-down lists (each
// key within 1.5 seconds of the last extends the search), completion while
// typing in editable combos (with AllowEdit off only prefixes of items can
// be typed), wheel stepping and extra events. TRzComboBox publishes it and
// adds Values, a value per item.
//
// Text is UTF-8; a search or completion never splits a character. The
// search span runs on the clock of platform/windowing/search_timeout.h.
//
// Setters store a changed value and repaint; an unchanged value does
// nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/common/RzCommon.h"
#include "controls/common/rz_published.h"
#include "platform/windowing/controls/combo_box.h"
#include "platform/windowing/loop/search_timeout.h"
#include "platform/windowing/controls/string_list.h"

using TRzDeleteComboItemEvent = std::function<void(TObject* Sender, intptr_t Data)>;

class TRzCustomComboBox : public TCustomComboBox {
public:
    explicit TRzCustomComboBox(TComponent* AOwner);
    ~TRzCustomComboBox() override;

    bool AllowEdit() const { return FAllowEdit; }
    void SetAllowEdit(bool Value) { FAllowEdit = Value; }
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool Value) { FAutoComplete = Value; }
    bool BeepOnInvalidKey() const { return FBeepOnInvalidKey; }
    void SetBeepOnInvalidKey(bool Value) { FBeepOnInvalidKey = Value; }
    TColor DisabledColor() const { return FDisabledColor; }
    virtual void SetDisabledColor(TColor Value);
    // 0: the combo's width.
    int32_t DropDownWidth() const { return FDropDownWidth; }
    virtual void SetDropDownWidth(int32_t Value);
    bool FlatButtons() const { return FFlatButtons; }
    virtual void SetFlatButtons(bool Value);
    TColor FlatButtonColor() const { return FFlatButtonColor; }
    virtual void SetFlatButtonColor(TColor Value);
    TColor FocusColor() const { return FFocusColor; }
    virtual void SetFocusColor(TColor Value);
    TColor FrameColor() const { return FFrameColor; }
    virtual void SetFrameColor(TColor Value);
    TRzFrameController* FrameController() const { return FFrameController.Get(); }
    virtual void SetFrameController(TRzFrameController* Value) { FFrameController.Set(Value); }
    TRzFrameControllerNotifications FrameControllerNotifications() const { return FFrameControllerNotifications; }
    void SetFrameControllerNotifications(TRzFrameControllerNotifications Value)
    {
        FFrameControllerNotifications = Value;
    }
    TColor FrameHotColor() const { return FFrameHotColor; }
    virtual void SetFrameHotColor(TColor Value);
    TFrameStyle FrameHotStyle() const { return FFrameHotStyle; }
    virtual void SetFrameHotStyle(TFrameStyle Value);
    // True also shows the frame and (outside loading) frames all sides.
    bool FrameHotTrack() const { return FFrameHotTrack; }
    virtual void SetFrameHotTrack(bool Value);
    TSides FrameSides() const { return FFrameSides; }
    virtual void SetFrameSides(TSides Value);
    TFrameStyle FrameStyle() const { return FFrameStyle; }
    virtual void SetFrameStyle(TFrameStyle Value);
    bool FrameVisible() const { return FFrameVisible; }
    virtual void SetFrameVisible(bool Value);
    TFramingPreference FramingPreference() const { return FFramingPreference; }
    virtual void SetFramingPreference(TFramingPreference Value);
    bool KeepSearchCase() const { return FKeepSearchCase; }
    void SetKeepSearchCase(bool Value) { FKeepSearchCase = Value; }
    bool ReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool Value);
    TColor ReadOnlyColor() const { return FReadOnlyColor; }
    virtual void SetReadOnlyColor(TColor Value);
    bool ReadOnlyColorOnFocus() const { return FReadOnlyColorOnFocus; }
    void SetReadOnlyColorOnFocus(bool Value);
    bool TabOnEnter() const { return FTabOnEnter; }
    void SetTabOnEnter(bool Value) { FTabOnEnter = Value; }

    // The combo reports itself focused from its own flag (its edit may hold
    // the platform's focus).
    bool IsFocused() const { return FIsFocused; }
    bool MouseOver() const { return FOverControl; }
    const std::string& SearchString() const { return FSearchString; }
    // Visual styles draw the frame (never here; kept as the rule).
    virtual bool UseThemes() const;
    bool CustomFrameInUse() const { return FFrameVisible && !UseThemes(); }
    // Sets the text (when it differs) without completing it.
    virtual void SetTextWithoutCompletion(const std::string& Value);
    virtual int32_t IndexOfItemText(const std::string& S) const { return Items()->IndexOf(S); }
    // Owner-drawn styles only (a change takes effect at once).
    void SetItemHeight(int32_t Value) override;

    void Loaded() override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    TRzDeleteComboItemEvent OnDeleteItem;
    TNotifyEvent OnMatch;
    TNotifyEvent OnNotInList;
    TNotifyEvent OnSelEndOk;
    TNotifyEvent OnSelEndCancel;

    // Published with no effect at run time.
    std::string About;

    void WndProc(TMessage& Message) override;

protected:
    virtual void UpdateColors();
    virtual void UpdateFrame(bool ViaMouse, bool InFocus);
    virtual void InvalidKeyPressed();
    // The keyboard search: selects the first item that starts with S.
    virtual void SelectItemStartingWith(const std::string& S);
    // Completion of editable combos; true when an item starts with S.
    virtual bool CompleteText(const std::string& S);
    virtual int32_t FindClosest(const std::string& S) const { return FindPrefix(S); }
    virtual void DeleteItem(intptr_t Data);

    void CNSelEndOk() override;
    void CNSelEndCancel() override;
    void CNCloseUp() override;
    void CNDrawItem(TCanvas& Canvas, int32_t Index, const TRect& Rect, TOwnerDrawState State) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void WMChar(char32_t& Key) override;
    void EditKeyDown(uint16_t& Key, TShiftState Shift) override;
    void EditChar(char32_t& Key) override;
    void EditTextChanged() override;
    bool EditClipboard(uint32_t Msg) override;
    void EditClipboardDone(uint32_t Msg) override;
    bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, const TPoint& MousePos) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void DblClick() override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    void CMEnabledChanged() override;
    void CMColorChanged() override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    void WMSize() override;
    void PaintOver(TCanvas& Canvas) override;

private:
    template <typename T>
    void StoreAndInvalidate(T& Field, const T& Value)
    {
        if (StoreChanged(Field, Value))
            Invalidate();
    }
    void ClearSearch() { FSearchString.clear(); }
    void KeyPressAfterSearch(char32_t Key);
    void AfterPlatformKey(char32_t Key);
    // The edit's text as code points, and positions in it.
    std::u32string EditText32() const;
    void SetEditText32(const std::u32string& S, int32_t SelStart, int32_t SelLength);

    bool FAllowEdit = true;
    bool FAutoComplete = true;
    bool FBeepOnInvalidKey = true;
    TColor FDisabledColor = clBtnFace;
    int32_t FDropDownWidth = 0;
    bool FFlatButtons = false;
    TColor FFlatButtonColor = clBtnFace;
    TColor FFocusColor = clWindow;
    TColor FNormalColor = clWindow;
    TColor FFrameColor = clBtnShadow;
    TRzFrameControllerLink FFrameController;
    TRzFrameControllerNotifications FFrameControllerNotifications = fcpAllNotifications;
    TColor FFrameHotColor = clBtnShadow;
    TFrameStyle FFrameHotStyle = fsFlatBold;
    bool FFrameHotTrack = false;
    TSides FFrameSides = sdAllSides;
    TFrameStyle FFrameStyle = fsFlat;
    bool FFrameVisible = false;
    TFramingPreference FFramingPreference = fpXPThemes;
    bool FKeepSearchCase = false;
    bool FReadOnly = false;
    TColor FReadOnlyColor = clInfoBk;
    bool FReadOnlyColorOnFocus = false;
    bool FTabOnEnter = false;

    std::string FSearchString;  // UTF-8
    TSearchTimeout FSearchTimeout{1500};
    bool FUpdatingColor = false;
    bool FIsFocused = false;
    bool FOverControl = false;
    bool FEscapeClosedList = false;
    bool FNoCompletion = false;     // the control changes the text itself
    bool FKeepSearchOnce = false;   // Enter: the next text change keeps the search
};

class TRzComboBox : public TRzCustomComboBox {
public:
    explicit TRzComboBox(TComponent* AOwner);
    ~TRzComboBox() override;

    TStrings* Values() { return &FValues; }
    virtual void SetValues(const TStrings& Value) { FValues.Assign(Value); }
    // Values[i] when present and not empty, else Items[i]; empty beyond
    // the items.
    virtual std::string GetItemValue(int32_t Index) const;
    virtual std::string Value() const;
    // Selects the first item whose value equals Value (-1 when none).
    virtual void SetValue(const std::string& Value, bool Force = false);

    void Click() override;

protected:
    void Change() override;

private:
    TStringList FValues;
    std::string FValue;
    bool FSettingValue = false;
    bool FForcingValue = false;
};
