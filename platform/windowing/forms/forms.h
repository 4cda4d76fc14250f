#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/region.h"
#include "platform/windowing/controls/controls_base.h"

using TModalResult = int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TPosition {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
    poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window built in code. It starts hidden; its bounds are its
// client area on the screen. Caption is the window title.
class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    TCanvas* Canvas() { return canvas_.get(); }

    void Show();
    void Hide() { SetVisible(false); }
    // Runs a modal loop until ModalResult is set (or the form closes);
    // returns the result and hides the form.
    TModalResult ShowModal();
    // Closes as the windowing library does: OnCloseQuery, OnClose with the
    // action (hide by default, free, minimise or nothing); closing the main
    // form ends the application's loop.
    void Close();
    // Frees the form once the events being handled are done.
    void Release();
    bool CloseQuery();

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }
    bool Modal() const { return modal_; }
    // True while a modal window keeps this one from the mouse and the keys
    // (the window system's disabled state of a dialog's owner).
    bool InputBlocked() const;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition value) { position_ = value; }
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState value);
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* value);
    bool Active() const;
    void BringToFront();

    // The window's shape: only the pixels of Region (client coordinates)
    // belong to the window; nullptr gives back the whole rectangle.
    // GetWindowRegion answers false when the window has no shape of its own.
    void SetWindowRegion(const TRegion* Region);
    bool GetWindowRegion(TRegion& Region) const;
    // The transparent colour: while on, the form's pixels of
    // TransparentColorValue are not part of the window, so the windows
    // below show and take the mouse there. The shape follows the form's
    // painted picture: it is taken again after every paint of the form and
    // every change of size (within the window region, when there is one).
    // Whether the pixel at P (client coordinates) belongs to the window as
    // its region and its transparent colour shape it.
    bool WindowShapeContains(const TPoint& P) const;
    bool TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(bool Value);
    TColor TransparentColorValue() const { return transparentColorValue_; }
    void SetTransparentColorValue(TColor Value);
    // Hands the window to the window system, which moves it with the mouse
    // until the button is released (a borderless window's move band).
    // False where the window system offers no such move (no window manager).
    bool StartSystemMove();
    // The move without the window system: the window follows the mouse from
    // PressedAt (screen coordinates, where the button went down) until the
    // buttons are released.
    void FollowMouse(const TPoint& PressedAt);

    // Forms other than bsSizeable and bsSizeToolWin keep the size they are
    // given: the window manager is told it as the least and greatest size.
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnPaint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void WndProc(TMessage& Message) override;

protected:
    virtual void Paint();  // fires OnPaint
    void PaintWindow(TCanvas& Canvas) override;
    void CMTextChanged() override;
    void CMVisibleChanged() override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);

private:
    void PlaceOnShow();
    void FixSize();
    // The window's mask: the window region cut to the pixels not of the
    // transparent colour; the latter taken after the events being handled.
    void ApplyWindowShape();
    void RequestWindowShape();
    std::unique_ptr<TCanvas> canvas_;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    TWindowState windowState_ = wsNormal;
    TWinControl* activeControl_ = nullptr;
    std::unique_ptr<TRegion> windowRegion_;
    bool transparentColor_ = false;
    TColor transparentColorValue_ = clBlack;
    bool shapeRequested_ = false;
    bool takingShape_ = false;
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};
