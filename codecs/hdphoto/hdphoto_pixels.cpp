/*
 * Turns one row of decoded pixels into a bitmap row and, where there is alpha, a row of alpha
 * bytes. HdpConvertRow picks one loop by the row's kind; the packed and integer kinds are
 * converted with integer arithmetic alone. Linear and Rgbe rows go through float: each colour is
 * clipped to a step number, which indexes a shared sRGB table built on first use.
 */
#include "codecs/hdphoto/hdphoto_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

uint16_t Word(const uint8_t* P)
{
    return uint16_t(P[0] | P[1] << 8);
}

uint32_t Dword(const uint8_t* P)
{
    return uint32_t(Word(P)) | uint32_t(Word(P + 2)) << 16;
}

void PutWord(uint8_t* P, uint16_t V)
{
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}

float HalfToFloat(uint16_t H)
{
    const int Exponent = H >> 10 & 0x1F;
    const int Mantissa = H & 0x3FF;
    float V;
    // A zero exponent has no hidden leading bit, so zero and the smallest values are the mantissa
    // times 2^-24. Otherwise 0x400 adds that bit: 0x3C00 has exponent 15 and mantissa 0, giving
    // 1024 * 2^-10 = 1.0.
    if (Exponent == 0)
        V = std::ldexp(float(Mantissa), -24);
    else if (Exponent == 31)
        V = Mantissa == 0 ? INFINITY : NAN;
    else
        V = std::ldexp(float(Mantissa | 0x400), Exponent - 25);
    return (H & 0x8000) != 0 ? -V : V;
}

float SampleAt(const uint8_t* P, THdpSample Sample)
{
    switch (Sample) {
    case THdpSample::Byte:
        return float(P[0]) / 255.0f;
    case THdpSample::Word:
        return float(Word(P)) / 65535.0f;
    case THdpSample::Fixed16:
        return float(int16_t(Word(P))) / 8192.0f;
    case THdpSample::Fixed32:
        // The division is done in double, which holds any 32-bit integer exactly, so the value is
        // rounded only once, on the way to float.
        return float(double(int32_t(Dword(P))) / 16777216.0);
    case THdpSample::Half:
        return HalfToFloat(Word(P));
    case THdpSample::Float: {
        float V;
        std::memcpy(&V, P, sizeof V);
        return V;
    }
    }
    return 0;
}

int SampleBytes(THdpSample Sample)
{
    switch (Sample) {
    case THdpSample::Byte:
        return 1;
    case THdpSample::Word:
    case THdpSample::Fixed16:
    case THdpSample::Half:
        return 2;
    default:
        return 4;
    }
}

// Linear light in steps of 1/LinearSteps to 16-bit sRGB samples: a table,
// since a curve per sample would cost a power function each.
constexpr int32_t LinearSteps = 65535;

// The table has 65536 entries, one for each result Steps can give, so that result is a valid index
// without a further check.
const std::vector<uint16_t>& SrgbTable()
{
    static const std::vector<uint16_t> Table = [] {
        std::vector<uint16_t> T(size_t(LinearSteps) + 1);
        for (int32_t I = 0; I <= LinearSteps; ++I) {
            const double L = double(I) / LinearSteps;
            const double S = L <= 0.0031308 ? 12.92 * L : 1.055 * std::pow(L, 1 / 2.4) - 0.055;
            T[size_t(I)] = uint16_t(std::lround(std::clamp(S, 0.0, 1.0) * 65535));
        }
        return T;
    }();
    return Table;
}

// A light value clipped to 0..1 (not a number counts as 0), in steps.
int32_t Steps(float V)
{
    // Written as a negation because a comparison with NaN is false: NaN leaves here along with
    // zero and negatives. Infinity leaves at the next test, so lround sees only values between 0
    // and 1.
    if (!(V > 0))
        return 0;
    if (V >= 1)
        return LinearSteps;
    return int32_t(std::lround(V * LinearSteps));
}

// Alpha is scaled in a straight line, without the sRGB curve: 0.5 becomes step 32768, then 128.
uint8_t AlphaByte(float V)
{
    return uint8_t(std::lround(float(Steps(V)) * 255.0f / LinearSteps));
}

// The mask drops the neighbouring fields, so callers only shift. The division rounds down, yet
// full scale stays full: of 5 bits, 31 gives 255 and 16 gives 131.
uint8_t Widen(uint32_t V, int Bits)
{
    V &= (1u << Bits) - 1;
    return uint8_t(V * 255 / ((1u << Bits) - 1));
}

}  // namespace

void HdpConvertRow(const THdpPixels& Pixels, const uint8_t* In, int32_t Width, uint8_t* Out, uint8_t* AlphaOut)
{
    const int32_t W = std::max(Width, 0);
    switch (Pixels.Kind) {
    case THdpRowKind::Copy:
        // Bits are rounded up to whole bytes: 10 pixels of 1 bit copy 2 bytes.
        std::memcpy(Out, In, size_t((int64_t(W) * BitCountOf(Pixels.Bitmap) + 7) / 8));
        return;
    case THdpRowKind::Swap24:
        for (int32_t X = 0; X < W; ++X, In += 3, Out += 3) {
            Out[0] = In[2];
            Out[1] = In[1];
            Out[2] = In[0];
        }
        return;
    case THdpRowKind::Bgr32:
        for (int32_t X = 0; X < W; ++X, In += 4, Out += 3)
            std::memcpy(Out, In, 3);
        return;
    case THdpRowKind::Rgb555:
    case THdpRowKind::Rgb565: {
        const int GreenBits = Pixels.Kind == THdpRowKind::Rgb565 ? 6 : 5;
        for (int32_t X = 0; X < W; ++X, In += 2, Out += 3) {
            const uint32_t V = Word(In);
            Out[0] = Widen(V, 5);
            Out[1] = Widen(V >> 5, GreenBits);
            Out[2] = Widen(V >> (5 + GreenBits), 5);
        }
        return;
    }
    case THdpRowKind::Rgb101010:
        for (int32_t X = 0; X < W; ++X, In += 4, Out += 6) {
            const uint32_t V = Dword(In);
            for (int C = 0; C < 3; ++C) {
                const uint32_t Ten = V >> (20 - 10 * C) & 0x3FF;
                // Repeating the top bits in the low ones makes 0x3FF reach 0xFFFF rather than
                // 0xFFC0.
                PutWord(Out + 2 * C, uint16_t(Ten << 6 | Ten >> 4));
            }
        }
        return;
    case THdpRowKind::Inks: {
        // The bitmap keeps 255 minus the ink.
        const int Size = SampleBytes(Pixels.Sample);
        const int Step = Pixels.Samples * Size;
        for (int32_t X = 0; X < W; ++X, In += Step, Out += 4) {
            // Size - 1 picks the high byte of a little-endian word, or the byte itself: ink 0x80FF
            // is stored as 0x7F.
            for (int C = 0; C < 4; ++C)
                Out[C] = uint8_t(~In[C * Size + Size - 1]);
            if (Pixels.Alpha)
                AlphaOut[X] = In[4 * Size + Size - 1];
        }
        return;
    }
    // This kind and Rgba64 write AlphaOut without looking at Pixels.Alpha, so it must have room
    // for Width bytes.
    case THdpRowKind::Bgra32:
        for (int32_t X = 0; X < W; ++X, In += 4, Out += 3) {
            std::memcpy(Out, In, 3);
            AlphaOut[X] = In[3];
        }
        return;
    case THdpRowKind::Rgba64:
        for (int32_t X = 0; X < W; ++X, In += 8, Out += 6) {
            std::memcpy(Out, In, 6);
            // Adding half the divisor rounds to nearest: 32768 gives 128.
            AlphaOut[X] = uint8_t((Word(In + 6) * 255u + 32767u) / 65535u);
        }
        return;
    case THdpRowKind::Linear: {
        const std::vector<uint16_t>& Srgb = SrgbTable();
        const int Size = SampleBytes(Pixels.Sample);
        // The step counts all samples, so a padding sample after the colours is skipped.
        const int Step = Pixels.Samples * Size;
        for (int32_t X = 0; X < W; ++X, In += Step) {
            for (int C = 0; C < Pixels.Colours; ++C, Out += 2)
                PutWord(Out, Srgb[size_t(Steps(SampleAt(In + C * Size, Pixels.Sample)))]);
            if (Pixels.Alpha)
                AlphaOut[X] = AlphaByte(SampleAt(In + (Pixels.Samples - 1) * Size, Pixels.Sample));
        }
        return;
    }
    case THdpRowKind::Rgbe: {
        const std::vector<uint16_t>& Srgb = SrgbTable();
        for (int32_t X = 0; X < W; ++X, In += 4)
            for (int C = 0; C < 3; ++C, Out += 2) {
                // 128 is the exponent's bias and 8 the mantissa's bits: mantissa 128 with exponent
                // 129 is 128 * 2^-7 = 1.0. A zero exponent means black whatever the mantissas
                // hold.
                const float V = In[3] == 0 ? 0.0f : std::ldexp(float(In[C]), int(In[3]) - (128 + 8));
                PutWord(Out, Srgb[size_t(Steps(V))]);
            }
        return;
    }
    }
}
