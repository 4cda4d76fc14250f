#include "codecs/jpeg2000/jpeg2000_codestream.h"

#include <algorithm>

#include "codecs/jpeg2000/jpeg2000_stream_at.h"

namespace {

uint32_t Be16(const uint8_t* P)
{
    return uint32_t(P[0]) << 8 | P[1];
}

uint32_t Be32(const uint8_t* P)
{
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

constexpr uint32_t BoxType(const char (&Name)[5])
{
    return uint32_t(uint8_t(Name[0])) << 24 | uint32_t(uint8_t(Name[1])) << 16 | uint32_t(uint8_t(Name[2])) << 8 |
           uint8_t(Name[3]);
}

constexpr uint32_t StartOfTilePart = 0xFF90;
constexpr uint32_t EndOfCodestream = 0xFFD9;
// A tile-part's SOT segment with its marker, and the SOD marker that
// every tile-part has before its data.
constexpr int64_t SotBytes = 12;
constexpr int64_t SmallestTilePart = SotBytes + 2;

using TAt = TJ2kStreamAt;

// The code-stream box's contents among the JP2 file's top-level boxes.
bool FindCodestreamBox(TAt& At, int64_t Remaining, TJ2kCodestream& Found)
{
    int64_t Box = 0;
    while (Remaining - Box >= 8) {
        uint8_t Head[16];
        const int64_t Available = std::min<int64_t>(Remaining - Box, sizeof Head);
        uint64_t Length = 0;
        uint32_t HeadBytes = 0, Type = 0;
        if (!At.Read(Box, Head, Available) ||
            !J2kBoxHead(Head, uint64_t(Available), uint64_t(Remaining - Box), Length, HeadBytes, Type))
            return false;
        const uint64_t Held = uint64_t(Remaining - Box);
        if (Type == BoxType("jp2c")) {
            Found.Start = Box + HeadBytes;
            Found.Length = int64_t(std::min(Length, Held)) - HeadBytes;
            return true;
        }
        if (Length > Held)
            return false;
        Box += int64_t(Length);
    }
    return false;
}

// The image-size segment at the code stream's start, after the SOC marker.
void ReadSiz(TAt& At, TJ2kCodestream& C)
{
    uint8_t P[42];
    if (C.Length < int64_t(sizeof P) || !At.Read(C.Start, P, sizeof P) || Be16(P) != 0xFF4F || Be16(P + 2) != 0xFF51)
        return;
    // Marker, Lsiz, Rsiz, then the sizes, then Csiz.
    TJ2kSiz& S = C.Siz;
    J2kReadSizes(P + 8, S);
    const uint32_t Components = Be16(P + 40);
    // Sizes the library refuses itself are left to it.
    if (S.TileWidth == 0 || S.TileHeight == 0 || S.X <= S.TileX0 || S.Y <= S.TileY0 || S.X0 >= S.X ||
        S.Y0 >= S.Y || Components == 0)
        return;
    // Each component's precision and steps; a component the file does not
    // hold counts with the finest step.
    std::vector<uint8_t> Steps(size_t(Components) * 3, 0);
    const int64_t Room = std::clamp<int64_t>(C.Length - int64_t(sizeof P), 0, int64_t(Steps.size()));
    if (Room > 0 && !At.Read(C.Start + int64_t(sizeof P), Steps.data(), Room))
        return;
    for (size_t I = 0; I < Components; ++I) {
        const bool Held = Steps[I * 3 + 1] != 0 && Steps[I * 3 + 2] != 0;
        S.Dx.push_back(Held ? Steps[I * 3 + 1] : 1);
        S.Dy.push_back(Held ? Steps[I * 3 + 2] : 1);
    }
    C.SizFound = true;
}

// Where a last tile-part of unknown length ends: the code stream's end,
// less the zeros padded there, around an end marker too.
int64_t EndLessPadding(TAt& At, int64_t From, int64_t To)
{
    constexpr int64_t Chunk = 1 << 16;
    uint8_t Buffer[Chunk];
    bool MarkerSeen = false;
    int64_t End = To;
    while (End > From) {
        const int64_t Count = std::min(Chunk, End - From);
        if (!At.Read(End - Count, Buffer, Count))
            return End;
        int64_t I = Count;
        while (I > 0 && Buffer[I - 1] == 0)
            --I;
        if (I == 0) {
            End -= Count;
            continue;
        }
        End -= Count - I;
        // A final end marker, and the zeros before it.
        if (!MarkerSeen && I >= 2 && Buffer[I - 2] == 0xFF && Buffer[I - 1] == 0xD9) {
            MarkerSeen = true;
            End -= 2;
            continue;
        }
        return End;
    }
    return End;
}

// Zero bytes at the end of [From, To): packets of nothing, which a file can
// declare as part of a tile-part's length to look as if it held data. Read
// backwards in chunks that grow, since a real tile-part's last byte is
// rarely zero and one small read then settles it.
int64_t TrailingZeros(TAt& At, int64_t From, int64_t To)
{
    constexpr int64_t Largest = 1 << 16;
    uint8_t Buffer[Largest];
    int64_t Chunk = 64;
    int64_t End = To;
    while (End > From) {
        const int64_t Count = std::min(Chunk, End - From);
        if (!At.Read(End - Count, Buffer, Count))
            break;
        int64_t I = Count;
        while (I > 0 && Buffer[I - 1] == 0)
            --I;
        End -= Count - I;
        if (I > 0)
            break;
        Chunk = std::min(Chunk * 4, Largest);
    }
    return To - End;
}

}  // namespace

bool J2kLocateCodestream(TStream* Stream, bool Jp2, TJ2kCodestream& Found)
{
    Found = TJ2kCodestream{};
    const int64_t Remaining = IEStreamRemaining(Stream);
    // A stream that cannot tell its size is left to the library.
    if (Remaining == IEUnknownRemaining)
        return true;
    TAt At(Stream);
    if (Jp2) {
        if (!FindCodestreamBox(At, Remaining, Found))
            return false;
    } else {
        Found.Length = Remaining;
    }
    ReadSiz(At, Found);
    return true;
}

int64_t J2kDataBytes(TStream* Stream, const TJ2kCodestream& C, int64_t Enough)
{
    uint8_t P[SotBytes];
    if (C.Length < 6)
        return C.Length;
    TAt At(Stream);
    // The main header: the SIZ segment, then segments up to the first
    // tile-part.
    int64_t Here = 2;
    for (;;) {
        if (Here + 4 > C.Length)
            return C.Length;
        if (!At.Read(C.Start + Here, P, 4))
            return Here;
        const uint32_t Marker = Be16(P), Length = Be16(P + 2);
        if (Marker == StartOfTilePart)
            break;
        if ((Marker >> 8) != 0xFF || Length < 2)
            return Here;
        Here += 2 + Length;
        if (Here >= Enough)
            return std::min(Here, C.Length);
    }
    // The tile-parts, each its length from its SOT marker on; the zeros a
    // tile-part ends with are not counted as its data.
    int64_t Counted = Here;
    for (;;) {
        if (Here + SotBytes > C.Length)
            return Counted + (C.Length - Here);
        if (!At.Read(C.Start + Here, P, SotBytes))
            return Counted;
        if (Be16(P) != StartOfTilePart)
            return Counted;
        const int64_t Length = Be32(P + 6);
        if (Length == 0)
            return Counted + std::max<int64_t>(SotBytes, EndLessPadding(At, C.Start + Here + SotBytes, C.Start + C.Length) - C.Start - Here);
        if (Length < SmallestTilePart)
            return Counted;
        const int64_t Ends = std::min(Length, C.Length - Here);
        Counted += Ends - TrailingZeros(At, C.Start + Here + SotBytes, C.Start + Here + Ends);
        if (Length >= C.Length - Here || Counted >= Enough)
            return Counted;
        Here += Length;
        // The next tile-part, or the end marker (or whatever breaks the
        // structure: the library ends there too).
        if (!At.Read(C.Start + Here, P, 2) || Be16(P) != StartOfTilePart)
            return Counted;
    }
}

int64_t J2kUnpaddedBytes(TStream* Stream, const TJ2kCodestream& C, int64_t From, int64_t To, bool RunsToEnd)
{
    if (To <= From)
        return 0;
    TAt At(Stream);
    if (RunsToEnd)
        return std::max<int64_t>(EndLessPadding(At, C.Start + From, C.Start + To) - C.Start - From, 0);
    return (To - From) - TrailingZeros(At, C.Start + From, C.Start + To);
}
