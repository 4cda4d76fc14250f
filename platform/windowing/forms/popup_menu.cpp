/*
 * Builds a Qt menu afresh from the item list at each popup, waits for the choice and then runs the
 * chosen item's handler. A seam, when set, makes the choice instead, and both ways end in the same
 * check before the click.
 */
#include "platform/windowing/forms/popup_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

#include "platform/graphics/image_strips.h"
#include "platform/windowing/qt_bridge.h"

namespace {

TPopupMenuSeam g_seam;

QIcon IconOf(const TBitmap& Bitmap)
{
    if (Bitmap.Empty())
        return QIcon();
    TBitmap::Impl& d = Bitmap.impl();
    d.Flush();
    return QIcon(QPixmap::fromImage(ConvertHere(d.image, QImage::Format_ARGB32_Premultiplied)));
}

}  // namespace

void SetPopupMenuSeam(TPopupMenuSeam Seam)
{
    g_seam = std::move(Seam);
}

TMenuItem* TPopupMenu::Add(const std::string& Caption, TNotifyEvent OnClick)
{
    auto* item = new TMenuItem(this);
    item->Caption = Caption;
    item->OnClick = std::move(OnClick);
    items_.push_back(item);
    return item;
}

void TPopupMenu::Popup(int32_t X, int32_t Y)
{
    TMenuItem* chosen = nullptr;
    if (g_seam) {
        chosen = g_seam(*this, X, Y);
    } else {
        // The QMenu lives only in this block, so it is destroyed before the handler runs below.
        QMenu menu(QApplication::activeWindow());
        std::vector<std::pair<QAction*, TMenuItem*>> actions;
        for (TMenuItem* item : items_) {
            if (item->IsSeparator()) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(IconOf(item->Bitmap), QString::fromStdString(item->Caption));
            action->setEnabled(item->Enabled);
            actions.emplace_back(action, item);
        }
        // exec() blocks and returns null when the menu is dismissed; no stored action matches
        // null, so nothing is chosen.
        QAction* picked = menu.exec(QPoint(X, Y));
        for (const auto& [action, item] : actions)
            if (action == picked)
                chosen = item;
    }
    // Qt does not let a disabled entry be picked, but a seam may return one, or a separator, so
    // both are ruled out here.
    if (chosen != nullptr && chosen->Enabled && !chosen->IsSeparator())
        chosen->Click();
}
