#include "io/metafile/emf_rop.h"

#include <cmath>

#include "io/metafile/emf_svg_text.h"

namespace {

// The operation with one operand taken as another: each bit of the result
// where the operands are those of index I read where Operand has Into's
// value (and the rest as they are).
uint8_t RopSubstitute(uint8_t Code, int Bit, int IntoBit)
{
    uint8_t R = 0;
    for (int I = 0; I < 8; ++I) {
        const int Value = (I >> IntoBit) & 1;
        const int From = (I & ~(1 << Bit)) | (Value << Bit);
        R |= uint8_t(((Code >> From) & 1) << I);
    }
    return R;
}

}  // namespace

bool EmfRopUses(uint8_t Code, uint8_t Operand)
{
    // The bit of each index that the operand's bits follow.
    const int Bit = Operand == EmfRopPattern ? 2 : Operand == EmfRopSource ? 1 : 0;
    for (int I = 0; I < 8; ++I)
        if (((Code >> I) & 1) != ((Code >> (I ^ (1 << Bit))) & 1))
            return true;
    return false;
}

uint8_t EmfRopPatternAsSource(uint8_t Code)
{
    return RopSubstitute(Code, 2, 1);
}

uint8_t EmfRopOfMix(int32_t Mix)
{
    // A mix's four bits are the result where the pen is 0xC's bit and the
    // destination 0xA's: the pen's operand read as the source.
    const uint8_t Table = uint8_t((Mix - 1) & 15);
    uint8_t R = 0;
    for (int I = 0; I < 8; ++I) {
        const int S = (I >> 1) & 1, D = I & 1;
        R |= uint8_t(((Table >> (2 * S + D)) & 1) << I);
    }
    return R;
}

namespace {

const char Hex[] = "0123456789abcdef";
const char Crisp[] = "\" shape-rendering=\"crispEdges\" image-rendering=\"optimizeSpeed\"";

}  // namespace

void EmfAppendRop(std::string& Out, uint8_t Code, uint32_t PatternColour)
{
    Out += " data-rop=\"";
    Out += Hex[Code >> 4];
    Out += Hex[Code & 15];
    if (EmfRopUses(Code, EmfRopPattern)) {
        Out += " #";
        for (const uint32_t Byte : {PatternColour & 0xFF, (PatternColour >> 8) & 0xFF, (PatternColour >> 16) & 0xFF}) {
            Out += Hex[Byte >> 4];
            Out += Hex[Byte & 15];
        }
    }
    Out += Crisp;
}

void EmfAppendRopTile(std::string& Out, uint8_t Code, double X, double Y, const TEmfPixels& Tile)
{
    Out += " data-rop=\"";
    Out += Hex[Code >> 4];
    Out += Hex[Code & 15];
    Out += ' ';
    EmfAppendNumber(Out, X);
    Out += ' ';
    EmfAppendNumber(Out, Y);
    Out += "\" data-rop-pattern=\"";
    EmfAppendPngAddress(Tile, Out);
    Out += Crisp;
}

void EmfAppendRopWithin(std::string& Out, double L, double T, double R, double B)
{
    Out += " data-rop-within=\"";
    bool First = true;
    for (const double V : {L, T, R, B}) {
        if (!First)
            Out += ' ';
        First = false;
        // Beyond any picture's numbers: open that way.
        if (!(std::abs(V) <= 1e15))
            Out += V < 0 ? "-inf" : "inf";
        else
            EmfAppendNumber(Out, V);
    }
    Out += '"';
}
