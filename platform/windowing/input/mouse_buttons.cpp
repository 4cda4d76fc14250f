#include "platform/windowing/input/mouse_buttons.h"

#include <QGuiApplication>

bool MouseButtonIsDown(TMouseButton Button)
{
    if (!QGuiApplication::instance())
        return false;
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    switch (Button) {
    case mbLeft:
        return held.testFlag(Qt::LeftButton);
    case mbRight:
        return held.testFlag(Qt::RightButton);
    case mbMiddle:
        return held.testFlag(Qt::MiddleButton);
    }
    return false;
}

bool MouseButtonsSwapped()
{
    return false;
}
