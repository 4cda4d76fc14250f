// The raw record "TIEBITMAPRAW": a bitmap written as its own row layout, so
// that saving and restoring a layer costs one copy per row. Layout, all
// integers little-endian and packed:
//
//   "TIEBITMAPRAW"  version (int32, 0)  palette count N (int32)
//   N x (blue, green, red)
//   width, height (int32)  pixel format (byte)  full (byte)
//   palette used (int32)  display range min, max (double)
//   channel offsets (4 x int32)  adjust flag (byte)  contrast (int32)
//   row alignment in bits (int32)
//   height rows of RowLength(width, bits, alignment) bytes, row 0 first
//   has alpha (byte); with alpha: height alpha rows of RowLength(width, 8,
//   32) bytes, row 0 first, then the alpha channel's full flag (byte)
//
// Records come from layer files a user opens, so the reader trusts nothing:
// the header is checked whole before the bitmap is touched, and no block is
// allocated for more bytes than the stream holds.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/streams/iestreams.h"
#include "core/util/numeric_routines.h"
#include "core/util/untrusted_input.h"

namespace {

constexpr char RawSignature[12] = {'T', 'I', 'E', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
constexpr int32_t RawVersion = 0;
constexpr int32_t RawMaxPalette = 256;
// Bytes between the palette and the rows.
constexpr int64_t RawFixedPart = 55;
// Alignments a bitmap can have: whole bytes, and no wider than a cache line,
// so that a record cannot make one row of a pixel megabytes long.
constexpr int32_t RawMaxAlignment = 512;
// The alpha channel's rows are always 32-bit aligned in the record.
constexpr int32_t AlphaAlignment = 32;

void PutI32(std::vector<uint8_t>& Out, int32_t Value)
{
    const uint32_t V = uint32_t(Value);
    for (int Shift = 0; Shift < 32; Shift += 8)
        Out.push_back(uint8_t(V >> Shift));
}

void PutF64(std::vector<uint8_t>& Out, double Value)
{
    uint64_t V;
    std::memcpy(&V, &Value, sizeof V);
    for (int Shift = 0; Shift < 64; Shift += 8)
        Out.push_back(uint8_t(V >> Shift));
}

int32_t GetI32(const uint8_t* P)
{
    return int32_t(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24);
}

double GetF64(const uint8_t* P)
{
    uint64_t V = 0;
    for (int i = 7; i >= 0; --i)
        V = V << 8 | P[i];
    double Value;
    std::memcpy(&Value, &V, sizeof Value);
    return Value;
}

// Where the record's bytes go: a running copy into the caller's block, or
// exact writes to the stream.
class TRawSink {
public:
    TRawSink(void* Buffer, TStream* Stream) : FBuffer(static_cast<uint8_t*>(Buffer)), FStream(Stream) {}

    void Put(const void* Data, int64_t Count)
    {
        if (Count <= 0)
            return;
        if (FBuffer) {
            std::memcpy(FBuffer, Data, size_t(Count));
            FBuffer += Count;
        } else {
            FStream->WriteBuffer(Data, Count);
        }
    }

    // Makes the stream hold Count more bytes from its position, so that a
    // file grows once rather than row by row. A stream that cannot grow is
    // left as it is; the writes that follow will say whether it can take
    // the bytes. The position stays where it was (a handle stream's
    // SetSize moves it).
    void Presize(int64_t Count)
    {
        if (!FStream || Count <= 0)
            return;
        const int64_t Position = FStream->GetPosition();
        try {
            if (FStream->GetSize() < Position + Count)
                FStream->SetSize(Position + Count);
        } catch (const std::exception&) {
            // growing is only a courtesy
        }
        if (FStream->GetPosition() != Position)
            FStream->SetPosition(Position);
    }

private:
    uint8_t* FBuffer;
    TStream* FStream;
};

// The record's fixed fields, as read and checked.
struct TRawHeader {
    int32_t PaletteCount = 0;
    TRGB Palette[RawMaxPalette] = {};
    int32_t Width = 0;
    int32_t Height = 0;
    TIEPixelFormat PixelFormat = ieEmptyFormat;
    bool Full = false;
    int32_t PaletteUsed = 0;
    double DisplayRangeMin = 0;
    double DisplayRangeMax = 0;
    int32_t ChannelOffsets[4] = {};
    bool AdjustFlag = false;
    int32_t Contrast = 0;
    int32_t RowAlignment = 32;
    int64_t RowLen = 0;    // bytes of one stored row
    int64_t RowBytes = 0;  // bytes of all stored rows
};

bool ReadFlag(uint8_t Byte, bool& Flag)
{
    Flag = Byte == 1;
    return Byte <= 1;
}

// Reads and checks everything up to the rows. False when the record is not
// one, a field is out of range, or the stream does not hold the header.
bool ReadRawHeader(TStream* Stream, TRawHeader& H)
{
    uint8_t Lead[20];
    if (!IEReadChecked(Stream, Lead, 12) || std::memcmp(Lead, RawSignature, 12) != 0)
        return false;
    if (!IEReadChecked(Stream, Lead + 12, 8))
        return false;
    if (GetI32(Lead + 12) < 0)
        return false;  // every version from 0 up shares this layout
    H.PaletteCount = GetI32(Lead + 16);
    if (H.PaletteCount < 0 || H.PaletteCount > RawMaxPalette)
        return false;
    if (!IEReadChecked(Stream, H.Palette, int64_t(H.PaletteCount) * 3))
        return false;

    uint8_t F[RawFixedPart];
    if (!IEReadChecked(Stream, F, RawFixedPart))
        return false;
    H.Width = GetI32(F + 0);
    H.Height = GetI32(F + 4);
    if (F[8] >= IEPixelFormatCount)
        return false;
    H.PixelFormat = TIEPixelFormat(F[8]);
    if (!ReadFlag(F[9], H.Full))
        return false;
    H.PaletteUsed = GetI32(F + 10);
    H.DisplayRangeMin = GetF64(F + 14);
    H.DisplayRangeMax = GetF64(F + 22);
    if (!std::isfinite(H.DisplayRangeMin) || !std::isfinite(H.DisplayRangeMax))
        return false;
    for (int i = 0; i < 4; ++i)
        H.ChannelOffsets[i] = GetI32(F + 30 + 4 * i);
    if (!ReadFlag(F[46], H.AdjustFlag))
        return false;
    H.Contrast = GetI32(F + 47);
    H.RowAlignment = GetI32(F + 51);
    if (H.RowAlignment < 8 || H.RowAlignment > RawMaxAlignment || H.RowAlignment % 8 != 0)
        return false;

    if (H.Width < 0 || H.Height < 0)
        return false;
    if (H.Width == 0 || H.Height == 0)
        return true;  // the record of an empty bitmap: no rows
    const int32_t Bits = BitCountOf(H.PixelFormat);
    if (Bits == 0 || IECheckedImageBytes(H.Width, H.Height, Bits) < 0)
        return false;
    H.RowLen = RowLength(H.Width, Bits, H.RowAlignment);
    if (H.RowLen < 1 || H.RowLen > INT32_MAX || H.Height > IEMaxBitmapBytes / H.RowLen)
        return false;
    H.RowBytes = H.RowLen * H.Height;
    return true;
}

// Makes sure Count bytes and the Extra bytes after them are there before
// anything is allocated for them. A stream that knows its size must hold
// them; one that cannot tell (an inflate stream) has them read into Staged
// first, which grows only with bytes that arrive.
bool SecureData(TStream* Stream, int64_t Count, int64_t Extra, std::vector<uint8_t>& Staged)
{
    const int64_t Remaining = IEStreamRemaining(Stream);
    if (Remaining == IEUnknownRemaining)
        return IEReadBlockChecked(Stream, Count + Extra, Staged);
    Staged.clear();
    return Count + Extra <= Remaining;
}

// The byte after Count secured bytes: from Staged when they were staged.
bool ReadByteAfter(TStream* Stream, const std::vector<uint8_t>& Staged, int64_t Count, uint8_t& Byte)
{
    if (Staged.empty())
        return IEReadChecked(Stream, &Byte, 1);
    if (int64_t(Staged.size()) <= Count)
        return false;
    Byte = Staged[size_t(Count)];
    return true;
}

// Fills Rows rows of Bitmap with RecordRowLen bytes each, from Staged when
// it holds them, else from the stream. Each row takes as many bytes as both
// row lengths have; the rest of a longer bitmap row is zero.
bool ReadRows(TStream* Stream, const std::vector<uint8_t>& Staged, TIEBitmap& Bitmap, int32_t Rows,
              int64_t RecordRowLen)
{
    TAccessModeScope WriteOnly(&Bitmap, ieaWrite);
    const int64_t BitmapRowLen = Bitmap.GetRowLen();
    const int64_t Common = std::min(BitmapRowLen, RecordRowLen);
    std::vector<uint8_t> Spare;
    if (Staged.empty() && RecordRowLen > BitmapRowLen)
        Spare.resize(size_t(RecordRowLen));
    for (int32_t Y = 0; Y < Rows; ++Y) {
        uint8_t* Row = Bitmap.GetScanline(Y);
        if (!Staged.empty()) {
            std::memcpy(Row, Staged.data() + int64_t(Y) * RecordRowLen, size_t(Common));
        } else if (Spare.empty()) {
            if (Stream->Read(Row, RecordRowLen) != RecordRowLen)
                return false;
        } else {
            if (Stream->Read(Spare.data(), RecordRowLen) != RecordRowLen)
                return false;
            std::memcpy(Row, Spare.data(), size_t(Common));
        }
        if (BitmapRowLen > Common)
            std::memset(Row + Common, 0, size_t(BitmapRowLen - Common));
    }
    return true;
}

}  // namespace

void TIEBitmap::SaveRawToStream(void* Buffer, TStream* Stream)
{
    if (!Buffer && !Stream)
        return;
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    const TIEPixelFormat Format = GetPixelFormat();
    const bool Empty = IsEmpty();
    const int32_t Rows = Empty ? 0 : H;
    // The rows as the stored alignment says, so that the record always
    // agrees with itself (a platform bitmap keeps its own 32-bit rows).
    const int64_t RecordRowLen = Empty ? 0 : RowLength(W, BitCountOf(Format), RowAlignment);

    const int32_t N = Palette ? std::clamp(PaletteCount, 0, RawMaxPalette) : 0;
    std::vector<uint8_t> Head(RawSignature, RawSignature + 12);
    Head.reserve(size_t(20 + 3 * N + RawFixedPart));
    PutI32(Head, RawVersion);
    PutI32(Head, N);
    for (int32_t i = 0; i < N; ++i) {
        Head.push_back(Palette[i].b);
        Head.push_back(Palette[i].g);
        Head.push_back(Palette[i].r);
    }
    PutI32(Head, W);
    PutI32(Head, H);
    Head.push_back(uint8_t(Format));
    Head.push_back(Full ? 1 : 0);
    PutI32(Head, PaletteUsed);
    PutF64(Head, DisplayRangeMin);
    PutF64(Head, DisplayRangeMax);
    for (int32_t Offset : ChannelOffsets)
        PutI32(Head, Offset);
    Head.push_back(AdjustFlag ? 1 : 0);
    PutI32(Head, Contrast);
    PutI32(Head, RowAlignment);

    TRawSink Sink(Buffer, Stream);
    Sink.Put(Head.data(), int64_t(Head.size()));
    Sink.Presize(RecordRowLen * Rows);

    {
        // Saving changes nothing: temporary-file rows are not written back.
        TAccessModeScope ReadOnly(this, ieaRead);
        const int64_t Common = std::min<int64_t>(RecordRowLen, Empty ? 0 : GetRowLen());
        std::vector<uint8_t> Padded;
        if (Common < RecordRowLen)
            Padded.assign(size_t(RecordRowLen), 0);
        for (int32_t Y = 0; Y < Rows; ++Y) {
            const uint8_t* Row = GetScanline(Y);
            if (Padded.empty()) {
                Sink.Put(Row, RecordRowLen);
            } else {
                std::memcpy(Padded.data(), Row, size_t(Common));
                Sink.Put(Padded.data(), RecordRowLen);
            }
        }
    }

    TIEBitmap* Alpha = Empty ? nullptr : AlphaChannel;
    const uint8_t HasAlpha = Alpha ? 1 : 0;
    Sink.Put(&HasAlpha, 1);
    if (!Alpha)
        return;
    const int64_t AlphaRowLen = RowLength(W, 8, AlphaAlignment);
    Sink.Presize(AlphaRowLen * H + 1);
    {
        TAccessModeScope ReadOnly(Alpha, ieaRead);
        const int32_t AlphaRows = std::min(H, Alpha->GetHeight());
        const int64_t Common = std::min<int64_t>(AlphaRowLen, Alpha->GetRowLen());
        // An alpha channel has its owner's size; should one not, only what
        // both have is copied and the rest is zero.
        std::vector<uint8_t> Row(size_t(AlphaRowLen), 0);
        for (int32_t Y = 0; Y < H; ++Y) {
            if (Y < AlphaRows)
                std::memcpy(Row.data(), Alpha->GetScanline(Y), size_t(Common));
            else
                std::fill(Row.begin(), Row.end(), uint8_t(0));
            Sink.Put(Row.data(), AlphaRowLen);
        }
    }
    const uint8_t AlphaFull = Alpha->Full ? 1 : 0;
    Sink.Put(&AlphaFull, 1);
}

bool TIEBitmap::LoadRawFromStream(const void* Buffer, int64_t BufferSize, TStream* Stream)
{
    std::unique_ptr<TIEMemStream> Block;
    TRawHeader H;
    std::vector<uint8_t> Staged;
    try {
        if (Buffer) {
            Block = std::make_unique<TIEMemStream>(Buffer, BufferSize);
            Stream = Block.get();
        }
        if (!Stream)
            return false;
        // Everything up to the allocation leaves the bitmap as it was.
        if (!ReadRawHeader(Stream, H))
            return false;
        if (H.RowBytes > 0 && !SecureData(Stream, H.RowBytes, 1, Staged))
            return false;
    } catch (const std::exception&) {
        return false;
    }

    try {
        // The old storage goes first, so that a new alignment does not copy
        // pixels that are about to be replaced.
        if (RowAlignment != H.RowAlignment) {
            FreeImage(true);
            SetRowAlignment(H.RowAlignment);
        }
        if (H.RowBytes == 0) {
            FreeImage(true);
            PixelFormat = H.PixelFormat;
        } else if (!Allocate(H.Width, H.Height, H.PixelFormat) || GetPixelFormat() != H.PixelFormat ||
                   GetWidth() != H.Width || GetHeight() != H.Height) {
            FreeImage(true);
            return false;
        }

        // Palette: the entries read; an ie8p picture keeps all 256 slots, so
        // that every index names an entry (those past N are black).
        if (H.RowBytes > 0 && (H.PaletteCount > 0 || PixelFormat == ie8p)) {
            auto* NewPalette = static_cast<TRGB*>(std::calloc(RawMaxPalette, sizeof(TRGB)));
            if (!NewPalette) {
                FreeImage(true);
                return false;
            }
            std::memcpy(NewPalette, H.Palette, size_t(H.PaletteCount) * sizeof(TRGB));
            FreePalette();
            Palette = NewPalette;
            PaletteCount = PixelFormat == ie8p ? RawMaxPalette : H.PaletteCount;
        } else {
            FreePalette();
        }
        if (Palette)
            UpdateVclPalette();

        PaletteUsed = H.PaletteUsed;
        DisplayRangeMin = H.DisplayRangeMin;
        DisplayRangeMax = H.DisplayRangeMax;
        std::memcpy(ChannelOffsets, H.ChannelOffsets, sizeof ChannelOffsets);
        AdjustFlag = H.AdjustFlag;
        Contrast = H.Contrast;

        const int32_t Rows = H.RowBytes > 0 ? H.Height : 0;
        uint8_t HasAlpha = 0;
        bool Ok = ReadRows(Stream, Staged, *this, Rows, H.RowLen) &&
                  ReadByteAfter(Stream, Staged, H.RowBytes, HasAlpha) && HasAlpha <= 1;
        Staged = std::vector<uint8_t>();
        if (Ok && HasAlpha == 1 && Rows > 0) {
            const int64_t AlphaRowLen = RowLength(H.Width, 8, AlphaAlignment);
            const int64_t AlphaBytes = AlphaRowLen * H.Height;
            TIEBitmap* Alpha = nullptr;
            uint8_t AlphaFull = 0;
            Ok = SecureData(Stream, AlphaBytes, 1, Staged) && (Alpha = GetAlphaChannel()) != nullptr &&
                 !Alpha->IsEmpty() && Alpha->GetWidth() == H.Width && Alpha->GetHeight() == H.Height &&
                 ReadRows(Stream, Staged, *Alpha, H.Height, AlphaRowLen) &&
                 ReadByteAfter(Stream, Staged, AlphaBytes, AlphaFull) && ReadFlag(AlphaFull, Alpha->Full);
        } else if (Ok && HasAlpha == 1) {
            // An empty picture has no alpha rows, only the flag.
            uint8_t AlphaFull = 0;
            Ok = IEReadChecked(Stream, &AlphaFull, 1) && AlphaFull <= 1;
            delete AlphaChannel;
            AlphaChannel = nullptr;
        } else if (Ok) {
            delete AlphaChannel;
            AlphaChannel = nullptr;
        }
        if (!Ok) {
            FreeImage(true);
            return false;
        }
        Full = H.Full;
        return true;
    } catch (const std::exception&) {
        FreeImage(true);
        return false;
    }
}
