#include "platform/graphics/region.h"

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
    if (poly.size() >= 3)
        r.d_->region = QRegion(poly, Qt::OddEvenFill);
    return r;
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
