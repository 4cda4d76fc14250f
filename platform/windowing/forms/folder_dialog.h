#pragma once

// The platform's folder chooser (Qt's own directory dialog).

#include <functional>
#include <string>

// Shows the chooser titled Title, opened on Folder when that names an
// existing directory (Folder is cleared first otherwise). True with Folder
// set to the chosen directory; false leaves Folder as it then is.
bool BrowseForFolderDialog(const std::string& Title, std::string& Folder);

// The test seam: while set, no dialog is shown; the seam answers as the
// dialog would (it sees Folder after the clearing).
using TFolderDialogSeam = std::function<bool(const std::string& Title, std::string& Folder)>;
void SetFolderDialogSeam(TFolderDialogSeam Seam);
