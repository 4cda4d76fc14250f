#include "platform/windowing/forms/save_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace {

TSaveDialogSeam g_seam;

// "Adobe PDF (*.pdf)|*.pdf" as Qt's "Adobe PDF (*.pdf) (*.pdf)" list: the
// patterns separated by blanks.
QStringList QtFilters(const std::string& Filter)
{
    QStringList parts = QString::fromStdString(Filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns + ")";
    }
    return out;
}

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

}  // namespace

void SetSaveDialogSeam(TSaveDialogSeam Seam)
{
    g_seam = std::move(Seam);
}

bool RunSaveFileDialog(const TSaveFileRequest& Request, std::string& FileName)
{
    bool ok = false;
    if (g_seam) {
        ok = g_seam(Request, FileName);
    } else {
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(Request.Title),
                           QString::fromStdString(Request.InitialDir));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !Request.OverwritePrompt);
        dialog.setNameFilters(QtFilters(Request.Filter));
        std::string ext = Request.DefaultExt;
        if (!ext.empty() && ext[0] == '.')
            ext.erase(0, 1);
        dialog.setDefaultSuffix(QString::fromStdString(ext));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            FileName = dialog.selectedFiles().first().toStdString();
            ok = true;
        }
    }
    if (ok)
        AddDefaultExt(FileName, Request.DefaultExt);
    return ok && !FileName.empty();
}
