// The headerless raw reader: binary rows, decimal or hexadecimal text,
// interleaved or one plane per channel, through a read-ahead buffer whose
// origin is the stream's position at the call.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/util/number_text.h"
#include "core/util/numeric_routines.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "io/raw/rawpixels.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"

namespace {

// Text input is fetched one byte per Read call, so this buffer keeps each character from becoming
// a read of the source.
constexpr int32_t ReadAheadBytes = 8192;
// Digits of one text sample at most; a longer run starts the next sample.
constexpr size_t MaxSampleDigits = 34;

// How one sample lies in memory. Run picks it once from the pixel format, and storing, zeroing and
// sample size all follow it.
enum class TSampleKind { Bit, Byte, Word, Float };

// One text sample as the value StrToIntDef gives: 0 when it does not fit a
// signed 32-bit number (hexadecimal: 32 bits).
uint32_t TextValue(const std::string& Digits, bool Hex)
{
    // The 64-bit total is checked after each digit, so it is at most 32 bits wide before the next
    // multiplication and cannot wrap. Decimal "2147483648" passes the limit at its last digit and
    // gives 0, while hexadecimal "FFFFFFFF" is kept.
    uint64_t Value = 0;
    for (char C : Digits) {
        // Relies on IsDigit having let through only 0-9 and upper-case A-F: 'B' gives 66 - 65 + 10
        // = 11.
        const uint32_t Digit = C <= '9' ? uint32_t(C - '0') : uint32_t(C - 'A' + 10);
        Value = Value * (Hex ? 16 : 10) + Digit;
        if (Value > (Hex ? 0xFFFFFFFFull : 0x7FFFFFFFull))
            return 0;
    }
    return uint32_t(Value);
}

// Serves one read of one bitmap. Run settles the layout and hands over to ReadInterleaved or
// ReadPlanes. When the data end early, both zero what was not reached, set the abort flag and
// return false.
class TRawPixelsReader {
public:
    TRawPixelsReader(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
        : FSource(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress)
    {
    }

    void Run()
    {
        // Must come first, since everything below asks the bitmap for its format, size or rows.
        if (FBitmap == nullptr || FBitmap->IsEmpty())
            return Abort();
        FFormat = FBitmap->GetPixelFormat();
        FWidth = FBitmap->GetWidth();
        FHeight = FBitmap->GetHeight();
        switch (FFormat) {
        case ie1g: FKind = TSampleKind::Bit; break;
        case ie8p: case ie8g: case ie24RGB: case ieCMYK: FKind = TSampleKind::Byte; break;
        case ie16g: case ieRGB48: FKind = TSampleKind::Word; break;
        case ie32f: FKind = TSampleKind::Float; break;
        default: return Abort();  // no sample layout is defined for it
        }
        FChannels = ChannelsOf(FFormat);
        // Any format code other than 1 or 2 is read as binary.
        FText = FParams.RawPixelsDataFormat == 1 || FParams.RawPixelsDataFormat == 2;
        FHex = FParams.RawPixelsDataFormat == 2;
        if (FHex && FKind == TSampleKind::Float)
            return Abort();  // hexadecimal floats: format unsupported
        // Rows are padded to whole bytes at least, so 0, negative values and 1 to 7 all become 8.
        FAlign = FParams.RawPixelsRowAlign < 8 ? 8 : FParams.RawPixelsRowAlign;

        // FStream borrows this local buffer, so the reading methods may be called only while Run
        // is active.
        TIEBufferedReadStream Buffer(FSource, ReadAheadBytes, true);
        FStream = &Buffer;
        IEProgressBegin(FProgress, FHeight);
        // A negative header size counts as no header.
        const int64_t Skip = std::max<int32_t>(FParams.RawPixelsHeaderSize, 0);
        if (Skip > FStream->GetSize()) {
            // The samples start past the end, so the whole bitmap is cleared before the abort.
            ZeroRowsFrom(0, 0);
            return Abort();
        }
        FStream->Seek(Skip, soFromBeginning);

        // The plane option is ignored for formats outside this list, which are then read
        // interleaved.
        const bool Planar = FParams.RawPixelsPlanes == 1 &&
                            (FFormat == ie24RGB || FFormat == ieCMYK || FFormat == ieRGB48);
        // The channel exchange needs a complete picture, so a short or cancelled read skips it.
        // ieCMYK is never exchanged.
        const bool Whole = Planar ? ReadPlanes() : ReadInterleaved();
        if (Whole && FParams.RawPixelsChannelOrder == 0 && (FFormat == ie24RGB || FFormat == ieRGB48))
            SwapFirstAndThird();
        FStream = nullptr;
    }

private:
    void Abort() { IEProgressAbort(FProgress); }

    // Gives 1 for Bit too, although such samples are packed eight to a byte. Callers must handle
    // Bit themselves, as ZeroTextRowFrom does; ReadPlanes never meets it, because ie1g is not read
    // by planes.
    int32_t SampleBytes() const
    {
        return FKind == TSampleKind::Word ? 2 : FKind == TSampleKind::Float ? 4 : 1;
    }

    // Interleaved rows from the top. False when the data ended first.
    bool ReadInterleaved()
    {
        // Bytes of one padded data row: 5 pixels of ie24RGB are 120 bits, which an alignment of 32
        // pads to 128 bits, or 16 bytes.
        const int64_t DataRow = RowLength(FWidth, FBitmap->GetBitCount(), FAlign);
        const int64_t BitmapRow = FBitmap->GetRowLen();
        // The two row lengths can differ, so only the shorter is read. This keeps a long data row
        // from running past the bitmap's row.
        const int64_t Used = std::min(BitmapRow, DataRow);
        // -1 makes the first row report even though its percent is 0; later rows report only when
        // the whole percent changes.
        int32_t LastPercent = -1;
        for (int32_t y = 0; y < FHeight; ++y) {
            if (IEProgressAborting(FProgress))
                return false;
            uint8_t* Row = FBitmap->GetScanline(y);
            if (FText) {
                // Text has no row padding: samples simply follow each other, so the alignment
                // plays no part here.
                const int64_t Samples = int64_t(FWidth) * FChannels;
                for (int64_t i = 0; i < Samples; ++i) {
                    if (!ReadTextSample(Row, i)) {
                        ZeroTextRowFrom(Row, i);
                        ZeroRowsFrom(y + 1, 0);
                        Abort();
                        return false;
                    }
                }
            } else {
                const int64_t Got = FStream->Read(Row, Used);
                // The bytes that did arrive stay in the row and clearing starts right behind them.
                // A negative result counts as none.
                if (Got < Used) {
                    ZeroRowsFrom(y, std::max<int64_t>(Got, 0));
                    Abort();
                    return false;
                }
                // Row padding of the data past the bitmap's row.
                if (DataRow > Used)
                    FStream->Seek(DataRow - Used, soFromCurrent);
            }
            const int32_t Percent = Trunc(FProgress.PerUnit * y);
            if (Percent != LastPercent) {
                IEProgressReport(FProgress, Percent);
                LastPercent = Percent;
            }
        }
        return true;
    }

    // One plane per channel, each from the top; the percents 0, 100/n, ...
    // before each plane and 100 after the last.
    bool ReadPlanes()
    {
        const int32_t Bytes = SampleBytes();
        // Length of one channel's padded row. Three ieRGB48 pixels take 6 bytes, which an
        // alignment of 32 bits pads to 8, so 6 are used and 2 skipped.
        const int64_t PlaneRow = RowLength(FWidth, Bytes * 8, FAlign);
        const int64_t Used = std::min<int64_t>(PlaneRow, int64_t(FWidth) * Bytes);
        // Holds one channel's row. Its samples are adjacent in the data but lie FChannels samples
        // apart in the bitmap.
        std::vector<uint8_t> Scratch(size_t(FWidth) * size_t(Bytes), 0);
        for (int32_t k = 0; k < FChannels; ++k) {
            // With three channels the reports are 0, 33 and 66.
            IEProgressReport(FProgress, Trunc(double(k) * 100.0 / FChannels));
            for (int32_t y = 0; y < FHeight; ++y) {
                if (IEProgressAborting(FProgress))
                    return false;
                std::fill(Scratch.begin(), Scratch.end(), 0);
                int64_t Have = FWidth;  // samples that arrived
                if (FText) {
                    for (int64_t x = 0; x < FWidth; ++x)
                        if (!ReadTextSample(Scratch.data(), x)) {
                            Have = x;
                            break;
                        }
                } else {
                    // A sample cut in two by the end of the data counts as missing: 5 bytes of
                    // 2-byte samples give Have = 2.
                    const int64_t Got = FStream->Read(Scratch.data(), Used);
                    if (Got < Used)
                        Have = std::max<int64_t>(Got, 0) / Bytes;
                    else if (PlaneRow > Used)
                        FStream->Seek(PlaneRow - Used, soFromCurrent);
                }
                uint8_t* Row = FBitmap->GetScanline(y);
                for (int64_t x = 0; x < FWidth; ++x) {
                    // For ie24RGB, channel 1 of pixel 2 goes to byte 2 * 3 + 1 = 7.
                    uint8_t* Dst = Row + (x * FChannels + k) * Bytes;
                    if (x < Have)
                        std::memcpy(Dst, Scratch.data() + x * Bytes, size_t(Bytes));
                    else
                        std::memset(Dst, 0, size_t(Bytes));
                }
                if (Have < FWidth) {
                    // The loop above has already zeroed the rest of this row, so clearing goes on
                    // from the next one.
                    ZeroChannelsFrom(k, y + 1);
                    Abort();
                    return false;
                }
            }
        }
        IEProgressReport(FProgress, 100);
        return true;
    }

    // The next text sample stored as sample Index of Row. False when the
    // stream ended before a digit.
    bool ReadTextSample(uint8_t* Row, int64_t Index)
    {
        // Skips to the first digit, then collects the run, so "12,7" gives 12 and then 7. If the
        // data end after at least one digit the sample still counts; the next call finds the end.
        std::string Digits;
        uint8_t C = 0;
        do {
            if (FStream->Read(&C, 1) != 1)
                return false;
        } while (!IsDigit(C));
        Digits.push_back(char(C));
        // The length test stands before the read, so a 35th digit stays in the stream and opens
        // the next sample. The byte that ends a shorter run is consumed.
        while (Digits.size() < MaxSampleDigits && FStream->Read(&C, 1) == 1 && IsDigit(C))
            Digits.push_back(char(C));
        switch (FKind) {
        case TSampleKind::Bit:
            SetPackedBit(Row, int32_t(Index), TextValue(Digits, FHex) != 0);
            break;
        // Only the low 8 bits are stored: 300 becomes 44.
        case TSampleKind::Byte: Row[Index] = uint8_t(TextValue(Digits, FHex)); break;
        case TSampleKind::Word: {
            const uint16_t V = uint16_t(TextValue(Digits, FHex));
            std::memcpy(Row + Index * 2, &V, 2);
            break;
        }
        case TSampleKind::Float: {
            const float V = float(IEStrToFloatDef(Digits, 0));
            std::memcpy(Row + Index * 4, &V, 4);
            break;
        }
        }
        return true;
    }

    bool IsDigit(uint8_t C) const
    {
        return (C >= '0' && C <= '9') || (FHex && C >= 'A' && C <= 'F');
    }

    // Text samples from Index to the end of the row become 0.
    void ZeroTextRowFrom(uint8_t* Row, int64_t Index)
    {
        // Packed bits are cleared singly because samples before Index may share the byte: with
        // Index 3 the top three bits of the first byte stay.
        const int64_t Samples = int64_t(FWidth) * FChannels;
        for (int64_t i = Index; i < Samples; ++i) {
            if (FKind == TSampleKind::Bit)
                SetPackedBit(Row, int32_t(i), 0);
            else
                std::memset(Row + i * SampleBytes(), 0, size_t(SampleBytes()));
        }
    }

    // Row Y from byte From on, and every row after it, become 0.
    void ZeroRowsFrom(int32_t Y, int64_t From)
    {
        // Y may equal FHeight, when the last row was the short one; then nothing is cleared.
        // Limiting From to the row length keeps the memset size from going below zero.
        const int64_t RowLen = FBitmap->GetRowLen();
        for (int32_t y = Y; y < FHeight; ++y) {
            uint8_t* Row = FBitmap->GetScanline(y);
            const int64_t Start = y == Y ? std::min(From, RowLen) : 0;
            std::memset(Row + Start, 0, size_t(RowLen - Start));
        }
    }

    // Channel K from row Y on, and every later channel in every row, become 0.
    void ZeroChannelsFrom(int32_t K, int32_t Y)
    {
        const int32_t Bytes = SampleBytes();
        for (int32_t y = 0; y < FHeight; ++y) {
            uint8_t* Row = FBitmap->GetScanline(y);
            // If channel 1 ended in row 4, K is 1 and Y is 5: rows 0 to 4 lose channel 2 only,
            // rows from 5 on lose channels 1 and 2.
            for (int32_t k = y >= Y ? K : K + 1; k < FChannels; ++k)
                for (int64_t x = 0; x < FWidth; ++x)
                    std::memset(Row + (x * FChannels + k) * Bytes, 0, size_t(Bytes));
        }
    }

    // Run calls this for ie24RGB and ieRGB48 only, so the else branch can take 16-bit samples for
    // granted. The middle channel stays in place.
    void SwapFirstAndThird()
    {
        for (int32_t y = 0; y < FHeight; ++y) {
            uint8_t* Row = FBitmap->GetScanline(y);
            for (int64_t x = 0; x < FWidth; ++x) {
                if (FFormat == ie24RGB) {
                    std::swap(Row[x * 3], Row[x * 3 + 2]);
                } else {
                    uint16_t* P = reinterpret_cast<uint16_t*>(Row + x * 6);
                    std::swap(P[0], P[2]);
                }
            }
        }
    }

    // The caller's stream; after construction of the buffer all reading goes through FStream
    // instead.
    TStream* FSource;
    TIEBufferedReadStream* FStream = nullptr;
    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    TIEPixelFormat FFormat = ieEmptyFormat;
    TSampleKind FKind = TSampleKind::Byte;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FChannels = 1;
    int32_t FAlign = 8;
    bool FText = false;
    bool FHex = false;
};

}  // namespace

void RawPixelsDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    // Reader and its buffer are gone by the time the handler runs, so it works on Progress alone.
    try {
        TRawPixelsReader Reader(Stream, Bitmap, Params, Progress);
        Reader.Run();
    } catch (const std::exception&) {
        // a stream or storage failure during the read: the data are lost
        IEAbortUnlessProgramFailure(Progress);
    }
}
