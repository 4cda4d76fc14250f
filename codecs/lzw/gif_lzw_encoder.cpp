// GIF LZW encoding: the hashing LZW of the UNIX compress program (open
// addressing in a table of the prime size 5003, probing backwards), codes
// packed least significant bit first, the table cleared when it is full.
// Output goes out in sub-blocks of 254 bytes.

#include <algorithm>
#include <array>
#include <memory>

#include "codecs/lzw/giflzw.h"
#include "platform/system/streams.h"

namespace {

// Turns a rectangle of palette indices into a complete GIF image-data block. GifLzwEncode writes
// the code-size byte, sets up the coder state and sends the opening clear code. EncodePixels then
// pulls indices from the pixel source, extends the current string while the table knows it, and
// passes finished codes to Output. Output packs the bits and hands whole bytes through PutByte to
// FlushPacket, which alone writes sub-blocks. The end code, the leftover bits, the last packet and
// the terminator must follow in that order.
constexpr int32_t HashSize = 5003;  // prime
constexpr int32_t HashShift = 4;
constexpr int32_t MaxCodes = 4096;
constexpr int32_t MaxWidth = 12;
constexpr int32_t PacketSize = 254;

struct TLzwEncoder {
    TStream* Stream = nullptr;

    int32_t InitialWidth = 3;
    int32_t Width = 3;
    int32_t MaxCode = 7;  // largest code of the width
    int32_t ClearCode = 4;
    int32_t EndCode = 5;
    int32_t NextFree = 6;
    bool ClearFlag = false;

    // A slot holds a pixel and prefix pair, or -1 when free. Codes needs no clearing, since it is
    // read only after its key matched.
    std::array<int32_t, HashSize> Keys;
    std::array<uint16_t, HashSize> Codes{};

    uint32_t Acc = 0;  // pending bits, the oldest in the least significant place
    int32_t AccBits = 0;
    std::array<uint8_t, PacketSize + 1> Packet{};  // length byte first
    int32_t PacketCount = 0;

    void ClearHash() { Keys.fill(-1); }
};

void FlushPacket(TLzwEncoder& E)
{
    // A length byte of 0 would end the image data early.
    if (E.PacketCount == 0)
        return;
    E.Packet[0] = uint8_t(E.PacketCount);
    E.Stream->Write(E.Packet.data(), E.PacketCount + 1);
    E.PacketCount = 0;
}

void PutByte(TLzwEncoder& E, uint8_t Byte)
{
    E.Packet[size_t(++E.PacketCount)] = Byte;
    if (E.PacketCount == PacketSize)
        FlushPacket(E);
}

void Output(TLzwEncoder& E, int32_t Code)
{
    // At most 7 bits are pending here, so a 12-bit code brings the total to 19 and fits the
    // accumulator.
    E.Acc |= uint32_t(Code) << E.AccBits;
    E.AccBits += E.Width;
    while (E.AccBits >= 8) {
        PutByte(E, uint8_t(E.Acc));
        E.Acc >>= 8;
        E.AccBits -= 8;
    }
    // The width changes only after the code is packed, in step with the decoder, whose table runs
    // one entry behind. At width 3, the code written once NextFree is 8 still takes 3 bits and the
    // next takes 4.
    if (E.NextFree > E.MaxCode || E.ClearFlag) {
        if (E.ClearFlag) {
            E.Width = E.InitialWidth;
            E.MaxCode = (1 << E.Width) - 1;
            E.ClearFlag = false;
        } else {
            ++E.Width;
            // NextFree stops at 4096, so this limit is never passed and the width stays at 12.
            E.MaxCode = E.Width == MaxWidth ? MaxCodes : (1 << E.Width) - 1;
        }
    }
}

// Pixels in scan order, each held to the largest index the code size has.
class TPixelSource {
public:
    TPixelSource(const uint8_t* Pixels, int32_t Width, int32_t Height, bool Interlaced, uint8_t Largest)
        : FPixels(Pixels), FWidth(Width), FHeight(Height), FPass(Interlaced ? 1 : 0), FLargest(Largest),
          FRowData(Pixels)
    {
    }

    bool Next(uint8_t& Value)
    {
        if (FRow >= FHeight)
            return false;
        // With code size 2, an unclamped index 4 would read as the clear code.
        Value = std::min(FRowData[FCol], FLargest);
        if (++FCol == FWidth) {
            FCol = 0;
            FRow = GifNextRow(FRow, FPass, FHeight);
            FRowData = FPixels + int64_t(FRow) * FWidth;
        }
        return true;
    }

private:
    const uint8_t* FPixels;
    int32_t FWidth;
    int32_t FHeight;
    int32_t FPass;
    uint8_t FLargest;
    int32_t FRow = 0;
    int32_t FCol = 0;
    const uint8_t* FRowData;
};

void EncodePixels(TLzwEncoder& E, TPixelSource& Source)
{
    uint8_t C = 0;
    if (!Source.Next(C))
        return;
    int32_t Current = C;
    while (Source.Next(C)) {
        // Prefix codes stay below 4096, so each pair has its own key: pixel 2 after code 1 gives
        // 8193, first tried in slot 33.
        const int32_t Key = (int32_t(C) << 12) + Current;
        int32_t i = (int32_t(C) << HashShift) ^ Current;
        if (E.Keys[size_t(i)] == Key) {
            Current = E.Codes[size_t(i)];
            continue;
        }
        bool Found = false;
        if (E.Keys[size_t(i)] >= 0) {
            // HashSize is prime, so the steps can reach every slot.
            const int32_t Step = i == 0 ? 1 : HashSize - i;
            do {
                i -= Step;
                if (i < 0)
                    i += HashSize;
                if (E.Keys[size_t(i)] == Key) {
                    Found = true;
                    break;
                }
            } while (E.Keys[size_t(i)] > 0);
        }
        if (Found) {
            Current = E.Codes[size_t(i)];
            continue;
        }
        Output(E, Current);
        Current = C;
        if (E.NextFree < MaxCodes) {
            E.Codes[size_t(i)] = uint16_t(E.NextFree++);
            E.Keys[size_t(i)] = Key;
        } else {
            E.ClearHash();
            E.NextFree = E.ClearCode + 2;
            // Set before the call, so the clear code goes out at the old width and the reset
            // follows it.
            E.ClearFlag = true;
            Output(E, E.ClearCode);
        }
    }
    Output(E, Current);
}

}  // namespace

void GifLzwEncode(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Pixels,
                  int32_t BitsPerPixel)
{
    if (Stream == nullptr)
        return;
    const int32_t CodeSize = std::clamp(BitsPerPixel, 2, 8);
    const uint8_t SizeByte = uint8_t(CodeSize);
    Stream->Write(&SizeByte, 1);

    auto E = std::make_unique<TLzwEncoder>();
    E->Stream = Stream;
    E->InitialWidth = CodeSize + 1;
    E->Width = E->InitialWidth;
    E->MaxCode = (1 << E->Width) - 1;
    E->ClearCode = 1 << CodeSize;
    E->EndCode = E->ClearCode + 1;
    E->NextFree = E->ClearCode + 2;
    E->ClearHash();
    Output(*E, E->ClearCode);

    if (Pixels != nullptr && Width > 0 && Height > 0) {
        TPixelSource Source(Pixels, Width, Height, Interlaced, uint8_t(E->ClearCode - 1));
        EncodePixels(*E, Source);
    }
    Output(*E, E->EndCode);
    // The last partial byte is padded with zero bits.
    if (E->AccBits > 0)
        PutByte(*E, uint8_t(E->Acc));
    FlushPacket(*E);
    const uint8_t Terminator = 0;
    Stream->Write(&Terminator, 1);
}
