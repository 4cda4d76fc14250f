#pragma once

// TVevuzIzView: the view that shows one image. The image is a stack of
// layers; the current layer's bitmap (IEBitmap) is what the load/save
// component and the processing component work on, and layer 0's size is
// the size the view zooms and scrolls. The view zooms each axis on its own,
// scrolls, composes its layers into a back buffer, and creates its I/O and
// processing components when they are first asked for.
//
// The view works without ever being shown: a view without a parent window
// lays itself out against a display of 50 x 50 pixels (or its own Width x
// Height with OffscreenRendering), creates no timer while idle and draws
// nothing. The program converts pictures through such a hidden view.
//
// Sizes and coordinates: zooms are kept within ZoomBounds (view_limits.h)
// so that zoomed sizes stay far below 2^31; every product of a size and a
// zoom is worked out in 64 bits or in double before it is stored.
//
// Threads: everything runs on the GUI thread. The I/O threads of the view's
// TVevuzIzIO reach it only through the posted messages IEM_UPDATE,
// IEM_PROGRESS and IEM_FINISHWORK (io/component/io_messages.h), which the
// view turns into Update, OnProgress and OnFinishWork here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/resample/resample_filters.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics.h"
#include "platform/system/sets.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/loop/messages.h"
#include "processing/component/proc_view_link.h"
#include "processing/transitions/transition_engine.h"
#include "processing/undo/undo_types.h"
#include "views/base/ieview.h"
#include "views/base/view_styles.h"
#include "views/imageview/view_scroll_params.h"
#include "views/imageview/view_selection_polygon.h"
#include "views/imageview/view_types.h"

class TBitmap;
class TIEBitmap;
class TIEDirectShow;
class TIELayer;
enum TIELayerEvent : uint8_t;
class TIEMask;
class TMemoryStream;
class TPen;
class TPicture;
class TStream;
class TTimer;
class TVevuzIzIO;
class TVevuzIzProc;

class TVevuzIzView : public TIEView, public TIEProcViewLink {
public:
    explicit TVevuzIzView(TComponent* AOwner);
    ~TVevuzIzView() override;

    // ---- Companions, created on first request and owned by the view
    // Attached to the view, with the view's OnProgress and OnFinishWork.
    TVevuzIzIO* GetIO();
    // Attached to the view, with OnProgress, OnFinishWork and OnSaveUndo.
    TVevuzIzProc* GetProc();
    // The transition engine of the view.
    TIETransitionEffects* GetTransitionEffects();
    // Stops a running transition (nothing without one).
    void StopTransition();

    // ---- Layout pass and locks
    // Lays the view out again (zoom fitting, extents, scroll bars, tables)
    // and asks for a repaint. Returns at once while an update lock is held
    // or while the component is loading, reading, writing, destroying or
    // being designed.
    void Update() override;
    void LockUpdate();
    // Releases one lock (not below 0) and runs Update once none is left.
    void UnlockUpdate();
    // Releases one lock without a layout pass.
    void DecUpdateLock();
    int32_t UpdateLockCount() const { return FUpdateLockCount; }
    // Paint locks hold off drawing and the layout pass.
    void LockPaint() override;
    int32_t UnlockPaint() override;
    int32_t DecPaintLock() override;
    int32_t PaintLockCount() const { return FPaintLockCount; }

    // ---- State
    // True when the image is narrower than 2 and lower than 2 pixels.
    virtual bool IsEmpty();
    // The display: Width x Height with OffscreenRendering, the client area
    // with a parent window, else 50 x 50.
    virtual int32_t GetDisplayWidth();
    virtual int32_t GetDisplayHeight();
    // True when the view sits on a form or another window.
    virtual bool HasParentWindow();
    // Fills the current bitmap with Background and drops its alpha channel.
    void FillWithBackground();
    // A 1 x 1 image of the background colour.
    void Blank();
    // True: the pixels live in a platform TBitmap that GetBitmap publishes;
    // False: in the library's own storage, and GetBitmap is nullptr.
    virtual void SetLegacyBitmap(bool Value);
    bool LegacyBitmap() const { return FLegacyBitmap; }
    // nullptr: FillWithBackground. A view: its bitmap (with alpha),
    // background and resolution. A TBitmap: its pixels, as ie24RGB unless
    // ie1g or ie24RGB already.
    virtual void Assign(TObject* Source);
    void AssignBitmap(TBitmap* Source);

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    void SetBackground(TColor Value) override;
    TBitmap* GetBitmap() override;
    TIEBitmap* GetIEBitmap() override;
    TIEBitmap* GetAlphaChannel() override;
    bool HasAlphaChannel() override;
    // With Merge the pixels are blended toward Background first.
    void RemoveAlphaChannel(bool Merge) override;
    // The inherited notice, then OnImageChange.
    void ImageChange() override;
    // OnViewChange, then the navigator rectangle.
    virtual void DoViewChange(int32_t Change);
    virtual void DoViewChanging(int32_t Change, double NewValue);

    // ---- Settings that lay the view out again
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    TResampleFilter ZoomFilter() const { return FZoomFilter; }
    void SetZoomFilter(TResampleFilter Value);
    bool DelayZoomFilter() const { return FDelayZoomFilter; }
    void SetDelayZoomFilter(bool Value) { FDelayZoomFilter = Value; }
    TIEBackgroundStyle BackgroundStyle() const { return FBackgroundStyle; }
    void SetBackgroundStyle(TIEBackgroundStyle Value);
    bool EnableAlphaChannel() const { return FEnableAlphaChannel; }
    void SetEnableAlphaChannel(bool Value);
    TPicture* WallPaper() const { return FWallPaper.get(); }
    // Copies the picture.
    void SetWallPaper(const TPicture* Value);
    TIEWallPaperStyle WallPaperStyle() const { return FWallPaperStyle; }
    void SetWallPaperStyle(TIEWallPaperStyle Value);
    bool AutoFit() const { return FAutoFit; }
    void SetAutoFit(bool Value);
    bool AutoStretch() const { return FAutoStretch; }
    void SetAutoStretch(bool Value);
    bool AutoShrink() const { return FAutoShrink; }
    void SetAutoShrink(bool Value);
    bool OffscreenRendering() const { return FOffscreenRendering; }
    void SetOffscreenRendering(bool Value);
    bool DoubleBuffer() const { return FDoubleBuffer; }
    void SetDoubleBuffer(bool Value) { FDoubleBuffer = Value; }
    bool DrawVersion() const { return FDrawVersion; }
    bool EnableInteractionHints() const { return FEnableInteractionHints; }
    void SetEnableInteractionHints(bool Value) { FEnableInteractionHints = Value; }
    TIEMouseInteract MouseInteract() const { return FMouseInteract; }
    TIESelectionOptions SelectionOptions() const { return FSelectionOptions; }
    TIESelectionBase SelectionBase() const { return FSelectionBase; }
    void SetSelectionBase(TIESelectionBase Value) { FSelectionBase = Value; }
    // The library's version text; it cannot be set.
    static const char* VevuzIzVersion() { return "3.1.2"; }
    // The published settings above, by name, for stored forms.
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    // ---- Zoom
    double Zoom() const { return FZoomPercentX; }
    double ZoomPercentX() const { return FZoomPercentX; }
    double ZoomPercentY() const { return FZoomPercentY; }
    // Both axes, keeping the view centre; a zoom of 0 or less is ignored.
    void SetZoom(double Value);
    void SetZoomPercentX(double Value);
    void SetZoomPercentY(double Value);
    // Sets the zoom keeping the view centre, clamps the origin; no events.
    virtual void ApplyZoom(double Value);
    virtual void ApplyZoomX(double Value);
    virtual void ApplyZoomY(double Value);
    // Hides both scroll bars and zooms to GetFitZoom.
    void Fit();
    // The zoom at which the whole image fits the control.
    double GetFitZoom();
    // Zooms keeping the client point (X, Y) under the pointer, or centring
    // it with Centre.
    void ZoomAtPoint(int32_t X, int32_t Y, bool Centre, double Value);
    // The automatic zoom of an image of W x H in AvailW x AvailH (a
    // fitting zoom is GetFitZoom's).
    double GetAutoZoom(int32_t W, int32_t H, bool Shrink, bool Stretch, int32_t AvailH, int32_t AvailW);
    // The largest zoom this image may take (ZoomBounds).
    double MaxZoomForImage() const;

    // ---- Geometry and coordinates (client pixels, image pixels of layer 0)
    int32_t ViewOriginX() const { return FViewOriginX; }
    int32_t ViewOriginY() const { return FViewOriginY; }
    int32_t ImageWidth() const { return FImageWidth; }
    int32_t ImageHeight() const { return FImageHeight; }
    int32_t ZoomedWidth() const { return FZoomedWidth; }
    int32_t ZoomedHeight() const { return FZoomedHeight; }
    int32_t ImageLeft() const { return FImageLeft; }
    int32_t ImageTop() const { return FImageTop; }
    int32_t ShownWidth() const { return FShownWidth; }
    int32_t ShownHeight() const { return FShownHeight; }
    int32_t VisibleLeft() const { return FVisibleLeft; }
    int32_t VisibleTop() const { return FVisibleTop; }
    int32_t VisibleColumns() const { return FVisibleColumns; }
    int32_t VisibleRows() const { return FVisibleRows; }
    int32_t VisibleScreenWidth() const { return FVisibleScreenWidth; }
    int32_t VisibleScreenHeight() const { return FVisibleScreenHeight; }
    int32_t ScreenToBitmapX(int32_t X) const;
    int32_t ScreenToBitmapY(int32_t Y) const;
    int32_t BitmapToScreenX(int32_t X) const;
    int32_t BitmapToScreenY(int32_t Y) const;
    // The largest view origin in each direction.
    void GetScrollLimits(int32_t& MaxX, int32_t& MaxY);
    virtual void ComputeImageRect();
    virtual void ComputeViewExtents();
    virtual void BuildCoordTables();

    // ---- Scrolling, scroll bars and the wheel
    // Moves the view origin, clamped to 0 ... the scroll limits.
    void SetViewXY(int32_t X, int32_t Y);
    void SetViewOriginX(int32_t X);
    void SetViewOriginY(int32_t Y);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    virtual void SetScrollBars(TScrollStyle Value);
    bool FlatScrollBars() const { return FFlatScrollBars; }
    void SetFlatScrollBars(bool Value);
    bool KeepDisabledScrollBars = false;
    // Kind: 0 to Pos, 1 to the end, 3/4 a line forward/back, 5/6 a page
    // forward/back, anything else to 0.
    void ScrollVertical(int32_t Kind, int32_t Pos);
    void ScrollHorizontal(int32_t Kind, int32_t Pos);
    // One wheel turn at the client point (X, Y).
    void HandleWheel(int32_t Delta, int32_t X, bool Ctrl, int32_t Y);
    TIEScrollBarParams* HorizontalBarParams() { return &FHorizontalBarParams; }
    TIEScrollBarParams* VerticalBarParams() { return &FVerticalBarParams; }
    TIEMouseWheelParams* WheelParams() { return &FWheelParams; }
    double HorizontalScale() const { return FHorizontalScale; }
    double VerticalScale() const { return FVerticalScale; }
    bool HorizontalBarShown() const { return FHorizontalBarShown; }
    bool VerticalBarShown() const { return FVerticalBarShown; }

    // ---- Navigator: a second view showing the whole image with the
    // visible part marked; moving the mark scrolls this view.
    void AttachNavigatorView(TVevuzIzView* View, int32_t Options);
    TVevuzIzView* NavigatorView() const { return FNavigator; }
    bool IsNavigator() const { return FIsNavigator; }
    int32_t NavigatorOptions() const { return FNavigatorOptions; }
    // Puts this view's visible part into the navigator.
    void UpdateNavigatorRect();
    // On a navigator: the marked part of the image, in image pixels.
    const TRect& NavigatorMark() const { return FNavigatorRect; }
    // On a navigator: the user moved the mark to (Left, Top); the view it
    // serves scrolls there.
    void MoveNavigatorMark(int32_t Left, int32_t Top);
    // On a navigator: a wheel turn at MousePos zooms the view it serves
    // (option bit 0). True when handled.
    bool NavigatorWheel(int32_t Delta, const TPoint& MousePos);

    // ---- Events
    virtual void SetOnProgress(TIEProgressEvent Value);
    virtual void SetOnFinishWork(TNotifyEvent Value);
    virtual TIEProgressEvent GetOnProgress() { return FOnProgress; }
    virtual TNotifyEvent GetOnFinishWork() { return FOnFinishWork; }
    void SetOnSaveUndo(TIESaveUndoEvent Value);
    TIESaveUndoEvent GetOnSaveUndo() const { return FOnSaveUndo; }
    // The transition events live in the transition engine: setting one
    // creates it; without it the getters give an empty handler.
    void SetOnTransitionStop(TNotifyEvent Value);
    void SetOnTransitionStep(TIETransitionStepEvent Value);
    void SetOnTransitionPaint(TIEOnTransitionPaint Value);
    TNotifyEvent GetOnTransitionStop() const;
    TIETransitionStepEvent GetOnTransitionStep() const;
    TIEOnTransitionPaint GetOnTransitionPaint() const;
    TViewChangeEvent OnViewChange;
    TViewChangingEvent OnViewChanging;
    TNotifyEvent OnImageChange;
    TIEZoomEvent OnZoomIn;
    TIEZoomEvent OnZoomOut;
    // A new frame or an event of a connected capture object
    // (IEM_DSHOWNEWFRAME, IEM_DSHOWEVENT; Sender is the view).
    TNotifyEvent OnDShowNewFrame;
    TNotifyEvent OnDShowEvent;

    // ---- Messages: the posted I/O notices, WM_SIZE, WM_ERASEBKGND, the
    // scroll bars and the focus.
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // ---- Mouse and keyboard (view_mouse*.cpp, view_keys.cpp,
    // view_cursors.cpp). MouseInteract says what a press and drag does; the
    // setter keeps the set consistent (one selection kind at a time, layer
    // items only with each other, miMovingScroll with anything).
    virtual void SetMouseInteract(TIEMouseInteract Value);
    // Panning moves the image by the pointer movement times this.
    double ScrollFactor = 1.0;
    // Each step of the moving scroll covers 1/SmoothScrollDivisor of the
    // way left.
    int32_t SmoothScrollDivisor = 8;
    // While a drag is outside the image area, scrolls toward the pointer in
    // steps of the overflow until the view reaches its limit. True when it
    // scrolled.
    bool AutoScrollWhileDragging();
    bool AutoScrolling() const { return FAutoScrolling; }
    // The moving scroll: the origin glides toward (X, Y) on a 30 ms timer.
    void ScrollSmoothlyTo(int32_t X, int32_t Y);
    void StopSmoothScroll();
    bool SmoothScrolling() const;
    // Subtracts (DX, DY) from the rubber-band point and the previous
    // pointer positions (the view scrolled under a drag).
    virtual void OffsetDragPoints(int32_t DX, int32_t DY);
    // Cursors: the ids the view registers in the screen's cursor table.
    enum : TCursor {
        crIEZoomOut = 1778, crIEZoomIn = 1779, crIECross = 1780, crIEEraser = 1781, crIEHand = 1782,
        crIEPen = 1783, crIECross1 = 1784, crIECrossHair = 1785, crIESizeNWSE = 1786, crIESizeNS = 1787,
        crIESizeNESW = 1788, crIESizeWE = 1789, crIEMove = 1790, crIECrossHairPlus = 1791,
        crIECrossHairMinus = 1792, crIECross2 = 1793, crIECross2Plus = 1794, crIECross2Minus = 1795,
        crIERotateLeftBelow = 1811, crIERotateRightAbove = 1812, crIERotateRightBelow = 1813,
        crIERotateLeftAbove = 1814
    };
    static constexpr TCursor FirstViewCursor = 1778, LastViewCursor = 1814;
    // The published cursor: OnSetCursor may change it; it becomes the
    // default, the control's and the current cursor.
    void SetCursor(TCursor Value);
    // Shown until RestoreCursor (the default unchanged); only for a view
    // with an owner.
    void SetTemporaryCursor(TCursor Value);
    void RestoreCursor();
    TCursor DefaultCursor() const { return FDefaultCursor; }
    TCursor CurrentCursor() const { return FCurrentCursor; }
    std::function<void(TObject* Sender, TCursor& Cursor)> OnSetCursor;
    // The pointer over a selection grip (0: none).
    std::function<void(TObject* Sender, int32_t Grip)> OnMouseInResizingGrip;
    // The pointer over a selected pixel.
    TNotifyEvent OnMouseInSel;
    // Asked whether the view wants a key that dialogs would take for
    // themselves (arrows, tab); Handled claims it.
    std::function<void(TObject* Sender, uint16_t CharCode, TShiftState Shift, bool& Handled)> OnSpecialKey;
    // Every key going down or up, with Alt as the system keys carry it
    // (KeyData bit 29).
    std::function<void(TObject* Sender, uint16_t VirtualKey, intptr_t KeyData, bool KeyDown)> OnVirtualKey;
    // The question whether a control wants a special key: WParam the key,
    // LParam the mask of the TShiftState held; Result 1 when it does.
    static constexpr uint32_t CM_WANTSPECIALKEY = ::CM_WANTSPECIALKEY;
    // Where the rubber band of a polygon being drawn ends (client pixels).
    TPoint RubberBandPoint() const { return FRubberPoint; }

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    // The special-key question (CM_WANTSPECIALKEY): Result 1 claims it.
    void CMWantSpecialKey(TMessage& Message);
    // The cursor table's entries and the view's default cursor (constructor).
    void SetupViewCursors();
    // The overlays of mouse work drawn over the window during the paint:
    // the rubber band of a polygon being drawn.
    void DrawMouseOverlays(TCanvas& Canvas);
    // Press, release and moves of the steps above (view_mouse*.cpp).
    void SelectionPress(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    bool SelectionRelease(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void PointerCursor(TShiftState Shift, int32_t X, int32_t Y);
    void PanTo(int32_t X, int32_t Y);
    bool ClickZoom(TMouseButton Button, int32_t X, int32_t Y);
    void SmoothScrollStep();
    void NavigatorMarkPress(int32_t X, int32_t Y);
    void NavigatorMarkDrag(int32_t X, int32_t Y);
    TPoint ClampToImageArea(int32_t X, int32_t Y) const;
    TPoint ClampToLayerRect(int32_t X, int32_t Y) const;
    void SetRubberBand(bool Shown, TPoint To);

    bool FMouseCaptured = false;
    bool FPointerMoved = false;
    bool FAutoScrolling = false;
    bool FHadSelectionAtPress = false;
    bool FMarkDragging = false;
    bool FRubberBandShown = false;
    TPoint FPressRaw{}, FPressImage{}, FPressLayer{};
    TPoint FPrevRaw{}, FPrevClamped{}, FRubberPoint{};
    TPoint FPressOrigin{};
    TPoint FMarkGrab{};
    int32_t FPressPolyCount = 0;
    TCursor FDefaultCursor = 1785;
    TCursor FCurrentCursor = 1785;
    std::unique_ptr<TTimer> FSmoothTimer;
    int32_t FSmoothTargetX = 0, FSmoothTargetY = 0;

public:
    // Layers: layer 0 is the base, CurrentLayer's bitmap is IEBitmap.
    int32_t LayersCount() const { return static_cast<int32_t>(FLayers.size()); }
    int32_t CurrentLayerIndex() const { return FCurrentLayer; }

    // ======================================================================
    // Painting, layers and compositing
    // (declared with the painting, layer and compositing code:
    // view_paint*.cpp, view_background*.cpp, view_layers*.cpp,
    // view_compose*.cpp)
    // ======================================================================
public:
    // ---- Layers (view_layers*.cpp)
    int32_t GetLayerCount() const { return LayersCount(); }
    // Raises EListError for a bad index.
    TIELayer* GetLayer(int32_t Index) const;
    TIELayer* GetCurrentLayerObject() const;
    // Makes layer Index current (walking down past layers that cannot be
    // picked while HonourPickable); nothing for a bad or current index.
    virtual void SetCurrentLayer(int32_t Index);
    // A new layer like the current bitmap, filled with Background and made
    // current; returns its index.
    int32_t AddLayer();
    // Nothing with one layer or a bad index; a mask after the layer goes too.
    void RemoveLayer(int32_t Index);
    // Back to layer 0 alone, reset and filled with Background.
    void ClearLayers();
    // Stores IEBitmap into the current layer and takes ImageWidth x
    // ImageHeight from layer 0's bitmap; with LayersShareSize every layer
    // grows to the largest.
    void SyncLayers();
    // The current layer shows Bitmap without owning it (nullptr: a new
    // empty bitmap of its own).
    void SetLayerBitmap(TIEBitmap* Bitmap);
    // Merges every layer into one ie24RGB image.
    void FlattenLayers();
    // Draws every layer at 100% into Bitmap, sized to the layers' union.
    void RenderLayersTo(TIEBitmap* Bitmap);
    // The layers block (view_layers_file.cpp). Write: False, nothing
    // written, for a codec that cannot keep every layer (see
    // LayersCodecWritable). Read: the block goes into new layers that
    // replace the view's only once all of it was read (the last one
    // current); False, the layers untouched, for a block that is not one
    // or is malformed; the program's own failures (memory run out) are
    // raised. LoadLayersFile raises EFOpenError for a file that cannot be
    // opened; SaveLayersFile writes the file whole or not at all.
    bool WriteLayersBlock(TStream& Stream, int32_t Codec);
    bool ReadLayersBlock(TStream& Stream);
    bool LoadLayersFile(const std::string& FileName);
    bool SaveLayersFile(const std::string& FileName, int32_t Codec);
    // Takes Layers (emptied) as the view's stack, the last one current.
    void AdoptLayers(std::vector<std::unique_ptr<TIELayer>>& Layers);
    // Bake explicit sizes / rotations into the bitmaps, or crop them to
    // their opaque part (Index -1: every layer).
    void ApplyLayerSizes(int32_t Index);
    void CropLayersToOpaque(int32_t Index);
    void ApplyLayerRotations(int32_t Index);
    // Topmost layer under a client point (-1 none).
    int32_t LayerAt(int32_t X, int32_t Y, bool UsePickable);
    bool IsInsideLayer(int32_t X, int32_t Y, int32_t Index);
    // The nine grip rectangles (eight round the box, the pivot last).
    void ComputeLayerGrips(int32_t Index, TRect (&Rects)[9]);
    // Grip of the current layer under the point (1 ... 9), 0 none.
    uint8_t LayerGripAt(int32_t X, int32_t Y);
    virtual void DoLayerNotify(int32_t Layer, TIELayerEvent Event);
    // Mouse editing of layers (view_layers_edit.cpp), called by the view's
    // mouse handling while a layer mode (miMoveLayers, miResizeLayers,
    // miRotateLayers) is set: a press picks what is dragged (a grip, the
    // pivot, the current layer's angle or the layer under the pointer),
    // moves change it, the release ends it. Each answers whether it took
    // the event.
    bool LayerMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    bool LayerMouseMove(TShiftState Shift, int32_t X, int32_t Y);
    bool LayerMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

    // Client to layer pixels and back for layer Index.
    int32_t ScreenToLayerX(int32_t Index, int32_t X) const;
    int32_t ScreenToLayerY(int32_t Index, int32_t Y) const;
    int32_t LayerToScreenX(int32_t Index, int32_t X) const;
    int32_t LayerToScreenY(int32_t Index, int32_t Y) const;

    // Layer settings.
    bool HonourPickable = true;
    bool LayersShareSize = false;
    bool ShowAllBoxes = false;
    uint8_t LayerAspectMode = 1;  // 1 Alt or ForceConstrain, 2 always, 3 corners
    int32_t RotationSnap = 45;
    bool LayerUndo = false;
    bool CropLayersOnRotateMode = true;
    bool RotateAntialias = false;
    uint8_t RotateAntialiasMode = 0;
    int32_t LayerGripHalfSize = 5;
    TColor LayerGripPenColor = clBlack;
    TColor LayerGripBrushColor = 0xBAFFFF;
    TBrushStyle LayerGripBrushStyle = bsSolid;
    uint8_t LayerGripShape = 1;  // 0 square, 1 circle
    bool ForceConstrain = false;
    // Layer events.
    std::function<void(TObject* Sender, int32_t Layer, TIELayerEvent Event)> OnLayerNotify;
    std::function<void(TObject* Sender, TIEBitmap* Bitmap, int32_t Layer)> OnDrawLayerBox;
    std::function<void(TObject* Sender, TIEBitmap* Bitmap, int32_t Layer, int32_t Grip, const TRect& Rect)>
        OnDrawLayerGrip;

    // ---- Selection (view_selection*.cpp)
    // One selection on the current layer, kept in two forms that stay in
    // step: the polygon list of the first outline (what is drawn, with its
    // grips) and the mask of the layer's size (what processing and saving
    // use; EndSelect fills the polygons into it). Coordinates given to the
    // calls are client pixels with iesbClientArea, layer pixels with
    // iesbBitmap.
    enum TIESelShape : uint8_t { iessRectangle, iessEllipse, iessPolygon, iessLasso };
    bool Selected() const { return FSelected; }
    bool PolySelecting() const { return FPolySelecting; }
    bool LassoSelecting() const { return FLassoSelecting; }
    bool RectSelecting() const { return FRectSelecting; }
    bool CircleSelecting() const { return FCircleSelecting; }
    int32_t MoveState() const { return FMoveState; }
    uint8_t DraggedSelectionGrip() const { return FDraggedSelGrip; }
    TIEMask* SelectionMask() const { return FSelectionMask.get(); }
    // Rectangle selection; Op 0 replaces, 1 adds a rectangle. Nothing for a
    // rectangle without width or height.
    virtual void Select(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Op = 0);
    // Ellipse round (CX, CY) with radii RX, RY (client or layer pixels as
    // the base says); Op as Select.
    void SelectEllipse(int32_t CX, int32_t CY, int32_t RX, int32_t RY, int32_t Op = 0);
    // Appends a point to the polygon (clamped into the layer); EndSelect
    // closes the polygons into the mask.
    virtual void AddSelectionPoint(int32_t X, int32_t Y);
    // Fills the polygons into the mask with MaskFillValue; an empty result
    // leaves no selection.
    void EndSelect();
    void Deselect();
    // Magic-wand selection at a point (MagicWandMode: 0 outline, 1 flood
    // fill, 2 every matching pixel). Nothing outside the layer.
    void SelectMagicWand(int32_t X, int32_t Y, bool Add);
    // Moves polygon and mask by (DX, DY) layer pixels (iesoCutBorders lets
    // the selection leave the layer partly), then EndSelect.
    void MoveSelection(int32_t DX, int32_t DY);
    // Bounds in layer pixels: of the polygon while a selection is being
    // drawn (right and bottom minus 1), else of the mask.
    int32_t SelectionLeft() const;
    int32_t SelectionTop() const;
    int32_t SelectionRight() const;
    int32_t SelectionBottom() const;
    const TPoint* GetPolySelPoints() const;
    int32_t GetPolySelCount() const;
    void SetSelectionOptions(TIESelectionOptions Value);
    double SelectionAspect() const { return FSelectionAspect; }
    // -1 free, 0 fixed size, > 0 fixed height / width.
    void SetSelectionAspect(double Value);
    void SetSelectionColor1(TColor Value);
    void SetSelectionColor2(TColor Value);
    // The selection record (little-endian): sizes, polygon, box, state,
    // layer position, mask depth, box, full flag and rows.
    void SaveSelectionToStream(TStream& Stream);
    // Reads a record back. Mode 2: the layer changed, the selection keeps
    // its place in the image; Mode 1: a selection past the layer's edges is
    // moved inside. A record that does not hold together is refused (False)
    // and the selection stays as it was.
    bool LoadSelectionFromStream(TStream& Stream, int32_t Mode);
    void PushSelection();
    // False when the stack is empty.
    bool PopSelection(bool Remove, int32_t Mode);
    int32_t SavedSelectionCount() const { return static_cast<int32_t>(FSavedSelections.size()); }
    // Zooms so that the selection fills the control, then deselects.
    void ZoomToSelection(bool SameAspect, bool Notify);

    // Entry points for the mouse handling. Start a shape at a client point
    // (a polygon or lasso press adds a point to the one being drawn),
    // extend it while the pointer moves, finish it on release (a polygon on
    // its double click; a lasso that never moved deselects).
    void StartShapeSelect(TIESelShape Shape, int32_t X, int32_t Y, TShiftState Shift);
    void ExtendShapeSelect(int32_t X, int32_t Y, TShiftState Shift);
    void FinishShapeSelect(TShiftState Shift, bool DoubleClick = false);
    // Grip of the selection under a client point: 1 ... 4 the corners
    // (left-top, right-top, right-bottom, left-bottom), 5 ... 8 the sides
    // (left, right, top, bottom), 0 none.
    uint8_t GetSelectionGripAt(int32_t X, int32_t Y, TShiftState Shift = {});
    // A grip drag: the pointer in client pixels; DragSelectionGrip answers
    // the grip now dragged (it turns into its mirror when the rectangle
    // flips).
    void BeginSelectionGripDrag(uint8_t Grip);
    uint8_t DragSelectionGrip(int32_t X, int32_t Y, TShiftState Shift);
    void EndSelectionGripDrag();
    // 0 when a press at the client point starts moving the selection.
    int32_t IsInMovableSelection(int32_t X, int32_t Y, TShiftState Shift);
    // A move of the selection by the pointer (client pixels).
    void BeginSelectionMove(int32_t X, int32_t Y);
    void SelectionMoveTo(int32_t X, int32_t Y);
    void EndSelectionMove();
    // Outlines, grips and the mask's animated outline over Canvas (the
    // window's, during Paint). Mode 0 from Paint, 1 a redraw.
    void DrawSelections(TCanvas& Canvas, int32_t Mode);
    // GridCount - 1 grey lines each way inside the rectangle.
    virtual void DrawGrid(TCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    // One tick of the animation: phases advance and the outline's client
    // rectangle is asked to be painted again. True when anything animates.
    bool AdvanceSelectionAnimation();
    // The outline records; the first is the view's own selection.
    std::vector<TIESelPolygon>& SelectionPolygons() { return FSelPolygons; }

    int32_t FixedSelectionWidth = 100;
    int32_t FixedSelectionHeight = 100;
    bool AllowMultiSelect = true;
    bool ZoomSelectionSameAspect = true;
    int32_t MaskDepth = 1;
    int32_t MaskFillValue = 1;
    uint8_t MagicWandMode = 0;
    int32_t MagicWandTolerance = 15;
    bool MagicWandMaxFilter = false;
    bool ShowSelection = true;
    int32_t GridCount = 1;
    int32_t SelectionGripHalfSize = 5;
    TColor SelectionGripPenColor = clBlack;
    TColor SelectionGripBrushColor = 0xBAFFFF;
    TBrushStyle SelectionGripBrushStyle = bsSolid;
    uint8_t SelectionGripShape = 1;  // 0 square, 1 circle
    bool SideGrips = true;
    TColor OutlineColor1 = clBlack;
    TColor OutlineColor2 = clWhite;
    // Selection events (fired with the user's SelectionBase in place).
    TNotifyEvent OnBeforeSelectionChange;
    TNotifyEvent OnSelectionChanging;
    TNotifyEvent OnSelectionChange;
    // After each dashed segment of an outline: the outline's index, the
    // index of the point the segment ends at, the canvas and that point in
    // client pixels.
    std::function<void(TObject* Sender, int32_t Polygon, int32_t Point, TCanvas& Canvas, int32_t X, int32_t Y)>
        OnDrawPolygon;
    // Negative: after drawing the mask's outline the animation timer's
    // interval becomes five times the time the drawing took (at least
    // 210 ms), so that a large selection cannot keep the GUI thread busy.
    int32_t AdaptiveTimerDivisor = -20;
    // The interval of the animation timer in milliseconds.
    uint32_t ViewTimerInterval() const { return FViewTimerInterval; }

    // ---- What the processing component asks of the view
    // (view_layers_undo.cpp): the selection mask, the current layer and the
    // layer states of the undo kinds ieuLayer and ieuFullLayer.
    TIEMask* ProcSelectionMask() override;
    bool ProcHasSelection() override;
    const TPoint* ProcPolySelPoints() override;
    int32_t ProcPolySelCount() override;
    bool ProcCurrentLayer(int32_t& Index, TIELayerKey& Key) override;
    TIEBitmap* ProcLayerBitmap(const TIELayerKey& Key) override;
    bool ProcSaveUndoState(TIEUndoSource Kind, TMemoryStream& Stream) override;
    void ProcRestoreUndoState(TIEUndoSource Kind, TMemoryStream& Stream) override;
    // Every layer's record in order, the current layer's with its bitmap
    // when WithCurrentBitmap.
    void SaveLayerRecords(TStream& Stream, bool WithCurrentBitmap);
    // Puts each record back into the layer of the same identity; records of
    // layers gone are skipped, layers added since stay. Stops at a record
    // that does not fit the stream.
    void RestoreLayerRecords(TStream& Stream);

    // ---- Compositing (view_compose*.cpp)
    // Composes the visible layers into Dest (ie24RGB): the view's back
    // buffer, or a bitmap of the layers' union. DestRows: Dest's row table
    // (nullptr: the view's own); Clip, inclusive, limits the drawing.
    virtual void DrawLayers(TIEBitmap* Dest, std::vector<uint8_t*>* DestRows, bool Decorations,
                            bool PaintBackground, const TRect* Clip);
    // A layer is drawn only when its bitmap is at least this wide or high.
    int32_t MinLayerSize = 2;
    // Outside layer 0: 0 nothing, 1 upper layers faint, 2 grey checker,
    // 3 lightened.
    uint8_t OutsideBaseMode = 0;
    int32_t OutsideBaseValue = 60;

    // ---- Painting (view_paint*.cpp)
    // Composes the back buffer when needed and shows the part inside R.
    void PaintBackBuffer(const TRect& R);
    // The background style, wallpaper and colours over Canvas (no picture).
    void PaintBackgroundTo(TCanvas& Canvas);
    TBitmap* GetBackBufferBitmap();
    TIEBitmap* GetBackBuffer() const { return FBackBuffer.get(); }
    // Composes again and repaints R.
    void InvalidateViewRect(const TRect& R);
    void SetDrawVersion(bool Value);
    void SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle);
    int32_t ChessboardSize() const { return FChessboardSize; }
    TBrushStyle ChessboardBrushStyle() const { return FChessboardBrushStyle; }
    // The hint shown while layers are moved, sized or rotated ("" hides it).
    void SetInteractionHint(const std::string& Text, const std::string& Template, int32_t X, int32_t Y);
    const std::string& InteractionHint() const { return FHintText; }
    // The end of a selection drawing pass (each paint and each tick of the
    // view timer): the delayed filter and outline count down.
    void EndSelectionDrawingPass();
    int32_t FilterDelayCount() const { return FFilterDelayCount; }

    bool UseDrawDib = false;
    bool HideOutlineWhileDelayed = true;
    TColor GradientEndColor = 0xFF0000;
    bool ShowPixelGrid = false;
    int32_t MarkedPixelX = -1;
    int32_t MarkedPixelY = -1;
    TColor OuterMarkColor = 0xFFFFFF;
    int32_t OuterMarkMode = -1;
    // Painting events.
    TNotifyEvent OnPaint;
    TNotifyEvent OnDrawBackBuffer;
    std::function<void(TObject* Sender, TCanvas& Canvas, const TRect& ARect)> OnDrawCanvas;
    std::function<void(TObject* Sender, TCanvas& Canvas, const TRect& ARect, bool& Handled)> OnDrawBackground;

protected:
    void Paint() override;
    // Moves the origin along the axes asked (the others keep X or Y as
    // given), held to the scroll limits.
    void MoveViewOrigin(int32_t X, int32_t Y, bool AlongX, bool AlongY);
    // The origin a scroll code (Kind, as the bars send it) leads to.
    int32_t ScrollTarget(bool Vertical, int32_t Kind, int32_t Pos);
    // The background under the first layer (Covering: the first layer's
    // test of a destination it covers opaquely), clipped to Clip.
    void PaintLayerBackground(TIEBitmap* Dest, const TRect* Clip, TIELayer* Covering);
    void DrawLayerDecorations(TIEBitmap* Dest, int32_t Index);
    // iesoFilled / iesoMarkOuter over the composed current layer, inside
    // Clip (inclusive; nullptr: everywhere).
    void DrawSelectionFill(TIEBitmap* Dest, const TRect* Clip);
    void DrawPixelGrid(TIEBitmap* Dest);
    void DrawVersionText(TCanvas& Canvas);
    void ViewTimerTick();
    // Geometry of the per-layer path (steps of the compositing).
    void DrawLayerOwnGeometry(TIEBitmap* Dest, std::vector<uint8_t*>& Rows, int32_t Index, TIEBitmap* Source,
                              TResampleFilter Filter, bool First, const TRect* Clip);
    void ComposeLens(TIEBitmap* Dest, TIELayer* Layer, TResampleFilter Filter);
    // The layer's bitmap at its display size turned by its angle, the
    // uncovered corners transparent (nullptr when it cannot be made).
    std::unique_ptr<TIEBitmap> RotateLayerForDrawing(TIELayer* Layer);

    int32_t FChessboardSize = 16;
    TBrushStyle FChessboardBrushStyle = bsSolid;
    std::string FHintText;
    std::string FHintTemplate;
    int32_t FHintX = 0;
    int32_t FHintY = 0;
    // Row addresses of the back buffer for the renderer.
    std::vector<uint8_t*> FBackBufferRows;
    // Navigator presentation scratch.
    std::unique_ptr<TIEBitmap> FNavigatorScratch;
    // Whether the current layer was drawn by the last compositing.
    bool FCurrentLayerDrawn = false;
    // Layer editing: a grip being dragged (the lens then keeps its size),
    // the layer moved, rotated or whose pivot is dragged (-1 none).
    uint8_t FDraggedGrip = 0;
    int32_t FMovingLayer = -1;
    int32_t FRotatingLayer = -1;
    int32_t FPivotLayer = -1;
    bool FLayerMoved = false;
    bool FLayerFirstChange = false;
    double FRotateAccumulator = 0;
    // The press, the previous pointer, the layer's box and corners at the
    // press of a grip, and the aspect kept while sizing.
    TPoint FLayerPress{};
    TPoint FLayerPrevious{};
    TRect FGripPressRect{};
    TPoint FGripPressCorners[4]{};
    double FLayerAspect = 1;
    // Sizes Layer by the dragged grip to the pointer (X, Y); Previous is the
    // pointer of the move before.
    void ResizeLayerByGrip(TIELayer* Layer, TShiftState Shift, int32_t X, int32_t Y, TPoint Previous);

    // ======================================================================
    // End of painting, layers and compositing
    // ======================================================================

protected:
    void WMSize() override;
    bool WMMouseWheel(TShiftState Shift, int32_t WheelDelta, const TPoint& MousePos) override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    bool WMEraseBkgnd(TCanvas& Canvas) override;
    // IEM_DSHOWNEWFRAME: the capture object's frame notices off, the event
    // when the object is connected, the notices on again.
    void DShowNewFrameMessage(TIEDirectShow* Capture);

    // The layout pass's scroll-bar set-up (step 4).
    void SetupScrollBars(int32_t MaxX, int32_t MaxY);
    void ScrollBarMessage(bool Vertical, int32_t Code, int32_t Pos);
    // The zoom step of a wheel turn, with OnZoomIn/OnZoomOut.
    double WheelZoomStep(const TIEMouseWheelParams& Params, int32_t Delta);
    // The first source pixel's screen position for an origin (the tables'
    // snapping); an origin below 0 counts as 0.
    int32_t SnapX(int32_t Origin) const;
    int32_t SnapY(int32_t Origin) const;
    // The zoom factors follow the two zooms.
    void StoreZoomX(double Value);
    void StoreZoomY(double Value);
    // Lowers zooms the image has outgrown to MaxZoomForImage.
    void KeepZoomInBounds();
    // Frame of the auto-zoom and fit borders for the background style.
    void AutoZoomBorder(int32_t& BX, int32_t& BY, bool ForFit);
    // Delayed filter and outline counts after a zoom or scroll.
    void StartDelayCounts(bool OldZoomNot100);
    void NavigatorSelectionMoved();
    void DetachNavigator();

    // ---- Geometry and zoom state
    double FZoomPercentX = 100.0;
    double FZoomPercentY = 100.0;
    double FZoomFactorX = 1.0;   // ZoomPercentX / 100
    double FZoomFactorY = 1.0;
    double FZoomDivX = 1.0;      // 100 / ZoomPercentX
    double FZoomDivY = 1.0;
    int32_t FViewOriginX = 0;
    int32_t FViewOriginY = 0;
    int32_t FImageWidth = 0;
    int32_t FImageHeight = 0;
    int32_t FZoomedWidth = 0;
    int32_t FZoomedHeight = 0;
    int32_t FImageLeft = 0;
    int32_t FImageTop = 0;
    int32_t FShownWidth = 0;
    int32_t FShownHeight = 0;
    int32_t FVisibleLeft = 0;
    int32_t FVisibleTop = 0;
    int32_t FVisibleColumns = 0;
    int32_t FVisibleRows = 0;
    int32_t FVisibleScreenWidth = 0;
    int32_t FVisibleScreenHeight = 0;

    // Coordinate tables over the visible area: screen offset to bitmap
    // column (row) and back. Each holds the entries of the whole-image
    // table from its first index on; the first index is the moving pointer.
    struct TCoordTable {
        std::vector<int32_t> Entries;
        int64_t First = 0;
    };
    TCoordTable FScreenToBitmapX, FScreenToBitmapY;
    TCoordTable FBitmapToScreenX, FBitmapToScreenY;
    // What the tables were built for (-1: never).
    struct TCoordTableKey {
        double ZoomX = -1, ZoomY = -1;
        int32_t ScreenWidth = -1, ScreenHeight = -1;
        int32_t ImageWidth = -1, ImageHeight = -1;
        int32_t OriginX = -1, OriginY = -1;
        bool operator==(const TCoordTableKey&) const = default;
    };
    TCoordTableKey FTableKey;
    int32_t FCachedBitmapWidth = 0;
    int32_t FCachedBitmapHeight = 0;

    // ---- Locks and flags
    int32_t FPaintLockCount = 0;
    int32_t FUpdateLockCount = 0;
    // Why the running Update runs: 0 general, 1 centring, 2 zoom,
    // 3 selection, 4 background or size.
    uint8_t FChangeKind = 0;
    bool FInUpdate = false;
    bool FInNestedUpdate = false;
    bool FInvalidateOnUpdate = true;
    bool FBackBufferDirty = true;
    bool FRepaintAll = true;
    bool FOffscreenRendering = false;
    bool FHasOwner = false;
    // The cursor went through SetCursor at the first paint, so that an
    // OnSetCursor assigned after construction has its say.
    bool FCursorSetOnPaint = false;
    // How many layout passes ran (for callers that watch the nested pass).
    int64_t FUpdatePasses = 0;

    // ---- Published settings
    bool FLegacyBitmap = true;
    bool FDoubleBuffer = true;
    TResampleFilter FZoomFilter = rfNone;
    bool FDelayZoomFilter = false;
    TScrollStyle FScrollBars = ssBoth;
    bool FCenter = true;
    bool FAutoFit = false;
    bool FAutoStretch = false;
    bool FAutoShrink = false;
    TIEMouseInteract FMouseInteract;
    TIESelectionOptions FSelectionOptions{iesoAnimated, iesoSizeable, iesoMoveable, iesoCanScroll};
    TIESelectionBase FSelectionBase = iesbClientArea;
    TIEBackgroundStyle FBackgroundStyle = iebsSolid;
    std::unique_ptr<TPicture> FWallPaper;
    TIEWallPaperStyle FWallPaperStyle = iewoNormal;
    bool FEnableAlphaChannel = true;
    bool FDrawVersion = false;
    bool FEnableInteractionHints = true;
    bool FFlatScrollBars = false;

    // ---- Delayed zoom filter and selection outline (set by zooms and
    // scrolls, counted down by the view timer)
    int32_t FFilterDelayCount = 0;
    int32_t FOutlineDelayCount = 0;
    int32_t FFilterDelayStart = 4;
    int32_t FOutlineDelayStart = 2;
    // The filter mouse interaction restores; SetZoomFilter stores it too.
    TResampleFilter FSavedZoomFilter = rfNone;

    // ---- Images and companions
    // The platform bitmap behind the image while LegacyBitmap is on
    // (FLegacyVclBitmap points to it), kept by the view for layer 0.
    std::unique_ptr<TBitmap> FFirstVclBitmap;
    TBitmap* FLegacyVclBitmap = nullptr;
    // The current layer's bitmap.
    TIEBitmap* FIEBitmap = nullptr;
    std::vector<TIELayer*> FLayers;
    int32_t FCurrentLayer = 0;
    // The next Update frees only this layer's draw cache (-1: all).
    int32_t FRefreshLayerIndex = -1;
    std::unique_ptr<TIEBitmap> FBackBuffer;
    std::unique_ptr<TIEMask> FSelectionMask;
    // Created when first needed (interval 210 ms, disabled), so an idle
    // hidden view runs no timer.
    std::unique_ptr<TTimer> FViewTimer;
    TVevuzIzIO* FIO = nullptr;
    TVevuzIzProc* FProc = nullptr;
    std::unique_ptr<TIETransitionEffects> FTransition;

    // ---- Scrolling and the navigator
    TIEScrollBarParams FHorizontalBarParams;
    TIEScrollBarParams FVerticalBarParams;
    TIEMouseWheelParams FWheelParams;
    double FHorizontalScale = 1.0;
    double FVerticalScale = 1.0;
    bool FHorizontalBarShown = false;
    bool FVerticalBarShown = false;
    TVevuzIzView* FNavigator = nullptr;
    bool FIsNavigator = false;
    int32_t FNavigatorOptions = 0;
    bool FNavigatorGuard = false;
    TRect FNavigatorRect{};
    // Set on a navigator: the view it serves (its selection moves that
    // view, its wheel zooms it).
    TVevuzIzView* FNavigatorOf = nullptr;

    // ---- Selection state (view_selection*.cpp)
    std::vector<TIESelPolygon> FSelPolygons = std::vector<TIESelPolygon>(1);
    bool FSelected = false;
    bool FPolySelecting = false;
    bool FLassoSelecting = false;
    bool FRectSelecting = false;
    bool FCircleSelecting = false;
    bool FRectMoving = false;
    bool FShapeMoved = false;
    uint8_t FDraggedSelGrip = 0;
    int32_t FMoveState = -1;
    int32_t FPolyCountAtPress = 0;
    TPoint FSelPress{};
    TPoint FSelPrevious{};
    TRect FGripStartRect{};
    double FSelectionAspect = -1.0;
    int32_t FSelTick = 0;
    uint32_t FViewTimerInterval = 210;
    std::vector<std::unique_ptr<TMemoryStream>> FSavedSelections;
    // The user's SelectionBase while a mouse entry point works in client
    // pixels; events see the user's base again.
    TIESelectionBase FSavedSelectionBase = iesbClientArea;
    struct TMouseSelectionBase {
        TVevuzIzView& View;
        TIESelectionBase User;
        explicit TMouseSelectionBase(TVevuzIzView& V) : View(V), User(V.FSelectionBase)
        {
            View.FSavedSelectionBase = User;
            View.FSelectionBase = iesbClientArea;
        }
        ~TMouseSelectionBase() { View.FSelectionBase = User; }
        TMouseSelectionBase(const TMouseSelectionBase&) = delete;
        TMouseSelectionBase& operator=(const TMouseSelectionBase&) = delete;
    };
    // Steps shared by the selection calls.
    TPoint SelToLayer(int32_t X, int32_t Y) const;
    int32_t LayerWidth() const;
    int32_t LayerHeight() const;
    void RectSelection(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool KeepInside, bool Square, bool Add);
    void EllipseSelection(int32_t CX, int32_t CY, int32_t EX, int32_t EY);
    // Moves the polygon (and a non-rectangle mask) by (DX, DY).
    void OffsetSelection(int32_t DX, int32_t DY, bool CutBorders);
    void FireSelectionEvent(const TNotifyEvent& Event);
    void SelectionShown();
    // An outline is shown with moving dashes.
    bool SelectionAnimates() const;

    // ---- Events
    TIEProgressEvent FOnProgress;
    TNotifyEvent FOnFinishWork;
    TIESaveUndoEvent FOnSaveUndo;
};
