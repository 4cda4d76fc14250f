#include "platform/graphics/canvas.h"

#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/windowing/qt_bridge.h"

namespace {
// A region standing for "no clipping" when a clip operation needs a start.
const QRegion& Everything()
{
    static const QRegion all(QRect(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25));
    return all;
}

QPainter::CompositionMode PenComposition(TPenMode mode)
{
    switch (mode) {
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmNotCopy:
        return QPainter::RasterOp_NotSource;
    case pmMergePenNot:
        return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot:
        return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen:
        return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen:
        return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge:
        return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask:
        return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

QColor PenColor(const TPen& pen)
{
    if (pen.Mode() == pmBlack)
        return QColor(0, 0, 0);
    if (pen.Mode() == pmWhite)
        return QColor(255, 255, 255);
    return ToQColor(pen.Color());
}

// Dash patterns of one-pixel pens, in pixels on/off (Windows cosmetic pens).
const std::vector<int>& DashPattern(TPenStyle style)
{
    static const std::vector<int> solid;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    static const std::vector<int> alternate{1, 1};
    switch (style) {
    case psDash:
        return dash;
    case psDot:
        return dot;
    case psDashDot:
        return dashDot;
    case psDashDotDot:
        return dashDotDot;
    case psAlternate:
        return alternate;
    default:
        return solid;
    }
}

Qt::BrushStyle HatchStyle(TBrushStyle s)
{
    switch (s) {
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::BDiagPattern;
    case bsBDiagonal:
        return Qt::FDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    default:
        return Qt::SolidPattern;
    }
}
}  // namespace

// ---- surface and device state ----

QPainter* TCanvas::Impl::RawPainter()
{
    if (borrowed)
        return borrowed->impl().RawPainter();
    if (bitmap)
        return bitmap->BeginPaint();
    return external;
}

QTransform TCanvas::Impl::DeviceTransform() const
{
    QTransform t = state.world ? *state.world : QTransform();
    return t * QTransform::fromTranslate(state.viewportOrg.x(), state.viewportOrg.y());
}

QPainter* TCanvas::Impl::Begin()
{
    QPainter* p = RawPainter();
    if (!p)
        return nullptr;
    if (TBitmap::Impl* b = SurfaceBitmap()) {
        // Drawing reaches no pixel outside the clip.
        if (state.clip) {
            const QRect box = state.clip->boundingRect();
            b->PrepareArea(box.left(), box.top(), box.isEmpty() ? box.left() : box.right() + 1,
                           box.isEmpty() ? box.top() : box.bottom() + 1);
        } else {
            b->PrepareRows(0, b->height);
        }
    }
    p->setTransform(QTransform());
    if (state.clip)
        p->setClipRegion(*state.clip);
    else
        p->setClipping(false);
    p->setTransform(DeviceTransform());
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setOpacity(1.0);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::TextAntialiasing, false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setBackgroundMode(Qt::TransparentMode);
    return p;
}

QSize TCanvas::Impl::DeviceSize()
{
    if (borrowed)
        return borrowed->impl().DeviceSize();
    if (bitmap)
        return QSize(bitmap->width, bitmap->height);
    if (external)
        return externalSize;
    return QSize();
}

TBitmap::Impl* TCanvas::Impl::SurfaceBitmap()
{
    if (borrowed)
        return borrowed->impl().SurfaceBitmap();
    return bitmap;
}

QBrush TCanvas::Impl::MakeBrush() const
{
    if (brush.Bitmap() && !brush.Bitmap()->Empty())
        return QBrush(brush.Bitmap()->impl().ToRgb32());
    return QBrush(ToQColor(brush.Color()), HatchStyle(brush.Style()));
}

TCanvas::TCanvas() : d_(std::make_unique<Impl>())
{
    d_->owner = this;
    d_->brush.SetColor(clWhite);
    d_->font.SetColor(clBlack);
}

TCanvas::~TCanvas() = default;

TFont* TCanvas::Font()
{
    return &d_->font;
}

TPen* TCanvas::Pen()
{
    return &d_->pen;
}

TBrush* TCanvas::Brush()
{
    return &d_->brush;
}

TPoint TCanvas::PenPos() const
{
    return d_->penPos;
}

void TCanvas::SetPenPos(const TPoint& value)
{
    d_->penPos = value;
}

TCopyMode TCanvas::CopyMode() const
{
    return d_->copyMode;
}

void TCanvas::SetCopyMode(TCopyMode value)
{
    d_->copyMode = value;
}

uint32_t TCanvas::TextAlign() const
{
    return d_->textAlign;
}

void TCanvas::SetTextAlign(uint32_t flags)
{
    d_->textAlign = flags;
}

uint32_t TCanvas::TextFlags() const
{
    return d_->textFlags;
}

void TCanvas::SetTextFlags(uint32_t flags)
{
    d_->textFlags = flags;
}

TCanvasOrientation TCanvas::CanvasOrientation() const
{
    return (d_->textFlags & ETO_RTLREADING) != 0 && (d_->textAlign & TA_RTLREADING) != 0 ? coRightToLeft
                                                                                        : coLeftToRight;
}

bool TCanvas::HandleAllocated() const
{
    return d_->RawPainter() != nullptr;
}

// ---- clipping and device state ----

TRect TCanvas::ClipRect()
{
    QRegion device = d_->state.clip ? *d_->state.clip : QRegion(QRect(QPoint(0, 0), d_->DeviceSize()));
    if (device.isEmpty())
        return {};
    const QRect box = d_->DeviceTransform().inverted().mapRect(device.boundingRect());
    return FromQRect(box);
}

void TCanvas::IntersectClipRect(const TRect& rect)
{
    const QRegion r(d_->DeviceTransform().mapRect(ToQRect(rect)));
    d_->state.clip = (d_->state.clip ? *d_->state.clip : Everything()).intersected(r);
}

void TCanvas::ExcludeClipRect(const TRect& rect)
{
    const QRegion r(d_->DeviceTransform().mapRect(ToQRect(rect)));
    d_->state.clip = (d_->state.clip ? *d_->state.clip : Everything()).subtracted(r);
}

void TCanvas::SelectClipRegion(const TRegion* region)
{
    if (region)
        d_->state.clip = region->impl().region;
    else
        d_->state.clip.reset();
}

int32_t TCanvas::SaveDC()
{
    d_->saved.push_back(d_->state);
    return static_cast<int32_t>(d_->saved.size());
}

void TCanvas::RestoreDC(int32_t saved)
{
    const int32_t count = static_cast<int32_t>(d_->saved.size());
    const int32_t target = saved < 0 ? count + saved + 1 : saved;
    if (target < 1 || target > count)
        return;
    d_->state = d_->saved[static_cast<size_t>(target - 1)];
    d_->saved.resize(static_cast<size_t>(target - 1));
}

TPoint TCanvas::ViewportOrg() const
{
    return {d_->state.viewportOrg.x(), d_->state.viewportOrg.y()};
}

void TCanvas::SetViewportOrg(int32_t x, int32_t y)
{
    d_->state.viewportOrg = QPoint(x, y);
}

void TCanvas::OffsetViewportOrg(int32_t dx, int32_t dy)
{
    d_->state.viewportOrg += QPoint(dx, dy);
}

void TCanvas::SetWorldTransform(double m11, double m12, double m21, double m22, double dx, double dy)
{
    d_->state.world = QTransform(m11, m12, m21, m22, dx, dy);
}

void TCanvas::ResetWorldTransform()
{
    d_->state.world.reset();
}

// ---- shapes ----

namespace {
// Fills a rectangle with the pen colour under the pen mode.
void PenFill(QPainter* p, const TPen& pen, const QRect& r)
{
    if (r.isEmpty())
        return;
    p->setCompositionMode(PenComposition(pen.Mode()));
    p->fillRect(r, PenColor(pen));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// One-pixel line from a to b leaving out b, stepping as Bresenham does;
// dashed pens follow their on/off pattern from the start point.
void PixelLine(QPainter* p, const TPen& pen, QPoint a, QPoint b)
{
    const std::vector<int>& pattern = DashPattern(pen.Style());
    if (pattern.empty() && (a.x() == b.x() || a.y() == b.y())) {
        if (a == b)
            return;
        QRect r;
        if (a.y() == b.y())
            r = a.x() < b.x() ? QRect(a.x(), a.y(), b.x() - a.x(), 1) : QRect(b.x() + 1, a.y(), a.x() - b.x(), 1);
        else
            r = a.y() < b.y() ? QRect(a.x(), a.y(), 1, b.y() - a.y()) : QRect(a.x(), b.y() + 1, 1, a.y() - b.y());
        PenFill(p, pen, r);
        return;
    }
    QPolygon points;
    int dx = std::abs(b.x() - a.x());
    int dy = -std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1;
    const int sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy;
    int x = a.x();
    int y = a.y();
    size_t seg = 0;
    int left = pattern.empty() ? 0 : pattern[0];
    while (!(x == b.x() && y == b.y())) {
        if (pattern.empty() || seg % 2 == 0)
            points << QPoint(x, y);
        if (!pattern.empty() && --left == 0) {
            seg = (seg + 1) % pattern.size();
            left = pattern[seg];
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    p->setCompositionMode(PenComposition(pen.Mode()));
    const QColor c = PenColor(pen);
    for (const QPoint& pt : points)
        p->fillRect(QRect(pt, QSize(1, 1)), c);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// A line with the canvas pen: one-pixel pens pixel-exact, wider pens with
// round ends as geometric pens have.
void PenLine(QPainter* p, const TPen& pen, QPoint a, QPoint b)
{
    if (pen.Style() == psClear || pen.Mode() == pmNop)
        return;
    if (pen.Width() <= 1) {
        PixelLine(p, pen, a, b);
        return;
    }
    QPen qp(PenColor(pen), pen.Width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p->setCompositionMode(PenComposition(pen.Mode()));
    p->setPen(qp);
    p->setBrush(Qt::NoBrush);
    p->drawLine(QPointF(a) + QPointF(0.5, 0.5), QPointF(b) + QPointF(0.5, 0.5));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool BrushPaints(const TBrush& brush)
{
    return brush.Style() != bsClear;
}
}  // namespace

void TCanvas::FillRect(const TRect& rect)
{
    if (IsRectEmpty(rect) || !BrushPaints(d_->brush))
        return;
    QPainter* p = d_->Begin();
    if (!p)
        return;
    p->fillRect(ToQRect(rect), d_->MakeBrush());
}

void TCanvas::FrameRect(const TRect& rect)
{
    if (IsRectEmpty(rect) || !BrushPaints(d_->brush))
        return;
    QPainter* p = d_->Begin();
    if (!p)
        return;
    const QBrush b = d_->MakeBrush();
    const int w = rect.Width();
    const int h = rect.Height();
    p->fillRect(QRect(rect.Left, rect.Top, w, 1), b);
    p->fillRect(QRect(rect.Left, rect.Bottom - 1, w, 1), b);
    p->fillRect(QRect(rect.Left, rect.Top, 1, h), b);
    p->fillRect(QRect(rect.Right - 1, rect.Top, 1, h), b);
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    QPainter* p = d_->Begin();
    if (!p)
        return;
    const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    const TPen& pen = d_->pen;
    const bool noPen = pen.Style() == psClear || pen.Mode() == pmNop;
    if (noPen) {
        if (BrushPaints(d_->brush))
            p->fillRect(QRect(l, t, r - l - 1, b - t - 1), d_->MakeBrush());
        return;
    }
    const int w = std::max(pen.Width(), 1);
    // Inside-frame pens keep the whole outline inside the rectangle; other
    // wide pens are centred on the one-pixel outline.
    const int out = pen.Style() == psInsideFrame ? 0 : (w - 1) / 2;
    const QRect outer(l - out, t - out, r - l + 2 * out, b - t + 2 * out);
    if (BrushPaints(d_->brush))
        p->fillRect(outer.adjusted(w, w, -w, -w), d_->MakeBrush());
    if (w == 1 && !DashPattern(pen.Style()).empty()) {
        const QPoint a(l, t), bq(r - 1, t), c(r - 1, b - 1), dq(l, b - 1);
        PixelLine(p, pen, a, bq);
        PixelLine(p, pen, bq, c);
        PixelLine(p, pen, c, dq);
        PixelLine(p, pen, dq, a);
        return;
    }
    PenFill(p, pen, QRect(outer.left(), outer.top(), outer.width(), std::min(w, outer.height())));
    if (outer.height() > w) {
        const int restTop = outer.top() + w;
        PenFill(p, pen, QRect(outer.left(), outer.bottom() - w + 1, outer.width(), std::min(w, outer.height() - w)));
        const int innerH = std::max(0, outer.height() - 2 * w);
        PenFill(p, pen, QRect(outer.left(), restTop, std::min(w, outer.width()), innerH));
        if (outer.width() > w)
            PenFill(p, pen, QRect(outer.right() - w + 1, restTop, std::min(w, outer.width() - w), innerH));
    }
}

namespace {
// Outline pen and fill brush of wide-pen curved shapes, which Qt strokes.
void CurvedShapeSetup(QPainter* p, TCanvas::Impl& d, bool& drawOutline)
{
    const TPen& pen = d.pen;
    drawOutline = pen.Style() != psClear && pen.Mode() != pmNop;
    if (drawOutline) {
        p->setPen(QPen(PenColor(pen), std::max(pen.Width(), 1)));
        p->setCompositionMode(PenComposition(pen.Mode()));
    } else {
        p->setPen(Qt::NoPen);
    }
    p->setBrush(d.brush.Style() != bsClear ? d.MakeBrush() : QBrush(Qt::NoBrush));
}

// The pixels of a one-pixel ellipse or rounded rectangle, row by row.
//
// The box spans the pixel columns L..R-1 and rows T..B-1. Its corners are
// the quarters of an ellipse of EW by EH pixels (the whole box for an
// ellipse). A quarter has whole-pixel semi-axes A and B round a centre
// pixel; an even width or height puts the left and right (top and bottom)
// quarters one pixel apart, so that both halves are mirror images and the
// outline reaches the box's first and last column and row exactly. Between
// the quarters of a rounded rectangle run straight sides.
//
// Within a quarter, offsets run outwards from the centre: x across, k up
// or down. Row k holds the pixel nearest the curve at that row and every
// column whose nearest curve pixel lies in that row, which keeps the curve
// thin and 8-connected both where it is steep and where it is flat.
class TCurveRows {
public:
    TCurveRows(int64_t L, int64_t T, int64_t R, int64_t B, int64_t EW, int64_t EH)
        : L_(L), R_(R)
    {
        A_ = (std::clamp<int64_t>(EW, 1, R - L) - 1) / 2;
        B2_ = (std::clamp<int64_t>(EH, 1, B - T) - 1) / 2;
        XL_ = L + A_;
        XR_ = R - 1 - A_;
        YT_ = T + B2_;
        YB_ = B - 1 - B2_;
        // Where the curve turns flatter than 45 degrees: the dash pattern
        // counts rows up to it and columns after it.
        const long double D = std::sqrt((long double)A_ * A_ + (long double)B2_ * B2_);
        XT_ = D > 0 ? int64_t(std::llround((long double)A_ * A_ / D)) : 0;
        KT_ = D > 0 ? int64_t(std::llround((long double)B2_ * B2_ / D)) : 0;
        Quarter_ = KT_ + std::max<int64_t>(1, XT_) + 1;
        Across_ = std::max<int64_t>(0, XR_ - XL_ - 1);
        Down_ = std::max<int64_t>(0, YB_ - YT_ - 1);
    }

    // One row's pen pixels as up to three runs [first, last] in order from
    // left to right, and the fill between them (First > Last when none).
    struct TRow {
        int64_t Pen[2][2];
        int PenRuns = 0;
        int64_t FillFirst = 1, FillLast = 0;
    };

    TRow Row(int64_t Y) const
    {
        TRow Out;
        if (Y > YT_ && Y < YB_) {  // straight sides
            Add(Out, L_, L_);
            if (R_ - 1 > L_)
                Add(Out, R_ - 1, R_ - 1);
            Out.FillFirst = L_ + 1;
            Out.FillLast = R_ - 2;
            return Out;
        }
        const int64_t K = Y <= YT_ ? YT_ - Y : Y - YB_;
        int64_t Lo, Hi;
        Span(K, Lo, Hi);
        if (K == B2_) {  // the top or bottom row, with its straight part
            Add(Out, XL_ - Hi, XR_ + Hi);
            return Out;
        }
        const int64_t LeftEnd = std::min(XL_ - Lo, XR_ + Lo - 1);
        if (XL_ - Hi <= LeftEnd)
            Add(Out, XL_ - Hi, LeftEnd);
        Add(Out, XR_ + Lo, XR_ + Hi);
        Out.FillFirst = XL_ - Lo + 1;
        Out.FillLast = XR_ + Lo - 1;
        return Out;
    }

    // Position of an outline pixel along the curve, counter-clockwise from
    // the right end of the top right quarter's first row.
    int64_t Along(int64_t X, int64_t Y) const
    {
        const bool Upper = Y <= YT_, Lower = Y >= YB_ && !Upper;
        const int64_t Q = Quarter_;
        if (!Upper && !Lower)  // straight sides: left goes down, right goes up
            return X <= XL_ ? 2 * Q + Across_ + (Y - YT_ - 1)
                            : 4 * Q + 2 * Across_ + Down_ + (YB_ - 1 - Y);
        const int64_t K = Upper ? YT_ - Y : Y - YB_;
        if (X > XL_ && X < XR_)  // the straight top or bottom
            return Upper ? Q + (XR_ - 1 - X) : 3 * Q + Across_ + Down_ + (X - XL_ - 1);
        const bool Right = X >= XR_;
        const int64_t P = InQuarter(Right ? X - XR_ : XL_ - X, K);
        if (Upper)
            return Right ? P : Q + Across_ + (Q - 1 - P);
        return Right ? 3 * Q + Across_ + Down_ + (Q - 1 - P) : 2 * Q + Across_ + Down_ + P;
    }

private:
    void Add(TRow& Out, int64_t First, int64_t Last) const
    {
        Out.Pen[Out.PenRuns][0] = First;
        Out.Pen[Out.PenRuns][1] = Last;
        ++Out.PenRuns;
    }

    // The curve's x offset at height V within the quarter; below the
    // centre row the full half-width, above the top row nothing.
    long double CurveX(long double V) const
    {
        if (V <= 0)
            return A_;
        if (V > B2_)
            return -1;
        const long double F = V / B2_;
        return A_ * std::sqrt(std::max<long double>(0, 1 - F * F));
    }

    // The columns of row K within a quarter.
    void Span(int64_t K, int64_t& Lo, int64_t& Hi) const
    {
        const int64_t Nearest = std::llround(CurveX(K));
        const int64_t First = int64_t(std::floor(CurveX(K + 0.5L))) + 1;
        const int64_t Last = K == 0 ? A_ : int64_t(std::floor(CurveX(K - 0.5L)));
        Lo = First <= Last ? std::min(First, Nearest) : Nearest;
        Hi = First <= Last ? std::max(Last, Nearest) : Nearest;
    }

    int64_t InQuarter(int64_t X, int64_t K) const
    {
        return X >= XT_ ? std::min(K, KT_) : KT_ + std::max<int64_t>(1, XT_ - X);
    }

    int64_t L_, R_;
    int64_t A_, B2_, XL_, XR_, YT_, YB_, XT_, KT_, Quarter_, Across_, Down_;
};

// Paints a one-pixel curved shape: the fill with the brush (when Brush)
// and the outline with the pen, or, when the pen is clear, the outline too
// with the brush.
void PaintCurveRows(QPainter* p, TCanvas& canvas, TCanvas::Impl& d, const TCurveRows& rows, int64_t t, int64_t b,
                    bool penOutline)
{
    const bool brush = d.brush.Style() != bsClear;
    // Only the rows and columns that can show, so that a huge shape costs
    // what its visible part does.
    const TRect clip = canvas.ClipRect();
    int64_t cl = clip.Left - 1, cr = clip.Right + 1, ct = clip.Top - 1, cb = clip.Bottom + 1;
    if (IsRectEmpty(clip) || d.state.world)
        cl = ct = INT64_MIN / 4, cr = cb = INT64_MAX / 4;
    const TPen& pen = d.pen;
    const std::vector<int>& pattern = DashPattern(pen.Style());
    int64_t period = 0;
    for (int v : pattern)
        period += v;
    const QBrush fill = brush ? d.MakeBrush() : QBrush();
    const QColor penColor = PenColor(pen);
    auto Clipped = [&](int64_t first, int64_t last, int64_t y, QRect& r) {
        first = std::max(first, cl);
        last = std::min(last, cr);
        if (first > last)
            return false;
        r = QRect(int(first), int(y), int(last - first + 1), 1);
        return true;
    };
    for (int64_t y = std::max(t, ct); y < std::min(b, cb); ++y) {
        const TCurveRows::TRow row = rows.Row(y);
        QRect r;
        if (brush && Clipped(row.FillFirst, row.FillLast, y, r))
            p->fillRect(r, fill);
        for (int i = 0; i < row.PenRuns; ++i) {
            if (!Clipped(row.Pen[i][0], row.Pen[i][1], y, r))
                continue;
            if (!penOutline) {
                if (brush)
                    p->fillRect(r, fill);
                continue;
            }
            p->setCompositionMode(PenComposition(pen.Mode()));
            if (pattern.empty()) {
                p->fillRect(r, penColor);
            } else {
                for (int x = r.left(); x <= r.right(); ++x) {
                    int64_t at = rows.Along(x, y) % period, part = 0;
                    while (at >= pattern[size_t(part)])
                        at -= pattern[size_t(part++)];
                    if (part % 2 == 0)
                        p->fillRect(QRect(x, int(y), 1, 1), penColor);
                }
            }
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
}
}  // namespace

namespace {
// Ellipse (the corners as large as the box) or rounded rectangle.
void CurvedShape(TCanvas& canvas, TCanvas::Impl& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int64_t cornerW,
                 int64_t cornerH, bool ellipse)
{
    QPainter* p = d.Begin();
    if (!p)
        return;
    const int64_t l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    if (r == l || b == t)
        return;
    const TPen& thePen = d.pen;
    const bool noPen = thePen.Style() == psClear || thePen.Mode() == pmNop;
    if (noPen) {
        // Without an outline the shape ends one pixel before right and
        // bottom, as the clear-pen rectangle does.
        if (r - l < 2 || b - t < 2 || d.brush.Style() == bsClear)
            return;
        const TCurveRows rows(l, t, r - 1, b - 1, ellipse ? r - l - 1 : cornerW, ellipse ? b - t - 1 : cornerH);
        PaintCurveRows(p, canvas, d, rows, t, b - 1, false);
        return;
    }
    if (thePen.Width() <= 1) {
        const TCurveRows rows(l, t, r, b, ellipse ? r - l : cornerW, ellipse ? b - t : cornerH);
        PaintCurveRows(p, canvas, d, rows, t, b, true);
        return;
    }
    // Wide pens are centred on the curve through the centres of the box's
    // outer pixels; an inside-frame pen's curve is drawn in by half the
    // pen so that the whole pen stays inside the box. Qt's pixel centres
    // lie at half coordinates.
    const double w = thePen.Width();
    const double in = thePen.Style() == psInsideFrame ? (w - 1) / 2 : 0;
    const QRectF curve(double(l) + 0.5 + in, double(t) + 0.5 + in, std::max(0.0, double(r - l - 1) - 2 * in),
                       std::max(0.0, double(b - t - 1) - 2 * in));
    bool outline = false;
    CurvedShapeSetup(p, d, outline);
    if (ellipse)
        p->drawEllipse(curve);
    else
        p->drawRoundedRect(curve, std::max(0.0, double(cornerW) / 2 - in), std::max(0.0, double(cornerH) / 2 - in));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}
}  // namespace

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    CurvedShape(*this, *d_, x1, y1, x2, y2, 0, 0, true);
}

void TCanvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cx, int32_t cy)
{
    CurvedShape(*this, *d_, x1, y1, x2, y2, cx, cy, false);
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    if (points.size() < 2)
        return;
    QPainter* p = d_->Begin();
    if (!p)
        return;
    if (BrushPaints(d_->brush) && points.size() >= 3) {
        QPolygon poly;
        for (const TPoint& pt : points)
            poly << QPoint(pt.X, pt.Y);
        // Pixel centres inside the outline are filled (alternate rule).
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addPolygon(QPolygonF(poly).translated(0.5, 0.5));
        path.closeSubpath();
        p->setPen(Qt::NoPen);
        p->fillPath(path, d_->MakeBrush());
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const TPoint& a = points[i];
        const TPoint& b = points[(i + 1) % points.size()];
        PenLine(p, d_->pen, QPoint(a.X, a.Y), QPoint(b.X, b.Y));
    }
    // A closed outline has no end point to leave out.
    if (d_->pen.Width() <= 1 && d_->pen.Style() != psClear && points.front() == points.back() && points.size() > 1)
        PenFill(p, d_->pen, QRect(points.front().X, points.front().Y, 1, 1));
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    if (points.size() < 2)
        return;
    QPainter* p = d_->Begin();
    if (!p)
        return;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        PenLine(p, d_->pen, QPoint(points[i].X, points[i].Y), QPoint(points[i + 1].X, points[i + 1].Y));
}

void TCanvas::MoveTo(int32_t x, int32_t y)
{
    d_->penPos = {x, y};
}

void TCanvas::LineTo(int32_t x, int32_t y)
{
    QPainter* p = d_->Begin();
    if (p)
        PenLine(p, d_->pen, QPoint(d_->penPos.X, d_->penPos.Y), QPoint(x, y));
    d_->penPos = {x, y};
}

TColor TCanvas::Pixels(int32_t x, int32_t y)
{
    const QPoint dev = d_->DeviceTransform().map(QPoint(x, y));
    if (TBitmap::Impl* bmp = d_->SurfaceBitmap()) {
        bmp->Flush();
        if (bmp->image.isNull() || !bmp->image.rect().contains(dev))
            return -1;
        if (bmp->image.format() == QImage::Format_Mono || bmp->image.format() == QImage::Format_Indexed8) {
            const int idx = bmp->image.pixelIndex(dev);
            return static_cast<size_t>(idx) < bmp->palette.size() ? FromQRgb(bmp->palette[static_cast<size_t>(idx)])
                                                                   : clBlack;
        }
        return FromQRgb(bmp->image.pixel(dev));
    }
    QPainter* p = d_->RawPainter();
    if (p && p->device() && p->device()->devType() == QInternal::Image) {
        const QImage* img = static_cast<const QImage*>(p->device());
        if (img->rect().contains(dev))
            return FromQRgb(img->pixel(dev));
    }
    return -1;
}

void TCanvas::SetPixels(int32_t x, int32_t y, TColor color)
{
    QPainter* p = d_->Begin();
    if (!p)
        return;
    // A pixel is a point: it is mapped, not its one-pixel square.
    const QPoint dev = d_->DeviceTransform().map(QPoint(x, y));
    p->setTransform(QTransform());
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(dev, QSize(1, 1)), ToQColor(color));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}
