// The camera-raw reader's output stage, the un-rotation of 45-degree
// sensors and the histogram match: everything done to LibRaw's linear
// picture before it becomes ours.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "codecs/raw/ieraw.h"
#include "codecs/raw/raw_internal.h"
#include "core/bitmap/iebitmap.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "platform/system/exceptions.h"

namespace ieraw {

// The result is truncated, so (3000, 4000, 0) gives 2500 and a lone red of 1 gives 0. The squares
// are summed as doubles because the square of a large 16-bit value does not fit an int. The
// brightest pixel possible gives 56754, which fits the fourth 16-bit value where RawWhitePoint
// keeps it.
uint32_t RawMagnitude(const uint16_t* Pixel)
{
    const double R = Pixel[0], G = Pixel[1], B = Pixel[2];
    const double Half = std::sqrt(R * R + G * G + B * B) / 2.0;
    return Half >= 65535.0 ? 65535u : uint32_t(Half);
}

// Besides its result this has a side effect the output pass depends on: it writes the magnitudes
// into Image.Pixels, although Image is const. Border pixels keep whatever fourth value they had,
// so a later pass that reads it must use the same Border.
int32_t RawWhitePoint(const TLinearImage& Image, int32_t Border, bool Fujifilm)
{
    // One bin for 8 magnitudes: 65536 / 8 is 0x2000, so P[3] >> 3 cannot fall outside.
    std::vector<int64_t> Histogram(0x2000, 0);
    for (int32_t Y = Border; Y < Image.Height - Border; ++Y)
        for (int32_t X = Border; X < Image.Width - Border; ++X)
        {
            uint16_t* P = Image.Pixels[int64_t(Y) * Image.Width + X];
            P[3] = uint16_t(RawMagnitude(P));
            ++Histogram[P[3] >> 3];
        }
    const double Pixels = double(Image.Width) * double(Image.Height);
    // For 1000 x 1000 pixels the walk below stops at the bin that lifts the sum above 10000, or
    // above 5000 for Fujifilm.
    const int64_t Percentile = int64_t(Pixels * (Fujifilm ? 0.005 : 0.01));
    int64_t Sum = 0;
    for (int32_t Bin = 0x1FFF; Bin >= 1; --Bin) {
        Sum += Histogram[size_t(Bin)];
        // A bin spans 8 magnitudes and a magnitude is half a vector's length, so 16 x the bin is a
        // full length again: bin 2000 gives a white point of 32000.
        if (Sum > Percentile)
            return Bin * 16;
    }
    return 0;
}

bool RawOutputStage(const TLinearImage& Image, const TOutputSettings& Settings, TIEBitmap* Bitmap,
                    TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    const int32_t T = Settings.Border;
    const int32_t XMag = std::max(1, Settings.XMag), YMag = std::max(1, Settings.YMag);
    Params.BitsPerSample = Settings.Native ? 16 : 8;
    Params.SamplesPerPixel = 3;
    // The magnified size is multiplied in 64 bits so that it reaches the range check without
    // overflowing.
    const int64_t OutWidth = int64_t(Image.Width - 2 * T) * XMag;
    const int64_t OutHeight = int64_t(Image.Height - 2 * T) * YMag;
    if (!IEAllocateChecked(Bitmap, OutWidth, OutHeight, Settings.Native ? ieRGB48 : ie24RGB, Progress))
        return false;

    // This has to come before the pixel loop, which uses the magnitudes stored here as indexes
    // into Table.
    const int32_t WhitePoint = RawWhitePoint(Image, T, Settings.Fujifilm);
    // A picture that is almost all black has a white point of 0; 1.0 keeps the divisions by White
    // finite.
    const double White = WhitePoint > 0 ? double(WhitePoint) : 1.0;
    const double Scale = Settings.Brightness * 442.0 / White;
    const double Limit = Settings.Native ? 65535.0 : 255.0;
    // One factor per brightness: a pixel costs three products and a look-up.
    std::vector<double> Table;
    try {
        Table.resize(65536);
    } catch (const std::bad_alloc&) {
        // A table of fixed size: memory run out is the program's failure.
        IEProgressAbort(Progress);
        throw;
    }
    // With Gamma below 1 the power of 0 is infinite, and infinity times a black channel is not a
    // number, so magnitude 0 gets its factor by hand.
    Table[0] = 0.0;
    for (int32_t I = 1; I < 65536; ++I) {
        double V = std::pow(2.0 * I / White, Settings.Gamma - 1.0) * Scale;
        if (Settings.Native)
            V = V / 255.0 * 65535.0;
        Table[size_t(I)] = V;
    }
    // The limit is tested before the cast because converting a double too large for uint32_t is
    // undefined. Channels are cut one by one, so a pixel with one channel over the limit changes
    // its hue.
    const auto Channel = [Limit](double Value) -> uint32_t {
        // Trunc, kept inside the channel (and safe for any product).
        return Value >= Limit ? uint32_t(Limit) : Value > 0.0 ? uint32_t(Value) : 0u;
    };

    const size_t RowBytes = size_t(OutWidth) * (Settings.Native ? 6 : 3);
    std::vector<uint8_t> Row(RowBytes);
    for (int32_t Y = T; Y < Image.Height - T; ++Y) {
        const uint16_t(*Source)[4] = Image.Pixels + int64_t(Y) * Image.Width;
        // Both pointers start at the same buffer; the format decides which of them moves.
        uint8_t* Out8 = Row.data();
        uint16_t* Out16 = reinterpret_cast<uint16_t*>(Row.data());
        for (int32_t X = T; X < Image.Width - T; ++X) {
            const uint16_t* P = Source[X];
            const double F = Table[P[3]];
            const uint32_t R = Channel(P[0] * F), G = Channel(P[1] * F), B = Channel(P[2] * F);
            for (int32_t K = 0; K < XMag; ++K) {
                if (Settings.Native) {
                    // ieRGB48 holds red, green, blue.
                    *Out16++ = uint16_t(R);
                    *Out16++ = uint16_t(G);
                    *Out16++ = uint16_t(B);
                } else {
                    // ie24RGB holds blue, green, red.
                    *Out8++ = uint8_t(B);
                    *Out8++ = uint8_t(G);
                    *Out8++ = uint8_t(R);
                }
            }
        }
        // The finished row is repeated for the vertical magnification: with a border of 4 and YMag
        // 2, source row 5 fills output rows 2 and 3.
        for (int32_t K = 0; K < YMag; ++K)
            std::memcpy(Bitmap->GetScanline(int32_t(int64_t(Y - T) * YMag + K)), Row.data(), RowBytes);
    }
    return true;
}

// Works in two steps. The source pixels are gathered along their diagonals into Grid, E rows of R
// pixels; Grid is then spread like the squares of one colour on a chessboard over a picture twice
// as wide, and the other squares are filled from their neighbours. Bitmap is replaced at the very
// end, so a return of false leaves it as it was.
bool RawUnrotate45(TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty())
        return false;
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Format != ie24RGB && Format != ieRGB48)
        return false;
    const int32_t Channels = 3;
    const bool Wide = Format == ieRGB48;
    const size_t PixelBytes = Wide ? 6 : 3;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();

    // The first row: its leading black run and its last pixel that is not
    // black tell where the turned picture's corners lie.
    const uint8_t* First = Bitmap->GetScanline(0);
    const auto Black = [&](const uint8_t* Row, int32_t X) {
        for (size_t I = 0; I < PixelBytes; ++I)
            if (Row[size_t(X) * PixelBytes + I] != 0)
                return false;
        return true;
    };
    int32_t Lead = 0;
    while (Lead < W && Black(First, Lead))
        ++Lead;
    int32_t R = 0;
    for (int32_t X = W - 1; X >= 1; --X)
        if (!Black(First, X)) {
            R = X;
            break;
        }
    // With W = 100, 40 leading black pixels and R = 60, E is 116 and the upright picture 120 x
    // 115. An all-black row ends with R = 0 and E = -4.
    const int64_t E = 2 * int64_t(W - Lead) - 4;
    if (R < 1 || E < 2)
        return false;

    std::vector<uint8_t> Grid;
    TIEBitmap Upright;
    const int64_t GridBytes = IECheckedImageBytes(R, E, int64_t(PixelBytes) * 8);
    // The size must pass this check before it is multiplied out for the allocation below.
    if (GridBytes < 0) {
        IEProgressAbort(Progress);
        return false;
    }
    try {
        Grid.assign(size_t(E) * size_t(R) * PixelBytes, 0);
    } catch (const std::bad_alloc&) {
        // A size within the cap: memory run out is the program's failure.
        IEProgressAbort(Progress);
        throw;
    }
    if (!IEAllocateChecked(&Upright, 2 * int64_t(R), E - 1, Format, Progress))
        return false;

    for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* Row = Bitmap->GetScanline(Y);
        for (int32_t X = 0; X < W; ++X) {
            // X + Y picks the grid row and X - Y the place in it. Within one grid row X - Y moves
            // in steps of 2, hence the halving. The first row's pixel at X = R, for example, goes
            // to row 5, column R - 1.
            const int64_t G = int64_t(Y) + X - R + 5;
            const int64_t O = (int64_t(X) - Y + R - 1) / 2;
            if (G >= 0 && G < E && O >= 0 && O < R)
                std::memcpy(&Grid[size_t(G * R + O) * PixelBytes], Row + size_t(X) * PixelBytes, PixelBytes);
        }
    }

    const auto Sample = [&](int64_t Position, int32_t C) -> uint32_t {
        const uint8_t* P = &Grid[size_t(Position) * PixelBytes];
        if (Wide) {
            uint16_t V;
            std::memcpy(&V, P + 2 * C, 2);
            return V;
        }
        return P[C];
    };
    const int64_t OutWidth = 2 * int64_t(R);
    std::vector<uint8_t> Line(size_t(OutWidth) * PixelBytes, 0);
    // Grid row J becomes line J - 1 of the result. Grid row 0 gets no line of its own and serves
    // as the upper neighbours of row 1.
    for (int64_t J = 1; J <= E - 1; ++J) {
        for (int64_t L = 1; L <= OutWidth - 1; ++L) {
            const int64_t C = L / 2;
            uint8_t* Target = &Line[size_t(L) * PixelBytes];
            // Squares with J + L even hold real pixels: odd grid rows sit at odd L, even rows at
            // even L.
            if ((J + L) % 2 == 0) {
                std::memcpy(Target, &Grid[size_t(J * R + C) * PixelBytes], PixelBytes);
            } else if (J - 1 < E - 2 && L - 1 < OutWidth - 2) {
                // The left and right neighbours depend on the row's parity. At J = 3, L = 6 they
                // are columns 2 and 3 of row 3, which sit at L = 5 and 7; at J = 4, L = 7 they are
                // columns 3 and 4, at L = 6 and 8.
                const int64_t N1 = (J % 2 == 1) ? J * R + C - 1 : J * R + C;
                const int64_t N2 = (J % 2 == 1) ? J * R + C : J * R + C + 1;
                for (int32_t Ch = 0; Ch < Channels; ++Ch) {
                    const uint32_t Sum =
                        Sample((J - 1) * R + C, Ch) + Sample((J + 1) * R + C, Ch) + Sample(N1, Ch) + Sample(N2, Ch);
                    if (Wide) {
                        const uint16_t V = uint16_t(Sum >> 2);
                        std::memcpy(Target + 2 * Ch, &V, 2);
                    } else {
                        Target[Ch] = uint8_t(Sum >> 2);
                    }
                }
            }
        }
        std::memcpy(Upright.GetScanline(int32_t(J - 1)), Line.data(), Line.size());
    }
    Bitmap->Assign(&Upright);
    return true;
}

}  // namespace ieraw

// Each channel is handled by itself: a target value is turned into its rank, the share of pixels
// at or below it on a scale of 0 to 255, and then into the reference value whose rank is nearest.
// If 400 of 1000 target pixels are at most 80, 80 has rank 102; if the reference reaches 102 at
// 120, 80 becomes 120.
void MatchHistogram(TIEBitmap* Reference, TIEBitmap* Target)
{
    if (Reference == nullptr || Target == nullptr || Reference->GetPixelFormat() != ie24RGB ||
        Reference->IsEmpty() || Target->IsEmpty() || Reference->GetWidth() <= 0 || Reference->GetHeight() <= 0 ||
        Target->GetWidth() <= 0 || Target->GetHeight() <= 0)
        return;
    const TIEPixelFormat Format = Target->GetPixelFormat();
    if (Format != ie24RGB && Format != ieRGB48)
        return;
    const bool Wide = Format == ieRGB48;

    // Reference's histograms, blue, green, red.
    std::array<std::array<int64_t, 256>, 3> RefHist{};
    const int32_t RW = Reference->GetWidth(), RH = Reference->GetHeight();
    for (int32_t Y = 0; Y < RH; ++Y) {
        const uint8_t* Row = Reference->GetScanline(Y);
        for (int32_t X = 0; X < RW; ++X)
            for (int32_t C = 0; C < 3; ++C)
                ++RefHist[size_t(C)][Row[3 * X + C]];
    }
    const double N = double(RW) * double(RH);
    const int32_t TW = Target->GetWidth(), TH = Target->GetHeight();
    const double TargetPixels = double(TW) * double(TH);

    // The 16-bit word of a channel in Target: blue is ieRGB48's third word.
    const auto WordOf = [](int32_t Channel) { return 2 - Channel; };
    // Target is rewritten in place, one channel per pass. A pass reads and writes its own channel
    // alone, so the later histograms still see the old values.
    for (int32_t C = 0; C < 3; ++C) {
        std::array<int64_t, 256> Hist{};
        for (int32_t Y = 0; Y < TH; ++Y) {
            const uint8_t* Row = Target->GetScanline(Y);
            for (int32_t X = 0; X < TW; ++X) {
                if (Wide) {
                    uint16_t V;
                    std::memcpy(&V, Row + 6 * X + 2 * WordOf(C), 2);
                    ++Hist[V >> 8];
                } else {
                    ++Hist[Row[3 * X + C]];
                }
            }
        }
        // Equalised values, then the reference's cumulative curve inverted.
        std::array<uint32_t, 256> Equal{};
        int64_t Cumulative = 0;
        for (int32_t I = 0; I < 256; ++I) {
            Cumulative += Hist[size_t(I)];
            // Truncation keeps the rank at 255 or below, so it can index Inverse.
            Equal[size_t(I)] = uint32_t(double(Cumulative) * (255.0 / TargetPixels));
        }
        std::array<double, 256> Ref{};
        int64_t RefCumulative = 0;
        for (int32_t I = 0; I < 256; ++I) {
            RefCumulative += RefHist[size_t(C)][size_t(I)];
            Ref[size_t(I)] = (255.0 / N) * double(RefCumulative);
        }
        std::array<uint32_t, 256> Inverse{};
        for (int32_t I = 0; I < 256; ++I) {
            int32_t Best = 0;
            double BestDistance = std::fabs(I - Ref[0]);
            for (int32_t J = 1; J < 256; ++J) {
                const double D = std::fabs(I - Ref[size_t(J)]);
                // The strict comparison keeps the lowest value on a tie. Where the reference lacks
                // some values its curve is flat, and the value that began the flat stretch wins.
                if (D < BestDistance) {
                    BestDistance = D;
                    Best = J;
                }
            }
            Inverse[size_t(I)] = uint32_t(Best);
        }
        for (int32_t Y = 0; Y < TH; ++Y) {
            uint8_t* Row = Target->GetScanline(Y);
            for (int32_t X = 0; X < TW; ++X) {
                if (Wide) {
                    uint16_t V;
                    uint8_t* P = Row + 6 * X + 2 * WordOf(C);
                    std::memcpy(&V, P, 2);
                    // Equalised (x 257), then mapped by its high byte.
                    const uint32_t Equalised = Equal[V >> 8] * 257;
                    // Equal x 257 repeats the rank in both bytes, so the shift gives the rank back
                    // and the index stays below 256. The second x 257 stretches 0..255 to
                    // 0..65535. The old low byte plays no part, so a channel ends with at most 256
                    // different levels.
                    V = uint16_t(Inverse[Equalised >> 8] * 257);
                    std::memcpy(P, &V, 2);
                } else {
                    Row[3 * X + C] = uint8_t(Inverse[Equal[Row[3 * X + C]]]);
                }
            }
        }
    }
}
