// A JPEG 2000 picture whose planes would pass the decoding program's
// budget is decoded by bands of rows, the library asked for one area after
// another: the pixels are those of the decode in one call, for one tile
// (by bands or by windows, one decoder going from area to area and made
// again every few) and for many, one-bit grey, subsampled components,
// alpha, a reduced resolution and a JP2 file; and
// the library's planes (the decoding program's memory) stay within a
// band's budget for a large picture of one tile and a tiled one; a huge
// picture of one tile in a small file is read within 256 MB beyond its
// file.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "codecs/jpeg2000/jpeg2000_isolated.h"
#include "core/storage/tempfile_storage.h"
#include "tests/codecs/common/fresh_decoders.h"
#include "tests/codecs/jpeg2000/jpeg2000_large_picture.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/io/claims/claim_probe.h"
#include "tests/platform/system/scratch_dir.h"

namespace jpeg2000_bands_test {

using namespace j2ktest;

// Every picture decoded by bands of a few kilobytes of planes, a decoder
// of one tile made again every few bands (its room a few times its
// tile's state).
constexpr TJpeg2000PlaneBudget Tiny{0, 48 << 10, 1 << 20, 4};
// Every one-tile picture decoded by windows of 64 rows about 64 columns
// wide for RGB, a decoder made again every few windows.
constexpr TJpeg2000PlaneBudget TinyWindows{0, 48 << 10, 1 << 20, 64};
// Every picture decoded in one call.
constexpr TJpeg2000PlaneBudget Unbounded{IEMaxBitmapBytes, IEMaxBitmapBytes};

struct TRead {
    TIEBitmap Bitmap;
    bool Aborting = false;
    int32_t Width = 0, Height = 0;
};

void Read(const Bytes& File, uint8_t Scale, int64_t MinFileSize, TRead& R)
{
    R.Bitmap.MinFileSize = MinFileSize;
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    TIOParamsVals Params(nullptr);
    Params.JpegScale = Scale;
    TIEProgressRecord Progress;
    Progress.Aborting = &R.Aborting;
    Jpeg2000DecodeStream(&Stream, &R.Bitmap, Params, Progress, false);
    R.Width = Params.Width;
    R.Height = Params.Height;
}

std::vector<uint8_t> RowOf(TIEBitmap& Bitmap, int32_t Y, size_t Bytes)
{
    const uint8_t* Row = Bitmap.GetScanline(Y);
    return std::vector<uint8_t>(Row, Row + Bytes);
}

void ExpectSamePixels(TIEBitmap& A, TIEBitmap& B)
{
    ASSERT_EQ(A.GetWidth(), B.GetWidth());
    ASSERT_EQ(A.GetHeight(), B.GetHeight());
    ASSERT_EQ(A.GetPixelFormat(), B.GetPixelFormat());
    ASSERT_EQ(A.HasAlphaChannel(), B.HasAlphaChannel());
    const size_t Row = size_t((int64_t(A.GetWidth()) * A.GetBitCount() + 7) / 8);
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y) {
        ASSERT_EQ(RowOf(A, Y, Row), RowOf(B, Y, Row)) << "row " << Y;
        if (A.HasAlphaChannel()) {
            ASSERT_EQ(RowOf(*A.GetAlphaChannel(), Y, size_t(A.GetWidth())),
                      RowOf(*B.GetAlphaChannel(), Y, size_t(B.GetWidth())))
                << "alpha row " << Y;
        }
    }
}

// opj_compress on raw planes of W x H (each with its own sampling step);
// a one-bit plane by our writer.
Bytes Compress(const ScratchDir& Dir, int32_t W, int32_t H, const std::vector<Plane>& Planes, int32_t Bits,
               const std::string& Options, const std::string& Ext)
{
    if (Bits == 1) {
        // The tool makes 8-bit samples of any one-bit input: our writer
        // codes a one-bit bitmap with one-bit samples.
        TIEBitmap Bitmap(W, H, ie1g);
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                if (Planes[0].Samples[size_t(Y) * size_t(W) + size_t(X)] != 0)
                    Bitmap.GetScanline(Y)[X >> 3] |= uint8_t(0x80 >> (X & 7));
        TMemoryStream Stream;
        TIOParamsVals Params(nullptr);
        TIEProgressRecord Progress;
        bool Aborting = false;
        Progress.Aborting = &Aborting;
        Jpeg2000EncodeStream(&Stream, &Bitmap, Params, Progress, Jpeg2000FormatJ2k);
        EXPECT_FALSE(Aborting);
        EXPECT_EQ(Params.BitsPerSample, 1);
        const auto* P = static_cast<const uint8_t*>(Stream.Memory());
        return Bytes(P, P + Stream.GetSize());
    }
    const std::string Raw = Dir / "in.raw", Out = Dir / ("out" + Ext);
    EXPECT_TRUE(peer::WriteFileBytes(Raw, RawFile(Planes, Bits)));
    std::string Sampling;
    for (const Plane& P : Planes)
        Sampling += (Sampling.empty() ? "" : ":") + std::to_string(P.Dx) + "x" + std::to_string(P.Dy);
    const std::string Format = std::to_string(W) + "," + std::to_string(H) + "," + std::to_string(Planes.size()) +
                               "," + std::to_string(Bits) + ",u@" + Sampling;
    int Status = -1;
    const std::string Said =
        peer::RunTool("opj_compress -i '" + Raw + "' -o '" + Out + "' -F " + Format + " " + Options, &Status);
    EXPECT_EQ(Status, 0) << Said;
    return peer::ReadFileBytes(Out);
}

int32_t Ripple(int32_t X, int32_t Y, int32_t C)
{
    return (X * (C + 2) + Y * (5 - C)) / 3 ^ ((X * Y + C) & 31);
}

}  // namespace jpeg2000_bands_test

using namespace jpeg2000_bands_test;

TEST(Jpeg2000Bands, APictureReadByBandsEqualsItsReadInOneCall)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const ScratchDir Dir;
    const int32_t W = 611, H = 743;
    auto Colour = [&](int32_t Count, int32_t Bits, int32_t Step) {
        std::vector<Plane> Planes;
        for (int32_t C = 0; C < Count; ++C) {
            const int32_t S = C == 0 ? 1 : Step;
            Planes.push_back(MakePlane((W + S - 1) / S, (H + S - 1) / S, Bits,
                                       [C](int32_t X, int32_t Y) { return Ripple(X, Y, C) * 13; }, S, S));
        }
        return Planes;
    };
    const struct {
        const char* Name;
        std::vector<Plane> Planes;
        int32_t Bits;
        const char* Options;
        const char* Ext;
        uint8_t Scale;
        // The planes of a band: a few rows' worth, or (for tiles) two rows
        // of tiles'.
        int64_t Band;
        // The room beside the library's state of the areas cut.
        int64_t Room = Tiny.Room;
    } Cases[] = {
        {"one tile, RGB", Colour(3, 8, 1), 8, "-r 8", ".j2k", 1, Tiny.Band},
        {"two rows of tiles of 128 x 96 a band", Colour(3, 8, 1), 8, "-t 128,96 -r 8", ".j2k", 1, W * 12 * 200},
        {"tiles taller than a band", Colour(3, 8, 1), 8, "-t 300,400", ".j2k", 1, Tiny.Band},
        {"colour differences on every second sample", Colour(3, 8, 2), 8, "-r 6", ".j2k", 1, Tiny.Band},
        {"12-bit grey", Colour(1, 12, 1), 12, "", ".j2k", 1, Tiny.Band},
        {"one-bit grey", Colour(1, 1, 1), 1, "", ".j2k", 1, Tiny.Band},
        {"RGB and alpha", Colour(4, 8, 1), 8, "-r 10", ".j2k", 1, Tiny.Band},
        {"a quarter of each side", Colour(3, 8, 1), 8, "-n 4", ".j2k", 3, Tiny.Band},
        {"a JP2 file", Colour(3, 8, 1), 8, "-r 12", ".jp2", 1, Tiny.Band},
        // Code blocks small enough for areas cut on their grid.
        {"one tile cut into areas, irreversible", Colour(3, 8, 1), 8, "-n 3 -b 16,16 -I -r 10", ".j2k", 1,
         Tiny.Band, 16 << 20},
        {"one tile cut into areas, precincts, layers and markers", Colour(1, 12, 1), 12,
         "-n 4 -b 8,8 -c [32,32],[32,32],[16,16],[16,16] -p RPCL -SOP -EPH -r 20,10,5", ".j2k", 1, Tiny.Band,
         16 << 20},
        {"one tile cut into areas, a JP2 file", Colour(3, 8, 1), 8, "-n 3 -b 16,16 -r 12", ".jp2", 1, Tiny.Band,
         16 << 20},
        {"one tile cut into areas, a quarter of each side", Colour(3, 8, 1), 8, "-n 4 -b 16,16 -r 6", ".j2k", 3,
         Tiny.Band, 16 << 20},
        // Code blocks or precincts so small that the whole tile's state
        // (3.5 and 6.5 MB) passes the room: its areas' state does not.
        {"one tile in 8 x 8 code blocks, its state past the room", Colour(1, 8, 1), 8, "-n 3 -b 8,8", ".j2k", 1,
         Tiny.Band, 3 << 20},
        {"one tile in 32 x 32 precincts, its state past the room", Colour(3, 8, 1), 8, "-n 3 -c [32,32]", ".j2k", 1,
         Tiny.Band, 4 << 20},
        // Every precinct's state held from its first layer to its last.
        {"one tile in 32 x 32 precincts of three layers, layer-major", Colour(3, 8, 1), 8,
         "-n 3 -c [32,32] -r 20,10,1 -p LRCP", ".j2k", 1, Tiny.Band, 4 << 20},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Bytes File = Compress(Dir, W, H, C.Planes, C.Bits, C.Options, C.Ext);
        ASSERT_FALSE(File.empty());
        TRead Whole;
        {
            const Budget OneCall(Unbounded);
            Read(File, C.Scale, IEMaxBitmapBytes, Whole);
        }
        ASSERT_FALSE(Whole.Aborting);
        ASSERT_GT(Whole.Bitmap.GetHeight(), 0);
        if (C.Bits == 1) {
            ASSERT_EQ(Whole.Bitmap.GetPixelFormat(), ie1g);
        }
        const std::pair<const char*, TJpeg2000PlaneBudget> Ways[] = {
            {"by bands", {0, C.Band, C.Room, Tiny.WindowRows}},
            {"by windows", {0, TinyWindows.Band, C.Room, TinyWindows.WindowRows}}};
        for (const auto& [Way, Plan] : Ways) {
            for (const bool InFile : {false, true}) {
                SCOPED_TRACE(std::string(Way) + (InFile ? ", into a temporary file" : ", in memory"));
                const Budget Bands(Plan);
                // A result in a file goes there through the temporary folder.
                const int64_t Saved = DecodeResultOnDiskBytes();
                if (InFile)
                    SetDecodeResultOnDiskBytes(0);
                TRead Banded;
                Read(File, C.Scale, InFile ? 0 : IEMaxBitmapBytes, Banded);
                SetDecodeResultOnDiskBytes(Saved);
                EXPECT_FALSE(Banded.Aborting);
                EXPECT_EQ(Banded.Width, Whole.Width);
                EXPECT_EQ(Banded.Height, Whole.Height);
                ExpectSamePixels(Whole.Bitmap, Banded.Bitmap);
            }
        }
    }
}

TEST(Jpeg2000Bands, TheLibrarysPlanesStayWithinTheBudgetOfABand)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const ScratchDir Dir;
    std::vector<Plane> Planes;
    for (int32_t C = 0; C < 3; ++C)
        Planes.push_back(
            MakePlane(LargeWidth, LargeHeight, 8, [C](int32_t X, int32_t Y) { return LargeSample(X, Y, C); }));
    const std::string OneTile = LargeOneTilePicture();
    ASSERT_FALSE(OneTile.empty());
    const struct {
        const char* Name;
        Bytes File;
    } Cases[] = {
        {"one tile", peer::ReadFileBytes(OneTile)},
        {"tiles of 512 x 512", Compress(Dir, LargeWidth, LargeHeight, Planes, 8, "-t 512,512 -r 20", ".j2k")},
    };
    const std::vector<std::pair<int32_t, int32_t>> Points = {{0, 0}, {4799, 0}, {1234, 1789}, {0, 3599}, {4799, 3599}};
    // What the decoding program grew by over a read (kB), and the read.
    auto Measured = [](const Bytes& File, const TJpeg2000PlaneBudget& B, TRead& R) {
        const Budget Set(B);
        const TFreshDecoders Fresh;
        claim_probe::TChildSampler Children;
        Read(File, 1, 0, R);
        Children.Stop();
        return Children.GrowthKb();
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_FALSE(C.File.empty());
        TRead Whole, Banded;
        const int64_t WholeKb = Measured(C.File, Unbounded, Whole);
        // Bands of 8 MB of planes: about 140 rows of the 4800 x 3600
        // picture, whose whole planes take 200 MB.
        const int64_t BandedKb = Measured(C.File, {0, int64_t(8) << 20}, Banded);
        ASSERT_FALSE(Whole.Aborting);
        EXPECT_FALSE(Banded.Aborting);
        ASSERT_EQ(Banded.Bitmap.GetWidth(), LargeWidth);
        ASSERT_EQ(Banded.Bitmap.GetHeight(), LargeHeight);
        std::printf("%s: the decoding program grew by %lld kB in one call, %lld kB by bands\n", C.Name,
                    (long long)WholeKb, (long long)BandedKb);
        // What stays beside the planes (the code stream and what the
        // library keeps of it for the whole tile, a sanitizer's own) is
        // the same both ways: the bands spare most of the planes' 200 MB.
        const int64_t PlanesKb = int64_t(LargeWidth) * LargeHeight * 3 * 4 / 1024;
        EXPECT_GT(WholeKb - BandedKb, PlanesKb * 2 / 5) << "the decoding program held the whole picture's planes";
        for (const auto& [X, Y] : Points) {
            const TRGB A = Whole.Bitmap.GetPixelAsRGB(X, Y), B = Banded.Bitmap.GetPixelAsRGB(X, Y);
            EXPECT_TRUE(A.r == B.r && A.g == B.g && A.b == B.b) << X << "," << Y;
        }
    }
}

TEST(Jpeg2000Bands, AHugeOneTilePictureIsReadWithin256MBBeyondItsFile)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const ScratchDir Dir;
    // 289 million grey samples (1.1 GB of the library's planes), flat but
    // for a dot every 256 pixels each way: a file of several hundred kB
    // that truly holds the picture, coded losslessly in one tile.
    const int32_t Side = 17000;
    auto Sample = [](int32_t X, int32_t Y) {
        return X % 256 == 0 && Y % 256 == 0 ? uint8_t((X / 256 * 7 + Y / 256 * 13) & 255) : uint8_t(128);
    };
    const std::string Pgm = Dir / "huge.pgm", Out = Dir / "huge.j2k";
    {
        std::FILE* F = std::fopen(Pgm.c_str(), "wb");
        ASSERT_NE(F, nullptr);
        std::fprintf(F, "P5\n%d %d\n255\n", Side, Side);
        std::vector<uint8_t> Row(size_t(Side), 128);
        for (int32_t Y = 0; Y < Side; ++Y) {
            for (int32_t X = 0; X < Side; X += 256)
                Row[size_t(X)] = Sample(X, Y);
            std::fwrite(Row.data(), 1, Row.size(), F);
        }
        ASSERT_EQ(std::fclose(F), 0);
    }
    int Status = -1;
    const std::string Said = peer::RunTool("opj_compress -i '" + Pgm + "' -o '" + Out + "'", &Status);
    std::remove(Pgm.c_str());
    ASSERT_EQ(Status, 0) << Said;
    const Bytes File = peer::ReadFileBytes(Out);
    ASSERT_LT(File.size(), size_t(1) << 20);

    TRead R;
    int64_t GrowthKb = 0;
    {
        const TFreshDecoders Fresh;
        claim_probe::TChildSampler Children;
        Read(File, 1, 0, R);
        Children.Stop();
        GrowthKb = Children.GrowthKb();
    }
    ASSERT_FALSE(R.Aborting);
    ASSERT_EQ(R.Bitmap.GetWidth(), Side);
    ASSERT_EQ(R.Bitmap.GetHeight(), Side);
    std::printf("a %d x %d picture of one tile in %zu bytes: the decoding program grew by %lld kB\n", Side, Side,
                File.size(), (long long)GrowthKb);
    // The library's state of the tile's code blocks and its work for areas
    // as large as the room beside that state allows take up to that room
    // (some 300 MB under the sanitizers, whose red zones and shadow come
    // with each of the library's many small blocks).
#if defined(__SANITIZE_ADDRESS__)
    constexpr int64_t SanitizersKb = 64 << 10;
#else
    constexpr int64_t SanitizersKb = 0;
#endif
    EXPECT_LT(GrowthKb, int64_t(File.size() / 1024) + (256 << 10) + SanitizersKb);
    for (const auto& [X, Y] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 0}, {256, 0}, {16896, 16896}, {1, 1}, {4352, 9984}, {16999, 16999}, {12800, 256}}) {
        const uint8_t Want = Sample(X, Y);
        const TRGB P = R.Bitmap.GetPixelAsRGB(X, Y);
        EXPECT_TRUE(P.r == Want && P.g == Want && P.b == Want) << X << "," << Y << ": " << int(P.r);
    }
}
