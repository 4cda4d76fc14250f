#include "platform/graphics/blend_paint.h"

#include <cmath>

#include "platform/windowing/qt_bridge.h"

namespace {

// Far less than a pixel, yet well above the rasterizer's finest step.
constexpr double kSliver = 1.0 / 16;

QColor WithAlpha(TColor Color, uint8_t Alpha)
{
    QColor C = ToQColor(Color);
    C.setAlpha(Alpha);
    return C;
}

}  // namespace

void FillRectBlended(TCanvas& Canvas, double X, double Y, double Width, double Height, TColor Color, uint8_t Alpha,
                     bool Antialias)
{
    if (Alpha == 0 || !(Width > 0) || !(Height > 0) || !std::isfinite(X) || !std::isfinite(Y))
        return;
    QPainter* P = Canvas.impl().Begin();
    if (!P)
        return;
    const QColor C = WithAlpha(Color, Alpha);
    if (Antialias) {
        P->setRenderHint(QPainter::Antialiasing, true);
        // Qt's pixel centres lie at half coordinates.
        P->fillRect(QRectF(X + 0.5, Y + 0.5, Width, Height), C);
        return;
    }
    // The whole pixels whose centres lie inside.
    const double L = std::ceil(X), T = std::ceil(Y);
    const double R = std::ceil(X + Width), B = std::ceil(Y + Height);
    if (R > L && B > T && std::fabs(L) < 1e9 && std::fabs(T) < 1e9 && R - L < 2e9 && B - T < 2e9)
        P->fillRect(QRect(int(L), int(T), int(R - L), int(B - T)), C);
}

void DrawLineBlended(TCanvas& Canvas, double X1, double Y1, double X2, double Y2, double Width, TColor Color,
                     uint8_t Alpha, bool Antialias)
{
    if (Alpha == 0 || !std::isfinite(X1) || !std::isfinite(Y1) || !std::isfinite(X2) || !std::isfinite(Y2))
        return;
    QPainter* P = Canvas.impl().Begin();
    if (!P)
        return;
    P->setRenderHint(QPainter::Antialiasing, Antialias);
    QPen Pen(WithAlpha(Color, Alpha));
    Pen.setWidthF(Width >= 1 ? Width : 1.0);
    Pen.setCapStyle(Qt::FlatCap);
    Pen.setJoinStyle(Qt::RoundJoin);
    P->setPen(Pen);
    QPointF A(X1 + 0.5, Y1 + 0.5), B(X2 + 0.5, Y2 + 0.5);
    if (!Antialias) {
        // Both flat ends pass through pixel centres, and the rasterizer
        // settles such ties by the direction of the axes, not of the line.
        // A line keeps its start pixel and leaves out its end one, so both
        // ends move back along the line by a sliver.
        const double Length = std::hypot(X2 - X1, Y2 - Y1);
        if (Length > 0) {
            const QPointF Back(-(X2 - X1) / Length * kSliver, -(Y2 - Y1) / Length * kSliver);
            A += Back;
            B += Back;
        }
    }
    P->drawLine(A, B);
}
