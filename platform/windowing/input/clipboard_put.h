#pragma once

// Putting data on the system clipboard, for the clipboard's own files.

#include <functional>

class QMimeData;

// Puts what Make builds on the clipboard (Make may be called twice, each
// time for a new object the clipboard takes); false when the system did not
// give the clipboard to this process.
bool PutOnClipboard(const std::function<QMimeData*()>& Make);
