#pragma once

// Putting data on the system clipboard, for the clipboard's own files.

#include <functional>

class QMimeData;

// Puts what Make builds on the clipboard (Make may be called more than
// once, each time for a new object the clipboard takes); false when the
// system did not give the clipboard to this process.
bool PutOnClipboard(const std::function<QMimeData*()>& Make);

// Whether the X server lists a window of this process as the clipboard's
// owner, asked without handling any event; true where there is no X server.
bool ClipboardIsOurs();
