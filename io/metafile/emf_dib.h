#pragma once

// Device-independent bitmaps of EMF records as pictures an SVG can hold:
// the DIB's pixels read (1, 4, 8, 16, 24 and 32 bits, bit fields, a
// palette), a part of it cut, stretched by the nearest pixel when asked,
// and written as a PNG in a data address.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// RGB pixels, rows from the top; opaque, or with a coverage a pixel.
struct TEmfPixels {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    // Empty, or one byte a pixel (255 opaque), not premultiplied.
    std::vector<uint8_t> Alpha;
    // The DIB stored its rows from the top (a negative height).
    bool TopDown = false;
};

// The DIB whose header is the Info bytes and whose bits are the Bits
// bytes; false when they do not hold a bitmap this reads (JPEG and PNG
// ones and those of more than 16 million pixels among them). Palette
// indexes beyond the palette read as black. A run-length compressed DIB's
// pixels that its runs pass over (a delta, a line or the bitmap ended
// early) are transparent: the platform leaves the destination there. With
// KeepAlpha, a 32-bit DIB's fourth bytes are its alpha, its colours taken
// as they are.
bool EmfReadDib(const uint8_t* Info, size_t InfoBytes, const uint8_t* Bits, size_t BitsBytes, TEmfPixels& Out,
                bool KeepAlpha = false);

// The part (X, Y, W, H) of Source, rows counted from the top, made each
// pixel ScaleX x ScaleY pixels, mirrored when asked. False when the part
// lies outside the picture.
bool EmfCutAndScale(const TEmfPixels& Source, int64_t X, int64_t Y, int64_t W, int64_t H, int32_t ScaleX,
                    int32_t ScaleY, bool MirrorX, bool MirrorY, TEmfPixels& Out);

// "data:image/png;base64,..." of the pixels, appended to Out.
bool EmfAppendPngAddress(const TEmfPixels& Pixels, std::string& Out);
