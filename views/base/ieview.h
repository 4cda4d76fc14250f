#pragma once

// TIEView: the base of the image views. It gives the imaging components a
// way to find and follow a view's image without knowing the kind of view:
// a background colour, a border style, a resolution, virtual operations
// returning the view's current bitmap, a paint lock, and the list of
// bitmap-change handlers through which attached components learn that the
// view's bitmap object was replaced or that the view is going away.
//
// The handler list may change while it is being walked: a handler can
// unregister itself or any other, or register new ones (called from the
// next walk on). The view's end always reaches every handler still
// registered (destroying True), first registered first, before the view's
// memory goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/colors.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/forms/forms.h"

class TBitmap;
class TCanvas;
class TIEBitmap;
class TIEView;

// Called with the registering component, the view, and whether the view is
// being destroyed.
using TIEBitmapChangeHandler = std::function<void(TComponent* Owner, TIEView* View, bool Destroying)>;
// A registration; 0 is none. Handles are never reused, so a stale handle
// never removes someone else's registration.
using TIEBitmapChangeHandle = uint64_t;

// The window styles the view asks for (what CreateParams fills in).
struct TIEViewWindowParams {
    bool ClientEdge = false;  // sunken 2-pixel edge
    bool Border = false;      // flat 1-pixel border
    bool HRedraw = true;      // repaint everything on a width change
    bool VRedraw = true;      // repaint everything on a height change
};

class TIEView : public TCustomControl {
public:
    explicit TIEView(TComponent* AOwner);
    // Tells every registered handler (destroying True), then frees the list.
    ~TIEView() override;

    // ---- Bitmap-change handlers
    TIEBitmapChangeHandle RegisterBitmapChangeHandler(TIEBitmapChangeHandler Handler, TComponent* Owner);
    // Nothing for 0 or a handle not (or no longer) registered.
    void UnregisterBitmapChangeHandler(TIEBitmapChangeHandle Handle);
    int32_t BitmapChangeHandlerCount() const;
    // Calls each handler registered when the walk began and still
    // registered, destroying False.
    virtual void CallBitmapChangeHandlers();

    // ---- Virtual operations of every view
    virtual void SetBackground(TColor Value);
    TColor Background() const { return FBackground; }
    // The platform bitmap behind the current image (nullptr: none).
    virtual TBitmap* GetBitmap();
    // The current bitmap (nullptr: none).
    virtual TIEBitmap* GetIEBitmap();
    virtual TIEBitmap* GetAlphaChannel() = 0;
    virtual bool HasAlphaChannel() = 0;
    virtual void RemoveAlphaChannel(bool Merge) = 0;
    virtual void LockPaint() = 0;
    virtual int32_t UnlockPaint() = 0;
    virtual int32_t DecPaintLock() = 0;
    // 0 never overwrites a known resolution.
    virtual void SetDpiX(int32_t Value);
    virtual void SetDpiY(int32_t Value);
    virtual void SetDpi(int32_t X, int32_t Y);
    int32_t DpiX() const { return FDpiX; }
    int32_t DpiY() const { return FDpiY; }
    // Notice that the content of the image changed.
    virtual void ImageChange() {}

    // ---- Frame
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    // The window styles in force (from the last window creation).
    const TIEViewWindowParams& WindowParams() const { return FWindowParams; }
    // How many times the window was made again after a style change.
    int32_t RecreateCount() const { return FRecreateCount; }

    TCanvas* GetCanvas() { return Canvas(); }

    // A picture drawn over the view's own painting at the client origin
    // while set (a running transition's frame); nullptr: none. The window
    // shows a frame on its next paint event, which this asks for.
    void ShowTransitionFrame(TBitmap* Frame);
    TBitmap* TransitionFrame() const { return FTransitionFrame; }

    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

protected:
    virtual void CreateParams(TIEViewWindowParams& Params);
    // Applies the styles again (the platform makes no new window).
    void RecreateWnd();
    // The frame of the border style, then the view's painting.
    void PaintWindow(TCanvas& Canvas) override;
    // Width of the frame CreateParams asked for, in pixels.
    int32_t FrameWidth() const;
    // Runs the destroying walk now; views whose handlers need the view
    // whole call it first thing in their destructor (safe to call twice).
    void NotifyHandlersOfDestruction();

private:
    struct THandlerRecord {
        TIEBitmapChangeHandle Handle = 0;
        TIEBitmapChangeHandler Handler;
        TComponent* Owner = nullptr;
        bool Live = true;
    };
    // Shared so that a walk keeps the records it is about to call even when
    // a handler unregisters them.
    std::vector<std::shared_ptr<THandlerRecord>> FHandlers;

    TBorderStyle FBorderStyle = bsSingle;
    TColor FBackground = clBtnFace;
    int32_t FDpiX = 0;
    int32_t FDpiY = 0;
    bool FCtl3D = true;
    TIEViewWindowParams FWindowParams;
    int32_t FRecreateCount = 0;
    TBitmap* FTransitionFrame = nullptr;
};
