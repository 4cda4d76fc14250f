#pragma once

// The platform's combo box (TCustomComboBox): a selection from a list that
// drops down below the control, with a child edit for the editable styles
// (csDropDown: edit and list; csSimple: edit only) or a static face
// (csDropDownList and the owner-drawn styles), a drop-down button at the
// right, and a sunken frame. It is drawn by the control itself in the
// classic look.
//
// As the windowing library has it, the items reach the combo as messages,
// so a descendant's WndProc sees each edit: CB_ADDSTRING and
// CB_INSERTSTRING (LParam a const std::string*, WParam the index; Result
// the new index), CB_DELETESTRING (WParam the index), CB_RESETCONTENT.
// The list's closing is reported by the notifications CNSelEndOk (closed
// with a choice), CNSelEndCancel (without) and CNCloseUp. The child edit's
// keys, characters, text changes and clipboard operations go first to the
// combo's Edit... hooks, which may consume them (the combo's own
// completion rules live there); the combo's OnKeyDown and OnKeyPress fire
// for them as for the combo's own keys.
//
// Text is UTF-8; positions of the edit count characters.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/controls/list_box.h"
#include "platform/windowing/controls/string_list.h"

class TCustomEdit;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

constexpr uint32_t CB_ADDSTRING = 0x0143;
constexpr uint32_t CB_DELETESTRING = 0x0144;
constexpr uint32_t CB_INSERTSTRING = 0x014A;
constexpr uint32_t CB_RESETCONTENT = 0x014B;
constexpr uint32_t WM_CUT = 0x0300;
constexpr uint32_t WM_PASTE = 0x0302;
constexpr uint32_t WM_CLEAR = 0x0303;

class TCustomComboBox : public TWinControl {
public:
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    TStrings* Items() const { return FItems.get(); }
    void SetItems(const TStrings& Value) { FItems->Assign(Value); }
    // Programmatic selection: the face (or the edit) shows the item; no
    // events fire.
    int32_t ItemIndex() const { return FItemIndex; }
    virtual void SetItemIndex(int32_t Value);
    TComboBoxStyle Style() const { return FStyle; }
    virtual void SetStyle(TComboBoxStyle Value);
    bool Editable() const { return FStyle == csDropDown || FStyle == csSimple; }
    bool DroppedDown() const;
    virtual void SetDroppedDown(bool Value);
    int32_t DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int32_t Value) { FDropDownCount = Value > 0 ? Value : 1; }
    // Width of the dropped list; 0 or less: the combo's width.
    int32_t DroppedWidth() const { return FDroppedWidth; }
    void SetDroppedWidth(int32_t Value) { FDroppedWidth = Value; }
    // Height of the list's rows (the owner-drawn styles; the others use
    // the font's).
    int32_t ItemHeight() const;
    virtual void SetItemHeight(int32_t Value);
    int32_t MaxLength() const { return FMaxLength; }
    void SetMaxLength(int32_t Value);
    // Any key but Backspace and Escape opens the list; Tab closes it.
    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool Value) { FAutoDropDown = Value; }
    // The topmost row of the dropped list.
    int32_t ListTopIndex() const { return FListTop; }
    void SetListTopIndex(int32_t Value);
    // The edit's read-only state (editable styles).
    void SetEditReadOnly(bool Value);

    // The edit's selection (editable styles; 0 otherwise).
    int32_t SelStart() const;
    void SetSelStart(int32_t Value);
    int32_t SelLength() const;
    void SetSelLength(int32_t Value);
    std::string SelText() const;
    void SelectAll();

    // The platform's prefix search: the first item from the top whose text
    // starts with Prefix, case-insensitive; -1 when none.
    int32_t FindPrefix(const std::string& Prefix) const;
    intptr_t ItemData(int32_t Index) const;

    // The child edit (nullptr for the list styles).
    TCustomEdit* EditControl() const;
    // The drop-down button, in window coordinates.
    TRect ButtonRect() const;
    // The dropped list's window, in screen coordinates (empty when closed).
    TRect DroppedRect() const;

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;

    void WndProc(TMessage& Message) override;

    struct Impl;

protected:
    // Fire the events.
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    // The list closed with a choice, without one; then it closed.
    virtual void CNSelEndOk() {}
    virtual void CNSelEndCancel() {}
    virtual void CNCloseUp() { CloseUp(); }
    // A row of the dropped list (and the face of the owner-drawn styles:
    // Index is ItemIndex, State holds odComboBoxEdit): the platform's
    // draw-item notification. The default sets the canvas up (highlight
    // for a selected row), calls DrawItem (fills when Index is -1) and draws
    // the focus rectangle on a focused row.
    virtual void CNDrawItem(TCanvas& Canvas, int32_t Index, const TRect& Rect, TOwnerDrawState State);
    // OnDrawItem, or the default: fill and the text 2 pixels in.
    virtual void DrawItem(TCanvas& Canvas, int32_t Index, const TRect& Rect, TOwnerDrawState State);

    // Keys of the combo itself (the list styles): OnKeyDown, then the
    // combo's handling (arrows step the selection, F4 and Alt+Down open the
    // list, Enter and Escape close it).
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    // A character that reached the combo: OnKeyPress, then (unless zeroed)
    // the platform's one-letter search.
    virtual void WMChar(char32_t& Key);
    // Fires OnKeyPress; false when the handler zeroed the key.
    bool DoKeyPress(char32_t& Key);
    // Hooks of the child edit, called before the edit's own handling; zero
    // the key to consume it. The defaults fire OnKeyDown / OnKeyPress.
    virtual void EditKeyDown(uint16_t& Key, TShiftState Shift);
    virtual void EditChar(char32_t& Key);
    // After every change of the edit's text (the default runs Change).
    virtual void EditTextChanged();
    // WM_CUT, WM_PASTE or WM_CLEAR asked of the edit: false refuses it;
    // EditClipboardDone follows one that ran.
    virtual bool EditClipboard(uint32_t Msg) { (void)Msg; return true; }
    virtual void EditClipboardDone(uint32_t Msg) { (void)Msg; }
    // The wheel: steps the selection (or scrolls the dropped list); true
    // when handled.
    virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, const TPoint& MousePos);
    // Text typed into a list style through an input method, one character
    // at a time through WMChar.
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    void CMTextChanged() override;
    void CMEnabledChanged() override;
    void CMFontChanged() override;
    void CMColorChanged() override;
    void WMSize() override;
    void PaintHandler(TCanvas& Canvas) override;
    // Drawing over the platform's face, on the combo's canvas (nothing in
    // the base).
    virtual void PaintOver(TCanvas& Canvas) { (void)Canvas; }
    TCanvas* Canvas() { return FCanvas.get(); }
    // Selection by the user: the item shown, then Click, Change and Select.
    void SelectByUser(int32_t Index);
    // Focus state of the whole combo (its edit included).
    bool HasComboFocus() const { return FHasFocus; }

private:
    friend class TComboBoxStrings;
    template <typename, uint32_t, uint32_t, uint32_t, uint32_t>
    friend class TItemStrings;
    friend class TComboChildEdit;
    friend class TComboDropList;
    void LayoutEdit();
    void ShowItemText();
    void ListClosed(bool WithChoice, int32_t Choice);

    std::unique_ptr<TStrings> FItems;
    std::unique_ptr<TCanvas> FCanvas;
    std::unique_ptr<Impl> FImpl;
    struct TItem {
        std::string Text;
        intptr_t Data = 0;
    };
    std::vector<TItem> FData;
    int32_t FItemIndex = -1;
    TComboBoxStyle FStyle = csDropDown;
    int32_t FDropDownCount = 8;
    int32_t FDroppedWidth = 0;
    int32_t FItemHeight = 16;
    int32_t FMaxLength = 0;
    bool FAutoDropDown = false;
    int32_t FListTop = 0;
    bool FHasFocus = false;
    bool FSettingText = false;
};

class TComboBox : public TCustomComboBox {
public:
    explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};
