#pragma once

// The old device-dependent bitmap (BITMAP16) that WMF blits and pattern
// brushes of 16-bit programs carry, as the packed DIB the EMF player
// reads. Its rows run from the top, each a whole number of 16-bit words;
// its colours are the device's: a monochrome one's 0 bits are drawn in a
// foreground colour and its 1 bits in a background colour (a blit to a
// colour device takes the text and background colours), and the pixels of
// 4 and 8 bits index the device's default palette.

#include <cstddef>
#include <cstdint>
#include <vector>

// The bitmap whose 10-byte header (type, width, height, bytes a row,
// planes, bits a pixel) is at Data and whose rows start BitsAt bytes in,
// of Size bytes in all, as a packed DIB (header, colour table, rows) in
// Dib, its header and colour table InfoBytes long. Monochrome: true for a
// bitmap of one bit a pixel. False for a bitmap of no pixels, of more than
// one plane, of 16 bits a pixel or of a depth no device has, or whose rows
// run past Size.
bool WmfBitmap16Dib(const uint8_t* Data, size_t Size, size_t BitsAt, uint32_t Foreground, uint32_t Background,
                    std::vector<uint8_t>& Dib, size_t& InfoBytes, bool& Monochrome);
