/*
 * Asks the user for a file name to save under, through Qt's own dialog or a seam that stands in
 * for it. Whichever answers, an accepted name then gets the default extension if it has none. The
 * same filter setup serves a second function that reads back the file types the dialog would list.
 */
#include "platform/windowing/forms/save_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QStringList>

#include "platform/windowing/forms/dialog_room.h"
#include "platform/windowing/forms/name_filters.h"

namespace {

TSaveDialogSeam g_seam;

// Only a dot after the last slash counts as an extension: with "pdf", "/a.b/report" becomes
// "/a.b/report.pdf", while "/a/report.txt" stays as it is.
void AddDefaultExt(std::string& FileName, const std::string& DefaultExt)
{
    if (DefaultExt.empty() || FileName.empty())
        return;
    const size_t slash = FileName.find_last_of('/');
    const size_t dot = FileName.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return;
    FileName += DefaultExt[0] == '.' ? DefaultExt : "." + DefaultExt;
}

// Each entry shows as its description reads ("Adobe PDF (*.pdf)"), its
// patterns kept out of sight, as the open dialog does.
void SetFileTypes(QFileDialog& Dialog, const std::string& Filter)
{
    Dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    Dialog.setNameFilters(QtNameFilters(Filter));
}

}  // namespace

std::vector<std::string> SaveDialogFileTypes(const std::string& Filter)
{
    QFileDialog dialog;
    // The type box is found among the dialog's child widgets by Qt's internal object name, so the
    // dialog must be Qt's own; if no such box is found, the list is empty.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    SetFileTypes(dialog, Filter);
    std::vector<std::string> types;
    if (const auto* box = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < box->count(); ++i)
            types.push_back(box->itemText(i).toStdString());
    return types;
}

void SetSaveDialogSeam(TSaveDialogSeam Seam)
{
    g_seam = std::move(Seam);
}

bool RunSaveFileDialog(const TSaveFileRequest& Request, std::string& FileName)
{
    // Runs before the seam is consulted, so it applies to both paths.
    RequireRoomForFileDialog();
    bool ok = false;
    if (g_seam) {
        ok = g_seam(Request, FileName);
    } else {
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(Request.Title),
                           QString::fromStdString(Request.InitialDir));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's option is the negative one, hence the inversion.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !Request.OverwritePrompt);
        SetFileTypes(dialog, Request.Filter);
        std::string ext = Request.DefaultExt;
        if (!ext.empty() && ext[0] == '.')
            ext.erase(0, 1);
        dialog.setDefaultSuffix(QString::fromStdString(ext));
        // A cancel leaves FileName as the caller passed it.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            FileName = dialog.selectedFiles().first().toStdString();
            ok = true;
        }
    }
    if (ok)
        AddDefaultExt(FileName, Request.DefaultExt);
    // An accepted but empty name is reported as a cancel.
    return ok && !FileName.empty();
}
