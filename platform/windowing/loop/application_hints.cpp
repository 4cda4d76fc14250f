#include "platform/windowing/loop/application_hints.h"

#include <QApplication>
#include <QLabel>
#include <QToolTip>
#include <QWidget>

namespace {

// Control hints are Qt tool tips; Qt names the label that shows them so.
constexpr char TipLabelName[] = "qtooltip_label";

// The widget at Pos among the visible top-level windows, topmost first. Not
// QApplication::widgetAt: that asks the platform's window stack, which not
// every platform (the off-screen one) keeps.
QWidget* WidgetAt(const QPoint& Pos)
{
    const QWidgetList Windows = QApplication::topLevelWidgets();
    for (auto It = Windows.rbegin(); It != Windows.rend(); ++It) {
        QWidget* Window = *It;
        if (!Window->isVisible() || Window->objectName() == TipLabelName ||
            !Window->frameGeometry().contains(Pos))
            continue;
        QWidget* Child = Window->childAt(Window->mapFromGlobal(Pos));
        return Child ? Child : Window;
    }
    return nullptr;
}

}  // namespace

void ActivateApplicationHint(const TPoint& CursorPos)
{
    if (!QApplication::instance())
        return;
    const QPoint Pos(CursorPos.X, CursorPos.Y);
    for (QWidget* Widget = WidgetAt(Pos); Widget; Widget = Widget->parentWidget()) {
        if (!Widget->toolTip().isEmpty()) {
            QToolTip::showText(Pos, Widget->toolTip(), Widget);
            return;
        }
        if (Widget->isWindow())
            return;
    }
}

void CancelApplicationHint()
{
    if (!QApplication::instance())
        return;
    // Qt lets a hidden tip fade out over a moment: the label goes at once.
    QToolTip::hideText();
    for (QWidget* Widget : QApplication::topLevelWidgets())
        if (Widget->objectName() == TipLabelName)
            Widget->hide();
}

std::string ShownApplicationHint()
{
    if (!QApplication::instance())
        return {};
    for (QWidget* Widget : QApplication::topLevelWidgets())
        if (Widget->objectName() == TipLabelName && Widget->isVisible())
            if (auto* Label = qobject_cast<QLabel*>(Widget))
                return Label->text().toStdString();
    return {};
}
