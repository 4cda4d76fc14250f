// The PCX header's byte layout and the run-length coding of lines.

#include "codecs/pcx/pcx_layout.h"

#include <algorithm>
#include <cstring>

#include "platform/system/streams.h"

// Converts the 128-byte header between its little-endian bytes and TPcxHeader, and codes and
// decodes picture lines. Parsing and storing use the same offsets, so a change to one must be made
// in the other. TPcxLineDecoder takes its input from between FPos and FEnd, which for a stream
// span the buffer that Refill replaces. A run left unfinished by one Fill is carried to the next,
// so lines have to be asked for in file order. The encoder keeps no state, so its runs end with
// the line.
void PcxParseHeader(const uint8_t* Bytes, TPcxHeader& Header)
{
    Header.Manufacturer = Bytes[0];
    Header.Version = Bytes[1];
    Header.Encoding = Bytes[2];
    Header.BitsPerPixel = Bytes[3];
    Header.XMin = PcxGet16(Bytes + 4);
    Header.YMin = PcxGet16(Bytes + 6);
    Header.XMax = PcxGet16(Bytes + 8);
    Header.YMax = PcxGet16(Bytes + 10);
    Header.HRes = PcxGet16(Bytes + 12);
    Header.VRes = PcxGet16(Bytes + 14);
    std::memcpy(Header.Palette.data(), Bytes + 16, Header.Palette.size());
    Header.Planes = Bytes[65];
    Header.BytesPerLine = PcxGet16(Bytes + 66);
    Header.PaletteInfo = PcxGet16(Bytes + 68);
}

void PcxStoreHeader(const TPcxHeader& Header, uint8_t* Bytes)
{
    // Byte 64 and bytes 70 to 127 have no field in TPcxHeader; this clearing is what makes them 0.
    std::memset(Bytes, 0, PcxHeaderSize);
    Bytes[0] = Header.Manufacturer;
    Bytes[1] = Header.Version;
    Bytes[2] = Header.Encoding;
    Bytes[3] = Header.BitsPerPixel;
    PcxPut16(Bytes + 4, Header.XMin);
    PcxPut16(Bytes + 6, Header.YMin);
    PcxPut16(Bytes + 8, Header.XMax);
    PcxPut16(Bytes + 10, Header.YMax);
    PcxPut16(Bytes + 12, Header.HRes);
    PcxPut16(Bytes + 14, Header.VRes);
    std::memcpy(Bytes + 16, Header.Palette.data(), Header.Palette.size());
    Bytes[65] = Header.Planes;
    PcxPut16(Bytes + 66, Header.BytesPerLine);
    PcxPut16(Bytes + 68, Header.PaletteInfo);
}

namespace {

constexpr int64_t ReadBufferSize = 64 * 1024;

}  // namespace

// The block is not copied, so it must outlive the decoder. With FStream left null, Refill returns
// false and the block is all there is.
TPcxLineDecoder::TPcxLineDecoder(const uint8_t* Data, int64_t Size, bool Coded)
    : FPos(Data), FEnd(Data + (Size > 0 ? Size : 0)), FCoded(Coded)
{
}

TPcxLineDecoder::TPcxLineDecoder(TStream* Stream, int64_t Size, bool Coded)
    : FStream(Stream), FLeft(Size > 0 ? Size : 0), FCoded(Coded)
{
}

bool TPcxLineDecoder::Refill()
{
    if (FStream == nullptr || FLeft == 0)
        return false;
    FBuffer.resize(size_t(std::min(FLeft, ReadBufferSize)));
    const int64_t Got = FStream->Read(FBuffer.data(), int64_t(FBuffer.size()));
    // Zeroing FLeft makes the end final: later calls return false without reading the stream
    // again.
    if (Got <= 0) {
        FLeft = 0;
        return false;
    }
    // A short read is fine: only the bytes received are counted and FEnd stops at them, not at the
    // buffer's size.
    FLeft -= Got;
    FPos = FBuffer.data();
    FEnd = FPos + Got;
    return true;
}

bool TPcxLineDecoder::Fill(uint8_t* Line, int64_t Count)
{
    int64_t At = 0;
    if (!FCoded) {
        while (At < Count && (FPos < FEnd || Refill())) {
            const int64_t N = std::min<int64_t>(Count - At, FEnd - FPos);
            std::memcpy(Line + At, FPos, size_t(N));
            FPos += N;
            At += N;
        }
    } else {
        // The decoder's place is kept in locals while the line is filled:
        // the line's bytes could alias the members, which would otherwise
        // be read again after every byte stored.
        const uint8_t* P = FPos;
        const uint8_t* End = FEnd;
        int64_t Pending = FPending;
        uint8_t Value = FValue;
        // Refill works on the members, so P is stored before it and both pointers are loaded again
        // after it.
        const auto More = [&] {
            FPos = P;
            const bool Got = Refill();
            P = FPos;
            End = FEnd;
            return Got;
        };
        while (At < Count) {
            // A carried run comes before new bytes: with a run of 10 and 4 bytes of line left, 4
            // are set here and 6 wait in FPending.
            if (Pending > 0) {
                const int64_t N = std::min<int64_t>(Pending, Count - At);
                std::memset(Line + At, Value, size_t(N));
                At += N;
                Pending -= N;
                continue;
            }
            // Plain bytes, as many as come in a row.
            while (At < Count && P < End && (*P & PcxRunFlag) != PcxRunFlag)
                Line[At++] = *P++;
            if (At == Count)
                break;
            if (P == End) {
                if (!More())
                    break;
                continue;
            }
            // A run: its length, then the byte repeated.
            Pending = *P++ & PcxMaxRun;
            // The count can be the last byte of a buffer. If no value byte follows, the count is
            // dropped, or the next call would repeat an old Value.
            if (P == End && !More()) {
                Pending = 0;
                break;
            }
            Value = *P++;
        }
        FPos = P;
        FEnd = End;
        FPending = int32_t(Pending);
        FValue = Value;
    }
    if (At < Count)
        std::memset(Line + At, 0, size_t(Count - At));
    return At == Count;
}

uint8_t* PcxEncodeLineAt(const uint8_t* Line, int64_t Count, uint8_t* Out)
{
    const uint8_t* P = Line;
    const uint8_t* const End = Line + Count;
    while (P < End) {
        const uint8_t Value = *P;
        if (P + 1 == End || P[1] != Value) {
            // A single byte, the common case in a photo's lines; one that
            // looks like a count goes out as a run of 1. Without a branch:
            // a photo's bytes have those bits set at random.
            const size_t High = (Value & PcxRunFlag) == PcxRunFlag;
            // The value overwrites the count when High is 0: 0x41 goes out as 41, but 0xC5 as C1
            // C5.
            Out[0] = uint8_t(PcxRunFlag | 1);
            Out[High] = Value;
            Out += 1 + High;
            ++P;
            continue;
        }
        // Longer runs are split: 100 equal bytes v become FF v, E5 v (63 and 37).
        const uint8_t* RunEnd = P + std::min<int64_t>(PcxMaxRun, End - P);
        const uint8_t* Q = P + 2;
        while (Q < RunEnd && *Q == Value)
            ++Q;
        *Out++ = uint8_t(PcxRunFlag | (Q - P));
        *Out++ = Value;
        P = Q;
    }
    return Out;
}

void PcxEncodeLine(const uint8_t* Line, int64_t Count, std::vector<uint8_t>& Out)
{
    const size_t Start = Out.size();
    // Sized for the worst case, every byte a run of 1. This may move the storage, so the write
    // pointer is taken afterwards.
    Out.resize(Start + size_t(2 * std::max<int64_t>(Count, 0)));
    uint8_t* End = PcxEncodeLineAt(Line, Count, Out.data() + Start);
    Out.resize(size_t(End - Out.data()));
}
