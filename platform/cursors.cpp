/*
 * Makes Qt cursors from numbered system shapes or from a bitmap with an optional mask. Both makers
 * return a shared TCursorShape, or null for an unknown number or an empty image. QtCursorOf looks
 * a cursor up in Screen and falls back to the arrow on null.
 */
#include "platform/cursors.h"

#include <QBitmap>
#include <QCursor>
#include <QPixmap>

#include "platform/application.h"
#include "platform/control_widget.h"
#include "platform/qt_bridge.h"

struct TCursorShape {
    QCursor cursor;
};

HCURSOR LoadCursor(int32_t idc)
{
    Qt::CursorShape shape;
    switch (idc) {
    case IDC_ARROW:
        shape = Qt::ArrowCursor;
        break;
    case IDC_IBEAM:
        shape = Qt::IBeamCursor;
        break;
    case IDC_WAIT:
        shape = Qt::WaitCursor;
        break;
    case IDC_CROSS:
        shape = Qt::CrossCursor;
        break;
    case IDC_UPARROW:
        shape = Qt::UpArrowCursor;
        break;
    // Qt names the diagonals by their stroke: FDiag runs from top left to bottom right, as NWSE
    // does.
    case IDC_SIZENWSE:
        shape = Qt::SizeFDiagCursor;
        break;
    case IDC_SIZENESW:
        shape = Qt::SizeBDiagCursor;
        break;
    case IDC_SIZEWE:
        shape = Qt::SizeHorCursor;
        break;
    case IDC_SIZENS:
        shape = Qt::SizeVerCursor;
        break;
    case IDC_SIZEALL:
        shape = Qt::SizeAllCursor;
        break;
    case IDC_NO:
        shape = Qt::ForbiddenCursor;
        break;
    case IDC_HAND:
        shape = Qt::PointingHandCursor;
        break;
    case IDC_APPSTARTING:
        shape = Qt::BusyCursor;
        break;
    case IDC_HELP:
        shape = Qt::WhatsThisCursor;
        break;
    default:
        return nullptr;
    }
    return std::make_shared<TCursorShape>(TCursorShape{QCursor(shape)});
}

HCURSOR CreateCursorFromBitmap(const TBitmap& Image, const TBitmap* Mask, int32_t HotX, int32_t HotY)
{
    if (Image.Empty())
        return nullptr;
    // The format needs an alpha channel, since see-through pixels are marked by alpha 0 below.
    QImage rgb = Image.impl().ToRgb32().convertToFormat(QImage::Format_ARGB32);
    const QImage mask = Mask && !Mask->Empty() ? Mask->impl().ToRgb32() : QImage();
    // Without a mask, pixels of the image's transparent colour are see-through. Only the low 24
    // bits count, so the alpha byte cannot spoil the comparison.
    const QRgb key = Mask ? 0 : ToQRgb(Image.TransparentColor()) & 0xFFFFFF;
    for (int y = 0; y < rgb.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(rgb.scanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // White in the mask means see-through. Pixels beyond the edge of a smaller mask keep
            // their colour.
            const bool see = mask.isNull() ? (line[x] & 0xFFFFFF) == key
                                           : (x < mask.width() && y < mask.height() &&
                                              (mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF);
            if (see)
                line[x] = 0;
        }
    }
    return std::make_shared<TCursorShape>(TCursorShape{QCursor(QPixmap::fromImage(rgb), HotX, HotY)});
}

QCursor QtCursorOf(TCursor cursor)
{
    HCURSOR h = Screen->Cursors(cursor);
    return h ? h->cursor : QCursor(Qt::ArrowCursor);
}
