#pragma once

// The system clipboard.

// Opens the clipboard for this process: true when the platform's clipboard
// can be reached (an application instance with a clipboard exists). The
// platform's clipboard is not held exclusively, so nothing stays locked.
bool OpenClipboard();
