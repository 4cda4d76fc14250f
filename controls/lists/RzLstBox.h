#pragma once

// List boxes of the kit. TRzCustomListBox is the platform list box with a
// custom frame drawn over the window's frame (styles and hot tracking of
// the frame vocabulary, settings from a frame controller by name), colours
// that follow the state (disabled, focused, normal), an incremental search
// while typing, group header lines (an item that starts with GroupPrefix
// drawn as a header in GroupFont on a gradient), an indent for owner-drawn
// items, a horizontal scroll extent computed from the items, and a hint
// showing an item too wide for the list. TRzCustomTabbedListBox adds tab
// stops in average character widths (manual, or computed from the items)
// and the tab-separated cells of an item; TRzTabbedListBox publishes it.
//
// Extents and automatic tab stops are computed once per batch of item
// edits (Items()->BeginUpdate/EndUpdate), not once per item.
//
// Setters store a changed value and repaint; an unchanged value does
// nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/common/RzCommon.h"
#include "controls/common/rz_integer_list.h"
#include "controls/common/rz_published.h"
#include "platform/system/exceptions.h"
#include "platform/windowing/controls/hint_window.h"
#include "platform/windowing/controls/list_box.h"
#include "platform/windowing/loop/search_timeout.h"

class TRzCustomListBox : public TCustomListBox {
public:
    explicit TRzCustomListBox(TComponent* AOwner);
    ~TRzCustomListBox() override;

    bool BeepOnInvalidKey() const { return FBeepOnInvalidKey; }
    void SetBeepOnInvalidKey(bool Value) { FBeepOnInvalidKey = Value; }
    TColor DisabledColor() const { return FDisabledColor; }
    virtual void SetDisabledColor(TColor Value);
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
    // True also shows the frame and (outside loading) frames all sides.
    bool FrameHotTrack() const { return FFrameHotTrack; }
    virtual void SetFrameHotTrack(bool Value);
    TFrameStyle FrameHotStyle() const { return FFrameHotStyle; }
    virtual void SetFrameHotStyle(TFrameStyle Value);
    TSides FrameSides() const { return FFrameSides; }
    virtual void SetFrameSides(TSides Value);
    TFrameStyle FrameStyle() const { return FFrameStyle; }
    virtual void SetFrameStyle(TFrameStyle Value);
    bool FrameVisible() const { return FFrameVisible; }
    virtual void SetFrameVisible(bool Value);
    TFramingPreference FramingPreference() const { return FFramingPreference; }
    virtual void SetFramingPreference(TFramingPreference Value);
    TColor GroupColor() const { return FGroupColor; }
    virtual void SetGroupColor(TColor Value);
    TFont* GroupFont() { return &FGroupFont; }
    virtual void SetGroupFont(const TFont& Value) { FGroupFont.Assign(Value); }
    const std::string& GroupPrefix() const { return FGroupPrefix; }
    virtual void SetGroupPrefix(const std::string& Value);
    // Pixels; 16-bit, larger values are cut to 65535.
    uint16_t HorzExtent() const { return FHorzExtent; }
    virtual void SetHorzExtent(int32_t Value);
    bool HorzScrollBar() const { return FHorzScrollBar; }
    virtual void SetHorzScrollBar(bool Value);
    bool IncrementalSearch() const { return FIncrementalSearch; }
    void SetIncrementalSearch(bool Value) { FIncrementalSearch = Value; }
    int32_t OwnerDrawIndent() const { return FOwnerDrawIndent; }
    virtual void SetOwnerDrawIndent(int32_t Value);
    bool ShowGroups() const { return FShowGroups; }
    virtual void SetShowGroups(bool Value);
    bool ShowItemHints() const { return FShowItemHints; }
    void SetShowItemHints(bool Value);
    bool TabOnEnter() const { return FTabOnEnter; }
    void SetTabOnEnter(bool Value) { FTabOnEnter = Value; }
    bool UseGradients() const { return FUseGradients; }
    virtual void SetUseGradients(bool Value);

    // Groups. A header line begins with GroupPrefix (exact comparison).
    virtual bool ItemIsHeader(int32_t Index);
    // The header at or above Index; -1 when none.
    virtual int32_t FindGroupHeader(int32_t Index);
    virtual bool ItemInGroup(int32_t Index) { return FindGroupHeader(Index) >= 0; }
    // The number of header lines above a header line; -1 for other items.
    virtual int32_t GroupNumber(int32_t Index);

    // The search typed so far.
    const std::string& SearchString() const { return FSearchString; }
    bool MouseOver() const { return FOverControl; }
    // The item hint (nullptr until first needed).
    const THintWindow* ItemHint() const { return FHintWindow.get(); }
    // Visual styles draw the frame (never here; kept as the rule).
    virtual bool UseThemes() const;
    bool CustomFrameInUse() const { return FFrameVisible && !UseThemes(); }

    void SelectAll() override;
    void Loaded() override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    TNotifyEvent OnMatch;
    TNotifyEvent OnDeleteItems;

    // Published with no effect at run time.
    std::string About;

    void WndProc(TMessage& Message) override;

protected:
    virtual void UpdateColors();
    virtual void UpdateFrame(bool ViaMouse, bool InFocus);
    virtual void InvalidateFrame();
    // The left indent of owner-drawn (non-header) items.
    virtual int32_t GetOwnerDrawIndent() { return FOwnerDrawIndent; }
    virtual void SetItemHeightForHeaders();
    virtual void GroupFontChanged() {}
    virtual int32_t FindClosest(const std::string& S) { return FindPrefix(S, -1); }
    virtual void DrawListItem(int32_t Index, const TRect& Rect, TOwnerDrawState State);
    virtual void DrawListHeader(int32_t Index, const TRect& Rect, TOwnerDrawState State);
    virtual void DefaultDrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State);
    // The widest item in pixels, as the extent counts it.
    virtual int32_t ComputeExtent();
    void UpdateExtent();
    // The plain list takes the header colours from the visual style while
    // styles are on; the tabbed list keeps its own.
    virtual bool HeaderColorsFromTheme() const { return true; }
    // True between the first BeginUpdate and the last EndUpdate of Items.
    bool ItemsUpdating() const { return FItemsUpdating; }
    // After a batch of item edits, or after one edit outside a batch.
    virtual void ItemsChanged();

    void CNDrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;
    void WMNCPaint(TCanvas& WindowCanvas) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void WMChar(char32_t& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    void CMEnabledChanged() override;
    void CMColorChanged() override;
    void CMParentColorChanged() override;
    void CMFontChanged() override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    void WMSize() override;

private:
    template <typename T>
    void StoreAndInvalidate(T& Field, const T& Value)
    {
        if (StoreChanged(Field, Value))
            Invalidate();
    }
    void SearchFor(const std::string& S);
    void ClearSearch() { FSearchString.clear(); }
    void UpdateItemHint(int32_t X, int32_t Y);
    void HideItemHint();

    bool FBeepOnInvalidKey = true;
    TColor FDisabledColor = clBtnFace;
    TColor FFocusColor = clWindow;
    TColor FNormalColor = clWindow;
    TColor FFrameColor = clBtnShadow;
    TRzFrameControllerLink FFrameController;
    TRzFrameControllerNotifications FFrameControllerNotifications = fcpAllNotifications;
    TColor FFrameHotColor = clBtnShadow;
    bool FFrameHotTrack = false;
    TFrameStyle FFrameHotStyle = fsFlatBold;
    TSides FFrameSides = sdAllSides;
    TFrameStyle FFrameStyle = fsFlat;
    bool FFrameVisible = false;
    TFramingPreference FFramingPreference = fpXPThemes;
    TColor FGroupColor = clInactiveCaptionText;
    TFont FGroupFont;
    std::string FGroupPrefix = "//";
    uint16_t FHorzExtent = 0;
    bool FHorzScrollBar = false;
    bool FIncrementalSearch = true;
    int32_t FOwnerDrawIndent = 0;
    bool FShowGroups = false;
    bool FShowItemHints = true;
    bool FTabOnEnter = false;
    bool FUseGradients = true;

    std::string FSearchString;
    TSearchTimeout FSearchTimeout{1500};
    bool FUpdatingColor = false;
    bool FInFocus = false;
    bool FOverControl = false;
    bool FItemsUpdating = false;
    std::unique_ptr<THintWindow> FHintWindow;
};

class TRzListBox : public TRzCustomListBox {
public:
    explicit TRzListBox(TComponent* AOwner) : TRzCustomListBox(AOwner) {}
};

// ---- Tabbed list box ----------------------------------------------------

class TRzCustomTabbedListBox;

// Raised by UpdateFromHeader.
class EHeaderError : public Exception {
public:
    using Exception::Exception;
};

// The tab stops of a tabbed list box: every change makes the list apply
// its stops again.
class TRzTabStopList : public TRzIntegerList {
public:
    explicit TRzTabStopList(TRzCustomTabbedListBox* ListBox);

    void SetItems(int32_t Index, int32_t Value) override;
    void Clear() override;
    void Delete(int32_t Index) override;
    void Exchange(int32_t Index1, int32_t Index2) override;
    void InsertItem(int32_t Index, int32_t Value) override;
    void Move(int32_t CurIndex, int32_t NewIndex) override;

private:
    void Changed();
    TRzCustomTabbedListBox* FListBox;
};

enum TRzTabStopsMode : uint8_t { tsmManual, tsmAutomatic };

class TRzCustomTabbedListBox : public TRzCustomListBox {
public:
    explicit TRzCustomTabbedListBox(TComponent* AOwner);
    ~TRzCustomTabbedListBox() override;

    TRzTabStopList* TabStops() { return &FTabStops; }
    virtual void SetTabStops(const TRzIntegerList& Value);
    TRzTabStopsMode TabStopsMode() const { return FTabStopsMode; }
    virtual void SetTabStopsMode(TRzTabStopsMode Value);
    // The average character width of the font: tab stops count in it.
    int32_t DialogUnit() const { return FDialogUnit; }
    // The stops in pixels from the list's left edge (at most 1000).
    std::vector<int32_t> TabStopArray();

    // The text of an item between the Column-th tab and the next; raises
    // EListError "Row parameter out of range" or "Column parameter out of
    // range".
    virtual std::string GetCell(int32_t Column, int32_t Row);
    virtual void SetCell(int32_t Column, int32_t Row, const std::string& Value);
    // Recomputes the automatic stops now.
    virtual void ComputeTabStops();
    // Takes column widths from a header control: none exists here, so it
    // always raises EHeaderError.
    virtual void UpdateFromHeader(TControl* Header);
    // Sends the stops to the list.
    void ApplyTabStops();

    void Loaded() override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

protected:
    // Extra width of the first column when stops are computed.
    virtual int32_t GetFirstColumnExtraWidth() { return 0; }
    void DefaultDrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;
    void DrawListHeader(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;
    bool HeaderColorsFromTheme() const override { return false; }
    int32_t ComputeExtent() override;
    void ItemsChanged() override;
    void GroupFontChanged() override;
    void CMFontChanged() override;

private:
    void DrawTabbedText(const TRect& Rect, const std::string& Text);
    bool CanComputeTabStops() const;

    TRzTabStopList FTabStops;
    TRzTabStopsMode FTabStopsMode = tsmManual;
    int32_t FDialogUnit = 6;
};

class TRzTabbedListBox : public TRzCustomTabbedListBox {
public:
    explicit TRzTabbedListBox(TComponent* AOwner) : TRzCustomTabbedListBox(AOwner) {}
};
