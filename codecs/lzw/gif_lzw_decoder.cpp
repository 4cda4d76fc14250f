// GIF LZW decoding. The frame's sub-blocks are gathered into one block
// first, so that the code reader never has to cross a sub-block boundary
// and never reads past what arrived. Strings are written straight into the
// index buffer, last byte first, when they fit where they land; otherwise
// they are unwound through a stack and placed pixel by pixel in scan order.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/lzw/giflzw.h"
#include "core/util/untrusted_input.h"
#include "platform/system/streams.h"

namespace {

constexpr int32_t MaxCodes = 4096;
constexpr int32_t MaxWidth = 12;

// Every sub-block of the frame, up to the 0 length or the end of the stream.
// Memory grows with the bytes that arrive.
std::vector<uint8_t> GatherSubBlocks(TStream* Stream)
{
    std::vector<uint8_t> Data;
    const int64_t Remaining = IEStreamRemaining(Stream);
    // Room for what the stream still holds, within reason; beyond that the
    // block grows as bytes arrive.
    constexpr int64_t ReserveCap = int64_t(1) << 22;
    if (Remaining != IEUnknownRemaining)
        Data.reserve(size_t(std::min(Remaining, ReserveCap)) + 1);
    uint8_t Block[255];
    for (;;) {
        uint8_t Length = 0;
        if (Stream->Read(&Length, 1) != 1 || Length == 0)
            break;
        const int64_t Got = Stream->Read(Block, Length);
        if (Got > 0)
            Data.insert(Data.end(), Block, Block + Got);
        if (Got != Length)
            break;
    }
    return Data;
}

// Where decoded bytes go: the pixel cursor in scan order.
struct TPixelSink {
    uint8_t* Pixels;
    int32_t Width;
    int32_t Height;
    bool Interlaced;
    int32_t Row = 0;
    int32_t Col = 0;
    int32_t Pass;
    int64_t Linear = 0;  // Row * Width + Col while not interlaced
    int64_t Total;

    TPixelSink(uint8_t* P, int32_t W, int32_t H, bool I)
        : Pixels(P), Width(W), Height(H), Interlaced(I), Pass(I ? 1 : 0), Total(int64_t(W) * H)
    {
    }

    bool Done() const { return Row >= Height; }

    void Put(uint8_t Value)
    {
        if (Row >= Height)
            return;
        Pixels[int64_t(Row) * Width + Col] = Value;
        ++Linear;
        if (++Col == Width) {
            Col = 0;
            Row = GifNextRow(Row, Pass, Height);
        }
    }

    // Room for Length bytes from the cursor without leaving the stretch of
    // memory that the scan order walks in one piece.
    uint8_t* Direct(int32_t Length)
    {
        if (Row >= Height)
            return nullptr;
        if (!Interlaced) {
            if (Linear + Length > Total)
                return nullptr;
            uint8_t* At = Pixels + Linear;
            Linear += Length;
            Row = int32_t(Linear / Width);
            Col = int32_t(Linear % Width);
            return At;
        }
        if (Col + Length >= Width)
            return nullptr;
        uint8_t* At = Pixels + int64_t(Row) * Width + Col;
        Col += Length;
        return At;
    }
};

struct TLzwDecoder {
    std::array<uint16_t, MaxCodes> Prefix;
    std::array<uint8_t, MaxCodes> Suffix;
    std::array<uint8_t, MaxCodes> First;   // first byte of the code's string
    std::array<uint16_t, MaxCodes> Length;  // length of the code's string
    std::array<uint8_t, MaxCodes> Stack;
};

// Writes the string of Code. Every entry's prefix is a smaller code, so the
// chain ends after at most MaxCodes steps.
void EmitString(TLzwDecoder& D, TPixelSink& Sink, int32_t Code)
{
    const int32_t Len = D.Length[size_t(Code)];
    if (uint8_t* At = Sink.Direct(Len)) {
        for (int32_t i = Len - 1; i > 0; --i) {
            At[i] = D.Suffix[size_t(Code)];
            Code = D.Prefix[size_t(Code)];
        }
        At[0] = D.Suffix[size_t(Code)];
        return;
    }
    int32_t Top = 0;
    while (Top < MaxCodes - 1 && D.Length[size_t(Code)] > 1) {
        D.Stack[size_t(Top++)] = D.Suffix[size_t(Code)];
        Code = D.Prefix[size_t(Code)];
    }
    Sink.Put(D.Suffix[size_t(Code)]);
    while (Top > 0)
        Sink.Put(D.Stack[size_t(--Top)]);
}

// Decodes Data; false when a code beyond the next free one came.
bool DecodeCodes(const uint8_t* Data, size_t Size, int32_t CodeSize, TPixelSink& Sink)
{
    auto D = std::make_unique<TLzwDecoder>();
    const int32_t ClearCode = 1 << CodeSize;
    const int32_t EndCode = ClearCode + 1;
    for (int32_t c = 0; c < ClearCode; ++c) {
        D->Prefix[size_t(c)] = 0;
        // A 9-bit code size has roots beyond a byte: they are held to 255.
        const uint8_t Value = uint8_t(c < 255 ? c : 255);
        D->Suffix[size_t(c)] = Value;
        D->First[size_t(c)] = Value;
        D->Length[size_t(c)] = 1;
    }

    int32_t Width = CodeSize + 1;
    int32_t Limit = 1 << Width;
    int32_t NextFree = EndCode + 1;
    int32_t Previous = -1;  // -1: the next code is the first after a clear

    uint64_t Bits = 0;
    int32_t BitCount = 0;
    size_t At = 0;

    while (!Sink.Done()) {
        while (BitCount < Width && At < Size) {
            Bits |= uint64_t(Data[At++]) << BitCount;
            BitCount += 8;
        }
        if (BitCount < Width)
            return true;  // the data ran out
        const int32_t Code = int32_t(Bits & uint32_t(Limit - 1));
        Bits >>= Width;
        BitCount -= Width;

        if (Code == ClearCode) {
            Width = CodeSize + 1;
            Limit = 1 << Width;
            NextFree = EndCode + 1;
            Previous = -1;
            continue;
        }
        if (Code == EndCode)
            return true;
        if (Previous < 0) {
            // A root code starts the string anew; anything else here is
            // taken as index 0.
            const int32_t Root = Code < NextFree && Code < ClearCode ? Code : 0;
            Sink.Put(D->Suffix[size_t(Root)]);
            Previous = Root;
            continue;
        }
        if (Code > NextFree || (Code == NextFree && NextFree >= MaxCodes))
            return false;

        const bool TableFull = NextFree >= MaxCodes;
        if (Code < NextFree) {
            EmitString(*D, Sink, Code);
            if (!TableFull) {
                D->Prefix[size_t(NextFree)] = uint16_t(Previous);
                D->Suffix[size_t(NextFree)] = D->First[size_t(Code)];
                D->First[size_t(NextFree)] = D->First[size_t(Previous)];
                D->Length[size_t(NextFree)] = uint16_t(D->Length[size_t(Previous)] + 1);
                ++NextFree;
            }
        } else {
            // The code being defined: the previous string and its own first byte.
            D->Prefix[size_t(NextFree)] = uint16_t(Previous);
            D->Suffix[size_t(NextFree)] = D->First[size_t(Previous)];
            D->First[size_t(NextFree)] = D->First[size_t(Previous)];
            D->Length[size_t(NextFree)] = uint16_t(D->Length[size_t(Previous)] + 1);
            ++NextFree;
            EmitString(*D, Sink, Code);
        }
        Previous = Code;
        if (NextFree >= Limit && Width < MaxWidth) {
            ++Width;
            Limit <<= 1;
        }
    }
    return true;
}

}  // namespace

void GifLzwDecode(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Pixels)
{
    if (Stream == nullptr)
        return;
    const int64_t Start = Stream->GetPosition();
    uint8_t CodeSize = 0;
    if (Stream->Read(&CodeSize, 1) != 1 || CodeSize < 2 || CodeSize > 9) {
        Stream->SetPosition(Start);
        return;
    }
    const std::vector<uint8_t> Data = GatherSubBlocks(Stream);
    if (Data.empty() || Pixels == nullptr || Width < 1 || Height < 1)
        return;
    TPixelSink Sink(Pixels, Width, Height, Interlaced);
    if (!DecodeCodes(Data.data(), Data.size(), CodeSize, Sink))
        Stream->SetPosition(Start);
}
