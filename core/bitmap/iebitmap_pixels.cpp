// Single pixels of a bitmap and the whole-image tests. The accessors check
// neither coordinates nor pixel format: they are for codecs and tools that
// touch few pixels, and the caller calls the one matching the format.
// Samples are moved with memcpy, since rows of some alignments start at odd
// addresses.

#include <algorithm>
#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/pixel_conversion.h"
#include "core/util/bit_helpers.h"
#include "core/util/numeric_routines.h"
#include "platform/system/rounding.h"

namespace {

// Copies exactly sizeof(T) bytes, so T must be trivially copyable and as large as the bytes to be
// read. TRGB therefore reads three bytes even from a four-byte pixel.
template <typename T>
T LoadSample(const uint8_t* Where)
{
    T Value;
    std::memcpy(&Value, Where, sizeof(T));
    return Value;
}

template <typename T>
void StoreSample(uint8_t* Where, T Value)
{
    std::memcpy(Where, &Value, sizeof(T));
}

TRGB Grey(uint8_t V)
{
    return TRGB{V, V, V};
}

// Truncates, then clamps: 0.5 gives 127.5 and so 127, a negative sample gives 0, and anything
// above 1.0 gives 255.
uint8_t UnitToByte(float F)
{
    return uint8_t(std::clamp(Trunc(double(F) * 255.0), 0, 255));
}

}  // namespace

uint8_t TIEBitmap::GetPixel8(int32_t X, int32_t Y)
{
    return GetScanline(Y)[X];
}

// Like the other setters here, this one can only clear Full. Writing the last missing maximum does
// not set it again; SyncFull does that by scanning.
void TIEBitmap::SetPixel8(int32_t X, int32_t Y, uint8_t Value)
{
    GetScanline(Y)[X] = Value;
    if (Value != 255)
        Full = false;
}

// X is widened to 64 bits before the multiplication, so the byte offset cannot overflow on a very
// wide row.
uint16_t TIEBitmap::GetPixel16(int32_t X, int32_t Y)
{
    return LoadSample<uint16_t>(GetScanline(Y) + int64_t(X) * 2);
}

void TIEBitmap::SetPixel16(int32_t X, int32_t Y, uint16_t Value)
{
    StoreSample(GetScanline(Y) + int64_t(X) * 2, Value);
    if (Value != 65535)
        Full = false;
}

float TIEBitmap::GetPixel32f(int32_t X, int32_t Y)
{
    return LoadSample<float>(GetScanline(Y) + int64_t(X) * 4);
}

void TIEBitmap::SetPixel32f(int32_t X, int32_t Y, float Value)
{
    StoreSample(GetScanline(Y) + int64_t(X) * 4, Value);
    // The negated test also catches NaN, which fails every comparison and so clears Full. Values
    // above 1.0 keep it.
    if (!(Value >= 1.0f))
        Full = false;
}

int32_t TIEBitmap::GetPixel32(int32_t X, int32_t Y)
{
    return LoadSample<int32_t>(GetScanline(Y) + int64_t(X) * 4);
}

// Serves four-byte pixels such as ieCMYK as one integer; -1 is the value with all four bytes 0xFF.
void TIEBitmap::SetPixel32(int32_t X, int32_t Y, int32_t Value)
{
    StoreSample(GetScanline(Y) + int64_t(X) * 4, Value);
    // Full promises every sample at its maximum; keep the promise true.
    if (Value != -1)
        Full = false;
}

TRGB TIEBitmap::GetPixelRGB(int32_t X, int32_t Y)
{
    return LoadSample<TRGB>(GetScanline(Y) + int64_t(X) * 3);
}

void TIEBitmap::SetPixelRGB(int32_t X, int32_t Y, uint32_t Value)
{
    StoreSample(GetScanline(Y) + int64_t(X) * 3, PackedToTRGB(Value));
    // The top byte of Value is masked out, as it is no part of the three stored samples.
    if ((Value & 0xFFFFFF) != 0xFFFFFF)
        Full = false;
}

// Writes through this pointer bypass the Full flag, so the caller has to keep it true. In a
// temporary-file bitmap the next GetScanline may release the row, so the pointer must not be kept
// across one.
TRGB* TIEBitmap::PixelRGBPtr(int32_t X, int32_t Y)
{
    return reinterpret_cast<TRGB*>(GetScanline(Y) + int64_t(X) * 3);
}

TRGB48 TIEBitmap::GetPixelRGB48(int32_t X, int32_t Y)
{
    return LoadSample<TRGB48>(GetScanline(Y) + int64_t(X) * 6);
}

void TIEBitmap::SetPixelRGB48(int32_t X, int32_t Y, TRGB48 Value)
{
    StoreSample(GetScanline(Y) + int64_t(X) * 6, Value);
    if (Value.r != 65535 || Value.g != 65535 || Value.b != 65535)
        Full = false;
}

// Unlike the accessors above, this one checks the format and picks the matching reader. It still
// does not check the coordinates.
TRGB TIEBitmap::GetPixelAsRGB(int32_t X, int32_t Y)
{
    switch (GetPixelFormat()) {
    case ie1g:
        return Grey(GetBitAt(GetScanline(Y), X) ? 255 : 0);
    case ie8p:
        // The stored byte is a palette index here, not a grey level.
        return GetPaletteEntry(GetPixel8(X, Y));
    case ie8g:
        return Grey(GetPixel8(X, Y));
    case ie16g:
        // Keeps the high byte: 0x1234 becomes 0x12.
        return Grey(uint8_t(GetPixel16(X, Y) >> 8));
    case ie24RGB:
        return GetPixelRGB(X, Y);
    case ie32f:
        return Grey(UnitToByte(GetPixel32f(X, Y)));
    case ieCMYK:
        return CmykToRgb(GetPixel32(X, Y));
    case ieRGB48: {
        const TRGB48 P = GetPixelRGB48(X, Y);
        // TRGB is laid out blue, green, red, hence the order. The shift undoes the widening by 257
        // that the fills use: 200 is stored as 51400, and 51400 >> 8 is 200 again.
        return TRGB{uint8_t(P.b >> 8), uint8_t(P.g >> 8), uint8_t(P.r >> 8)};
    }
    case ieCIELab:
        return CIELabToRGB(LoadSample<TCIELab>(GetScanline(Y) + int64_t(X) * 3));
    case ie32RGB:
        // The step is four bytes but only the first three are loaded; the fourth is ignored.
        return LoadSample<TRGB>(GetScanline(Y) + int64_t(X) * 4);
    default:
        return TRGB{0, 0, 0};
    }
}

// ---------------------------------------------------------------------------
// Whole-image tests: the pixel bytes of each row, padding excluded.

namespace {

// Applies ByteTest to the stored bytes, whatever the format, and stops at the first row that
// fails. A bitmap without rows passes every test.
template <typename Test>
bool EveryPixelByte(TIEBitmap& Bitmap, Test ByteTest)
{
    const int32_t Height = Bitmap.GetHeight();
    // An alignment of 8 bits gives the row length without padding: five ie24RGB pixels make 15
    // bytes, where a 32-bit aligned row has 16.
    const int64_t Bytes = RowLength(Bitmap.GetWidth(), Bitmap.GetBitCount(), 8);
    TAccessModeScope ReadOnly(&Bitmap, ieaRead);  // nothing to write back
    bool Result = true;
    for (int32_t Y = 0; Y < Height && Result; ++Y) {
        const uint8_t* Row = Bitmap.GetScanline(Y);
        Result = std::all_of(Row, Row + Bytes, ByteTest);
    }
    return Result;
}

}  // namespace

// Recomputes Full from the pixels, so it can raise the flag as well as clear it. The cost is a
// scan that runs until the first byte that is not 0xFF.
void TIEBitmap::SyncFull()
{
    Full = EveryPixelByte(*this, [](uint8_t B) { return B == 0xFF; });
}

// Tests stored bytes, not colours: an ie8p picture passes when every index is 0, whatever colour
// entry 0 holds.
bool TIEBitmap::IsAllZero()
{
    return EveryPixelByte(*this, [](uint8_t B) { return B == 0; });
}

bool IsGrayscaleBitmap(TIEBitmap* Bitmap)
{
    if (!Bitmap)
        return true;
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    // The palette alone decides and no pixel is read, so one coloured entry gives false even if no
    // pixel uses it.
    if (Format == ie8p) {
        const int32_t Count = Bitmap->GetPaletteCount();
        for (int32_t I = 0; I < Count; ++I) {
            const TRGB C = Bitmap->GetPaletteEntry(I);
            if (C.b != C.g || C.g != C.r)
                return false;
        }
        return true;
    }
    // Only these three formats are scanned pixel by pixel; the others return true without a row
    // being read.
    if (Format != ie24RGB && Format != ie32RGB && Format != ieRGB48)
        return true;

    const int32_t Width = Bitmap->GetWidth();
    const int32_t Height = Bitmap->GetHeight();
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    bool Grey = true;
    // Both loops test Grey, so the scan ends at the first pixel whose samples differ.
    for (int32_t Y = 0; Y < Height && Grey; ++Y) {
        const uint8_t* Row = Bitmap->GetScanline(Y);
        for (int32_t X = 0; X < Width && Grey; ++X) {
            if (Format == ieRGB48) {
                const TRGB48 P = LoadSample<TRGB48>(Row + int64_t(X) * 6);
                Grey = P.r == P.g && P.g == P.b;
            } else {
                // The step skips the fourth byte of ie32RGB, which takes no part in the
                // comparison.
                const uint8_t* P = Row + int64_t(X) * (Format == ie24RGB ? 3 : 4);
                Grey = P[0] == P[1] && P[1] == P[2];
            }
        }
    }
    return Grey;
}
