/*
 * Builds Qt events by hand and delivers them to a control's widget with QApplication::sendEvent,
 * which is synchronous: the handling is over when a call returns. sendEvent does not take
 * ownership, so the events live on the stack. Presses, releases and moves go through SendMouse,
 * and key calls find their Qt key by a search in QtKeyOf. SimulateCursorPos differs, as it moves
 * the system's pointer and sends no event itself.
 */
#include "platform/windowing/input/input_simulation.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/windowing/controls/control_widget.h"

namespace {
Qt::MouseButton QtButton(TMouseButton b)
{
    switch (b) {
    case mbRight:
        return Qt::RightButton;
    case mbMiddle:
        return Qt::MiddleButton;
    default:
        return Qt::LeftButton;
    }
}

// Only the three key flags count here; the button flags of the same set go through QtButtons, and
// ssDouble is ignored by both.
Qt::KeyboardModifiers QtModifiers(TShiftState s)
{
    Qt::KeyboardModifiers m;
    if (s.Contains(ssShift))
        m |= Qt::ShiftModifier;
    if (s.Contains(ssCtrl))
        m |= Qt::ControlModifier;
    if (s.Contains(ssAlt))
        m |= Qt::AltModifier;
    return m;
}

Qt::MouseButtons QtButtons(TShiftState s)
{
    Qt::MouseButtons b;
    if (s.Contains(ssLeft))
        b |= Qt::LeftButton;
    if (s.Contains(ssRight))
        b |= Qt::RightButton;
    if (s.Contains(ssMiddle))
        b |= Qt::MiddleButton;
    return b;
}

// x and y are in the widget's own coordinates. button is the one that changed, buttons those held
// once the event has happened, as Qt reports them.
void SendMouse(TControl& c, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y,
               TShiftState shift)
{
    QWidget* w = c.impl().widget;
    const QPointF local(x, y);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent e(type, local, global, global, button, buttons, QtModifiers(shift));
    QApplication::sendEvent(w, &e);
}

// Inverts VirtualKeyOf by trying Qt keys in turn, first the printable ASCII range, then Escape to
// F35. The first match wins when several Qt keys give the same code. With no match the result is
// 0, and the key event is still sent with that key.
int QtKeyOf(uint16_t vk)
{
    for (int k = Qt::Key_Space; k <= Qt::Key_AsciiTilde; ++k)
        if (VirtualKeyOf(k) == vk)
            return k;
    for (int k = Qt::Key_Escape; k <= Qt::Key_F35; ++k)
        if (VirtualKeyOf(k) == vk)
            return k;
    return 0;
}
}  // namespace

void SimulateMouseDown(TControl& Control, TMouseButton Button, int32_t X, int32_t Y, TShiftState Shift)
{
    // A press counts its own button as held: mbLeft with an empty Shift gives buttons =
    // LeftButton.
    SendMouse(Control, QEvent::MouseButtonPress, QtButton(Button), QtButtons(Shift) | QtButton(Button), X, Y, Shift);
}

void SimulateMouseUp(TControl& Control, TMouseButton Button, int32_t X, int32_t Y, TShiftState Shift)
{
    // A release no longer counts its button: mbLeft with ssLeft in Shift leaves nothing held.
    SendMouse(Control, QEvent::MouseButtonRelease, QtButton(Button), QtButtons(Shift) & ~QtButton(Button), X, Y,
              Shift);
}

void SimulateMouseMove(TControl& Control, int32_t X, int32_t Y, TShiftState Shift)
{
    // A move changes no button, hence NoButton; ssLeft in Shift makes it a move with the left
    // button held.
    SendMouse(Control, QEvent::MouseMove, Qt::NoButton, QtButtons(Shift), X, Y, Shift);
}

void SimulateClick(TControl& Control, int32_t X, int32_t Y, TMouseButton Button)
{
    SimulateMouseDown(Control, Button, X, Y);
    SimulateMouseUp(Control, Button, X, Y);
}

void SimulateDblClick(TControl& Control, int32_t X, int32_t Y)
{
    SimulateClick(Control, X, Y);
    // Qt sends this event in place of the second press, so SimulateMouseDown would not do here. It
    // still needs the release that follows.
    SendMouse(Control, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, X, Y, {});
    SimulateMouseUp(Control, mbLeft, X, Y);
}

void SimulateMouseEnter(TControl& Control)
{
    QWidget* w = Control.impl().widget;
    const QPointF local(0, 0);
    QEnterEvent e(local, local, w->mapToGlobal(local));
    QApplication::sendEvent(w, &e);
}

void SimulateMouseLeave(TControl& Control)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(Control.impl().widget, &e);
}

void SimulateKeyDown(TControl& Control, uint16_t Key, TShiftState Shift, char32_t Text)
{
    // Zero must give an empty string, not one holding a NUL character. A code point above U+FFFF
    // becomes two UTF-16 units.
    const QString text = Text ? QString::fromUcs4(&Text, 1) : QString();
    QKeyEvent e(QEvent::KeyPress, QtKeyOf(Key), QtModifiers(Shift), text);
    QApplication::sendEvent(Control.impl().widget, &e);
}

void SimulateKeyUp(TControl& Control, uint16_t Key, TShiftState Shift)
{
    QKeyEvent e(QEvent::KeyRelease, QtKeyOf(Key), QtModifiers(Shift));
    QApplication::sendEvent(Control.impl().widget, &e);
}

void SimulateFocusIn(TControl& Control)
{
    QFocusEvent e(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(Control.impl().widget, &e);
}

void SimulateFocusOut(TControl& Control)
{
    QFocusEvent e(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(Control.impl().widget, &e);
}

void SimulateMouseWheel(TControl& Control, int32_t X, int32_t Y, int32_t Delta, TShiftState Shift)
{
    QWidget* w = Control.impl().widget;
    const QPointF local(X, Y);
    // The empty point is the pixel delta; Delta goes in as the vertical angle delta, in eighths of
    // a degree, so 120 is 15 degrees.
    QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, Delta), QtButtons(Shift), QtModifiers(Shift),
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

void SimulateCursorPos(TControl& Control, int32_t X, int32_t Y)
{
    QCursor::setPos(Control.impl().widget->mapToGlobal(QPoint(X, Y)));
}
