/*
 * Converts between device-independent bitmaps in memory and the library's bitmaps. Reading runs in
 * a fixed order: ReadDibHeader checks the header and fills a TDibLayout, PlaceDibRows finds colour
 * table, masks and rows and proves they fit the data, and ConvertDibRow then turns one row at a
 * time into 1-bit or blue-green-red pixels. Compressed layouts skip PlaceDibRows; CompressedFits
 * checks their size, and VideoDIBToBitmap decodes those that are known YUV frames. The opposite
 * direction, _CopyBitmaptoDIBEx, builds header, table and bottom-up rows in one block.
 */
#include "core/dib/dib_conversion.h"

#include <bit>
#include <cstring>
#include <new>

#include "core/bitmap/iebitmap.h"
#include "core/dib/dib_bitmap.h"
#include "core/dib/dib_layout.h"
#include "core/util/bit_helpers.h"
#include "core/util/untrusted_input.h"
#include "platform/system/rounding.h"

// Optional message hook; while it is null, Log drops its messages.
void (*IEDibLog)(const std::string& Message) = nullptr;

namespace {

// Reads byte by byte, so the address needs no alignment and the result does not depend on the
// machine's byte order.
uint32_t Le32(const uint8_t* P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

void Put32(uint8_t* P, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        P[i] = uint8_t(V >> (8 * i));
}

void Log(const std::string& Message)
{
    if (IEDibLog)
        IEDibLog(Message);
}

// A masked channel brought to 8 bits: its own shift and width, narrower
// channels widened by shifting (5 bits of 31 give 248), wider ones cut.
uint8_t MaskedChannel(uint32_t Pixel, uint32_t Mask)
{
    // A zero mask has no lowest set bit: Shift would be 32, and shifting a 32-bit value that far
    // is undefined.
    if (Mask == 0)
        return 0;
    // Mask 0x07E0 gives Shift 5 and Width 6, so a full channel of 63 becomes 252, not 255. Width
    // counts the lowest unbroken run of ones; mask bits above a gap are ignored.
    const int Shift = std::countr_zero(Mask);
    const int Width = std::countr_one(Mask >> Shift);
    // For a 32-bit wide channel, 0 - 1 wraps to all ones, which avoids the undefined shift by 32.
    const uint32_t V = (Pixel & Mask) >> Shift & ((Width >= 32 ? 0 : (uint32_t(1) << Width)) - 1);
    return Width >= 8 ? uint8_t(V >> (Width - 8)) : uint8_t(V << (8 - Width));
}

// Rounds the row up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, which take 4 words or
// 16 bytes.
int64_t RowBytesOf(int64_t Width, int32_t BitCount)
{
    return (Width * BitCount + 31) / 32 * 4;
}

// A compressed layout's frame data must hold what the header promises: the
// YUV layouts their exact size, any other the rows at the header's depth
// (a layout nothing here converts is still sized, never beyond what its data
// could fill).
bool CompressedFits(const TDibLayout& L, int64_t Length, const uint8_t* Bits, int64_t BitsLength)
{
    // Pixels come either in a separate buffer or directly behind the header; no colour table is
    // allowed for in this case.
    const int64_t Available = Bits != nullptr ? BitsLength : Length - L.HeaderSize;
    const int64_t Yuv = YuvFrameBytes(L.Compression, L.Width, L.Height);
    if (Yuv >= 0)
        return Yuv <= Available;
    // Dividing the available bytes by the height avoids a product that could overflow.
    // ReadDibHeader has already ruled out height 0.
    return Available >= 0 && L.RowBytes <= Available / L.Height;
}

}  // namespace

bool ReadDibHeader(const uint8_t* Dib, int64_t Length, TDibLayout& Layout)
{
    Layout = TDibLayout{};
    if (Dib == nullptr || Length < 40)
        return false;
    Layout.HeaderSize = Le32(Dib);
    const int32_t Width = int32_t(Le32(Dib + 4));
    const int32_t Height = int32_t(Le32(Dib + 8));
    Layout.BitCount = Dib[14] | Dib[15] << 8;
    Layout.Compression = Le32(Dib + 16);
    // Later reads at fixed offsets below 40 rely on these bounds. INT32_MIN is refused because its
    // positive counterpart does not fit the 32-bit heights passed on to the allocators.
    if (Layout.HeaderSize < 40 || Layout.HeaderSize > Length || Width <= 0 || Height == 0 || Height == INT32_MIN ||
        Layout.BitCount < 1 || Layout.BitCount > 32)
        return false;
    Layout.Width = Width;
    Layout.SignedHeight = Height;
    Layout.TopDown = Height < 0;
    Layout.Height = Height < 0 ? -int64_t(Height) : Height;
    Layout.RowBytes = RowBytesOf(Layout.Width, Layout.BitCount);
    return true;
}

// Needs a layout that ReadDibHeader accepted. After tracks where the rows would start behind
// header, table and masks; table and masks are taken from Dib even when the rows come from Bits.
bool PlaceDibRows(const uint8_t* Dib, int64_t Length, const uint8_t* Bits, int64_t BitsLength, TDibLayout& Layout)
{
    int64_t After = Layout.HeaderSize;
    const int32_t B = Layout.BitCount;
    if (B <= 8) {
        const int64_t Used = Le32(Dib + 32);
        // A count of 0 means a full table: 8 bits give 256 entries or 1024 bytes, so behind a
        // 40-byte header the rows start at 1064. The count is held in 64 bits, so a huge one
        // cannot wrap and is caught by the check of After below.
        Layout.TableEntries = Used != 0 ? Used : int64_t(1) << B;
        Layout.Table = Dib + Layout.HeaderSize;
        After += Layout.TableEntries * 4;
    } else if (Layout.Compression == BI_BITFIELDS && (B == 16 || B == 32)) {
        // A longer header holds the masks itself; the 40-byte one has them
        // right behind it.
        const int64_t At = Layout.HeaderSize >= 52 ? 40 : Layout.HeaderSize;
        if (At + 12 > Length)
            return false;
        for (int i = 0; i < 3; ++i)
            Layout.Masks[i] = Le32(Dib + At + 4 * i);
        if (Layout.HeaderSize < 52)
            After += 12;
    } else if (B == 16) {
        // Masks are kept in the order red, green, blue; ConvertDibRow reads them backwards to
        // write blue first.
        Layout.Masks[0] = 0x7C00, Layout.Masks[1] = 0x03E0, Layout.Masks[2] = 0x001F;
    } else {
        Layout.Masks[0] = 0xFF0000, Layout.Masks[1] = 0xFF00, Layout.Masks[2] = 0xFF;
    }
    if (After > Length)
        return false;
    const uint8_t* Rows = Bits != nullptr ? Bits : Dib + After;
    const int64_t Available = Bits != nullptr ? BitsLength : Length - After;
    if (Available < 0 || Layout.RowBytes > Available / Layout.Height)
        return false;
    Layout.Rows = Rows;
    return true;
}

// On false the callers still size their bitmap and return the depth, but no rows go through
// ConvertDibRow.
bool DibRowsConvert(const TDibLayout& Layout)
{
    const uint32_t K = Layout.Compression;
    switch (Layout.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
        return K <= 3;
    case 24:
        return K == BI_RGB;
    case 32:
        return K == BI_RGB || K == BI_BITFIELDS;
    default:
        return false;
    }
}

// Compares the sums of the two table entries: white first gives 765 > 0, so the bits must be
// flipped to make 1 mean white. A missing entry counts as black, and equal entries leave the bits
// alone.
bool DibBilevelInverted(const TDibLayout& Layout)
{
    auto Brightness = [&](int64_t Index) {
        if (Layout.Table == nullptr || Index >= Layout.TableEntries)
            return 0;
        const uint8_t* E = Layout.Table + 4 * Index;
        return E[0] + E[1] + E[2];
    };
    return Brightness(0) > Brightness(1);
}

void ConvertDibRow(const TDibLayout& Layout, const uint8_t* Source, uint8_t* Dest, bool Invert)
{
    const int64_t W = Layout.Width;
    switch (Layout.BitCount) {
    case 1: {
        // Copies only the bytes that hold pixels, 2 for a width of 10. Inverting works on whole
        // bytes, so the unused bits at the end of the last one flip too.
        const int64_t Bytes = (W + 7) / 8;
        std::memcpy(Dest, Source, size_t(Bytes));
        if (Invert)
            InvertBytes(Dest, Bytes);
        return;
    }
    case 4:
    case 8:
        for (int64_t X = 0; X < W; ++X) {
            // At 4 bits the left pixel of each pair sits in the high half of the byte: X = 0 takes
            // the upper four bits of byte 0, X = 1 the lower four.
            const int64_t Index =
                Layout.BitCount == 8 ? Source[X] : (X & 1) ? Source[X / 2] & 15 : Source[X / 2] >> 4;
            uint8_t* D = Dest + 3 * X;
            // Table entries are blue, green, red and a spare byte, so the first three copy
            // straight over. An index past the table turns black instead of reading beyond it.
            if (Index < Layout.TableEntries)
                std::memcpy(D, Layout.Table + 4 * Index, 3);
            else
                D[0] = D[1] = D[2] = 0;
        }
        return;
    case 24:
        std::memcpy(Dest, Source, size_t(3 * W));
        return;
    case 16:
    case 32:
        for (int64_t X = 0; X < W; ++X) {
            const uint32_t P = Layout.BitCount == 16 ? uint32_t(Source[2 * X] | Source[2 * X + 1] << 8)
                                                     : Le32(Source + 4 * X);
            uint8_t* D = Dest + 3 * X;
            D[0] = MaskedChannel(P, Layout.Masks[2]);
            D[1] = MaskedChannel(P, Layout.Masks[1]);
            D[2] = MaskedChannel(P, Layout.Masks[0]);
        }
        return;
    default:
        return;
    }
}

std::vector<uint8_t> _CopyBitmaptoDIBEx(TIEBitmap* Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                        int32_t DpiX, int32_t DpiY)
{
    std::vector<uint8_t> Out;
    Log("_CopyBitmaptoDIBEx: begin");
    if (Bitmap == nullptr || Bitmap->IsEmpty())
        return Out;
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Format != ie1g && Format != ie8p && Format != ie8g && Format != ie24RGB) {
        Log("_CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit and recurse");
        // The copy is ie24RGB, so the recursion goes one level deep. The rectangle is passed on
        // unchanged because the copy has the same size.
        TIEBitmap Copy;
        if (!Copy.Allocate(Bitmap->GetWidth(), Bitmap->GetHeight(), ie24RGB))
            return Out;
        Copy.ConvertPixelFormat(Bitmap);
        return _CopyBitmaptoDIBEx(&Copy, X1, Y1, X2, Y2, DpiX, DpiY);
    }
    // Zero for X2 or Y2 stands for the full width or height, so it must be replaced before the
    // range check, which would otherwise reject it.
    if (X2 == 0)
        X2 = Bitmap->GetWidth();
    if (Y2 == 0)
        Y2 = Bitmap->GetHeight();
    if (X1 < 0 || Y1 < 0 || X2 <= X1 || Y2 <= Y1 || X2 > Bitmap->GetWidth() || Y2 > Bitmap->GetHeight())
        return Out;
    const int32_t W = X2 - X1, H = Y2 - Y1;
    const int32_t Bits = Format == ie1g ? 1 : Format == ie24RGB ? 24 : 8;
    const int64_t RowBytes = RowBytesOf(W, Bits);
    const int64_t TableBytes = Format == ie1g ? 8 : Format == ie24RGB ? 0 : 1024;
    // A 10 x 2 area at 24 bits needs 40 + 0 + 32 * 2 + 4 = 108 bytes; the last 4 stay zero behind
    // the rows.
    const int64_t Size = 40 + TableBytes + RowBytes * H + 4;
    Log("_CopyBitmaptoDIBEx: allocate " + std::to_string(Size) + " bytes");
    try {
        Out.assign(size_t(Size), 0);
    } catch (const std::bad_alloc&) {
        Out.clear();
        return Out;
    }
    uint8_t* P = Out.data();
    // Only non-zero header fields are written; the block was zero-filled, so compression, for one,
    // already reads as uncompressed. The positive height announces bottom-up rows, which the copy
    // loop must then deliver.
    Put32(P, 40);
    Put32(P + 4, uint32_t(W));
    Put32(P + 8, uint32_t(H));
    P[12] = 1;
    P[14] = uint8_t(Bits);
    // Dots per inch become dots per metre, cut to whole numbers: 300 gives 11811.
    Put32(P + 24, uint32_t(Trunc(DpiX * 39.3700787)));
    Put32(P + 28, uint32_t(Trunc(DpiY * 39.3700787)));
    uint8_t* Table = P + 40;
    uint8_t* Row = Table + TableBytes;
    if (Format == ie1g) {
        Log("_CopyBitmaptoDIBEx: ie1g");
        // Entry 0 stays black from the zero fill and entry 1 becomes white, matching the meaning
        // of ie1g bits.
        std::memset(Table + 4, 255, 4);
    } else if (Format != ie24RGB) {
        Log("_CopyBitmaptoDIBEx: ie8g or ie8p");
        for (int32_t i = 0; i < 256; ++i) {
            const TRGB C = Format == ie8p ? Bitmap->GetPaletteEntry(i) : TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
            Table[4 * i] = C.b, Table[4 * i + 1] = C.g, Table[4 * i + 2] = C.r;
        }
    } else {
        Log("_CopyBitmaptoDIBEx: ie24RGB");
    }
    const int64_t SourceRowBytes = Bitmap->GetRowLen();
    // Runs from the lowest wanted row upwards while Row moves forward. X1 may fall inside a byte
    // of a 1-bit row, hence the bitwise copy there.
    for (int32_t Y = Y2 - 1; Y >= Y1; --Y, Row += RowBytes) {
        const uint8_t* Source = Bitmap->GetScanline(Y);
        if (Format == ie1g)
            CopyBits(Row, Source, 0, X1, W, SourceRowBytes);
        else if (Format == ie24RGB)
            std::memcpy(Row, Source + 3 * int64_t(X1), size_t(3 * int64_t(W)));
        else
            std::memcpy(Row, Source + X1, size_t(W));
    }
    return Out;
}

int32_t DIBToDibbitmap(const uint8_t* Dib, int64_t Length, TIEDibbitmap* Dest, const uint8_t* Bits,
                       int64_t BitsLength)
{
    if (Dest == nullptr)
        return 0;
    TDibLayout L;
    // The size is checked at 24 bits per pixel, the deepest format written here, whatever the
    // depth of the source.
    if (!ReadDibHeader(Dib, Length, L) || IECheckedImageBytes(L.Width, L.Height, 24) < 0) {
        Dest->FreeBits();
        return 0;
    }
    const bool Uncompressed = L.Compression <= BI_BITFIELDS;
    if (Uncompressed ? !PlaceDibRows(Dib, Length, Bits, BitsLength, L) : !CompressedFits(L, Length, Bits, BitsLength)) {
        Dest->FreeBits();
        return 0;
    }
    // One-bit sources stay at 1 bit and all others widen to 24, which is what ConvertDibRow
    // writes. On failure AllocateBits has already emptied Dest.
    if (!Dest->AllocateBits(int32_t(L.Width), int32_t(L.Height), L.BitCount == 1 ? 1 : 24))
        return 0;
    if (Uncompressed && DibRowsConvert(L)) {
        const bool Invert = L.BitCount == 1 && DibBilevelInverted(L);
        for (int64_t Y = 0; Y < L.Height; ++Y)
            ConvertDibRow(L, L.Rows + Y * L.RowBytes,
                          Dest->GetScanline(int32_t(L.TopDown ? Y : L.Height - 1 - Y)), Invert);
    }
    return L.BitCount;
}

int32_t VideoDIBToBitmap(const uint8_t* Dib, int64_t Length, TIEBitmap* Bitmap, const uint8_t* Bits,
                         int64_t BitsLength)
{
    if (Bitmap == nullptr)
        return 0;
    TDibLayout L;
    // Every failure after the null check empties the bitmap and answers 0, so no earlier picture
    // is left to be mistaken for this one.
    const auto Refuse = [&] {
        Bitmap->FreeImage(true);
        return 0;
    };
    if (!ReadDibHeader(Dib, Length, L) || IECheckedImageBytes(L.Width, L.Height, 24) < 0)
        return Refuse();
    const bool Uncompressed = L.Compression <= BI_BITFIELDS;
    // Stays -1 for uncompressed input, which keeps a depth that has no row conversion out of the
    // YUV branch below.
    int64_t YuvBytes = -1;
    const uint8_t* YuvData = Bits != nullptr ? Bits : Dib + L.HeaderSize;
    if (Uncompressed) {
        if (!PlaceDibRows(Dib, Length, Bits, BitsLength, L))
            return Refuse();
    } else {
        if (!CompressedFits(L, Length, Bits, BitsLength))
            return Refuse();
        YuvBytes = YuvFrameBytes(L.Compression, L.Width, L.Height);
    }
    // Only uncompressed 1-bit data can be copied as bits; a compressed layout gets 24-bit pixels
    // even if its header says 1.
    if (!Bitmap->Allocate(int32_t(L.Width), int32_t(L.Height), L.BitCount == 1 && Uncompressed ? ie1g : ie24RGB))
        return Refuse();
    const uint8_t SavedMode = Bitmap->AccessMode;
    Bitmap->AccessMode = ieaWrite;
    if (Uncompressed && DibRowsConvert(L)) {
        const bool Invert = L.BitCount == 1 && DibBilevelInverted(L);
        for (int64_t Y = 0; Y < L.Height; ++Y)
            ConvertDibRow(L, L.Rows + Y * L.RowBytes,
                          Bitmap->GetScanline(int32_t(L.TopDown ? Y : L.Height - 1 - Y)), Invert);
    } else if (YuvBytes >= 0) {
        // YUV frames are stored first row first; two codes say so by a
        // negative height instead.
        const bool NegativeMeansTop =
            L.Compression == IEFourCC("Y41P") || L.Compression == IEFourCC("cyuv");
        // A height of +480 thus means top row first for most YUV codes but bottom row first for
        // Y41P and cyuv.
        const bool TopRowFirst = NegativeMeansTop ? L.SignedHeight < 0 : L.SignedHeight > 0;
        ConvertYuvFrame(L.Compression, YuvData, int32_t(L.Width), int32_t(L.Height), TopRowFirst, Bitmap);
    }
    Bitmap->AccessMode = SavedMode;
    return L.BitCount;
}
