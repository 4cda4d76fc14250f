#include "platform/windowing/input/cursors.h"

#include <QCursor>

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

QCursor QtCursorOf(TCursor cursor)
{
    HCURSOR h = Screen->Cursors(cursor);
    return h ? h->cursor : QCursor(Qt::ArrowCursor);
}
