// Pictures and raster operations: Draw/StretchDraw, CopyRect, BitBlt,
// StretchBlt, PatBlt, masked drawing, 3-D edges and the focus rectangle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/image_memory.h"
#include "platform/graphics/image_strips.h"
#include "platform/windowing/qt_bridge.h"

namespace {
uint8_t Rop3(uint32_t rop)
{
    return static_cast<uint8_t>((rop >> 16) & 0xFF);
}
bool UsesSource(uint8_t r)
{
    return (((r >> 2) ^ r) & 0x33) != 0;
}

bool IsMonoBitmap(const TBitmap::Impl* b)
{
    return b && b->format == pf1bit;
}

// Memory that the source rectangles of copies are converted into, kept
// between copies: a frame copied to the window every paint then costs no
// fresh allocation (whose first touch of every page is a fault). A copy
// larger than the limit gets memory of its own for that copy only.
class TBlitScratch {
public:
    static constexpr size_t KeptPixels = size_t(4096) * 4096;

    // An RGB32 image of the size over the kept memory (or over memory of
    // its own when too large); valid until the next call on this thread.
    QImage Image(const QSize& size)
    {
        const size_t pixels = size_t(size.width()) * size_t(size.height());
        if (pixels > KeptPixels)
            return Allocated(QImage(size, QImage::Format_RGB32));
        if (kept_.size() < pixels)
            kept_.resize(pixels);
        return QImage(reinterpret_cast<uchar*>(kept_.data()), size.width(), size.height(), size.width() * 4,
                      QImage::Format_RGB32);
    }

private:
    std::vector<uint32_t> kept_;
};

TBlitScratch& Scratch()
{
    thread_local TBlitScratch scratch;
    return scratch;
}

// The source rectangle's pixels as 32-bit colour, coloured for the
// destination and mirrored as asked: a monochrome source takes the
// destination's text colour for 0 and background (brush) colour for 1; a
// colour source copied to a one-bit destination becomes white where it has
// the source's background colour and black elsewhere. Pixels outside the
// source picture are opaque black. Only the part of the rectangle inside
// the picture is read and converted, into memory kept between copies (see
// TBlitScratch): the result is valid until the next copy on this thread.
std::optional<QImage> SourcePixels(TCanvas::Impl& src, const QRect& logical, TCanvas::Impl& dst, bool mirrorX,
                                   bool mirrorY)
{
    TBitmap::Impl* b = src.SurfaceBitmap();
    if (!b || b->image.isNull())
        return std::nullopt;
    b->Flush();
    const QRect dev = src.DeviceTransform().mapRect(logical);
    const QRect part = dev.intersected(b->image.rect());
    QImage img = Scratch().Image(dev.size());
    if (img.isNull())
        return std::nullopt;
    const int w = dev.width(), h = dev.height();
    // Output row and column of a source pixel (device coordinates).
    auto outRow = [&](int sy) { return mirrorY ? h - 1 - (sy - dev.top()) : sy - dev.top(); };
    auto outCol = [&](int sx) { return mirrorX ? w - 1 - (sx - dev.left()) : sx - dev.left(); };
    const bool mono = IsMonoBitmap(b) && b->owner->Monochrome();
    if (part != dev) {
        // Outside the picture: the text colour for a monochrome source,
        // opaque black for the others (what a copy of a 32-bit picture's
        // rectangle beyond its edges gives).
        img.fill(mono ? dst.TextColor().rgb() : 0xFF000000u);
    }
    if (part.isEmpty())
        return img;
    if (mono) {
        const QRgb zero = dst.TextColor().rgb();
        const QRgb one = dst.BackgroundColor().rgb();
        for (int sy = part.top(); sy <= part.bottom(); ++sy) {
            const uchar* line = b->image.constScanLine(sy);
            QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(outRow(sy)));
            for (int sx = part.left(); sx <= part.right(); ++sx)
                out[outCol(sx)] = ((line[sx >> 3] >> (7 - (sx & 7))) & 1) ? one : zero;
        }
        return img;
    }
    if (b->image.format() == QImage::Format_BGR888 || b->image.format() == QImage::Format_RGB32) {
        // The common surfaces, straight from their rows.
        const bool bgr = b->image.format() == QImage::Format_BGR888;
        for (int sy = part.top(); sy <= part.bottom(); ++sy) {
            QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(outRow(sy)));
            if (bgr) {
                const uchar* in = b->image.constScanLine(sy) + size_t(part.left()) * 3;
                if (!mirrorX) {
                    QRgb* o = out + (part.left() - dev.left());
                    for (int i = 0; i < part.width(); ++i, in += 3)
                        o[i] = 0xFF000000u | (uint32_t(in[2]) << 16) | (uint32_t(in[1]) << 8) | in[0];
                } else {
                    for (int sx = part.left(); sx <= part.right(); ++sx, in += 3)
                        out[outCol(sx)] = 0xFF000000u | (uint32_t(in[2]) << 16) | (uint32_t(in[1]) << 8) | in[0];
                }
            } else {
                const QRgb* in = reinterpret_cast<const QRgb*>(b->image.constScanLine(sy));
                if (!mirrorX)
                    std::copy_n(in + part.left(), part.width(), out + (part.left() - dev.left()));
                else
                    for (int sx = part.left(); sx <= part.right(); ++sx)
                        out[outCol(sx)] = in[sx];
            }
        }
    } else {
        const QImage rgb = ConvertHere(b->ToRgb32(part), QImage::Format_RGB32);
        for (int y = 0; y < part.height(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(outRow(part.top() + y)));
            for (int x = 0; x < part.width(); ++x)
                out[outCol(part.left() + x)] = in[x];
        }
    }
    TBitmap::Impl* target = dst.SurfaceBitmap();
    if (IsMonoBitmap(target) && !IsMonoBitmap(b)) {
        const QRgb bk = src.BackgroundColor().rgb() & 0xFFFFFF;
        for (int y = 0; y < img.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = (line[x] & 0xFFFFFF) == bk ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    return img;
}

// A rectangle given by origin and signed extent: the covered pixels and
// whether the extent runs backwards (which mirrors).
QRect Span(int x, int y, int w, int h, bool& flipX, bool& flipY)
{
    flipX = w < 0;
    flipY = h < 0;
    const int l = w < 0 ? x + w + 1 : x;
    const int t = h < 0 ? y + h + 1 : y;
    return QRect(l, t, std::abs(w), std::abs(h));
}

std::optional<QPainter::CompositionMode> RopComposition(uint8_t r)
{
    switch (r) {
    case 0xCC:
        return QPainter::CompositionMode_Source;
    case 0xEE:
        return QPainter::RasterOp_SourceOrDestination;
    case 0x88:
        return QPainter::RasterOp_SourceAndDestination;
    case 0x66:
        return QPainter::RasterOp_SourceXorDestination;
    case 0x44:
        return QPainter::RasterOp_SourceAndNotDestination;
    case 0x33:
        return QPainter::RasterOp_NotSource;
    case 0x11:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case 0xBB:
        return QPainter::RasterOp_NotSourceOrDestination;
    default:
        return std::nullopt;
    }
}

// Any of the 256 ternary raster operations, pixel by pixel, on a bitmap
// surface: bit i of the operation is the result for pattern, source and
// destination bits (i >> 2, i >> 1, i) & 1.
bool GenericRop(TCanvas::Impl& dst, const QRect& logical, const QImage* src, uint8_t r)
{
    TBitmap::Impl* b = dst.SurfaceBitmap();
    if (!b)
        return false;
    QImage* surf = b->DrawingSurface();
    if (!surf)
        return false;
    const QTransform t = dst.DeviceTransform();
    if (!t.isAffine() || t.m11() != 1 || t.m22() != 1 || t.m12() != 0 || t.m21() != 0)
        return false;  // only translated device states
    const QPoint off(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    const QRect dev = logical.translated(off);
    QRegion area = QRegion(dev).intersected(surf->rect());
    if (dst.state.clip)
        area = area.intersected(*dst.state.clip);
    std::optional<QImage> pattern;
    if (dst.brush.Bitmap() && !dst.brush.Bitmap()->Empty())
        pattern = dst.brush.Bitmap()->impl().ToRgb32();
    const uint32_t solid = dst.BackgroundColor().rgb();
    for (const QRect& piece : area) {
        for (int y = piece.top(); y <= piece.bottom(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(surf->scanLine(y));
            for (int x = piece.left(); x <= piece.right(); ++x) {
                const uint32_t P = pattern ? pattern->pixel(x % pattern->width(), y % pattern->height()) : solid;
                const uint32_t S = src ? src->pixel(x - dev.left(), y - dev.top()) : 0;
                const uint32_t D = line[x];
                uint32_t res = 0;
                for (int i = 0; i < 8; ++i) {
                    if (!((r >> i) & 1))
                        continue;
                    res |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
                }
                line[x] = 0xFF000000u | (res & 0xFFFFFF);
            }
        }
    }
    return true;
}

// A plain copy onto a 24-bit bitmap written straight into its rows, clipped
// as a painter would clip it: drawing would first turn the whole picture
// into 32-bit pixels and back. False (nothing done) for other surfaces and
// for device states beyond a translation.
bool CopyInto24Bit(TCanvas::Impl& dst, const QRect& logical, const QImage& src)
{
    TBitmap::Impl* b = dst.SurfaceBitmap();
    if (!b || b->image.format() != QImage::Format_BGR888)
        return false;
    const QTransform t = dst.DeviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return false;
    b->Flush();
    const QPoint off(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    const QRect dev = logical.translated(off);
    QRegion area = QRegion(dev).intersected(b->image.rect());
    if (dst.state.clip)
        area = area.intersected(*dst.state.clip);
    for (const QRect& piece : area) {
        for (int y = piece.top(); y <= piece.bottom(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y - dev.top()));
            in += piece.left() - dev.left();
            uchar* out = b->image.scanLine(y) + size_t(piece.left()) * 3;
            for (int i = 0; i < piece.width(); ++i, out += 3) {
                out[0] = static_cast<uchar>(in[i]);
                out[1] = static_cast<uchar>(in[i] >> 8);
                out[2] = static_cast<uchar>(in[i] >> 16);
            }
        }
    }
    return true;
}

bool DoStretchBlt(TCanvas::Impl& dst, int x, int y, int w, int h, TCanvas::Impl* src, int sx, int sy, int sw, int sh,
                  uint32_t rop)
{
    if (w == 0 || h == 0)
        return true;
    const uint8_t r = Rop3(rop);
    bool dfx = false, dfy = false;
    const QRect dest = Span(x, y, w, h, dfx, dfy);
    std::optional<QImage> srcImg;
    if (UsesSource(r)) {
        if (!src || sw == 0 || sh == 0)
            return false;
        bool sfx = false, sfy = false;
        const QRect from = Span(sx, sy, sw, sh, sfx, sfy);
        srcImg = SourcePixels(*src, from, dst, dfx != sfx, dfy != sfy);
        if (!srcImg)
            return false;
        if (srcImg->size() != dest.size())
            srcImg = ScaleHere(*srcImg, dest.size());
    }
    if (r == 0xC0 && srcImg) {  // MERGECOPY: source and brush colour
        const QRgb pat = dst.BackgroundColor().rgb();
        for (int yy = 0; yy < srcImg->height(); ++yy) {
            QRgb* line = reinterpret_cast<QRgb*>(srcImg->scanLine(yy));
            for (int xx = 0; xx < srcImg->width(); ++xx)
                line[xx] = 0xFF000000u | (line[xx] & pat);
        }
    }
    if (srcImg && (r == 0xCC || r == 0xC0) && CopyInto24Bit(dst, dest, *srcImg))
        return true;
    QPainter* p = dst.Begin();
    if (!p)
        return false;
    if (srcImg) {
        const auto mode = r == 0xC0 ? std::optional(QPainter::CompositionMode_Source) : RopComposition(r);
        if (mode) {
            p->setCompositionMode(*mode);
            DrawImageHere(*p, dest.topLeft(), *srcImg);
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            return true;
        }
        return GenericRop(dst, dest, &*srcImg, r);
    }
    switch (r) {
    case 0xF0:  // PATCOPY
        p->setCompositionMode(QPainter::CompositionMode_Source);
        FillRectHere(*p, dest, dst.MakeBrush());
        break;
    case 0x5A:  // PATINVERT
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        FillRectHere(*p, dest, dst.MakeBrush());
        break;
    case 0x55:  // DSTINVERT
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        FillRectHere(*p, dest, Qt::black);
        break;
    case 0x00:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        FillRectHere(*p, dest, QColor(0, 0, 0));
        break;
    case 0xFF:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        FillRectHere(*p, dest, QColor(255, 255, 255));
        break;
    case 0xAA:  // destination unchanged
        break;
    default:
        return GenericRop(dst, dest, nullptr, r);
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// Source pixels with the pixels of one colour made fully transparent and
// the others opaque: premultiplied pixels (which those are as they stand),
// which the painter draws without converting them.
QImage KeyedImage(const QImage& rgb, QRgb key)
{
    QImage out = ConvertHere(rgb, QImage::Format_ARGB32);
    key &= 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) == key ? 0u : (line[x] | 0xFF000000u);
    }
    out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}
}  // namespace

bool BitBlt(TCanvas& Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, TCanvas* Source, int32_t XSrc,
            int32_t YSrc, uint32_t Rop)
{
    return DoStretchBlt(Dest.impl(), X, Y, Width, Height, Source ? &Source->impl() : nullptr, XSrc, YSrc, Width,
                        Height, Rop);
}

bool StretchBlt(TCanvas& Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, TCanvas* Source, int32_t XSrc,
                int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, uint32_t Rop)
{
    return DoStretchBlt(Dest.impl(), X, Y, Width, Height, Source ? &Source->impl() : nullptr, XSrc, YSrc, SrcWidth,
                        SrcHeight, Rop);
}

bool PatBlt(TCanvas& Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Rop)
{
    if (UsesSource(Rop3(Rop)))
        return false;
    return DoStretchBlt(Dest.impl(), X, Y, Width, Height, nullptr, 0, 0, 0, 0, Rop);
}

bool TransparentStretchBlt(TCanvas& Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, TCanvas& Source,
                           int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, TCanvas& Mask,
                           int32_t XMask, int32_t YMask)
{
    if (Width == 0 || Height == 0 || SrcWidth <= 0 || SrcHeight <= 0)
        return true;
    TBitmap::Impl* sb = Source.impl().SurfaceBitmap();
    TBitmap::Impl* mb = Mask.impl().SurfaceBitmap();
    if (!sb || !mb)
        return false;
    const QRect from = Source.impl().DeviceTransform().mapRect(QRect(XSrc, YSrc, SrcWidth, SrcHeight));
    const QRect mfrom = Mask.impl().DeviceTransform().mapRect(QRect(XMask, YMask, SrcWidth, SrcHeight));
    const QImage source = sb->ToRgb32();
    const QImage maskSource = mb->ToRgb32();
    if (source.isNull() || maskSource.isNull())
        return false;
    QImage img = ConvertHere(Allocated(source.copy(from)), QImage::Format_ARGB32);
    const QImage mask = Allocated(maskSource.copy(mfrom));
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = (mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 0u : (line[x] | 0xFF000000u);
    }
    // Transparent or opaque pixels: premultiplied as they stand.
    img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    bool fx = false, fy = false;
    const QRect dest = Span(X, Y, Width, Height, fx, fy);
    img = Allocated(img.mirrored(fx, fy));
    if (img.size() != dest.size())
        img = ScaleHere(img, dest.size());
    QPainter* p = Dest.impl().Begin();
    if (!p)
        return false;
    DrawImageHere(*p, dest.topLeft(), img);
    return true;
}

void TCanvas::Draw(int32_t x, int32_t y, TGraphic& graphic)
{
    StretchDraw(Bounds(x, y, graphic.Width(), graphic.Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic)
{
    TBitmap* bmp = dynamic_cast<TBitmap*>(&graphic);
    if (!bmp) {
        graphic.Draw(*this, rect);
        return;
    }
    if (bmp->Empty() || rect.Width() == 0 || rect.Height() == 0)
        return;
    TBitmap::Impl& b = bmp->impl();
    const bool alpha = b.format == pf32bit && b.alpha != afIgnored;
    if (!bmp->Transparent() && !alpha && !IsMonoBitmap(&b)) {
        StretchBlt(*this, rect.Left, rect.Top, rect.Width(), rect.Height(), bmp->Canvas(), 0, 0, bmp->Width(),
                   bmp->Height(), d_->copyMode);
        return;
    }
    QImage img = b.ToRgb32();
    if (img.isNull())
        return;
    if (bmp->Transparent())
        img = KeyedImage(img, ToQRgb(bmp->TransparentColor()));
    bool fx = false, fy = false;
    const QRect dest = Span(rect.Left, rect.Top, rect.Width(), rect.Height(), fx, fy);
    img = Allocated(img.mirrored(fx, fy));
    if (img.size() != dest.size())
        img = ScaleHere(img, dest.size());
    QPainter* p = d_->Begin();
    if (!p)
        return;
    DrawImageHere(*p, dest.topLeft(), img);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& canvas, const TRect& source)
{
    StretchBlt(*this, dest.Left, dest.Top, dest.Width(), dest.Height(), &canvas, source.Left, source.Top,
               source.Width(), source.Height(), d_->copyMode);
}

bool DrawEdge(TCanvas& Canvas, TRect& Rect, uint32_t Edge, uint32_t Flags)
{
    TCanvas::Impl& d = Canvas.impl();
    QPainter* p = d.Begin();
    TRect r = Rect;
    auto ring = [&](TColor ul, TColor lr) {
        if (!p || IsRectEmpty(r))
            return;
        const QColor a = ToQColor(ul), b = ToQColor(lr);
        if (Flags & BF_LEFT)
            p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), a);
        if (Flags & BF_TOP)
            p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), a);
        if (Flags & BF_RIGHT)
            p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), b);
        if (Flags & BF_BOTTOM)
            p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), b);
    };
    auto shrink = [&]() {
        if (Flags & BF_LEFT)
            ++r.Left;
        if (Flags & BF_TOP)
            ++r.Top;
        if (Flags & BF_RIGHT)
            --r.Right;
        if (Flags & BF_BOTTOM)
            --r.Bottom;
    };
    const uint32_t outer = Edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    const uint32_t inner = Edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    if (Flags & (BF_FLAT | BF_MONO)) {
        const TColor c = (Flags & BF_MONO) ? clWindowFrame : clBtnShadow;
        if (outer) {
            ring(c, c);
            shrink();
        }
        if (inner) {
            if (!(Flags & BF_MONO))
                ring(clBtnFace, clBtnFace);
            shrink();
        }
    } else {
        if (outer) {
            if (outer == BDR_RAISEDOUTER)
                ring(cl3DLight, cl3DDkShadow);
            else if (outer == BDR_SUNKENOUTER)
                ring(clBtnShadow, clBtnHighlight);
            shrink();
        }
        if (inner) {
            if (inner == BDR_RAISEDINNER)
                ring(clBtnHighlight, clBtnShadow);
            else if (inner == BDR_SUNKENINNER)
                ring(cl3DDkShadow, cl3DLight);
            shrink();
        }
    }
    if ((Flags & BF_MIDDLE) && p && !IsRectEmpty(r))
        p->fillRect(ToQRect(r), ToQColor((Flags & BF_MONO) ? clWindow : clBtnFace));
    if (Flags & BF_ADJUST)
        Rect = r;
    return p != nullptr;
}

void DrawFocusRect(TCanvas& Canvas, const TRect& Rect)
{
    if (IsRectEmpty(Rect))
        return;
    TCanvas::Impl& d = Canvas.impl();
    QPainter* p = d.Begin();
    if (!p)
        return;
    // The checkerboard brush is anchored to the device origin.
    const QPoint org = d.DeviceTransform().map(QPoint(0, 0));
    auto on = [&](int x, int y) { return ((x + org.x() + y + org.y()) & 1) == 0; };
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor white(255, 255, 255);
    for (int x = Rect.Left; x < Rect.Right; ++x) {
        if (on(x, Rect.Top))
            p->fillRect(QRect(x, Rect.Top, 1, 1), white);
        if (Rect.Bottom - 1 > Rect.Top && on(x, Rect.Bottom - 1))
            p->fillRect(QRect(x, Rect.Bottom - 1, 1, 1), white);
    }
    for (int y = Rect.Top + 1; y < Rect.Bottom - 1; ++y) {
        if (on(Rect.Left, y))
            p->fillRect(QRect(Rect.Left, y, 1, 1), white);
        if (Rect.Right - 1 > Rect.Left && on(Rect.Right - 1, y))
            p->fillRect(QRect(Rect.Right - 1, y, 1, 1), white);
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}
