// TIFF LZW encoding: the hashing LZW of the UNIX compress program (open
// addressing in a table of the prime size 5003) with TIFF's rule of widening
// the codes one code early. Output goes to the stream in blocks of 254 bytes.

#include <array>

#include "codecs/lzw/tiflzw.h"
#include "platform/system/streams.h"

namespace {

constexpr int32_t ClearCode = 256;
constexpr int32_t EndCode = 257;
constexpr int32_t FirstFree = 258;
constexpr int32_t HashSize = 5003;  // prime
constexpr int32_t HashShift = 4;
constexpr int32_t BlockSize = 254;

struct TLzwEncoder {
    TStream* Stream = nullptr;

    int32_t Width = 9;
    int32_t MaxCode = 511;
    int32_t NextFree = FirstFree;
    bool ClearPending = false;

    std::array<int32_t, HashSize> Keys;
    std::array<uint16_t, HashSize> Codes{};

    int32_t Prefix = -1;  // the code of the string being extended; -1 before the first byte

    uint32_t Acc = 0;  // pending bits, the oldest in the most significant place
    int32_t AccBits = 0;
    std::array<uint8_t, BlockSize> Block{};
    int32_t BlockCount = 0;

    TLzwEncoder() { Keys.fill(-1); }
};

void WriteBlock(TLzwEncoder& E)
{
    if (E.BlockCount > 0 && E.Stream)
        E.Stream->Write(E.Block.data(), E.BlockCount);
    E.BlockCount = 0;
}

void PutByte(TLzwEncoder& E, uint8_t Byte)
{
    E.Block[size_t(E.BlockCount++)] = Byte;
    if (E.BlockCount == BlockSize)
        WriteBlock(E);
}

void WriteCode(TLzwEncoder& E, int32_t Code)
{
    E.Acc |= uint32_t(Code) << (32 - E.AccBits - E.Width);
    E.AccBits += E.Width;
    while (E.AccBits >= 8) {
        PutByte(E, uint8_t(E.Acc >> 24));
        E.Acc <<= 8;
        E.AccBits -= 8;
    }
    if (E.ClearPending) {
        E.Width = 9;
        E.MaxCode = 511;
        E.ClearPending = false;
    } else if (E.NextFree >= E.MaxCode && E.Width < 12) {
        ++E.Width;
        E.MaxCode = E.Width == 12 ? 4095 : (1 << E.Width) - 1;
    }
}

void ClearTable(TLzwEncoder& E)
{
    E.Keys.fill(-1);
    E.NextFree = FirstFree;
    E.ClearPending = true;
    WriteCode(E, ClearCode);
}

void EncodeByte(TLzwEncoder& E, uint8_t C)
{
    if (E.Prefix < 0) {
        E.Prefix = C;
        return;
    }
    const int32_t Key = (int32_t(C) << 12) + E.Prefix;
    int32_t i = (int32_t(C) << HashShift) ^ E.Prefix;
    if (E.Keys[size_t(i)] == Key) {
        E.Prefix = E.Codes[size_t(i)];
        return;
    }
    if (E.Keys[size_t(i)] >= 0) {
        const int32_t Step = i == 0 ? 1 : HashSize - i;
        do {
            i -= Step;
            if (i < 0)
                i += HashSize;
            if (E.Keys[size_t(i)] == Key) {
                E.Prefix = E.Codes[size_t(i)];
                return;
            }
        } while (E.Keys[size_t(i)] >= 0);  // key 0, two zero bytes, is a taken slot
    }
    WriteCode(E, E.Prefix);
    E.Prefix = C;
    if (E.NextFree > 4093) {
        ClearTable(E);
    } else {
        E.Codes[size_t(i)] = uint16_t(E.NextFree++);
        E.Keys[size_t(i)] = Key;
    }
}

void Finish(TLzwEncoder& E)
{
    if (E.Prefix >= 0)
        WriteCode(E, E.Prefix);
    WriteCode(E, EndCode);
    if (E.AccBits > 0)
        PutByte(E, uint8_t(E.Acc >> 24));
    WriteBlock(E);
}

}  // namespace

void TiffLzwEncode(uint8_t* Data, int32_t Size, TStream* Stream, void*& State)
{
    auto* E = static_cast<TLzwEncoder*>(State);
    if (Stream && E)
        E->Stream = Stream;
    if (!Data) {
        if (E) {
            Finish(*E);
            delete E;
        }
        State = nullptr;
        return;
    }
    if (!E) {
        E = new TLzwEncoder;
        E->Stream = Stream;
        State = E;
        WriteCode(*E, ClearCode);
    }
    for (int32_t k = 0; k < Size; ++k)
        EncodeByte(*E, Data[k]);
}
