#pragma once

// Small good files of every format the library reads, made by the peer
// tools or our own writers from one 61 x 47 picture, and the edits that
// turn them into liars: a size field patched to a huge claim, a length past
// the end, the data cut short.

#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/peer_tools.h"

namespace crafted {

using Bytes = std::vector<uint8_t>;

// The picture every file is made from: odd sides no header holds by chance.
constexpr uint32_t W = 61, H = 47;

enum class TWord { LE16, BE16, LE32, BE32 };

inline Bytes Encode(TWord Word, uint32_t V)
{
    switch (Word) {
    case TWord::LE16:
        return {uint8_t(V), uint8_t(V >> 8)};
    case TWord::BE16:
        return {uint8_t(V >> 8), uint8_t(V)};
    case TWord::LE32:
        return {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
    case TWord::BE32:
        break;
    }
    return {uint8_t(V >> 24), uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)};
}

// Every place where the pair (A, B) lies in Word's encoding, one value right
// after the other, replaced by (NewA, NewB). The count of places replaced.
inline int ReplacePair(Bytes& Data, TWord Word, uint32_t A, uint32_t B, uint32_t NewA, uint32_t NewB)
{
    Bytes Old = Encode(Word, A), New = Encode(Word, NewA);
    const Bytes OldB = Encode(Word, B), NewBB = Encode(Word, NewB);
    Old.insert(Old.end(), OldB.begin(), OldB.end());
    New.insert(New.end(), NewBB.begin(), NewBB.end());
    int Count = 0;
    for (size_t i = 0; i + Old.size() <= Data.size(); ++i)
        if (std::equal(Old.begin(), Old.end(), Data.begin() + long(i))) {
            std::copy(New.begin(), New.end(), Data.begin() + long(i));
            ++Count;
        }
    return Count;
}

inline Bytes Replaced(Bytes Data, TWord Word, uint32_t A, uint32_t B, uint32_t NewA, uint32_t NewB)
{
    ReplacePair(Data, Word, A, B, NewA, NewB);
    return Data;
}

// Data with the value at At written as Word (nothing when it does not fit).
inline Bytes With(Bytes Data, size_t At, TWord Word, uint32_t Value)
{
    const Bytes B = Encode(Word, Value);
    if (At + B.size() <= Data.size())
        std::copy(B.begin(), B.end(), Data.begin() + long(At));
    return Data;
}

// Where Text first lies in Data; Data.size() when nowhere.
inline size_t Find(const Bytes& Data, const std::string& Text)
{
    return size_t(std::search(Data.begin(), Data.end(), Text.begin(), Text.end()) - Data.begin());
}

inline Bytes Cut(const Bytes& Data, double Part)
{
    return Bytes(Data.begin(), Data.begin() + long(double(Data.size()) * Part));
}

// The text "61 47" of a PNM header as "Width Height".
inline Bytes PnmClaiming(const Bytes& Data, uint32_t Width, uint32_t Height)
{
    std::string Text(Data.begin(), Data.end());
    const size_t At = Text.find("61 47");
    if (At != std::string::npos)
        Text.replace(At, 5, std::to_string(Width) + " " + std::to_string(Height));
    return Bytes(Text.begin(), Text.end());
}

// A PNG whose IHDR claims Width x Height, its checksum made good again.
inline Bytes PngClaiming(Bytes Data, uint32_t Width, uint32_t Height)
{
    if (Data.size() < 33)
        return Data;
    const Bytes Wb = Encode(TWord::BE32, Width), Hb = Encode(TWord::BE32, Height);
    std::copy(Wb.begin(), Wb.end(), Data.begin() + 16);
    std::copy(Hb.begin(), Hb.end(), Data.begin() + 20);
    const uint32_t Crc = uint32_t(crc32(0, Data.data() + 12, 17));
    const Bytes Cb = Encode(TWord::BE32, Crc);
    std::copy(Cb.begin(), Cb.end(), Data.begin() + 29);
    return Data;
}

// Every entry Tag of every directory of a TIFF-structured file (TIFF, DNG,
// HD Photo's container) whose one value lies in the entry set to Value.
inline Bytes TiffTagSet(Bytes Data, uint16_t Tag, uint32_t Value)
{
    if (Data.size() < 8)
        return Data;
    const bool Le = Data[0] == 'I';
    auto Get16 = [&](size_t At) -> uint32_t {
        return At + 2 > Data.size() ? 0 : Le ? Data[At] | Data[At + 1] << 8 : Data[At] << 8 | Data[At + 1];
    };
    auto Get32 = [&](size_t At) -> uint32_t {
        return Le ? Get16(At) | Get16(At + 2) << 16 : Get16(At) << 16 | Get16(At + 2);
    };
    auto Put = [&](size_t At, TWord Word, uint32_t V) {
        const Bytes B = Encode(Word, V);
        if (At + B.size() <= Data.size())
            std::copy(B.begin(), B.end(), Data.begin() + long(At));
    };
    uint32_t Ifd = Get32(4);
    for (int Guard = 0; Ifd != 0 && Ifd + 2 <= Data.size() && Guard < 16; ++Guard) {
        const uint32_t Count = Get16(Ifd);
        for (uint32_t i = 0; i < Count; ++i) {
            const size_t Entry = Ifd + 2 + size_t(i) * 12;
            if (Entry + 12 > Data.size() || Get16(Entry) != Tag || Get32(Entry + 4) != 1)
                continue;
            const uint32_t Type = Get16(Entry + 2);
            if (Type == 3)
                Put(Entry + 8, Le ? TWord::LE16 : TWord::BE16, Value > 0xFFFF ? 0xFFFF : Value);
            else if (Type == 4)
                Put(Entry + 8, Le ? TWord::LE32 : TWord::BE32, Value);
        }
        Ifd = Get32(Ifd + 2 + size_t(Count) * 12);
    }
    return Data;
}

inline Bytes TiffClaiming(Bytes Data, uint32_t Width, uint32_t Height)
{
    return TiffTagSet(TiffTagSet(std::move(Data), 256, Width), 257, Height);
}

// A WBMP (type 0) of Width x Height: the header written anew in front of
// the rows of Data.
inline Bytes WbmpClaiming(const Bytes& Data, uint32_t Width, uint32_t Height)
{
    auto Varint = [](uint32_t V) {
        Bytes B{uint8_t(V & 0x7F)};
        for (V >>= 7; V != 0; V >>= 7)
            B.insert(B.begin(), uint8_t(0x80 | (V & 0x7F)));
        return B;
    };
    Bytes Out{0, 0};
    for (uint32_t V : {Width, Height}) {
        const Bytes B = Varint(V);
        Out.insert(Out.end(), B.begin(), B.end());
    }
    if (Data.size() > 4)
        Out.insert(Out.end(), Data.begin() + 4, Data.end());
    return Out;
}

// An MPEG video's sequence headers claiming the largest size they hold.
inline Bytes MpegClaimingLargest(Bytes Data)
{
    for (size_t i = 0; i + 7 <= Data.size(); ++i)
        if (Data[i] == 0 && Data[i + 1] == 0 && Data[i + 2] == 1 && Data[i + 3] == 0xB3) {
            Data[i + 4] = 0xFF;
            Data[i + 5] = 0xFF;
            Data[i + 6] = 0xFF;
        }
    return Data;
}

// The DICOM US element (0028, Element) of explicit little-endian data set
// to Value.
inline Bytes DicomUsSet(Bytes Data, uint8_t Element, uint16_t Value)
{
    const uint8_t Tag[] = {0x28, 0x00, Element, 0x00, 'U', 'S', 2, 0};
    for (size_t i = 0; i + sizeof Tag + 2 <= Data.size(); ++i)
        if (std::memcmp(Data.data() + i, Tag, sizeof Tag) == 0) {
            Data[i + 8] = uint8_t(Value);
            Data[i + 9] = uint8_t(Value >> 8);
        }
    return Data;
}

}  // namespace crafted
