/*
 * Keeps an ordered list of zones, one per docked control, and divides the site's adjusted client
 * area among the visible ones. InsertControl and RemoveControl only edit that list; bounds are
 * stale until ResetBounds computes the zones and moves the controls. PaintSite later draws frames
 * from the stored zones, so layout has to come before painting. The tree does not own the controls
 * or the site, and it restores a hooked window procedure when destroyed.
 */
#include "platform/windowing/controls/docking.h"

#include <algorithm>

TDockTree::TDockTree(TWinControl* DockSite) : FDockSite(DockSite) {}

TDockTree::~TDockTree()
{
    UnhookSiteWindowProc();
}

bool TDockTree::GrabbersOnTop() const
{
    return FDockSite->Align() != alTop && FDockSite->Align() != alBottom;
}

// A null control or one that already has a zone is ignored. Since no zone holds null, a null
// DropCtl is never found and the new zone goes to one end of the list.
void TDockTree::InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl)
{
    const auto has = [](const TZone& Z, const TControl* C) { return Z.Control == C; };
    if (!Control || std::any_of(FZones.begin(), FZones.end(), [&](const TZone& Z) { return has(Z, Control); }))
        return;
    // alNone and alClient leave the orientation open, so a later insertion can still fix it; until
    // then ResetBounds lays the zones side by side.
    if (FOrientation == doNoOrient && InsertAt != alNone && InsertAt != alClient)
        FOrientation = (InsertAt == alTop || InsertAt == alBottom) ? doHorizontal : doVertical;
    const bool before = InsertAt == alLeft || InsertAt == alTop;
    auto at = std::find_if(FZones.begin(), FZones.end(), [&](const TZone& Z) { return has(Z, DropCtl); });
    if (at == FZones.end())
        at = before ? FZones.begin() : FZones.end();
    else if (!before)
        ++at;
    FZones.insert(at, TZone{Control, TRect{}});
}

void TDockTree::RemoveControl(TControl* Control)
{
    const auto gone = [Control](const TZone& Z) { return Z.Control == Control; };
    FZones.erase(std::remove_if(FZones.begin(), FZones.end(), gone), FZones.end());
}

void TDockTree::ResetBounds()
{
    TRect area = FDockSite->ClientRect();
    FDockSite->AdjustClientRect(area);
    int32_t shown = 0;
    for (const TZone& Z : FZones)
        shown += Z.Control->Visible() ? 1 : 0;
    const bool stacked = FOrientation == doHorizontal;
    const int32_t start = stacked ? area.Top : area.Left;
    // The extent is 64 bits wide because it is multiplied by the zone index below.
    const int64_t extent = std::max(stacked ? area.Height() : area.Width(), 0);
    int32_t i = 0;
    for (TZone& Z : FZones) {
        if (!Z.Control->Visible()) {
            Z.Bounds = TRect{};
            continue;
        }
        // Both edges come from the whole extent, so rounding leaves no gap. With 100 pixels and
        // three clients the edges fall at 0, 33, 66 and 100, the last zone taking the spare pixel.
        const auto from = static_cast<int32_t>(start + extent * i / shown);
        const auto to = static_cast<int32_t>(start + extent * (i + 1) / shown);
        ++i;
        Z.Bounds = stacked ? Rect(area.Left, from, area.Right, to) : Rect(from, area.Top, to, area.Bottom);
        TRect client = Z.Bounds;
        AdjustDockRect(Z.Control, client);
        Z.Control->SetBounds(client.Left, client.Top, client.Width(), client.Height());
    }
}

TRect TDockTree::ZoneRect(const TControl* Control) const
{
    for (const TZone& Z : FZones)
        if (Z.Control == Control)
            return Z.Bounds;
    return TRect{};
}

void TDockTree::PaintSite(TCanvas& Canvas)
{
    for (const TZone& Z : FZones)
        if (Z.Control->Visible() && Z.Control->HostDockSite() == FDockSite && !IsRectEmpty(Z.Bounds))
            PaintDockFrame(Canvas, Z.Control, Z.Bounds);
}

void TDockTree::AdjustDockRect(TControl* Control, TRect& ARect)
{
    (void)Control;
    if (GrabbersOnTop())
        ARect.Top += FGrabberSize;
    else
        ARect.Left += FGrabberSize;
}

void TDockTree::PaintDockFrame(TCanvas& Canvas, TControl* Control, const TRect& ARect)
{
    (void)Control;
    // With G = 12 and grabbers on top, the grips cover rows 3 to 6 and 6 to 9, and the close box
    // is 10 by 10 pixels.
    const int32_t G = FGrabberSize;
    TRect close;
    for (int32_t k = 0; k < 2; ++k) {
        TRect grip;
        if (GrabbersOnTop()) {
            close = Rect(ARect.Right - G, ARect.Top + 1, ARect.Right - 2, ARect.Top + G - 1);
            grip = Rect(ARect.Left + 2, ARect.Top + 3 + 3 * k, close.Left - 2, ARect.Top + 6 + 3 * k);
        } else {
            close = Rect(ARect.Left + 1, ARect.Top + 1, ARect.Left + G - 1, ARect.Top + G - 1);
            grip = Rect(ARect.Left + 3 + 3 * k, close.Bottom + 2, ARect.Left + 6 + 3 * k, ARect.Bottom - 2);
        }
        DrawEdge(Canvas, grip, BDR_RAISEDINNER, BF_RECT);
    }
    TRect button = close;
    DrawEdge(Canvas, button, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    DrawCloseMark(Canvas, close, clBtnText);
}

void TDockTree::HookSiteWindowProc()
{
    if (FHooked)
        return;
    FOldWndProc = FDockSite->WindowProc;
    FDockSite->WindowProc = [this](TMessage& Message) { WindowProcHook(Message); };
    FHooked = true;
}

void TDockTree::UnhookSiteWindowProc()
{
    if (!FHooked)
        return;
    FDockSite->WindowProc = FOldWndProc;
    FOldWndProc = nullptr;
    FHooked = false;
}

// An empty saved procedure falls back to WndProc directly; going through WindowProc would enter
// this hook again.
void TDockTree::WindowProcHook(TMessage& Message)
{
    if (FOldWndProc)
        FOldWndProc(Message);
    else
        FDockSite->WndProc(Message);
}

void DrawCloseMark(TCanvas& Canvas, const TRect& Box, TColor Color)
{
    // A 10 by 10 box gives side 6: six rows starting 2 pixels down, and 7 columns starting 1 pixel
    // in, because each dot is two pixels wide.
    const int32_t side = std::max(std::min(Box.Width(), Box.Height()) - 4, 2);
    const int32_t x0 = Box.Left + (Box.Width() - (side + 1)) / 2;
    const int32_t y0 = Box.Top + (Box.Height() - side) / 2;
    for (int32_t i = 0; i < side; ++i)
        for (int32_t x : {x0 + i, x0 + side - 1 - i})
            for (int32_t dx = 0; dx < 2; ++dx)
                Canvas.SetPixels(x + dx, y0 + i, Color);
}
