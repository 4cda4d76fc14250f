/*
 * Turns polygons and ellipses into bytes of a caller's mask, and lists of rectangles into regions.
 * The two shape functions check their input and pass a drawing lambda to one shared routine. That
 * routine paints the shape white on a temporary grey image, then marks the mask bytes whose pixels
 * came out bright. The region function takes a separate path and uses no mask.
 */
#include "platform/graphics/coverage_raster.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>

#include "platform/windowing/qt_bridge.h"

namespace {

// Paints with Draw on a clear grey surface the size of the target and ORs
// what was painted into the mask.
template <typename DrawFn>
void RasterInto(const TCoverageTarget& Target, DrawFn Draw)
{
    if (!Target.Mask || Target.Width <= 0 || Target.Height <= 0)
        return;
    QImage Surface(Target.Width, Target.Height, QImage::Format_Grayscale8);
    if (Surface.isNull())
        throw std::bad_alloc();
    // A new QImage holds uninitialised pixels, which would show up as stray coverage.
    Surface.fill(0);
    {
        // The inner block ends the painter before the pixels are read back.
        QPainter P(&Surface);
        P.setRenderHint(QPainter::Antialiasing, false);
        P.setPen(Qt::NoPen);
        P.setBrush(Qt::white);
        // Moves shape coordinates to mask coordinates: with Origin (10, 20), the point (12, 25)
        // lands in column 2, row 5.
        P.translate(-Target.Origin.X, -Target.Origin.Y);
        Draw(P);
    }
    for (int32_t y = 0; y < Target.Height; ++y) {
        // Image rows are padded to four bytes and mask rows are not: at Width 5, row 2 starts at
        // image byte 16 but mask byte 10.
        const uchar* Src = Surface.constScanLine(y);
        uint8_t* Dst = Target.Mask + static_cast<int64_t>(y) * Target.Width;
        for (int32_t x = 0; x < Target.Width; ++x)
            if (Src[x] >= 128)
                Dst[x] = 255;
    }
}

}  // namespace

void RasterPolygon(const TCoverageTarget& Target, const std::vector<TPoint>& Points, TPolyFillRule Rule)
{
    if (Points.size() < 3)
        return;
    QPolygonF Poly;
    Poly.reserve(static_cast<qsizetype>(Points.size()));
    for (const TPoint& Pt : Points)
        Poly << QPointF(Pt.X, Pt.Y);
    RasterInto(Target, [&](QPainter& P) {
        P.drawPolygon(Poly, Rule == pfrWinding ? Qt::WindingFill : Qt::OddEvenFill);
    });
}

void RasterEllipse(const TCoverageTarget& Target, const TRect& Bounds)
{
    if (IsRectEmpty(Bounds))
        return;
    RasterInto(Target, [&](QPainter& P) {
        QPainterPath Path;
        Path.addEllipse(QRectF(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height()));
        P.drawPath(Path);
    });
}

TRegion RegionFromBandedRects(const std::vector<TRect>& Rects)
{
    std::vector<QRect> Q;
    Q.reserve(Rects.size());
    for (const TRect& R : Rects)
        if (!IsRectEmpty(R))
            Q.push_back(ToQRect(R));
    TRegion Result;
    if (!Q.empty())
        Result.impl().region.setRects(Q.data(), static_cast<int>(Q.size()));
    return Result;
}
