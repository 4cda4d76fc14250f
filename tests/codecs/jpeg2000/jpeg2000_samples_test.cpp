// How JPEG 2000 samples become 8-bit pixels, on every road a read takes (in
// one call of the library, by bands of rows, by windows, at a reduced
// resolution): components of fewer than 8 bits reach the full range (a
// one-bit alpha opaque, a four-bit grey's white 255), and subsampled YCbCr
// is turned to RGB at the components' own precision, pixel for pixel as
// opj_decompress turns it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "codecs/jpeg2000/iej2000.h"
#include "codecs/jpeg2000/jpeg2000_isolated.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/platform/system/scratch_dir.h"

namespace jpeg2000_samples_test {

using namespace j2ktest;

// The roads a read takes: the whole picture in one call, bands of a few
// rows, windows 64 rows high (a decoder made again every few areas), and
// bands each cut from the tile as a code stream of its own where the room
// beside the tile's state allows.
struct TRoad {
    const char* Name;
    TJpeg2000PlaneBudget Budget;
};
const TRoad Roads[] = {
    {"in one call", {IEMaxBitmapBytes, IEMaxBitmapBytes}},
    {"by bands", {0, 48 << 10, 1 << 20, 4}},
    {"by windows", {0, 48 << 10, 1 << 20, 64}},
    {"by areas cut from the tile", {0, 48 << 10, 16 << 20, 4}},
};

struct TRead {
    TIEBitmap Bitmap;
    bool Aborting = false;
    int32_t BitsPerSample = 0;
};

void Read(const Bytes& File, uint8_t Scale, const TJpeg2000PlaneBudget& Plan, TRead& R)
{
    const Budget Set(Plan);
    R.Bitmap.MinFileSize = IEMaxBitmapBytes;
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    TIOParamsVals Params(nullptr);
    Params.JpegScale = Scale;
    TIEProgressRecord Progress;
    Progress.Aborting = &R.Aborting;
    Jpeg2000DecodeStream(&Stream, &R.Bitmap, Params, Progress, false);
    R.BitsPerSample = Params.BitsPerSample;
}

// Sample C (0 red, 1 green, 2 blue, 3 alpha) of pixel X, Y of an ie24RGB
// bitmap.
uint8_t SampleOf(TIEBitmap& Bitmap, int32_t X, int32_t Y, int32_t C)
{
    return C == 3 ? Bitmap.GetAlpha(X, Y) : Bitmap.GetScanline(Y)[X * 3 + 2 - C];
}

// The pixels that differ from Want(X, Y, C) over the first Channels
// samples (4: alpha too), and the largest difference.
struct TDiff {
    int64_t Wrong = 0;
    int32_t Worst = 0;
};
TDiff Compare(TIEBitmap& Bitmap, int32_t Channels, const std::function<int32_t(int32_t, int32_t, int32_t)>& Want)
{
    TDiff D;
    for (int32_t Y = 0; Y < Bitmap.GetHeight(); ++Y)
        for (int32_t X = 0; X < Bitmap.GetWidth(); ++X)
            for (int32_t C = 0; C < Channels; ++C) {
                const int32_t Off = std::abs(SampleOf(Bitmap, X, Y, C) - Want(X, Y, C));
                D.Wrong += Off != 0;
                D.Worst = std::max(D.Worst, Off);
            }
    return D;
}

// ---------------------------------------------------------------------------
// Fewer than 8 bits

// A component's samples declared Bits wide in a code stream our writer
// made with 8-bit ones: the precision in the image-size segment changed.
// The library codes a sample less its level shift (half the range), so a
// sample S written at 8 bits decodes, declared Bits wide, as S - 128 +
// 2^(Bits - 1), held to the range; declared signed, as S - 128, which the
// reader moves up by 2^(Bits - 1) all the same.
void Declare(Bytes& File, int32_t Component, int32_t Bits, bool Signed)
{
    static const uint8_t Marks[] = {0xFF, 0x4F, 0xFF, 0x51};
    const auto At = std::search(File.begin(), File.end(), std::begin(Marks), std::end(Marks));
    ASSERT_NE(At, File.end());
    const size_t Siz = size_t(At - File.begin()) + 2;
    // Marker, length, capabilities, eight sizes and offsets, the count,
    // then three bytes a component.
    ASSERT_LT(Siz + 40 + 3 * size_t(Component), File.size());
    File[Siz + 40 + 3 * size_t(Component)] = uint8_t((Signed ? 0x80 : 0) | (Bits - 1));
}

struct TNarrowCase {
    const char* Name;
    // Red, green, blue and alpha widths (grey: the first; 0: none).
    int32_t Bits[4];
    bool Grey;
    int32_t Format;
    bool Signed = false;
};

// The sample of component C at X, Y, within Bits.
int32_t Narrow(int32_t X, int32_t Y, int32_t C, int32_t Bits)
{
    return ((X / 3) * (C + 1) + (Y / 2) * (3 - C) + (X ^ Y) % 5) % (1 << Bits);
}

TEST(Jpeg2000Samples, FewerThanEightBitsReachTheFullRangeOnEveryRoad)
{
    const TNarrowCase Cases[] = {
        {"one-bit alpha over 8-bit RGB", {8, 8, 8, 1}, false, Jpeg2000FormatJ2k},
        {"one-bit alpha over 8-bit RGB, a JP2 marking it", {8, 8, 8, 1}, false, Jpeg2000FormatJp2},
        {"2-bit grey", {2, 0, 0, 0}, true, Jpeg2000FormatJ2k},
        {"4-bit grey", {4, 0, 0, 0}, true, Jpeg2000FormatJ2k},
        {"signed 4-bit grey", {4, 0, 0, 0}, true, Jpeg2000FormatJ2k, true},
        {"one-bit RGB", {1, 1, 1, 0}, false, Jpeg2000FormatJ2k},
        {"4-bit RGB and 4-bit alpha, a JP2", {4, 4, 4, 4}, false, Jpeg2000FormatJp2},
    };
    const int32_t W = 157, H = 123;
    for (const TNarrowCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const int32_t Channels = C.Grey ? 1 : (C.Bits[3] > 0 ? 4 : 3);
        // The samples as our writer codes them at 8 bits: each narrow one
        // placed so that, declared narrow, it decodes as Narrow().
        const auto Written = [&](int32_t X, int32_t Y, int32_t Ch) {
            const int32_t Bits = C.Bits[C.Grey ? 0 : Ch];
            return Narrow(X, Y, Ch, Bits) + (Bits == 8 ? 0 : 128 - (1 << (Bits - 1)));
        };
        TIEBitmap Source(W, H, ie24RGB);
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X) {
                for (int32_t Ch = 0; Ch < 3; ++Ch)
                    Source.GetScanline(Y)[X * 3 + 2 - Ch] = uint8_t(Written(X, Y, C.Grey ? 0 : Ch));
                if (Channels == 4)
                    Source.SetAlpha(X, Y, uint8_t(Written(X, Y, 3)));
            }
        TMemoryStream Stream;
        TIOParamsVals Params(nullptr);
        Params.J2kRate = 1;
        Params.J2kColorSpace = C.Grey ? 0 : 1;
        TIEProgressRecord Progress;
        bool Aborting = false;
        Progress.Aborting = &Aborting;
        Jpeg2000EncodeStream(&Stream, &Source, Params, Progress, C.Format);
        ASSERT_FALSE(Aborting);
        const auto* P = static_cast<const uint8_t*>(Stream.Memory());
        const Bytes Wide(P, P + Stream.GetSize());
        Bytes File = Wide;
        for (int32_t Ch = 0; Ch < (C.Grey ? 1 : Channels); ++Ch)
            Declare(File, Ch, C.Bits[Ch], C.Signed);

        for (const uint8_t Scale : {uint8_t(1), uint8_t(2)}) {
            // At full size the samples are known; reduced, they are the
            // 8-bit twin's, less what the declared width moved them by.
            TRead Twin;
            if (Scale != 1) {
                Read(Wide, Scale, Roads[0].Budget, Twin);
                ASSERT_FALSE(Twin.Aborting);
            }
            const auto Want = [&](int32_t X, int32_t Y, int32_t Ch) {
                const int32_t Bits = C.Bits[C.Grey ? 0 : Ch], Largest = (1 << Bits) - 1;
                int32_t V = Narrow(X, Y, C.Grey ? 0 : Ch, Bits);
                if (Scale != 1)
                    V = std::clamp(SampleOf(Twin.Bitmap, X, Y, Ch) - (Bits == 8 ? 0 : 128 - (1 << (Bits - 1))), 0,
                                   Largest);
                return V * 255 / Largest;
            };
            for (const TRoad& Road : Roads) {
                SCOPED_TRACE(std::string(Road.Name) + (Scale == 1 ? "" : ", half size"));
                TRead R;
                Read(File, Scale, Road.Budget, R);
                ASSERT_FALSE(R.Aborting);
                ASSERT_EQ(R.Bitmap.GetPixelFormat(), ie24RGB);
                ASSERT_EQ(R.Bitmap.GetWidth(), (W + Scale - 1) / Scale);
                ASSERT_EQ(R.Bitmap.GetHeight(), (H + Scale - 1) / Scale);
                ASSERT_EQ(R.Bitmap.HasAlphaChannel(), Channels == 4);
                EXPECT_EQ(R.BitsPerSample, C.Bits[0]);
                const TDiff D = Compare(R.Bitmap, C.Grey ? 3 : Channels, [&](int32_t X, int32_t Y, int32_t Ch) {
                    return Want(X, Y, C.Grey ? 0 : Ch);
                });
                EXPECT_EQ(D.Wrong, 0) << "off by up to " << D.Worst;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Subsampled YCbCr

struct TYCbCrCase {
    const char* Name;
    int32_t Bits;
    // Chroma sampling steps across and down.
    int32_t Dx, Dy;
    const char* Options;
    // ".jp2": a JP2 file, which opj_compress marks sYCC for such
    // components; ".j2k": a code stream without a colour space.
    const char* Ext;
};

TEST(Jpeg2000Samples, SubsampledYCbCrConvertsAsOpenJpegsToolOnEveryRoad)
{
    REQUIRE_PEER_TOOL("opj_compress", "opj_decompress");
    const ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    // Odd sides, whose last column and row have chroma samples of their
    // own, at full and at half size.
    const int32_t W = 237, H = 133;
    const TYCbCrCase Cases[] = {
        {"4:2:0 sYCC JP2, 8-bit, small code blocks", 8, 2, 2, "-n 4 -b 16,16", ".jp2"},
        {"4:2:0 sYCC JP2, 12-bit", 12, 2, 2, "-n 4", ".jp2"},
        {"4:2:0 code stream without a colour space, 8-bit, lossy", 8, 2, 2, "-n 4 -I -r 6", ".j2k"},
        {"4:2:2 sYCC JP2, 8-bit", 8, 2, 1, "-n 4", ".jp2"},
    };
    for (const TYCbCrCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const int32_t Largest = (1 << C.Bits) - 1;
        // Busy chroma, reaching both ends of the range, so that the
        // conversion's sums leave it and come back.
        const auto Luma = [&](int32_t X, int32_t Y) { return ((X * 7 + Y * 3) % 97) * Largest / 96; };
        const auto Chroma = [&](int32_t X, int32_t Y, int32_t Seed) {
            return ((X * (5 + Seed) + Y * (9 - Seed) + X * Y % 13) % 61) * Largest / 60;
        };
        const int32_t Cw = (W + C.Dx - 1) / C.Dx, Ch = (H + C.Dy - 1) / C.Dy;
        const std::vector<Plane> Planes = {
            MakePlane(W, H, C.Bits, Luma),
            MakePlane(Cw, Ch, C.Bits, [&](int32_t X, int32_t Y) { return Chroma(X, Y, 1); }, C.Dx, C.Dy),
            MakePlane(Cw, Ch, C.Bits, [&](int32_t X, int32_t Y) { return Chroma(X, Y, 2); }, C.Dx, C.Dy)};
        const std::string Raw = Dir / "in.raw", In = Dir / (std::string("in") + C.Ext);
        ASSERT_TRUE(peer::WriteFileBytes(Raw, RawFile(Planes, C.Bits)));
        const std::string Sampling = "1x1:" + std::to_string(C.Dx) + "x" + std::to_string(C.Dy) + ":" +
                                     std::to_string(C.Dx) + "x" + std::to_string(C.Dy);
        int Status = -1;
        std::string Said = peer::RunTool("opj_compress -i '" + Raw + "' -o '" + In + "' -F " + std::to_string(W) +
                                             "," + std::to_string(H) + ",3," + std::to_string(C.Bits) + ",u@" +
                                             Sampling + " " + C.Options,
                                         &Status);
        ASSERT_EQ(Status, 0) << Said;
        const Bytes File = peer::ReadFileBytes(In);
        ASSERT_FALSE(File.empty());

        for (const int32_t Factor : {0, 1}) {
            // The tool's RGB at this reduction, its samples cut to eight
            // bits as the reader cuts wider ones.
            const int32_t Rw = (W + (1 << Factor) - 1) >> Factor, Rh = (H + (1 << Factor) - 1) >> Factor;
            const std::string Out = Dir / "ref.raw";
            Said = peer::RunTool("opj_decompress -i '" + In + "' -o '" + Out + "' -r " + std::to_string(Factor),
                                 &Status);
            ASSERT_EQ(Status, 0) << Said;
            const Plane Size = MakePlane(Rw, Rh, 1, [](int32_t, int32_t) { return 0; });
            const std::vector<Plane> Ref = ReadRawPlanes(peer::ReadFileBytes(Out), {Size, Size, Size}, C.Bits);
            ASSERT_EQ(Ref.size(), 3u);
            for (const TRoad& Road : Roads) {
                SCOPED_TRACE(std::string(Road.Name) + (Factor == 0 ? "" : ", half size"));
                TRead R;
                Read(File, uint8_t(Factor + 1), Road.Budget, R);
                ASSERT_FALSE(R.Aborting);
                ASSERT_EQ(R.Bitmap.GetPixelFormat(), ie24RGB);
                ASSERT_EQ(R.Bitmap.GetWidth(), Rw);
                ASSERT_EQ(R.Bitmap.GetHeight(), Rh);
                const TDiff D = Compare(R.Bitmap, 3, [&](int32_t X, int32_t Y, int32_t Ch) {
                    return As8(Ref[size_t(Ch)].Samples[size_t(Y) * Rw + X], C.Bits, false);
                });
                EXPECT_EQ(D.Wrong, 0) << "off by up to " << D.Worst;
            }
        }
    }
}

}  // namespace jpeg2000_samples_test
