/*
 * Turns cursor identifiers, table indexes and small text pictures into Qt cursors. LoadCursor and
 * CreatePictureCursor wrap a QCursor in a shared shape, and QtCursorOf goes the other way, from an
 * index in the screen's table to the QCursor that widgets use.
 */
#include "platform/windowing/input/cursors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include "platform/windowing/loop/application.h"
#include "platform/windowing/controls/control_widget.h"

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
    // Qt's FDiag runs from top left to bottom right, and BDiag from top right to bottom left.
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

// An index with no shape in the table shows the arrow. Screen must exist before this is called.
QCursor QtCursorOf(TCursor cursor)
{
    HCURSOR h = Screen->Cursors(cursor);
    return h ? h->cursor : QCursor(Qt::ArrowCursor);
}

HCURSOR CreatePictureCursor(const std::vector<std::string>& Rows, int32_t HotX, int32_t HotY, int32_t FallbackIdc)
{
    const size_t H = Rows.size(), W = H ? Rows[0].size() : 0;
    // The order of the tests matters little here, but the row check below does: the drawing loop
    // indexes each row up to the width of the first, so rows of unequal length fall back to the
    // standard shape.
    bool Usable = qGuiApp != nullptr && H > 0 && H <= 64 && W > 0 && W <= 64;
    for (const std::string& R : Rows)
        Usable = Usable && R.size() == W;
    if (!Usable)
        return LoadCursor(FallbackIdc);
    QImage Picture(int(W), int(H), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the loop writes only the '#' and 'o' ones.
    Picture.fill(Qt::transparent);
    for (size_t Y = 0; Y < H; ++Y)
        for (size_t X = 0; X < W; ++X) {
            const char C = Rows[Y][X];
            if (C == '#')
                Picture.setPixel(int(X), int(Y), qRgba(0, 0, 0, 255));
            else if (C == 'o')
                Picture.setPixel(int(X), int(Y), qRgba(255, 255, 255, 255));
        }
    const QPixmap Pixmap = QPixmap::fromImage(Picture);
    if (Pixmap.isNull())
        return LoadCursor(FallbackIdc);
    return std::make_shared<TCursorShape>(TCursorShape{QCursor(Pixmap, HotX, HotY)});
}
