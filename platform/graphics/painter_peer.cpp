/*
 * Draws a source picture, scaled, onto a target image with Qt's painter, behind an interface of
 * plain integers and byte rows. The constructor sizes the source and SetSourceRow fills it;
 * SetTarget makes the background that Draw paints on and TargetPixel reads. Draws add up on the
 * target until SetTarget replaces it, and do nothing before a target exists.
 */
#include "platform/graphics/painter_peer.h"

#include <QImage>
#include <QPainter>

#include "platform/graphics/image_memory.h"

struct TPainterPeer::Impl {
    QImage Source;
    QImage Target;
    bool Alpha = false;
};

TPainterPeer::TPainterPeer(int32_t Width, int32_t Height, bool Alpha) : d_(std::make_unique<Impl>())
{
    d_->Alpha = Alpha;
    // Each source in the format the painter draws fastest from: opaque
    // 32-bit, or premultiplied alpha.
    if (Width > 0 && Height > 0)
        d_->Source = Allocated(QImage(Width, Height, Alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32));
    // Rows never set stay transparent or black. For an empty size the source is null and fill does
    // nothing.
    d_->Source.fill(Alpha ? Qt::transparent : Qt::black);
}

TPainterPeer::~TPainterPeer() = default;

void TPainterPeer::SetSourceRow(int32_t Y, const uint8_t* BGR, const uint8_t* Alpha)
{
    // A null source has height 0, so every row is refused here.
    if (Y < 0 || Y >= d_->Source.height() || !BGR)
        return;
    auto* Row = reinterpret_cast<QRgb*>(d_->Source.scanLine(Y));
    const int32_t Width = d_->Source.width();
    for (int32_t X = 0; X < Width; ++X) {
        const QRgb C = qRgb(BGR[3 * X + 2], BGR[3 * X + 1], BGR[3 * X]);
        // The format needs colours already multiplied by alpha: red 255 at alpha 128 is stored as
        // 128. Without an alpha row the pixel stays opaque.
        Row[X] = d_->Alpha && Alpha ? qPremultiply(qRgba(qRed(C), qGreen(C), qBlue(C), Alpha[X])) : C;
    }
}

void TPainterPeer::SetTarget(int32_t Width, int32_t Height, TTarget Format, uint8_t B, uint8_t G, uint8_t R)
{
    const QImage::Format Kind = Format == ptBGR24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
    // An empty size drops the earlier target as well.
    d_->Target = Width > 0 && Height > 0 ? Allocated(QImage(Width, Height, Kind)) : QImage();
    d_->Target.fill(QColor(R, G, B));
}

void TPainterPeer::Draw(int32_t X, int32_t Y, int32_t W, int32_t H, bool Smooth)
{
    if (d_->Target.isNull() || d_->Source.isNull())
        return;
    QPainter Painter(&d_->Target);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
    Painter.drawImage(QRect(X, Y, W, H), d_->Source);
}

uint32_t TPainterPeer::TargetPixel(int32_t X, int32_t Y) const
{
    // Also false for a null target, so 0 can mean either no pixel or black.
    if (!d_->Target.valid(X, Y))
        return 0;
    const QRgb C = d_->Target.pixel(X, Y);
    // Blue goes in the low byte: red 0x11, green 0x22, blue 0x33 give 0x112233.
    return uint32_t(qBlue(C)) | uint32_t(qGreen(C)) << 8 | uint32_t(qRed(C)) << 16;
}
