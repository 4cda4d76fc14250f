#pragma once

// The platform's save-file dialog (Qt's own dialog, as the open dialog is).

#include <functional>
#include <string>
#include <vector>

struct TSaveFileRequest {
    std::string Title;
    // Description and patterns in turn, separated by "|".
    std::string Filter;
    // Added to a name typed without an extension (".pdf" or "pdf").
    std::string DefaultExt;
    std::string InitialDir;
    // Asks before an existing file is chosen.
    bool OverwritePrompt = true;
};

// The file types the dialog lists for Filter, as its type box shows them
// (read from the platform's dialog, which is not shown).
std::vector<std::string> SaveDialogFileTypes(const std::string& Filter);

// Runs the dialog; true with FileName set to the chosen full path.
bool RunSaveFileDialog(const TSaveFileRequest& Request, std::string& FileName);

// The test seam: while set, no dialog is shown; the seam answers (true with
// a name, false for a cancel). The default extension is still added.
using TSaveDialogSeam = std::function<bool(const TSaveFileRequest& Request, std::string& FileName)>;
void SetSaveDialogSeam(TSaveDialogSeam Seam);
