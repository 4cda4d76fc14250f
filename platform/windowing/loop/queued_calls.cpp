/*
 * Defers work for a control by way of its Qt widget: a closure becomes a queued invocation, a key
 * becomes a posted press and release.
 */
#include "platform/windowing/loop/queued_calls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "platform/windowing/controls/control_widget.h"

void QueueCall(TControl* Target, std::function<void()> Call)
{
    if (Target == nullptr || !Call)
        return;
    // The widget is the call's context: Qt drops the call with it.
    QWidget* Widget = Target->impl().widget;
    QMetaObject::invokeMethod(
        Widget,
        [Widget, Call = std::move(Call)] {
            auto* W = static_cast<ControlWidget*>(Widget);
            // A widget being torn down may already have let go of its control, and the call is
            // then skipped.
            if (W->control() != nullptr)
                Call();
        },
        Qt::QueuedConnection);
}

void PostKeyDown(TControl* Target, uint16_t Key)
{
    if (Target == nullptr)
        return;
    int QtKey = 0;
    // Inverts VirtualKeyOf by trial: the first Qt key that maps to Key wins, and without a match
    // nothing is posted.
    for (int k = Qt::Key_Space; k <= Qt::Key_AsciiTilde && QtKey == 0; ++k)
        if (VirtualKeyOf(k) == Key)
            QtKey = k;
    for (int k = Qt::Key_Escape; k <= Qt::Key_F35 && QtKey == 0; ++k)
        if (VirtualKeyOf(k) == Key)
            QtKey = k;
    if (QtKey == 0)
        return;
    QWidget* Widget = Target->impl().widget;
    QCoreApplication::postEvent(Widget, new QKeyEvent(QEvent::KeyPress, QtKey, Qt::NoModifier));
    QCoreApplication::postEvent(Widget, new QKeyEvent(QEvent::KeyRelease, QtKey, Qt::NoModifier));
}
