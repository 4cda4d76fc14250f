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

// Where decoded bytes go: the pixel cursor in scan order, over the row the
// target gave for the current row.
struct TPixelSink {
    TGifLzwRowTarget& Target;
    int32_t Width;
    int32_t Height;
    int32_t Row = 0;
    int32_t Col = 0;
    int32_t Pass;
    uint8_t* Line = nullptr;
    bool Stopped = false;

    TPixelSink(TGifLzwRowTarget& T, int32_t W, int32_t H, bool Interlaced)
        : Target(T), Width(W), Height(H), Pass(Interlaced ? 1 : 0)
    {
        Line = Target.RowStart(0);
    }

    bool Done() const { return Row >= Height || Stopped; }

    void NextRow()
    {
        if (!Target.RowDone(Row)) {
            Stopped = true;
            return;
        }
        Col = 0;
        Row = GifNextRow(Row, Pass, Height);
        if (Row < Height)
            Line = Target.RowStart(Row);
    }

    void Put(uint8_t Value)
    {
        if (Done())
            return;
        Line[Col] = Value;
        if (++Col == Width)
            NextRow();
    }

    // Length bytes in scan order, across as many rows as they cover.
    void PutSpan(const uint8_t* Values, int32_t Length)
    {
        while (Length > 0 && !Done()) {
            const int32_t Count = std::min(Length, Width - Col);
            std::memcpy(Line + Col, Values, size_t(Count));
            Values += Count;
            Length -= Count;
            Col += Count;
            if (Col == Width)
                NextRow();
        }
    }

    // Room for Length bytes from the cursor inside the current row, the row
    // left unfinished: the caller writes them there itself.
    uint8_t* Direct(int32_t Length)
    {
        if (Done() || Col + Length >= Width)
            return nullptr;
        uint8_t* At = Line + Col;
        Col += Length;
        return At;
    }

    // The rows the data never reached, each handed over as it is.
    void Finish()
    {
        if (Done())
            return;
        if (Col > 0)
            NextRow();
        while (!Done()) {
            if (!Target.RowDone(Row)) {
                Stopped = true;
                return;
            }
            Row = GifNextRow(Row, Pass, Height);
            if (Row < Height)
                Target.RowStart(Row);
        }
    }
};

// The whole frame's indices in one buffer of Width x Height bytes.
class TPlaneTarget : public TGifLzwRowTarget {
public:
    TPlaneTarget(uint8_t* Pixels, int32_t Width) : FPixels(Pixels), FWidth(Width) {}
    uint8_t* RowStart(int32_t Row) override { return FPixels + int64_t(Row) * FWidth; }
    bool RowDone(int32_t) override { return true; }

private:
    uint8_t* FPixels;
    int32_t FWidth;
};

struct TLzwDecoder {
    std::array<uint16_t, MaxCodes> Prefix;
    std::array<uint8_t, MaxCodes> Suffix;
    std::array<uint8_t, MaxCodes> First;   // first byte of the code's string
    std::array<uint16_t, MaxCodes> Length;  // length of the code's string
    std::array<uint8_t, MaxCodes> Stack;
};

// Writes the string of Code. Every entry's prefix is a smaller code, so the
// chain ends after its length (below MaxCodes) steps.
void EmitString(TLzwDecoder& D, TPixelSink& Sink, int32_t Code)
{
    const int32_t Len = D.Length[size_t(Code)];
    uint8_t* At = Sink.Direct(Len);
    const bool Spans = At == nullptr;
    if (Spans)
        At = D.Stack.data();
    for (int32_t i = Len - 1; i > 0; --i) {
        At[i] = D.Suffix[size_t(Code)];
        Code = D.Prefix[size_t(Code)];
    }
    At[0] = D.Suffix[size_t(Code)];
    if (Spans)
        Sink.PutSpan(At, Len);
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

void GifLzwDecodeRows(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, TGifLzwRowTarget& Target)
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
    if (Width < 1 || Height < 1)
        return;
    TPixelSink Sink(Target, Width, Height, Interlaced);
    const bool Good = Data.empty() || DecodeCodes(Data.data(), Data.size(), CodeSize, Sink);
    Sink.Finish();
    if (!Good)
        Stream->SetPosition(Start);
}

void GifLzwDecode(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Pixels)
{
    if (Pixels == nullptr) {
        // Nothing to decode into: the data are passed over all the same.
        if (Stream != nullptr) {
            const int64_t Start = Stream->GetPosition();
            uint8_t CodeSize = 0;
            if (Stream->Read(&CodeSize, 1) != 1 || CodeSize < 2 || CodeSize > 9)
                Stream->SetPosition(Start);
            else
                GatherSubBlocks(Stream);
        }
        return;
    }
    TPlaneTarget Target(Pixels, Width);
    GifLzwDecodeRows(Stream, Height, Width, Interlaced, Target);
}
