#pragma once

// The stored picture of a PNG header as a 24-bit platform bitmap, colour
// tables resolved.

class TBitmap;
class TChunkIHDR;

void PngStoredToBitmap(const TChunkIHDR& H, TBitmap& Dest);
