/*
 * Asks the user for a directory through Qt's own dialog, or through the seam when one is set, and
 * hands the choice back by rewriting the caller's Folder string.
 */
#include "platform/windowing/forms/folder_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/windowing/forms/dialog_room.h"

namespace {

TFolderDialogSeam g_seam;

}  // namespace

void SetFolderDialogSeam(TFolderDialogSeam Seam)
{
    // An empty function takes the seam away again, since BrowseForFolderDialog tests it as a bool.
    g_seam = std::move(Seam);
}

bool BrowseForFolderDialog(const std::string& Title, std::string& Folder)
{
    RequireRoomForFileDialog();
    if (!Folder.empty() && !QFileInfo(QString::fromStdString(Folder)).isDir())
        Folder.clear();
    if (g_seam)
        return g_seam(Title, Folder);
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(Title), QString::fromStdString(Folder));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // An accepted dialog with nothing selected counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Folder = dialog.selectedFiles().first().toStdString();
    return true;
}
