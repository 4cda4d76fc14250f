// Fax encoders: modified Huffman rows, Group 3 one- and two-dimensional rows
// and Group 4 rows. Rows given here hold 1 = black. Each call gathers its
// codes in one buffer and hands its whole bytes to the stream in one write;
// the unfinished last byte passes to the next call through the caller.

#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/ccitt/ccitt_internal.h"
#include "codecs/ccitt/tifccitt.h"
#include "core/streams/iestreams.h"
#include "core/util/numeric_routines.h"

namespace {

constexpr int White = 0;
constexpr int Black = 1;

constexpr int ModePass = 1;
constexpr int ModeHorizontal = 2;
constexpr int ModeV0 = 6;
constexpr int ModeEndOfLine = 12;

// Bits are gathered most significant first; FillOrder 2 output is the same
// stream with the bits of every byte reversed.
class TBitWriter {
public:
    TBitWriter(int32_t Width, bool Lsb, uint8_t PendingByte, int32_t PendingBits) : FLsb(Lsb)
    {
        // 12 bytes for every 8 pixels covers the longest coding of a row;
        // the rest is the end of line, tag bit and pending bits.
        FBytes.reserve(size_t(CcittRowBytes(Width)) * 12 + 16);
        if (PendingBits > 0 && PendingBits < 8) {
            const uint8_t Byte = Lsb ? ReversedBitsTable[PendingByte] : PendingByte;
            Put(uint32_t(Byte) >> (8 - PendingBits), PendingBits);
        }
    }

    void Put(uint32_t Code, int Length)
    {
        FAcc = (FAcc << Length) | (Code & (Length >= 32 ? ~0u : (1u << Length) - 1));
        FCount += Length;
        while (FCount >= 8) {
            FCount -= 8;
            FBytes.push_back(uint8_t(FAcc >> FCount));
        }
    }
    void PutZeros(int Length) { Put(0, Length); }
    void PadToByte()
    {
        if (FCount > 0)
            Put(0, 8 - FCount);
    }

    // Writes the whole bytes to Stream and hands back the unfinished byte.
    void Flush(TStream* Stream, bool* Aborting, uint8_t& PendingByte, int32_t& PendingBits)
    {
        uint8_t Partial = FCount > 0 ? uint8_t(FAcc << (8 - FCount)) : 0;
        if (FLsb) {
            for (uint8_t& B : FBytes)
                B = ReversedBitsTable[B];
            Partial = ReversedBitsTable[Partial];
        }
        if (!FBytes.empty()) {
            bool Failed = Stream == nullptr;
            if (Stream)
                StreamWriteFlagged(Stream, Failed, FBytes.data(), int64_t(FBytes.size()));
            if (Failed && Aborting)
                *Aborting = true;
        }
        PendingBits = FCount;
        PendingByte = FCount > 0 ? Partial : 0;
    }

private:
    std::vector<uint8_t> FBytes;
    uint64_t FAcc = 0;
    int FCount = 0;
    bool FLsb;
};

void PutCode(TBitWriter& Out, const TCcittRunCode& C)
{
    Out.Put(C.Code, C.Length);
}

void PutMode(TBitWriter& Out, int Mode)
{
    Out.Put(CcittModeCodes[Mode].Code, CcittModeCodes[Mode].Length);
}

// Make-up codes while more than 63 pixels remain (2560 at most each), then
// the terminating code.
void WriteRun(TBitWriter& Out, int64_t Run, int Colour)
{
    const auto& Codes = CcittRunCodes[Colour];
    while (Run > 63) {
        const int64_t Units = std::min<int64_t>(Run, 2560) / 64;  // 1 to 40
        const int Index = Units <= 27 ? int(63 + Units) : int(91 + (Units - 28));
        PutCode(Out, Codes[Index]);
        Run -= Units * 64;
    }
    PutCode(Out, Codes[Run]);
}

int Pixel(const uint8_t* Row, int64_t X)
{
    return (Row[X >> 3] >> (7 - (X & 7))) & 1;
}

// The first position after X whose pixel differs from pixel X (Width if
// none, and Width when X is already at or past it).
int64_t NextChange(const uint8_t* Row, int64_t X, int32_t Width)
{
    if (X >= Width)
        return Width;
    return CcittFindBit(Row, X, Width, 1 - Pixel(Row, X));
}

void Encode1D(TBitWriter& Out, const uint8_t* Row, int32_t Width)
{
    int64_t X = 0;
    int Colour = White;
    while (X < Width) {
        // A white run ends at the next black pixel (bit 1), a black run at
        // the next white one.
        const int64_t End = CcittFindBit(Row, X, Width, Colour == White ? 1 : 0);
        WriteRun(Out, End - X, Colour);
        X = End;
        Colour ^= 1;
    }
}

void Encode2D(TBitWriter& Out, const uint8_t* Row, const uint8_t* Ref, int32_t Width)
{
    TCcittReferenceChanges Reference(Ref, Width, 0);
    int64_t A0 = 0;
    int64_t A1 = CcittFindBit(Row, 0, Width, 1);
    int64_t B1, B2;
    Reference.Find(-1, false, B1, B2);  // the first black pixel of Ref, and the end of its run
    for (;;) {
        if (B2 < A1) {
            PutMode(Out, ModePass);
            // a0 moves inside the run that a1 ends, so a1 stays: searching
            // for it again would cost the run's length for every pass.
            A0 = B2;
            Reference.Find(A0, Pixel(Row, A0) == 1, B1, B2);
            continue;
        }
        if (const int64_t D = B1 - A1; D >= -3 && D <= 3) {
            PutMode(Out, ModeV0 - int(D));
            A0 = A1;
        } else {
            const int64_t A2 = NextChange(Row, A1, Width);
            PutMode(Out, ModeHorizontal);
            const bool WhiteFirst = A0 + A1 == 0 || Pixel(Row, A0) == 0;
            WriteRun(Out, A1 - A0, WhiteFirst ? White : Black);
            WriteRun(Out, A2 - A1, WhiteFirst ? Black : White);
            A0 = A2;
        }
        if (A0 >= Width)
            break;
        A1 = NextChange(Row, A0, Width);
        Reference.Find(A0, Pixel(Row, A0) == 1, B1, B2);
    }
}

// The reference row keeps its byte count just before the row, so that a
// later row can never be compared beyond it.
constexpr int64_t RefHeader = 8;

int64_t RefLineBytes(const uint8_t* RefLine)
{
    int64_t Bytes;
    std::memcpy(&Bytes, RefLine - RefHeader, sizeof Bytes);
    return Bytes;
}

void FreeRefLine(uint8_t*& RefLine)
{
    if (RefLine)
        delete[] (RefLine - RefHeader);
    RefLine = nullptr;
}

// An all-white reference row for rows of Width pixels: ((Width + 31) / 32) * 4
// bytes, as TIFF rows are padded.
uint8_t* NewRefLine(int32_t Width)
{
    const int64_t Bytes = (int64_t(std::max(Width, 0)) + 31) / 32 * 4;
    uint8_t* Block = new uint8_t[size_t(RefHeader + Bytes)]();
    std::memcpy(Block, &Bytes, sizeof Bytes);
    return Block + RefHeader;
}

// Keeps Row as the next reference row.
void StoreRefLine(uint8_t*& RefLine, const uint8_t* Row, int32_t Width)
{
    const int64_t Bytes = CcittRowBytes(Width);
    if (RefLineBytes(RefLine) < Bytes) {
        FreeRefLine(RefLine);
        RefLine = NewRefLine(Width);
    }
    if (Bytes > 0)
        std::memcpy(RefLine, Row, size_t(Bytes));
}

// A reference row at least as wide as Width; a wider row than before gets
// a wider (white) reference row.
void EnsureRefLine(uint8_t*& RefLine, int32_t Width)
{
    if (RefLineBytes(RefLine) < CcittRowBytes(Width)) {
        FreeRefLine(RefLine);
        RefLine = NewRefLine(Width);
    }
}

}  // namespace

void CcittEncodeG3Row1D(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                        int32_t& PendingBits, bool* Aborting, int32_t FillOrder)
{
    const int32_t W = Row ? std::max(Width, 0) : 0;
    TBitWriter Out(W, FillOrder == 2, PendingByte, PendingBits);
    Encode1D(Out, Row, W);
    Out.Flush(Stream, Aborting, PendingByte, PendingBits);
}

void CcittEncodeRowMH(const uint8_t* Row, int32_t Width, TStream* Stream, bool* Aborting, int32_t FillOrder)
{
    const int32_t W = Row ? std::max(Width, 0) : 0;
    TBitWriter Out(W, FillOrder == 2, 0, 0);
    Encode1D(Out, Row, W);
    Out.PadToByte();
    uint8_t PendingByte = 0;
    int32_t PendingBits = 0;
    Out.Flush(Stream, Aborting, PendingByte, PendingBits);
}

void CcittEncodeG3Row2D(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                        int32_t& PendingBits, uint8_t*& RefLine, bool* Aborting, int32_t FillOrder)
{
    const int32_t W = Row ? std::max(Width, 0) : 0;
    TBitWriter Out(W, FillOrder == 2, PendingByte, PendingBits);
    if (!RefLine) {
        PutMode(Out, ModeEndOfLine);
        Out.Put(1, 1);
        Encode1D(Out, Row, W);
        RefLine = NewRefLine(W);
        if (Row)
            StoreRefLine(RefLine, Row, W);
    } else if (Row) {
        EnsureRefLine(RefLine, W);
        PutMode(Out, ModeEndOfLine);
        Out.Put(0, 1);
        Encode2D(Out, Row, RefLine, W);
        StoreRefLine(RefLine, Row, W);
    }
    if (!Row) {
        PutMode(Out, ModeEndOfLine);
        FreeRefLine(RefLine);
    }
    Out.Flush(Stream, Aborting, PendingByte, PendingBits);
}

void CcittEncodeG4Row(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte, int32_t& PendingBits,
                      uint8_t*& RefLine, bool* Aborting, int32_t FillOrder)
{
    const int32_t W = Row ? std::max(Width, 0) : 0;
    TBitWriter Out(W, FillOrder == 2, PendingByte, PendingBits);
    if (!RefLine)
        RefLine = NewRefLine(W);
    if (Row) {
        EnsureRefLine(RefLine, W);
        Encode2D(Out, Row, RefLine, W);
        StoreRefLine(RefLine, Row, W);
    } else {
        // End of facsimile block: two ends of line.
        PutMode(Out, ModeEndOfLine);
        PutMode(Out, ModeEndOfLine);
        Out.PadToByte();
        FreeRefLine(RefLine);
    }
    Out.Flush(Stream, Aborting, PendingByte, PendingBits);
}
