// The form's transparent colour: the window's mask leaves out the pixels of
// that colour in the form's painted picture.

#include <QBitmap>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_strips.h"
#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/qt_bridge.h"

namespace {

// The pixels of Picture that are not of Key.
QRegion PixelsNotOf(TBitmap& Picture, TColor Key)
{
    TBitmap::Impl& d = Picture.impl();
    d.Flush();
    if (d.image.isNull())
        return {};
    // The key from rgb() has alpha 255 and the match covers the whole pixel value, so the picture
    // must be in an opaque 32-bit format.
    const QImage image = ConvertHere(d.image, QImage::Format_RGB32);
    return QRegion(QBitmap::fromImage(image.createMaskFromColor(ToQColor(Key).rgb(), Qt::MaskInColor)));
}

}  // namespace

void TCustomForm::SetTransparentColor(bool Value)
{
    if (Value == transparentColor_)
        return;
    transparentColor_ = Value;
    ApplyWindowShape();
}

void TCustomForm::SetTransparentColorValue(TColor Value)
{
    if (Value == transparentColorValue_)
        return;
    // While the key is switched off the colour is only stored; SetTransparentColor applies it
    // later.
    transparentColorValue_ = Value;
    if (transparentColor_)
        ApplyWindowShape();
}

// Puts the work off to the event loop and merges requests: PaintWindow and SetBounds may ask many
// times, yet one pass runs.
void TCustomForm::RequestWindowShape()
{
    if (shapeRequested_)
        return;
    shapeRequested_ = true;
    QPointer<QWidget> w = impl().widget;
    QTimer::singleShot(0, w.data(), [this, w] {
        if (!w)
            return;
        // Cleared before the work, so that a later change can queue another pass.
        shapeRequested_ = false;
        ApplyWindowShape();
    });
}

void TCustomForm::ApplyWindowShape()
{
    QWidget* w = impl().widget;
    std::optional<QRegion> shape;
    if (windowRegion_)
        shape = windowRegion_->impl().region;
    if (transparentColor_ && Width() > 0 && Height() > 0) {
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(Width(), Height());
        // Painting the picture paints the form, which would ask for the
        // shape again.
        takingShape_ = true;
        PaintTo(*picture.Canvas(), 0, 0);
        takingShape_ = false;
        const QRegion kept = PixelsNotOf(picture, transparentColorValue_);
        // Both limits hold: a region over x 0 to 99 and kept pixels at x 50 to 149 leave 50 to 99.
        shape = shape ? shape->intersected(kept) : kept;
    }
    if (shape)
        w->setMask(*shape);
    else
        w->clearMask();
}

// P counts from the form's top-left corner, with right and bottom edges outside: a width of 320
// takes X from 0 to 319.
bool TCustomForm::WindowShapeContains(const TPoint& P) const
{
    const QWidget* w = impl().widget;
    if (P.X < 0 || P.Y < 0 || P.X >= Width() || P.Y >= Height())
        return false;
    const QRegion mask = w->mask();
    // Qt reports an empty mask for a window that has none, and then the whole rectangle counts.
    return mask.isEmpty() || mask.contains(QPoint(P.X, P.Y));
}
