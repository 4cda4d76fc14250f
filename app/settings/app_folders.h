#pragma once

// The folders the program works from: its own (AppDir) and the one its
// settings live in. A program folder need not be writable, so the settings
// go to the user's configuration folder.

#include <string>

// The folder of ExePath with a trailing "/" ("/" for a file at the root;
// an empty text for a name without a folder).
std::string GetAppDir(const std::string& ExePath);

// The program's configuration folder with a trailing "/":
// $XDG_CONFIG_HOME/quirebind/ when that variable holds an absolute path,
// else ~/.config/quirebind/.
std::string ConfigDir();
