#pragma once

// Small TIFF files made and read by the codec tests, and the plumbing to run
// libtiff's and the PDF readers' command-line tools on them. The files are
// minimal on purpose: one image, one strip when we write it, and only the
// tags a reader needs.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace tiffpeer {

using peer::HaveTool;
using peer::ReadFileBytes;
using peer::RunQuiet;
using peer::WriteFileBytes;

// The fields of a one-strip TIFF that the tests write.
struct TTiffImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint16_t BitsPerSample = 1;
    uint16_t SamplesPerPixel = 1;
    uint16_t Compression = 1;
    uint16_t Photometric = 0;  // 0 WhiteIsZero: set bits are black
    uint16_t FillOrder = 1;
    int64_t T4Options = -1;  // written when >= 0
    int64_t T6Options = -1;
    std::vector<uint8_t> Strip;
};

// A little-endian TIFF holding Image as one strip.
inline std::vector<uint8_t> BuildTiff(const TTiffImage& Image)
{
    std::vector<uint8_t> Out;
    auto Put16 = [&](uint32_t V) {
        Out.push_back(uint8_t(V));
        Out.push_back(uint8_t(V >> 8));
    };
    auto Put32 = [&](uint32_t V) {
        Put16(V & 0xFFFF);
        Put16(V >> 16);
    };
    struct TEntry {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    std::vector<TEntry> Entries = {{256, 4, 1, Image.Width},
                                   {257, 4, 1, Image.Height},
                                   {258, 3, 1, Image.BitsPerSample},
                                   {259, 3, 1, Image.Compression},
                                   {262, 3, 1, Image.Photometric},
                                   {266, 3, 1, Image.FillOrder},
                                   {273, 4, 1, 0},  // strip offset, filled below
                                   {277, 3, 1, Image.SamplesPerPixel},
                                   {278, 4, 1, Image.Height},
                                   {279, 4, 1, uint32_t(Image.Strip.size())}};
    if (Image.T4Options >= 0)
        Entries.push_back({292, 4, 1, uint32_t(Image.T4Options)});
    if (Image.T6Options >= 0)
        Entries.push_back({293, 4, 1, uint32_t(Image.T6Options)});
    const uint32_t IfdSize = uint32_t(2 + 12 * Entries.size() + 4);
    const uint32_t StripOffset = 8 + IfdSize;
    for (TEntry& E : Entries)
        if (E.Tag == 273)
            E.Value = StripOffset;
    Out.insert(Out.end(), {'I', 'I', 42, 0});
    Put32(8);
    Put16(uint32_t(Entries.size()));
    for (const TEntry& E : Entries) {
        Put16(E.Tag);
        Put16(E.Type);
        Put32(E.Count);
        if (E.Type == 3) {
            Put16(E.Value);
            Put16(0);
        } else {
            Put32(E.Value);
        }
    }
    Put32(0);
    Out.insert(Out.end(), Image.Strip.begin(), Image.Strip.end());
    return Out;
}

// What the tests need of a TIFF that a tool wrote: the first image's tags
// (first value of each) and its strips, concatenated.
struct TParsedTiff {
    std::map<uint16_t, uint32_t> Tags;
    std::vector<uint8_t> Strips;
    uint32_t Tag(uint16_t T, uint32_t Default = 0) const
    {
        const auto It = Tags.find(T);
        return It == Tags.end() ? Default : It->second;
    }
};

inline bool ParseTiff(const std::vector<uint8_t>& F, TParsedTiff& Result)
{
    if (F.size() < 8 || !((F[0] == 'I' && F[1] == 'I') || (F[0] == 'M' && F[1] == 'M')))
        return false;
    const bool Little = F[0] == 'I';
    auto Get = [&](size_t At, int Bytes) -> uint32_t {
        uint32_t V = 0;
        for (int i = 0; i < Bytes; ++i) {
            const uint32_t B = At + i < F.size() ? F[At + i] : 0;
            V |= Little ? B << (8 * i) : B << (8 * (Bytes - 1 - i));
        }
        return V;
    };
    const size_t Ifd = Get(4, 4);
    const uint32_t Count = Get(Ifd, 2);
    std::vector<uint32_t> Offsets, Sizes;
    for (uint32_t k = 0; k < Count; ++k) {
        const size_t E = Ifd + 2 + 12 * k;
        const uint16_t Tag = uint16_t(Get(E, 2)), Type = uint16_t(Get(E + 2, 2));
        const uint32_t N = Get(E + 4, 4);
        const int Size = Type == 3 ? 2 : Type == 4 ? 4 : 1;
        const size_t Values = Size * N <= 4 ? E + 8 : Get(E + 8, 4);
        std::vector<uint32_t> All;
        for (uint32_t i = 0; i < N && i < 1000000; ++i)
            All.push_back(Get(Values + size_t(i) * Size, Size));
        if (!All.empty())
            Result.Tags[Tag] = All[0];
        if (Tag == 273)
            Offsets = All;
        if (Tag == 279)
            Sizes = All;
    }
    if (Offsets.size() != Sizes.size())
        return false;
    for (size_t i = 0; i < Offsets.size(); ++i) {
        if (size_t(Offsets[i]) + Sizes[i] > F.size())
            return false;
        Result.Strips.insert(Result.Strips.end(), F.begin() + Offsets[i], F.begin() + Offsets[i] + Sizes[i]);
    }
    return true;
}

}  // namespace tiffpeer
