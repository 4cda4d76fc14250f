/*
 * Answers from the installed seam if there is one, otherwise from Qt's record of the buttons,
 * which changes only as Qt processes events.
 */
#include "platform/windowing/input/mouse_buttons.h"

#include <QGuiApplication>

namespace {

TMouseButtonsSeam Seam;

}  // namespace

bool MouseButtonIsDown(TMouseButton Button)
{
    if (Seam)
        return Seam(Button);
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

// An empty function removes the seam, and the answers come from Qt again.
void SetMouseButtonsSeam(TMouseButtonsSeam NewSeam)
{
    Seam = std::move(NewSeam);
}
