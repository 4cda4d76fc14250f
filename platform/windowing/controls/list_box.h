#pragma once

// The platform's list box (TCustomListBox): a scrolling list of text items
// with single or multiple selection, drawn by the control (standard items
// with tab expansion) or by its owner (owner-draw styles), inside a border
// of the window's frame.
//
// As the windowing library has it, the items (Items, a TStrings) reach the
// list as messages, so a descendant's WndProc sees each edit after or
// before the list handles it: LB_ADDSTRING and LB_INSERTSTRING (LParam a
// const std::string*, WParam the index; Result the new index),
// LB_DELETESTRING (WParam the index), LB_RESETCONTENT, and WM_SETREDRAW
// with WParam 0 when Items begins a batch and 1 when the batch ends.
//
// Coordinates: the control's area includes its frame (FrameWidth() pixels
// on each side: 2 for the sunken 3-D edge, 1 for a flat line) and the
// scroll bars; ClientRect is the item area inside them (ClientOrigin is
// where it starts in the window). Mouse positions given to the handlers
// are window positions, as for every control here. The frame is
// painted last, by WMNCPaint on the whole window, so that a descendant can
// draw its own frame over it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/sets.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/controls/string_list.h"

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };

enum TOwnerDrawStateFlag { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odComboBoxEdit };
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;

using TDrawItemEvent =
    std::function<void(TWinControl* Control, int32_t Index, const TRect& Rect, TOwnerDrawState State)>;
using TLBGetDataEvent = std::function<void(TWinControl* Control, int32_t Index, std::string& Data)>;

constexpr uint32_t WM_SETREDRAW = 0x000B;
constexpr uint32_t LB_ADDSTRING = 0x0180;
constexpr uint32_t LB_INSERTSTRING = 0x0181;
constexpr uint32_t LB_DELETESTRING = 0x0182;
constexpr uint32_t LB_RESETCONTENT = 0x0184;

// Width of the platform's scroll bars.
constexpr int32_t kScrollBarSize = 16;

// Text drawn with tabs expanded: each tab moves to the next of TabStops
// (pixels from Origin, ascending) beyond the pen; past the last stop, to
// the next multiple of DefaultTab. Returns the width covered.
int32_t TabbedTextOut(TCanvas& Canvas, int32_t X, int32_t Y, const std::string& Text,
                      const std::vector<int32_t>& TabStops, int32_t Origin, int32_t DefaultTab);
int32_t TabbedTextWidth(TCanvas& Canvas, const std::string& Text, const std::vector<int32_t>& TabStops,
                        int32_t DefaultTab);

class TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TStrings* Items() const { return FItems.get(); }
    void SetItems(const TStrings& Value) { FItems->Assign(Value); }
    // The item count (the set count in the virtual styles).
    int32_t Count() const;
    void SetCount(int32_t Value);

    // Single selection: the selected item; multiple selection: the caret
    // item. -1 for none.
    int32_t ItemIndex() const;
    void SetItemIndex(int32_t Value);
    bool Selected(int32_t Index) const;
    void SetSelected(int32_t Index, bool Value);
    int32_t SelCount() const;
    // Every item selected (multiple selection only).
    virtual void SelectAll();
    void ClearSelection();

    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool Value);
    // Owner-draw styles use the set height; the standard style the font's.
    int32_t ItemHeight() const;
    void SetItemHeight(int32_t Value);
    int32_t TopIndex() const { return FTopIndex; }
    void SetTopIndex(int32_t Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    TCanvas* Canvas() { return FCanvas.get(); }

    // Tab stops of standard items in quarters of the average character
    // width (the platform's dialog units); empty: every 8 characters.
    void SetTabStops(const std::vector<int32_t>& Stops);
    const std::vector<int32_t>& TabStops() const { return FTabStops; }
    // The horizontal scroll bar (a window style) and its range in pixels.
    bool HasHorzScrollBar() const { return FHorzScrollBar; }
    void SetHasHorzScrollBar(bool Value);
    int32_t HorizontalExtent() const { return FHorzExtent; }
    void SetHorizontalExtent(int32_t Value);
    int32_t HorzPosition() const { return FHorzPos; }
    void SetHorzPosition(int32_t Value);

    // The platform's prefix search: the first item from Start + 1 on
    // (wrapping; -1 searches from the top) whose text starts with Prefix,
    // case-insensitive; -1 when none.
    int32_t FindPrefix(const std::string& Prefix, int32_t Start = -1) const;
    // The item text, or for the virtual styles what OnData supplies.
    std::string ItemText(int32_t Index);

    // Item rectangle in client coordinates (empty for a bad index).
    TRect ItemRect(int32_t Index) const;
    // The item at a client point; with Existing, -1 when no item lies
    // there, otherwise the nearest.
    int32_t ItemAtPos(const TPoint& Pos, bool Existing) const;

    int32_t FrameWidth() const;
    TRect ClientRect() const override;
    // Client origin within the window.
    TPoint ClientOrigin() const { return {FrameWidth(), FrameWidth()}; }

    TDrawItemEvent OnDrawItem;
    TLBGetDataEvent OnData;

    void WndProc(TMessage& Message) override;

    struct Input;

protected:
    // Item painting: the platform's draw-item notification. The default
    // sets the canvas up (font, brush; highlight for a selected item), calls
    // DrawItem (fills when Index is -1) and draws the focus rectangle on a
    // focused item.
    virtual void CNDrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State);
    // OnDrawItem, or the default: fill and the text.
    virtual void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State);
    // Standard items: the list draws them itself (tab expansion).
    virtual void DrawStandardItem(TCanvas& Canvas, int32_t Index, const TRect& Rect, bool IsSelected);
    // The frame, after everything else, on a canvas of the whole window.
    virtual void WMNCPaint(TCanvas& WindowCanvas);

    // Keys: OnKeyDown, then (unless zeroed) the list's navigation.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    // A typed character: the character handling of the list (WMChar).
    void KeyPress(char32_t& Key) override;
    // OnKeyPress, then (unless zeroed) the platform's one-letter search.
    virtual void WMChar(char32_t& Key);
    // Fires OnKeyPress; false when the handler zeroed the key.
    bool DoKeyPress(char32_t& Key);
    // The wheel: scrolls by three lines a notch; true when handled.
    virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, const TPoint& MousePos);
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    void WMSize() override;
    void CMFontChanged() override;
    void PaintHandler(TCanvas& Canvas) override;

    // Fired when the user changed the selection (click, keys, search).
    virtual void SelectionChangedByUser() {}
    // The average character width that dialog units are quarters of.
    int32_t DialogUnitWidth();
    // The tab stops in pixels from the item's left edge.
    std::vector<int32_t> TabStopPixels();

private:
    friend class TListBoxStrings;
    template <typename, uint32_t, uint32_t, uint32_t, uint32_t>
    friend class TItemStrings;
    struct TItem {
        std::string Text;
        intptr_t Data = 0;
        bool Selected = false;
    };
    int32_t VisibleRows() const;
    bool VertScrollVisible() const;
    bool HorzScrollVisible() const;
    void ClampTopIndex();
    void MakeVisible(int32_t Index);
    void MoveCaret(int32_t Index, TShiftState Shift, bool FromKey);
    void PaintScrollBars(TCanvas& Canvas);
    TRect VertScrollRect() const;
    TRect HorzScrollRect() const;
    bool ScrollBarClick(int32_t X, int32_t Y);

    std::unique_ptr<TStrings> FItems;
    std::unique_ptr<TCanvas> FCanvas;
    std::unique_ptr<Input> FInput;
    std::vector<TItem> FData;
    int32_t FVirtualCount = 0;
    int32_t FItemIndex = -1;
    int32_t FAnchor = -1;
    int32_t FTopIndex = 0;
    TListBoxStyle FStyle = lbStandard;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    int32_t FItemHeight = 16;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCtl3D = true;
    std::vector<int32_t> FTabStops;
    bool FHorzScrollBar = false;
    int32_t FHorzExtent = 0;
    int32_t FHorzPos = 0;
    bool FSelecting = false;
    bool FHasFocus = false;
};

class TListBox : public TCustomListBox {
public:
    explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};
