#include "platform/windowing/forms/color_dialog.h"

#include <QApplication>
#include <QColorDialog>

#include "platform/windowing/qt_bridge.h"

namespace {

TColorDialogSeam Seam;

}  // namespace

bool ExecuteColorDialog(TColor& Color)
{
    if (Seam)
        return Seam(Color);
    if (!QCoreApplication::instance())
        return false;
    // Qt's own dialog, not the desktop's, so that it behaves the same
    // under every session.
    const QColor Picked = QColorDialog::getColor(ToQColor(Color), QApplication::activeWindow(), QString(),
                                                 QColorDialog::DontUseNativeDialog);
    if (!Picked.isValid())
        return false;
    Color = RGB(Picked.red(), Picked.green(), Picked.blue());
    return true;
}

void SetColorDialogSeam(TColorDialogSeam NewSeam)
{
    Seam = std::move(NewSeam);
}
