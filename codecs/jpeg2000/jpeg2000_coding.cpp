/*
 * Turns the contents of COD, COC and POC segments into a coding style, and that style into the
 * list of progressions its packets follow. J2kEmptyStyle must come first, since its component
 * count sets how wide component indices are in COC and POC and which of them are accepted. The
 * apply functions then change the same style in the order they are called, COD and COC sharing one
 * parser for the per-component parameters. J2kProgressions reads the result, so it belongs after
 * the last segment.
 */
#include "codecs/jpeg2000/jpeg2000_coding.h"

#include <algorithm>

namespace {

uint32_t Be16(const uint8_t* P)
{
    return uint32_t(P[0]) << 8 | P[1];
}

// The style's parameters shared by COD and COC (SPcod, SPcoc) at P; their
// bytes in Used. Precincts: the style defines precinct sizes.
bool ReadComponentStyle(const uint8_t* P, size_t Bytes, bool Precincts, TJ2kComponentStyle& S, size_t& Used)
{
    if (Bytes < 5)
        return false;
    // The block exponents are stored less 2: bytes 4 and 4 give 6 and 6, a block of 64 by 64 whose
    // sum just meets the limit of 12. The bound on Levels keeps R inside the precinct arrays
    // below.
    const int32_t Levels = P[0], Width = P[1] + 2, Height = P[2] + 2;
    if (Levels > J2kMostResolutions - 1 || Width > 10 || Height > 10 || Width + Height > 12)
        return false;
    // Filled apart from S, so a style cut short in its precinct bytes leaves the caller's
    // component as it was.
    TJ2kComponentStyle Read;
    Read.Levels = Levels;
    Read.BlockWidth = Width;
    Read.BlockHeight = Height;
    Read.BlockStyle = P[3];
    Used = 5;
    for (int32_t R = 0; R <= Levels; ++R) {
        uint8_t Size = 0xFF;
        if (Precincts) {
            if (Used >= Bytes)
                return false;
            Size = P[Used++];
            // Only the lowest resolution may have precincts of one sample.
            if (R > 0 && ((Size & 0x0F) == 0 || (Size >> 4) == 0))
                return false;
        }
        // The low four bits are the width: 0x87 gives width 7 and height 8.
        Read.PrecinctWidth[R] = Precincts ? Size & 0x0F : 15;
        Read.PrecinctHeight[R] = Precincts ? Size >> 4 : 15;
    }
    S = Read;
    return true;
}

}  // namespace

TJ2kCodingStyle J2kEmptyStyle(size_t Components)
{
    TJ2kCodingStyle Style;
    Style.Components.resize(Components);
    return Style;
}

bool J2kApplyCod(const uint8_t* P, size_t Bytes, TJ2kCodingStyle& Style)
{
    if (Bytes < 5 || P[1] > J2kCPRL)
        return false;
    const uint8_t Scod = P[0];
    const int32_t Layers = int32_t(Be16(P + 2));
    if (Layers == 0)
        return false;
    TJ2kComponentStyle Component;
    size_t Used = 0;
    if (!ReadComponentStyle(P + 5, Bytes - 5, (Scod & 1) != 0, Component, Used))
        return false;
    Style.Order = TJ2kOrder(P[1]);
    Style.Layers = Layers;
    Style.Sop = (Scod & 2) != 0;
    Style.Eph = (Scod & 4) != 0;
    // Replaces every component's style, including what an earlier COC set.
    std::fill(Style.Components.begin(), Style.Components.end(), Component);
    Style.Defined = true;
    return true;
}

bool J2kApplyCoc(const uint8_t* P, size_t Bytes, TJ2kCodingStyle& Style)
{
    const size_t Index = Style.Components.size() < 257 ? 1 : 2;
    if (Bytes < Index + 1)
        return false;
    const size_t C = Index == 1 ? P[0] : Be16(P);
    if (C >= Style.Components.size())
        return false;
    size_t Used = 0;
    return ReadComponentStyle(P + Index + 1, Bytes - Index - 1, (P[Index] & 1) != 0, Style.Components[C], Used);
}

bool J2kApplyPoc(const uint8_t* P, size_t Bytes, TJ2kCodingStyle& Style)
{
    const size_t Components = Style.Components.size();
    const size_t Index = Components < 257 ? 1 : 2;
    // 7 bytes with one-byte component indices, 9 with two-byte ones.
    const size_t Entry = 5 + 2 * Index;
    if (Bytes < Entry || Bytes % Entry != 0)
        return false;
    for (size_t At = 0; At < Bytes; At += Entry) {
        const uint8_t* E = P + At;
        const auto Component = [&](const uint8_t* Q) { return int32_t(Index == 1 ? Q[0] : Be16(Q)); };
        TJ2kProgression G;
        G.ResolutionStart = E[0];
        G.ComponentStart = Component(E + 1);
        G.LayerEnd = int32_t(Be16(E + 1 + Index));
        G.ResolutionEnd = E[3 + Index];
        G.ComponentEnd = Component(E + 4 + Index);
        // An end of 0 stands for the most components the field can name.
        if (G.ComponentEnd == 0)
            G.ComponentEnd = Index == 1 ? 256 : 16384;
        if (E[4 + 2 * Index] > J2kCPRL)
            return false;
        G.Order = TJ2kOrder(E[4 + 2 * Index]);
        // Added after the changes of earlier POC segments, not in place of them.
        Style.Changes.push_back(G);
    }
    return true;
}

std::vector<TJ2kProgression> J2kProgressions(const TJ2kCodingStyle& Style)
{
    int32_t Resolutions = 0;
    for (const TJ2kComponentStyle& C : Style.Components)
        Resolutions = std::max(Resolutions, C.Levels + 1);
    const int32_t Components = int32_t(Style.Components.size());
    if (Style.Changes.empty())
        return {TJ2kProgression{Style.Order, 0, Resolutions, 0, Components, Style.Layers}};
    std::vector<TJ2kProgression> Out;
    for (TJ2kProgression G : Style.Changes) {
        // Ends may name more than the tile has: a ComponentEnd of 256 becomes 3 with three
        // components. Starts stay as read, so a range can be empty.
        G.ResolutionEnd = std::min(G.ResolutionEnd, Resolutions);
        G.ComponentEnd = std::min(G.ComponentEnd, Components);
        G.LayerEnd = std::min(G.LayerEnd, Style.Layers);
        Out.push_back(G);
    }
    return Out;
}
