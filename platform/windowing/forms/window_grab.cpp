/*
 * Has the control's widget render itself into a pixmap, rather than reading the screen, and saves
 * that as PNG.
 */
#include "platform/windowing/forms/window_grab.h"

#include <QPixmap>
#include <QWidget>

#include "platform/windowing/controls/control_widget.h"

bool GrabControlToPng(TControl& Control, const std::string& FileName)
{
    const QPixmap Picture = Control.impl().widget->grab();
    if (Picture.isNull())
        return false;
    return Picture.save(QString::fromStdString(FileName), "PNG");
}
