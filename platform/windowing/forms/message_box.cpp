/*
 * Turns a set of Windows-style flags into a modal Qt message box and maps the button pressed back
 * to one of the answer codes. A seam held in one file-wide variable, when set, answers instead and
 * receives the arguments untouched.
 */
#include "platform/windowing/forms/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace {

TMessageBoxSeam g_seam;

}  // namespace

void SetMessageBoxSeam(TMessageBoxSeam Seam)
{
    g_seam = std::move(Seam);
}

int32_t ShowMessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags)
{
    if (g_seam)
        return g_seam(Text, Caption, Flags);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The second hex digit picks the icon and the lowest one the buttons: 0x34 gives 0x30, a
    // warning, and 0x4, Yes and No.
    switch (Flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (Flags & 0x0F) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: break;
    }
    QMessageBox box(icon, QString::fromStdString(Caption), QString::fromStdString(Text), buttons,
                    QApplication::activeWindow());
    // Escape and closing the box count as this button, so exec() returns a value the switch below
    // maps.
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL_ANSWER;
    default: return IDOK_ANSWER;
    }
}
