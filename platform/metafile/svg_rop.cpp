#include "platform/metafile/svg_rop.h"

#include <algorithm>
#include <string>

namespace {

int RopHexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

bool RopHexByte(std::string_view Text, size_t At, uint8_t& Out)
{
    if (At + 2 > Text.size())
        return false;
    const int H = RopHexDigit(Text[At]), L = RopHexDigit(Text[At + 1]);
    if (H < 0 || L < 0)
        return false;
    Out = uint8_t(H << 4 | L);
    return true;
}

}  // namespace

uint8_t SvgRopByte(uint8_t Code, uint8_t Pattern, uint8_t Source, uint8_t Destination)
{
    // The union of the minterms the code sets.
    uint8_t R = 0;
    for (int I = 0; I < 8; ++I)
        if ((Code >> I) & 1)
            R |= uint8_t(((I & 4) ? Pattern : ~Pattern) & ((I & 2) ? Source : ~Source) &
                         ((I & 1) ? Destination : ~Destination));
    return R;
}

TSvgRop SvgRasterOperation(std::string_view Piece)
{
    TSvgRop Rop;
    const std::string Key = std::string(SvgRopAttribute) + "=\"";
    size_t At = Piece.find(Key);
    // A whole attribute name, not the end of another.
    while (At != std::string_view::npos && At > 0 && Piece[At - 1] != ' ' && Piece[At - 1] != '\n' &&
           Piece[At - 1] != '\t')
        At = Piece.find(Key, At + 1);
    if (At == std::string_view::npos)
        return Rop;
    At += Key.size();
    if (!RopHexByte(Piece, At, Rop.Code))
        return Rop;
    At += 2;
    if (At + 8 <= Piece.size() && Piece[At] == ' ' && Piece[At + 1] == '#') {
        for (int I = 0; I < 3; ++I)
            if (!RopHexByte(Piece, At + 2 + 2 * size_t(I), Rop.Pattern[I]))
                return Rop;
        At += 8;
    }
    Rop.Active = At < Piece.size() && Piece[At] == '"';
    return Rop;
}

void SvgApplyRop(const TSvgRop& Rop, const uint8_t* Drawn, uint8_t* Band, int32_t Width, int32_t Rows,
                 int64_t Stride)
{
    // Pattern bytes in the surface's order: blue, green, red.
    const uint8_t P[3] = {Rop.Pattern[2], Rop.Pattern[1], Rop.Pattern[0]};
    for (int32_t Y = 0; Y < Rows; ++Y) {
        const uint8_t* S = Drawn + Y * Stride;
        uint8_t* D = Band + Y * Stride;
        for (int32_t X = 0; X < Width; ++X, S += 4, D += 4) {
            const uint32_t SA = S[3];
            if (SA < 128)
                continue;
            uint8_t Result[3];
            bool Same = true;
            for (int C = 0; C < 3; ++C) {
                const uint8_t Source = uint8_t(std::min<uint32_t>(255, (S[C] * 255 + SA / 2) / SA));
                // The destination over the white of the device.
                const uint8_t Below = uint8_t(std::min<uint32_t>(255, D[C] + (255 - D[3])));
                Result[C] = SvgRopByte(Rop.Code, P[C], Source, Below);
                Same = Same && SvgRopByte(Rop.Code, P[C], Source, 0) == 0 &&
                       SvgRopByte(Rop.Code, P[C], Source, 0xFF) == 0xFF;
            }
            // An operation that leaves every destination as it is leaves
            // the pixel, its coverage included.
            if (Same)
                continue;
            D[0] = Result[0];
            D[1] = Result[1];
            D[2] = Result[2];
            D[3] = 255;
        }
    }
}
