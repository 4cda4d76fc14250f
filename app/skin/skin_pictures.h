#pragma once

// The pictures of the main window, drawn in code: the skin template its
// background is stretched from, the faces of its bitmap buttons, the
// progress panel's background and the context menu's icons. Button
// pictures leave clOlive where the window shows through.

#include "platform/graphics/bitmap.h"

// The 300 x 200 skin template: the title band with the logo (top 130
// rows), the body, the status band (bottom 30 rows), a frame line around.
void DrawSkinTemplate(TBitmap& Bitmap);

enum class TSkinGlyph { OpenFiles, OpenFolder, Convert, ClearAll, Minimize, Close };
// A button picture; Hot is the face under the pointer.
void DrawSkinGlyph(TBitmap& Bitmap, TSkinGlyph Glyph, bool Hot);
// The picture of a disabled button: the normal one washed out to grey.
void DrawSkinGlyphDisabled(TBitmap& Bitmap, TSkinGlyph Glyph);

// The 271 x 52 background of the progress panel.
void DrawProgressPanel(TBitmap& Bitmap);

enum class TMenuIcon { Open, Properties, Clear };
// A 16 x 16 menu icon.
void DrawMenuIcon(TBitmap& Bitmap, TMenuIcon Icon);
