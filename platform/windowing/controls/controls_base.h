#pragma once

// The control classes of the windowing library: TControl (bounds,
// alignment, colours, font, text, mouse and keys), TWinControl (a control
// that holds others and can take the focus), TGraphicControl and
// TCustomControl (controls that paint themselves on a canvas). Each control
// sits on a widget of its own; painting happens only when the platform asks
// (Paint), and "paint now" is Repaint().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics.h"
#include "platform/system/sets.h"
#include "platform/windowing/controls/components.h"
#include "platform/windowing/input/cursors.h"
#include "platform/windowing/input/drag_emulation.h"
#include "platform/windowing/loop/messages.h"

class TWinControl;
class TCustomForm;
class TDockTree;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

enum TControlStyleFlag {
    csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
    csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
    csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint, csParentBackground
};
using TControlStyle = TSet<TControlStyleFlag>;
enum TControlStateFlag { csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating };
using TControlState = TSet<TControlStateFlag>;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TWndMethod = std::function<void(TMessage& Message)>;

// True when Key is the accelerator of Caption ("&x"): the windowing
// library's IsAccel, case-insensitive.
bool IsAccel(char32_t Key, const std::string& Caption);

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* AParent);

    // Bounds in the parent's client coordinates.
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetLeft(int32_t v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int32_t v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int32_t v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int32_t v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect ClientRect() const;  // (0, 0, Width, Height)
    int32_t ClientWidth() const { return ClientRect().Width(); }
    int32_t ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int32_t v) { SetWidth(width_ - ClientWidth() + v); }
    void SetClientHeight(int32_t v) { SetHeight(height_ - ClientHeight() + v); }
    TPoint ClientToScreen(const TPoint& p) const;
    TPoint ScreenToClient(const TPoint& p) const;

    TAlign Align() const { return align_; }
    void SetAlign(TAlign value);

    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible with every parent visible.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool value);

    TColor Color() const { return color_; }
    void SetColor(TColor value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);
    TFont* Font() { return &font_; }
    const TFont* Font() const { return &font_; }
    void SetFont(const TFont& value) { font_.Assign(value); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& value);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool value);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor value);

    const std::string& Caption() const { return text_; }
    void SetCaption(const std::string& value) { SetText(value); }
    const std::string& Text() const { return text_; }
    void SetText(const std::string& value);

    bool AutoSize() const { return autoSize_; }
    virtual void SetAutoSize(bool value);
    // Fits the bounds to the content (when the control sizes itself).
    virtual void AdjustSize() {}

    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle value) { controlStyle_ = value; }
    TControlState ControlState() const { return controlState_; }

    // Right-to-left reading is never in use here.
    bool UseRightToLeftAlignment() const { return false; }
    bool UseRightToLeftReading() const { return false; }
    uint32_t DrawTextBiDiModeFlags(uint32_t Flags) const { return Flags; }

    // Painting: Invalidate asks for a paint later, Update paints what is
    // pending now, Repaint and Refresh paint now.
    virtual void Invalidate();
    virtual void Update();
    void Repaint();
    void Refresh() { Repaint(); }
    // Paints this control (and its children) into Canvas with its top-left
    // corner at (X, Y), as the platform would paint it on screen.
    void PaintTo(TCanvas& Canvas, int32_t X, int32_t Y);

    void BringToFront();

    // Docking (see platform/docking.h): the site this control is docked in,
    // nullptr when it is not docked.
    TWinControl* HostDockSite() const { return hostDockSite_; }
    // Docks the control into NewDockSite, which must be a dock site, beside
    // DropControl (or the other clients) on ControlSide; nullptr undocks it
    // and takes it off its parent. False when it cannot be docked there.
    bool ManualDock(TWinControl* NewDockSite, TControl* DropControl = nullptr, TAlign ControlSide = alNone);

    // Message dispatch: Perform sends through WindowProc (WndProc unless
    // replaced) and returns the result.
    intptr_t Perform(uint32_t Msg, intptr_t WParam = 0, intptr_t LParam = 0);
    TWndMethod WindowProc;
    virtual void WndProc(TMessage& Message);
    void DefaultHandler(TMessage& Message) { (void)Message; }

    // Actions that fire events.
    virtual void Click();
    virtual void DblClick();

    // Dragging inside the window (drag_emulation.h): BeginDrag makes this
    // control the drag source unless a drag is already under way; EndDrag
    // ends this control's drag, dropping when Drop and a target accepted.
    void BeginDrag(bool Immediate, int32_t Threshold = -1);
    void EndDrag(bool Drop);
    // True from BeginDrag until the drag ends (also while it waits for the
    // threshold).
    bool Dragging() const;
    TCursor DragCursor() const { return dragCursor_; }
    void SetDragCursor(TCursor value) { dragCursor_ = value; }
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    struct Impl;
    Impl& impl() const { return *d_; }

protected:
    // Mouse handlers (the defaults fire the events). X, Y are client
    // coordinates; Shift holds the keys and buttons down.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

    // Notifications (the component messages of the same names).
    virtual void CMMouseEnter();        // fires OnMouseEnter
    virtual void CMMouseLeave();        // fires OnMouseLeave
    virtual void CMEnabledChanged();    // invalidates
    virtual void CMVisibleChanged();
    virtual void CMTextChanged();
    virtual void CMColorChanged();      // invalidates
    virtual void CMFontChanged();       // invalidates
    virtual void CMParentColorChanged();
    virtual void CMParentFontChanged();
    virtual void CMShowHintChanged();
    virtual void CMParentShowHintChanged();
    virtual void CMSysColorChange();
    virtual void CMCursorChanged();
    // An accelerator character (Alt+key); return true when consumed.
    virtual bool CMDialogChar(char32_t Key);
    // After the bounds changed: WMWindowPosChanged with the old bounds, then
    // (when the size changed) WMSize.
    virtual void WMWindowPosChanged(const TRect& OldBounds);
    virtual void WMSize();
    // Called when the size changed, outside loading; fires OnResize.
    virtual void Resize();

    // Paints the control on Canvas (already set up for its client area).
    virtual void PaintHandler(TCanvas& Canvas);

    void SetControlStateFlag(TControlStateFlag flag, bool on);
    void RequestAlign();
    // Sets AutoSize without sizing now (constructors).
    void InitAutoSize(bool value) { autoSize_ = value; }
    // Marks the control as a top-level window (forms).
    void SetTopLevel();
    bool IsTopLevel() const { return topLevel_; }

private:
    friend class TWinControl;
    friend struct TControlEvents;
    void FontChanged();

    std::unique_ptr<Impl> d_;
    TWinControl* parent_ = nullptr;
    TWinControl* hostDockSite_ = nullptr;
    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = true;
    TFont font_;
    bool parentFont_ = true;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TCursor cursor_ = crDefault;
    TCursor dragCursor_ = crDrag;
    std::string text_;
    bool autoSize_ = false;
    TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState controlState_;
    bool topLevel_ = false;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;  // frees every child control

    int32_t ControlCount() const { return static_cast<int32_t>(controls_.size()); }
    TControl* Controls(int32_t index) const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool ContainsControl(const TControl* AControl) const;

    // Alignment of the children (as the windowing library lays them out).
    void Realign();
    void DisableAlign();
    void EnableAlign();
    void AlignControl(TControl* AControl);

    // Sends a message to every child control.
    void Broadcast(TMessage& Message);
    void NotifyControls(uint32_t Msg);

    bool HandleAllocated() const { return true; }
    bool Focused() const;
    bool CanFocus() const;
    virtual void SetFocus();
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value);
    bool ParentBackground() const { return controlStyle_has(csParentBackground); }
    // The platform paints every window through a back buffer; the setting
    // is kept for the controls that ask for it.
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool value) { doubleBuffered_ = value; }

    // Docking (see platform/docking.h). A dock site that uses a dock manager
    // gets one (CreateDockManager) as soon as both settings are on; the
    // manager lays out the docked clients and paints their dock frames.
    bool DockSite() const { return dockSite_; }
    void SetDockSite(bool value);
    bool UseDockManager() const { return useDockManager_; }
    void SetUseDockManager(bool value);
    TDockTree* DockManager() const { return dockManager_.get(); }
    int32_t DockClientCount() const { return static_cast<int32_t>(dockClients_.size()); }
    TControl* DockClients(int32_t index) const;

    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    void WndProc(TMessage& Message) override;

protected:
    // Lays out the aligned children inside Rect (the client rectangle, after
    // AdjustClientRect); AControl, when given, goes first among equals.
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    virtual void AdjustClientRect(TRect& Rect) { (void)Rect; }
    // The dock manager of a new dock site: a plain TDockTree.
    virtual std::unique_ptr<TDockTree> CreateDockManager();

    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char32_t& Key);
    virtual void DoEnter();  // fires OnEnter
    virtual void DoExit();   // fires OnExit
    // Focus gained or lost (the default calls DoEnter/DoExit).
    virtual void WMSetFocus();
    virtual void WMKillFocus();
    // A turn of the wheel over the control: WheelDelta as the platform
    // reports it (120 a notch; touchpads send smaller steps), MousePos in
    // client coordinates. True when handled; otherwise the turn goes on to
    // the parent.
    virtual bool WMMouseWheel(TShiftState Shift, int32_t WheelDelta, const TPoint& MousePos)
    {
        (void)Shift, (void)WheelDelta, (void)MousePos;
        return false;
    }

    // Background erase: fills the client area with Color; returns true when
    // the background counts as erased.
    virtual bool WMEraseBkgnd(TCanvas& Canvas);
    // The control's own drawing (none for a plain windowed control).
    virtual void PaintWindow(TCanvas& Canvas) { (void)Canvas; }
    // Paints the visible graphic (windowless) children onto Canvas.
    void PaintControls(TCanvas& Canvas);

    void CMColorChanged() override;
    void CMFontChanged() override;
    void CMShowHintChanged() override;
    // Offers the character to the children until one consumes it.
    bool CMDialogChar(char32_t Key) override;
    void WMSize() override;
    void PaintHandler(TCanvas& Canvas) override;

private:
    friend class TControl;
    friend class TDockTree;
    friend struct TControlEvents;
    bool controlStyle_has(TControlStyleFlag f) const { return ControlStyle().Contains(f); }
    // True while the dock manager lays out the docked clients.
    bool ManagesDocking() const { return dockSite_ && useDockManager_ && dockManager_; }
    void UpdateDockManager();
    void UndockClient(TControl* AControl);
    bool StillAChild(const TControl* AControl) const;
    void DoAlign(TControl* AControl, TAlign AAlign, TRect& Rect);

    std::vector<TControl*> controls_;
    std::vector<TControl*> dockClients_;
    std::unique_ptr<TDockTree> dockManager_;
    bool dockSite_ = false;
    bool useDockManager_ = false;
    bool doubleBuffered_ = false;
    int32_t alignLevel_ = 0;
    bool destroying_ = false;
    bool tabStop_ = false;
};

// A windowless control that paints itself on its canvas.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* Canvas() { return canvas_.get(); }

protected:
    virtual void Paint() {}
    void PaintHandler(TCanvas& Canvas) override;

private:
    std::unique_ptr<TCanvas> canvas_;
};

// A windowed control that paints itself on its canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    TCanvas* Canvas() { return canvas_.get(); }

protected:
    virtual void Paint() {}
    void PaintWindow(TCanvas& Canvas) override;

private:
    std::unique_ptr<TCanvas> canvas_;
};

// Runs Body with Canvas drawing on Target's surface and device state (what
// the windowing library does by giving a canvas another device context);
// Canvas keeps its pen, brush and font.
void DrawOnSurfaceOf(TCanvas& Canvas, TCanvas& Target, const std::function<void()>& Body);

// The form a control lies on (nullptr when none).
TCustomForm* GetParentForm(const TControl* Control);
