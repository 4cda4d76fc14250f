#pragma once

// A single-image view whose layout state the tests can read, and the
// pictures they put into it.

#include <memory>

#include "core/bitmap/iebitmap.h"
#include "views/imageview/vevuzizview.h"

class TViewProbe : public TVevuzIzView {
public:
    using TVevuzIzView::TVevuzIzView;
    int64_t UpdatePasses() const { return FUpdatePasses; }
    int32_t FilterDelayCount() const { return FFilterDelayCount; }
    int32_t OutlineDelayCount() const { return FOutlineDelayCount; }
    bool BackBufferDirty() const { return FBackBufferDirty; }
    using TVevuzIzView::SnapX;
    using TVevuzIzView::ScrollBarMessage;
};

// A view laid out against its own Width x Height (no window needed), with
// a W x H ie24RGB picture and no frame.
inline std::unique_ptr<TViewProbe> OffscreenView(int32_t ClientW, int32_t ClientH, int32_t W, int32_t H)
{
    auto View = std::make_unique<TViewProbe>(nullptr);
    View->LockUpdate();
    View->SetBorderStyle(bsNone);
    View->SetBounds(0, 0, ClientW, ClientH);
    View->SetOffscreenRendering(true);
    View->GetIEBitmap()->Allocate(W, H, ie24RGB);
    View->UnlockUpdate();
    return View;
}
