/*
 * Computes where a tile's sub-bands, precincts and code blocks lie, and how many there are.
 * J2kTileGeometry narrows the tile's area from the reference grid to each component, resolution
 * and band; J2kPrecinctBlocks and J2kCountTile then work from those numbers alone. Areas are half
 * open with both ends rounded up alike, so neighbouring tiles neither share a sample nor leave one
 * out.
 */
#include "codecs/jpeg2000/jpeg2000_geometry.h"

#include <algorithm>

#include "codecs/jpeg2000/jpeg2000_codestream.h"

namespace {

// Sizes are below 2^32 and steps below 2^40: no sum or product here
// overflows 64 bits.
int64_t CeilDiv(int64_t A, int64_t B)
{
    // B must be positive. Division drops the fraction, which for a negative A already rounds up:
    // -7 / 2 gives -3.
    return A >= 0 ? (A + B - 1) / B : -((-A) / B);
}

// The blocks of size 2^Exponent that cover [A, B); 0 when it is empty.
int64_t BlocksOver(int64_t A, int64_t B, int32_t Exponent)
{
    // Counts the grid's blocks that are touched, not the size divided: [5, 17) with Exponent 3
    // gives 3 - 0 = 3 blocks for 12 samples.
    return B > A ? J2kCeilShift(B, Exponent) - J2kFloorShift(A, Exponent) : 0;
}

}  // namespace

bool J2kTileGeometry(const TJ2kSiz& Siz, const TJ2kCodingStyle& Style, uint32_t Tile, TJ2kTile& Out)
{
    if (Siz.TileWidth == 0 || Siz.TileHeight == 0 || Style.Components.size() != Siz.Dx.size() || !Style.Defined)
        return false;
    const int64_t Across = CeilDiv(int64_t(Siz.X - Siz.TileX0), int64_t(Siz.TileWidth));
    if (Across < 1)
        return false;
    const int64_t P = int64_t(Tile) % Across, Q = int64_t(Tile) / Across;
    Out = TJ2kTile{};
    Out.X0 = std::max<int64_t>(int64_t(Siz.TileX0) + P * int64_t(Siz.TileWidth), int64_t(Siz.X0));
    Out.X1 = std::min<int64_t>(int64_t(Siz.TileX0) + (P + 1) * int64_t(Siz.TileWidth), int64_t(Siz.X));
    Out.Y0 = std::max<int64_t>(int64_t(Siz.TileY0) + Q * int64_t(Siz.TileHeight), int64_t(Siz.Y0));
    Out.Y1 = std::min<int64_t>(int64_t(Siz.TileY0) + (Q + 1) * int64_t(Siz.TileHeight), int64_t(Siz.Y));
    // A Tile past the last row starts at or below the image's bottom edge and is refused here.
    if (Out.X1 <= Out.X0 || Out.Y1 <= Out.Y0)
        return false;
    for (size_t C = 0; C < Style.Components.size(); ++C) {
        const TJ2kComponentStyle& S = Style.Components[C];
        TJ2kTileComponent Component;
        Component.Dx = Siz.Dx[C];
        Component.Dy = Siz.Dy[C];
        const int64_t Cx0 = CeilDiv(Out.X0, Component.Dx), Cx1 = CeilDiv(Out.X1, Component.Dx);
        const int64_t Cy0 = CeilDiv(Out.Y0, Component.Dy), Cy1 = CeilDiv(Out.Y1, Component.Dy);
        for (int32_t R = 0; R <= S.Levels; ++R) {
            TJ2kResolution Res;
            const int32_t D = S.Levels - R;
            Res.X0 = J2kCeilShift(Cx0, D);
            Res.X1 = J2kCeilShift(Cx1, D);
            Res.Y0 = J2kCeilShift(Cy0, D);
            Res.Y1 = J2kCeilShift(Cy1, D);
            Res.PrecinctX = S.PrecinctWidth[R];
            Res.PrecinctY = S.PrecinctHeight[R];
            const bool Empty = Res.X1 <= Res.X0 || Res.Y1 <= Res.Y0;
            // An area empty one way only would still count precincts the other way; both are
            // zeroed because the functions below test PrecinctsWide alone.
            Res.PrecinctsWide = Empty ? 0 : BlocksOver(Res.X0, Res.X1, Res.PrecinctX);
            Res.PrecinctsHigh = Empty ? 0 : BlocksOver(Res.Y0, Res.Y1, Res.PrecinctY);
            // The precincts' grid on a sub-band is the resolution's, halved
            // past the lowest resolution.
            const int64_t OriginX = J2kFloorShift(Res.X0, Res.PrecinctX) << Res.PrecinctX;
            // The first precinct may start before the resolution: Y0 300 with exponent 8 gives
            // 256, and 128 on the bands past the lowest resolution.
            const int64_t OriginY = J2kFloorShift(Res.Y0, Res.PrecinctY) << Res.PrecinctY;
            const int32_t Shrink = R == 0 ? 0 : 1;
            Res.BandCount = R == 0 ? 1 : 3;
            for (int32_t B = 0; B < Res.BandCount; ++B) {
                TJ2kBand& Band = Res.Bands[B];
                // LL at the lowest resolution; then HL, LH, HH.
                const int32_t Nb = R == 0 ? S.Levels : S.Levels - R + 1;
                const int64_t Xob = R == 0 ? 0 : (B + 1) & 1, Yob = R == 0 ? 0 : (B + 1) >> 1;
                // Nb is 0 only for LL without levels, where a shift by Nb - 1 would be undefined.
                const int64_t Half = Nb > 0 ? int64_t(1) << (Nb - 1) : 0;
                // Columns [0, 5) at Nb 1 give HL ceil(4 / 2) = 2 columns, beside the 3 of the
                // low-pass half. Cx0 - Half is -1 here, hence a shift that takes either sign.
                Band.X0 = J2kCeilShift(Cx0 - Half * Xob, Nb);
                Band.X1 = J2kCeilShift(Cx1 - Half * Xob, Nb);
                Band.Y0 = J2kCeilShift(Cy0 - Half * Yob, Nb);
                Band.Y1 = J2kCeilShift(Cy1 - Half * Yob, Nb);
                Band.PrecinctX = Res.PrecinctX - Shrink;
                Band.PrecinctY = Res.PrecinctY - Shrink;
                Band.OriginX = OriginX >> Shrink;
                Band.OriginY = OriginY >> Shrink;
                // Blocks are capped at the precinct's size, so precinct edges fall on block edges;
                // J2kCountTile relies on it.
                Band.BlockX = std::min(S.BlockWidth, Band.PrecinctX);
                Band.BlockY = std::min(S.BlockHeight, Band.PrecinctY);
            }
            Component.Resolutions.push_back(Res);
        }
        Out.Components.push_back(std::move(Component));
    }
    return true;
}

void J2kPrecinctBlocks(const TJ2kResolution& Resolution, const TJ2kBand& Band, int64_t Precinct, int64_t& Wide,
                       int64_t& High)
{
    Wide = High = 0;
    if (Resolution.PrecinctsWide < 1)
        return;
    const int64_t Px = Precinct % Resolution.PrecinctsWide, Py = Precinct / Resolution.PrecinctsWide;
    // Column 1 of precincts of size 2^7 from origin 128 spans [256, 384); a band of [128, 300)
    // cuts it to [256, 300), one block of 64 across.
    const int64_t X0 = std::max(Band.X0, Band.OriginX + (Px << Band.PrecinctX));
    const int64_t X1 = std::min(Band.X1, Band.OriginX + ((Px + 1) << Band.PrecinctX));
    const int64_t Y0 = std::max(Band.Y0, Band.OriginY + (Py << Band.PrecinctY));
    const int64_t Y1 = std::min(Band.Y1, Band.OriginY + ((Py + 1) << Band.PrecinctY));
    if (X1 <= X0 || Y1 <= Y0)
        return;
    Wide = BlocksOver(X0, X1, Band.BlockX);
    High = BlocksOver(Y0, Y1, Band.BlockY);
}

TJ2kTileCounts J2kCountTile(const TJ2kTile& Tile)
{
    TJ2kTileCounts Counts;
    for (const TJ2kTileComponent& C : Tile.Components)
        for (const TJ2kResolution& R : C.Resolutions) {
            Counts.Precincts += R.PrecinctsWide * R.PrecinctsHigh;
            // Precincts split a band on code-block boundaries: its blocks
            // are the band's own.
            if (R.PrecinctsWide > 0)
                for (int32_t B = 0; B < R.BandCount; ++B) {
                    const TJ2kBand& Band = R.Bands[B];
                    // A band can be empty in a resolution that is not, such as HL of a single
                    // column at 0, and then adds nothing.
                    Counts.Blocks += BlocksOver(Band.X0, Band.X1, Band.BlockX) *
                                     BlocksOver(Band.Y0, Band.Y1, Band.BlockY);
                }
        }
    return Counts;
}
