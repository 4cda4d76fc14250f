#pragma once

// Plain text on the system clipboard (UTF-8).

#include <string>

// The clipboard's text; empty when it holds none or cannot be reached.
std::string ClipboardText();
// Puts Text on the clipboard; false when the clipboard cannot be reached.
bool SetClipboardText(const std::string& Text);
