#pragma once

// JPEG 2000 code streams made byte by byte, for pictures no encoder makes
// cheaply: one tile of any size, one layer in LRCP order, 5/3 lossless,
// code blocks of 64 x 64 (or another size) in default precincts (or
// others), 8-bit components. Every
// Every-th code block (counted across the tile) carries BlockBytes of
// pseudo-random data as one cleanup pass on the lowest bit plane, which the
// library decodes to samples within a few levels of 128 (a flat grey
// picture with a faint grain); the others are not included. Packets that include nothing
// are one zero byte. Or, Empty: every packet empty, and the tile-part's
// data then Padding bytes of Fill, inside its declared length or (Psot 0)
// running to the stream's end.

#include <cstdint>
#include <vector>

#include "codecs/jpeg2000/jpeg2000_codestream.h"
#include "codecs/jpeg2000/jpeg2000_geometry.h"

namespace j2ktest {

struct MadeCodestream {
    uint32_t Width = 0, Height = 0;
    int32_t Components = 1;
    int32_t Levels = 5;
    // The code blocks' side, and the precincts' (15: the default, one
    // precinct for most resolutions), as exponents of two.
    int32_t BlockSize = 6;
    int32_t PrecinctSize = 15;
    int64_t Every = 1;
    size_t BlockBytes = 16;
    bool Empty = false;
    size_t Padding = 0;
    uint8_t Fill = 0;
    // The one tile-part's length left unknown (0): it runs to the end.
    bool RunsToEnd = false;
};

namespace made {

inline void Be(std::vector<uint8_t>& B, uint64_t V, int Bytes)
{
    for (int I = Bytes - 1; I >= 0; --I)
        B.push_back(uint8_t(V >> (8 * I)));
}

// Packet header bits, a zero bit stuffed after each 0xFF byte.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& Out) : FOut(Out) {}
    void Bit(int B)
    {
        if (FCount == 0)
            ByteOut();
        --FCount;
        FBuffer |= uint32_t(B & 1) << FCount;
    }
    void Bits(uint32_t V, int N)
    {
        for (int I = N - 1; I >= 0; --I)
            Bit(int(V >> I) & 1);
    }
    void Flush()
    {
        ByteOut();
        if (FCount == 7)
            ByteOut();
    }

private:
    void ByteOut()
    {
        FBuffer = (FBuffer << 8) & 0xFFFF;
        FCount = FBuffer == 0xFF00 ? 7 : 8;
        if (FStarted)
            FOut.push_back(uint8_t(FBuffer >> 8));
        FStarted = true;
    }
    std::vector<uint8_t>& FOut;
    uint32_t FBuffer = 0;
    int FCount = 0;
    bool FStarted = false;
};

// A tag tree over W x H leaves of the given values, coded leaf by leaf.
class TagTreeWriter {
public:
    TagTreeWriter(int64_t W, int64_t H, const std::vector<uint32_t>& Leaves)
    {
        std::vector<uint32_t> Level = Leaves;
        for (;;) {
            FLevels.push_back({int64_t(FValue.size()), W});
            FValue.insert(FValue.end(), Level.begin(), Level.end());
            if (W <= 1 && H <= 1)
                break;
            const int64_t Pw = (W + 1) / 2, Ph = (H + 1) / 2;
            std::vector<uint32_t> Up(size_t(Pw * Ph), UINT32_MAX);
            for (int64_t Y = 0; Y < H; ++Y)
                for (int64_t X = 0; X < W; ++X) {
                    uint32_t& U = Up[size_t((Y / 2) * Pw + X / 2)];
                    U = std::min(U, Level[size_t(Y * W + X)]);
                }
            Level = Up;
            W = Pw;
            H = Ph;
        }
        FLow.assign(FValue.size(), 0);
        FKnown.assign(FValue.size(), 0);
    }
    void Code(BitWriter& Out, int64_t X, int64_t Y, uint32_t Threshold)
    {
        std::vector<size_t> Path;
        for (size_t L = 0; L < FLevels.size(); ++L, X /= 2, Y /= 2)
            Path.push_back(size_t(FLevels[L].first + Y * FLevels[L].second + X));
        uint32_t Low = 0;
        for (size_t I = Path.size(); I-- > 0;) {
            const size_t N = Path[I];
            if (Low > FLow[N])
                FLow[N] = Low;
            else
                Low = FLow[N];
            while (Low < Threshold) {
                if (Low >= FValue[N]) {
                    if (!FKnown[N]) {
                        Out.Bit(1);
                        FKnown[N] = 1;
                    }
                    break;
                }
                Out.Bit(0);
                ++Low;
            }
            FLow[N] = Low;
        }
    }

private:
    std::vector<std::pair<int64_t, int64_t>> FLevels;
    std::vector<uint32_t> FValue, FLow;
    std::vector<uint8_t> FKnown;
};

}  // namespace made

inline std::vector<uint8_t> MakeCodestream(const MadeCodestream& M)
{
    using made::Be;
    std::vector<uint8_t> B = {0xFF, 0x4F, 0xFF, 0x51};
    Be(B, 38 + 3 * uint64_t(M.Components), 2);
    Be(B, 0, 2);
    for (uint32_t V : {M.Width, M.Height, 0u, 0u, M.Width, M.Height, 0u, 0u})
        Be(B, V, 4);
    Be(B, uint64_t(M.Components), 2);
    for (int32_t C = 0; C < M.Components; ++C)
        B.insert(B.end(), {7, 1, 1});
    // COD: LRCP, one layer, no colour transform, the levels, 64 x 64
    // blocks, 5/3.
    const uint8_t BlockCode = uint8_t(M.BlockSize - 2);
    const bool Precincts = M.PrecinctSize != 15;
    std::vector<uint8_t> Cod = {Precincts ? uint8_t(1) : uint8_t(0), 0, 0, 1, 0, uint8_t(M.Levels),
                                BlockCode, BlockCode, 0, 1};
    if (Precincts)
        Cod.insert(Cod.end(), size_t(M.Levels) + 1, uint8_t(M.PrecinctSize << 4 | M.PrecinctSize));
    B.insert(B.end(), {0xFF, 0x52});
    Be(B, 2 + Cod.size(), 2);
    B.insert(B.end(), Cod.begin(), Cod.end());
    // QCD: no quantization, two guard bits, exponent 8 for every band.
    B.insert(B.end(), {0xFF, 0x5C});
    Be(B, 3 + 3 * uint64_t(M.Levels) + 1, 2);
    B.push_back(0x40);
    for (int32_t I = 0; I < 3 * M.Levels + 1; ++I)
        B.push_back(uint8_t(8 << 3));
    const size_t Sot = B.size();
    B.insert(B.end(), {0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0x93});

    TJ2kSiz Siz;
    Siz.X = M.Width;
    Siz.Y = M.Height;
    Siz.TileWidth = M.Width;
    Siz.TileHeight = M.Height;
    Siz.Dx.assign(size_t(M.Components), 1);
    Siz.Dy.assign(size_t(M.Components), 1);
    TJ2kCodingStyle Style = J2kEmptyStyle(size_t(M.Components));
    J2kApplyCod(Cod.data(), Cod.size(), Style);
    TJ2kTile Tile;
    J2kTileGeometry(Siz, Style, 0, Tile);
    uint32_t Random = 12345;
    int64_t Block = 0;
    // Mb of every band: guard bits and exponent, less one.
    constexpr uint32_t ZeroPlanes = 8;
    for (int32_t R = 0; R <= M.Levels; ++R)
        for (int32_t C = 0; C < M.Components; ++C) {
            const TJ2kResolution& Res = Tile.Components[size_t(C)].Resolutions[size_t(R)];
            for (int64_t P = 0; P < Res.PrecinctsWide * Res.PrecinctsHigh; ++P) {
                std::vector<uint8_t> Header, Body;
                made::BitWriter Bits(Header);
                bool Any = false;
                struct Band {
                    int64_t W, H;
                    std::vector<uint32_t> Included;
                };
                std::vector<Band> Bands;
                for (int32_t Bn = 0; Bn < Res.BandCount; ++Bn) {
                    Band Bd{0, 0, {}};
                    const TJ2kBand& Geometry = Res.Bands[Bn];
                    if (Geometry.X1 > Geometry.X0 && Geometry.Y1 > Geometry.Y0)
                        J2kPrecinctBlocks(Res, Geometry, P, Bd.W, Bd.H);
                    for (int64_t I = 0; I < Bd.W * Bd.H; ++I) {
                        const bool In = !M.Empty && Block++ % M.Every == 0;
                        Bd.Included.push_back(In ? 0 : 1);
                        Any = Any || In;
                    }
                    Bands.push_back(std::move(Bd));
                }
                if (!Any) {
                    B.push_back(0);
                    continue;
                }
                Bits.Bit(1);
                for (Band& Bd : Bands) {
                    made::TagTreeWriter Inclusion(Bd.W, Bd.H, Bd.Included);
                    made::TagTreeWriter Zero(Bd.W, Bd.H, std::vector<uint32_t>(Bd.Included.size(), ZeroPlanes));
                    for (int64_t Y = 0; Y < Bd.H; ++Y)
                        for (int64_t X = 0; X < Bd.W; ++X) {
                            Inclusion.Code(Bits, X, Y, 1);
                            if (Bd.Included[size_t(Y * Bd.W + X)] != 0)
                                continue;
                            Zero.Code(Bits, X, Y, ZeroPlanes + 1);
                            Bits.Bit(0);  // one pass
                            // The length in 3 + Grow bits.
                            int Grow = 0;
                            while ((uint64_t(1) << (3 + Grow)) <= M.BlockBytes)
                                ++Grow;
                            for (int G = 0; G < Grow; ++G)
                                Bits.Bit(1);
                            Bits.Bit(0);
                            Bits.Bits(uint32_t(M.BlockBytes), 3 + Grow);
                            for (size_t I = 0; I < M.BlockBytes; ++I) {
                                Random = Random * 1103515245u + 12345u;
                                // Code-block data never holds 0xFF followed by
                                // more than 0x8F: no 0xFF at all here.
                                Body.push_back(uint8_t(std::min<uint32_t>(Random >> 16 & 0xFF, 0xFE)));
                            }
                        }
                }
                Bits.Flush();
                B.insert(B.end(), Header.begin(), Header.end());
                B.insert(B.end(), Body.begin(), Body.end());
            }
        }
    B.insert(B.end(), M.Padding, M.Fill);
    const uint64_t Psot = M.RunsToEnd ? 0 : B.size() - Sot;
    for (int I = 0; I < 4; ++I)
        B[Sot + 6 + size_t(I)] = uint8_t(Psot >> (24 - 8 * I));
    if (!M.RunsToEnd)
        B.insert(B.end(), {0xFF, 0xD9});
    return B;
}

}  // namespace j2ktest
