#include "views/base/ieview.h"

#include <algorithm>
#include <atomic>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/themes.h"

namespace {

// Handles are unique across all views, so a handle of one view never
// matches a registration in another.
std::atomic<uint64_t> NextHandle{1};

}  // namespace

TIEView::TIEView(TComponent* AOwner) : TCustomControl(AOwner)
{
    TControlStyle Style = ControlStyle();
    Style.Include(csAcceptsControls);
    Style.Include(csOpaque);
    Style.Include(csReplicatable);
    Style.Include(csNeedsBorderPaint);
    if (!NewStyleControls())
        Style.Include(csFramed);
    SetControlStyle(Style);
    OnMouseEnter = nullptr;
    OnMouseLeave = nullptr;
    FBackground = clBtnFace;
    FBorderStyle = bsSingle;
    FCtl3D = true;
    CreateParams(FWindowParams);
}

TIEView::~TIEView()
{
    NotifyHandlersOfDestruction();
}

void TIEView::NotifyHandlersOfDestruction()
{
    // Each record leaves the list before its handler runs: a handler that
    // unregisters itself (or another) finds the list already consistent.
    while (!FHandlers.empty()) {
        std::shared_ptr<THandlerRecord> Record = FHandlers.front();
        FHandlers.erase(FHandlers.begin());
        Record->Live = false;
        if (Record->Handler)
            Record->Handler(Record->Owner, this, true);
    }
}

// ---------------------------------------------------------------------------
// Bitmap-change handlers

TIEBitmapChangeHandle TIEView::RegisterBitmapChangeHandler(TIEBitmapChangeHandler Handler, TComponent* Owner)
{
    auto Record = std::make_shared<THandlerRecord>();
    Record->Handle = NextHandle.fetch_add(1, std::memory_order_relaxed);
    Record->Handler = std::move(Handler);
    Record->Owner = Owner;
    FHandlers.push_back(Record);
    return Record->Handle;
}

void TIEView::UnregisterBitmapChangeHandler(TIEBitmapChangeHandle Handle)
{
    if (Handle == 0)
        return;
    auto It = std::find_if(FHandlers.begin(), FHandlers.end(),
                           [Handle](const std::shared_ptr<THandlerRecord>& R) { return R->Handle == Handle; });
    if (It == FHandlers.end())
        return;
    // A walk may hold the record: it sees it dead and skips it.
    (*It)->Live = false;
    FHandlers.erase(It);
}

int32_t TIEView::BitmapChangeHandlerCount() const
{
    return static_cast<int32_t>(FHandlers.size());
}

void TIEView::CallBitmapChangeHandlers()
{
    // The records present when the walk begins; those unregistered on the
    // way are skipped, those registered on the way wait for the next walk.
    const std::vector<std::shared_ptr<THandlerRecord>> Walk = FHandlers;
    for (const auto& Record : Walk)
        if (Record->Live && Record->Handler)
            Record->Handler(Record->Owner, this, false);
}

// ---------------------------------------------------------------------------
// Virtual operations

void TIEView::SetBackground(TColor Value)
{
    FBackground = Value;
}

TBitmap* TIEView::GetBitmap()
{
    return nullptr;
}

TIEBitmap* TIEView::GetIEBitmap()
{
    return nullptr;
}

void TIEView::SetDpiX(int32_t Value)
{
    if (Value != 0)
        FDpiX = Value;
}

void TIEView::SetDpiY(int32_t Value)
{
    if (Value != 0)
        FDpiY = Value;
}

void TIEView::SetDpi(int32_t X, int32_t Y)
{
    SetDpiX(X);
    SetDpiY(Y);
}

// ---------------------------------------------------------------------------
// Frame

void TIEView::CreateParams(TIEViewWindowParams& Params)
{
    Params = TIEViewWindowParams{};
    if (FBorderStyle == bsSingle) {
        if (NewStyleControls() && FCtl3D)
            Params.ClientEdge = true;
        else
            Params.Border = true;
    }
    // Resizing must not repaint the whole window by itself: the views
    // repaint what changed.
    Params.HRedraw = false;
    Params.VRedraw = false;
}

void TIEView::RecreateWnd()
{
    CreateParams(FWindowParams);
    ++FRecreateCount;
    Invalidate();
}

void TIEView::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TIEView::SetCtl3D(bool Value)
{
    if (Value == FCtl3D)
        return;
    FCtl3D = Value;
    RecreateWnd();
}

int32_t TIEView::FrameWidth() const
{
    if (FWindowParams.ClientEdge)
        return 2;
    return FWindowParams.Border ? 1 : 0;
}

void TIEView::ShowTransitionFrame(TBitmap* Frame)
{
    FTransitionFrame = Frame;
    // Taking the frame away leaves the window as it is: whoever ends the
    // transition decides whether the view repaints.
    if (Frame != nullptr)
        Invalidate();
}

void TIEView::PaintWindow(TCanvas& Canvas)
{
    TCustomControl::PaintWindow(Canvas);
    if (FTransitionFrame != nullptr)
        Canvas.Draw(0, 0, *FTransitionFrame);
    if (FrameWidth() == 0)
        return;
    TRect R{0, 0, Width(), Height()};
    if (FWindowParams.ClientEdge) {
        DrawEdge(Canvas, R, EDGE_SUNKEN, BF_RECT);
    } else {
        TBrush Saved;
        Saved.Assign(*Canvas.Brush());
        Canvas.Brush()->SetColor(clWindowFrame);
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.FrameRect(R);
        Canvas.Brush()->Assign(Saved);
    }
}

// ---------------------------------------------------------------------------
// Published properties

bool TIEView::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    if (SamePropertyName(Name, "Background")) {
        SetBackground(static_cast<TColor>(Value));
        return true;
    }
    if (SamePropertyName(Name, "BorderStyle")) {
        SetBorderStyle(static_cast<TBorderStyle>(Value));
        return true;
    }
    if (SamePropertyName(Name, "Ctl3D")) {
        SetCtl3D(Value != 0);
        return true;
    }
    return TCustomControl::SetPublishedOrdinal(Name, Value);
}

bool TIEView::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "Background")) {
        Value = FBackground;
        return true;
    }
    if (SamePropertyName(Name, "BorderStyle")) {
        Value = FBorderStyle;
        return true;
    }
    if (SamePropertyName(Name, "Ctl3D")) {
        Value = FCtl3D;
        return true;
    }
    return TCustomControl::GetPublishedOrdinal(Name, Value);
}
