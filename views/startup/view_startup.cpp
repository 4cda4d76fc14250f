#include "views/startup/view_startup.h"

#include "core/util/platform_helpers.h"
#include "platform/graphics/graphics.h"
#include "platform/windowing/loop/screen_metrics.h"
#include "core/defaults/view_defaults.h"

void InitImageView()
{
    const TScreenMetrics Screen = ReadScreenMetrics();
    ScreenColorDepth = Screen.ColorDepth;
    ScreenIsRemoteSession = IsRemoteSession();
    ScreenPixelsPerInchX = Screen.PixelsPerInchX;
    ScreenPixelsPerInchY = Screen.PixelsPerInchY;
    DefaultDpiX = 300;
    DefaultDpiY = 300;
    SystemEdgeX = Screen.EdgeX;
    SystemEdgeY = Screen.EdgeY;
    SystemBorderX = Screen.BorderX;
    SystemBorderY = Screen.BorderY;
    SystemVertScrollBarWidth = Screen.VertScrollBarWidth;
    SystemHorzScrollBarHeight = Screen.HorzScrollBarHeight;
    // Gradients are drawn by the views themselves: no gradient-fill library
    // is loaded, so there is nothing to mark or free for it.
    if (!ViewDottedPen) {
        ViewDottedPen = new TPen();
        ViewDottedPen->SetStyle(psDot);
        ViewDottedPen->SetMode(pmNot);
        ViewDottedPen->SetWidth(1);
    }
}

void DoneImageView()
{
    delete ViewDottedPen;
    ViewDottedPen = nullptr;
}
