#pragma once

// Docking: a windowed control that is a dock site (DockSite with
// UseDockManager) lays out the controls docked into it (ManualDock) with a
// dock manager, a TDockTree. The tree gives each docked client a zone of
// the site's client area (after AdjustClientRect), side by side or one
// above the other; the client fills its zone less the grabber that
// AdjustDockRect takes off, and the site paints each client's dock frame
// (PaintDockFrame) over the grabber after painting itself.
//
// A dock manager may hook the site's window procedure (HookSiteWindowProc):
// its WindowProcHook then sees every message sent to the site before the
// previous window procedure does.

#include <cstdint>
#include <vector>

#include "platform/windowing/controls/controls_base.h"

// How the zones of a tree lie: doHorizontal stacks them one above the other
// (the lines between them are horizontal), doVertical puts them side by
// side.
enum TDockOrientation { doNoOrient, doHorizontal, doVertical };

class TDockTree {
public:
    explicit TDockTree(TWinControl* DockSite);
    virtual ~TDockTree();
    TDockTree(const TDockTree&) = delete;
    TDockTree& operator=(const TDockTree&) = delete;

    TWinControl* DockSite() const { return FDockSite; }
    int32_t GrabberSize() const { return FGrabberSize; }
    // Grabbers lie above the clients, except on a site aligned to the top or
    // bottom edge, where they lie at the clients' left.
    bool GrabbersOnTop() const;
    TDockOrientation Orientation() const { return FOrientation; }

    // Adds Control's zone: before DropCtl (or first) for alLeft and alTop,
    // after it (or last) otherwise. The first side given fixes the
    // orientation: alTop and alBottom stack, any other lays side by side.
    virtual void InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl);
    virtual void RemoveControl(TControl* Control);
    // Shares the site's client area out among the visible clients.
    virtual void ResetBounds();
    // The zone of a docked client (empty when Control has none).
    TRect ZoneRect(const TControl* Control) const;
    // Paints the dock frame of every visible client over its zone.
    void PaintSite(TCanvas& Canvas);

    // Takes the grabber off a client's zone: ARect becomes the client's
    // bounds.
    virtual void AdjustDockRect(TControl* Control, TRect& ARect);
    // The platform's dock frame: two grip lines along the grabber and a
    // close button at its far end.
    virtual void PaintDockFrame(TCanvas& Canvas, TControl* Control, const TRect& ARect);

protected:
    // Puts WindowProcHook in front of the site's window procedure; the
    // previous one is kept and restored by UnhookSiteWindowProc.
    void HookSiteWindowProc();
    void UnhookSiteWindowProc();
    bool SiteWindowProcHooked() const { return FHooked; }
    // Sees every message of the site; hands it on to the previous window
    // procedure.
    virtual void WindowProcHook(TMessage& Message);

    int32_t FGrabberSize = 12;

private:
    struct TZone {
        TControl* Control;
        TRect Bounds;
    };
    std::vector<TZone> FZones;
    TWinControl* FDockSite;
    TDockOrientation FOrientation = doNoOrient;
    TWndMethod FOldWndProc;
    bool FHooked = false;
};

// The close mark of a dock frame: a cross of two two-pixel diagonals in
// Color, centred in Box.
void DrawCloseMark(TCanvas& Canvas, const TRect& Box, TColor Color);
