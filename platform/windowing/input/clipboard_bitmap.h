#pragma once

// Bitmaps on the system clipboard. A bitmap travels as a picture, so other
// programs list it among the clipboard's targets as image/png, image/bmp
// and the other picture types Qt writes, and a picture another program
// copied loads as a bitmap here.

#include <cstdint>

class TBitmap;

// The bitmap format, under the id the windowing library gives it.
constexpr uint32_t CF_BITMAP = 2;

// True when the clipboard holds a picture (this program's or another's).
bool IsClipboardBitmapAvailable();

// Empties the clipboard and puts Bitmap on it; Format becomes CF_BITMAP.
// 24-bit, 32-bit (with its alpha format), 16-bit and palette bitmaps keep
// their pixels and colour table exactly while this program owns the
// clipboard. Raises EInvalidGraphic for an empty bitmap and
// EInvalidOperation "Cannot open clipboard" when there is no clipboard.
void SaveBitmapToClipboardFormat(const TBitmap& Bitmap, uint32_t& Format);

// Makes Bitmap the clipboard's picture: this program's bitmaps come back in
// their own pixel format; other programs' pictures (decoded from the file
// type they offer) in the format with the same pixel layout, palette
// pictures only when their colour table has no transparency, and every
// other picture as 32-bit pixels (alpha defined when it has alpha, ignored
// when not).
// Raises EInvalidGraphic "Unsupported clipboard format" when Format is not
// CF_BITMAP or the clipboard holds no picture, EOutOfMemory when the
// bitmap cannot be had; Bitmap is unchanged after a failure.
void LoadBitmapFromClipboardFormat(TBitmap& Bitmap, uint32_t Format);
