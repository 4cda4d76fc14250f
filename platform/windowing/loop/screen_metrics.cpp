#include "platform/windowing/loop/screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "platform/windowing/controls/scroll_bars.h"

int32_t UsablePixelsPerInch(double Reported)
{
    // A screen without a physical size (virtual displays, some remote
    // ones) can report 0 or absurd densities; the ordinary desktop value
    // keeps embedded pictures and text at a sensible size.
    constexpr double Lowest = 24, Highest = 2400;
    if (!(Reported >= Lowest && Reported <= Highest))
        return 96;
    return int32_t(std::lround(Reported));
}

TScreenMetrics ReadScreenMetrics()
{
    TScreenMetrics M;
    M.VertScrollBarWidth = WindowScrollBarSize;
    M.HorzScrollBarHeight = WindowScrollBarSize;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return M;
    const QScreen* S = QGuiApplication::primaryScreen();
    if (!S)
        return M;
    M.PixelsPerInchX = UsablePixelsPerInch(S->logicalDotsPerInchX());
    M.PixelsPerInchY = UsablePixelsPerInch(S->logicalDotsPerInchY());
    if (S->depth() > 0)
        M.ColorDepth = S->depth();
    return M;
}
