/*
 * Builds pixel sets and combines them by handing the work to a QRegion held in Impl. Rectangles go
 * in through ToQRect and come out through FromQRect, so callers deal only in TRect and TPoint.
 * Every object owns its own Impl, and copying duplicates the contents, not the pointer.
 */
#include "platform/graphics/region.h"

#include <algorithm>
#include <cmath>

#include <QPolygon>

#include "platform/windowing/qt_bridge.h"

TRegion::TRegion() : d_(std::make_unique<Impl>()) {}

TRegion::TRegion(const TRect& rect) : d_(std::make_unique<Impl>())
{
    if (!IsRectEmpty(rect))
        d_->region = QRegion(ToQRect(rect));
}

TRegion::TRegion(const TRegion& other) : d_(std::make_unique<Impl>(*other.d_)) {}

TRegion& TRegion::operator=(const TRegion& other)
{
    if (this != &other)
        *d_ = *other.d_;
    return *this;
}

TRegion::~TRegion() = default;

TRegion TRegion::Ellipse(const TRect& bounds)
{
    TRegion r;
    if (!IsRectEmpty(bounds))
        r.d_->region = QRegion(ToQRect(bounds), QRegion::Ellipse);
    return r;
}

TRegion TRegion::Polygon(const std::vector<TPoint>& points)
{
    TRegion r;
    QPolygon poly;
    for (const TPoint& p : points)
        poly << QPoint(p.X, p.Y);
    // Fewer than three points enclose no area and leave the region empty. Under the odd-even rule,
    // parts that the outline winds round twice are holes.
    if (poly.size() >= 3)
        r.d_->region = QRegion(poly, Qt::OddEvenFill);
    return r;
}

TRegion TRegion::RoundRect(const TRect& bounds, int32_t EllipseWidth, int32_t EllipseHeight)
{
    TRegion r;
    if (IsRectEmpty(bounds))
        return r;
    const int32_t w = bounds.Right - bounds.Left;
    const int32_t h = bounds.Bottom - bounds.Top;
    // Clamped to the sides, so opposite corners can meet but never overlap.
    const double rx = std::min(std::max(EllipseWidth, 0), w) / 2.0;
    const double ry = std::min(std::max(EllipseHeight, 0), h) / 2.0;
    // A zero radius means square corners; leaving here also keeps ry * ry from being a zero
    // divisor below.
    if (rx <= 0 || ry <= 0) {
        r.d_->region = QRegion(ToQRect(bounds));
        return r;
    }
    // Row by row, so that every row is a whole run of pixels and the
    // corners are symmetric (a polygon fill of the path leaves uneven
    // steps on the right and bottom edges).
    QRegion region;
    for (int32_t y = 0; y < h; ++y) {
        const double cy = y + 0.5;
        double inset = 0;
        // Distance of the row's centre into the top or bottom corner band, 0 between them. With a
        // 10 x 10 box and 4 x 4 ellipse, row 0 has dy 1.5 and inset 0.68, so it loses 1 pixel at
        // each end; row 1 has inset 0.06 and stays whole.
        const double dy = cy < ry ? ry - cy : (cy > h - ry ? cy - (h - ry) : 0);
        if (dy > 0) {
            const double t = std::max(0.0, 1.0 - (dy * dy) / (ry * ry));
            inset = rx - rx * std::sqrt(t);
        }
        const int32_t left = static_cast<int32_t>(std::lround(inset));
        // In a narrow box the rounded insets can use up the whole row, which is then left out.
        if (w - 2 * left > 0)
            region += QRect(bounds.Left + left, bounds.Top + y, w - 2 * left, 1);
    }
    r.d_->region = region;
    return r;
}

bool TRegion::Complex() const
{
    return d_->region.rectCount() > 1;
}

bool TRegion::Empty() const
{
    return d_->region.isEmpty();
}

bool TRegion::Contains(const TPoint& p) const
{
    return d_->region.contains(QPoint(p.X, p.Y));
}

TRect TRegion::Box() const
{
    if (d_->region.isEmpty())
        return {};
    return FromQRect(d_->region.boundingRect());
}

std::vector<TRect> TRegion::Rects() const
{
    std::vector<TRect> out;
    for (const QRect& r : d_->region)
        out.push_back(FromQRect(r));
    return out;
}

void TRegion::Offset(int32_t dx, int32_t dy)
{
    d_->region.translate(dx, dy);
}

// The result is computed before it is assigned, so a or b may be this region itself. An unlisted
// mode changes nothing.
void TRegion::Combine(const TRegion& a, const TRegion& b, TRegionCombine mode)
{
    switch (mode) {
    case RGN_AND:
        d_->region = a.d_->region.intersected(b.d_->region);
        break;
    case RGN_OR:
        d_->region = a.d_->region.united(b.d_->region);
        break;
    case RGN_XOR:
        d_->region = a.d_->region.xored(b.d_->region);
        break;
    case RGN_DIFF:
        d_->region = a.d_->region.subtracted(b.d_->region);
        break;
    case RGN_COPY:
        d_->region = a.d_->region;
        break;
    }
}

bool operator==(const TRegion& a, const TRegion& b)
{
    return a.d_->region == b.d_->region;
}
