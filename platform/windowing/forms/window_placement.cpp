/*
 * Asks Qt where windows and screens are and moves windows in screen coordinates; without an
 * application instance the two queries return an empty rectangle or nullptr.
 */
#include "platform/windowing/forms/window_placement.h"

#include <QApplication>
#include <QScreen>

#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/qt_bridge.h"

TRect MonitorWorkAreaOf(const TControl* Window)
{
    if (!QCoreApplication::instance())
        return TRect{0, 0, 0, 0};
    const QScreen* screen = Window ? Window->impl().widget->window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? FromQRect(screen->availableGeometry()) : TRect{0, 0, 0, 0};
}

TCustomForm* ActiveForm()
{
    if (!QCoreApplication::instance())
        return nullptr;
    // Either cast can give nullptr: the active window may be a plain Qt dialog, or its control may
    // not be a form.
    const auto* widget = dynamic_cast<const ControlWidget*>(QApplication::activeWindow());
    return widget ? dynamic_cast<TCustomForm*>(widget->control()) : nullptr;
}

void MoveWindowOnScreen(TWinControl* Window, int32_t X, int32_t Y)
{
    if (!Window)
        return;
    // A child control's bounds are in its parent's client coordinates.
    TPoint at{X, Y};
    // With the parent's client origin at screen (100, 50), a target of (130, 70) becomes (30, 20).
    if (Window->Parent())
        at = Window->Parent()->ScreenToClient(at);
    // SetBounds only moves the widget: it neither raises nor activates it.
    Window->SetBounds(at.X, at.Y, Window->Width(), Window->Height());
}
