// A reduced read (a thumbnail, a preview) decodes the resolution the code
// stream offers rather than the whole picture: the scale asked for as the
// JPEG reader takes it, or the smallest size that still covers the size
// asked, never more halvings than the code stream has. What comes is what
// opj_decompress -r gives for the same reduction, sample for sample.

#include <gtest/gtest.h>

#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace j2ktest;

namespace j2k_reduced {

// Odd sizes, so that each halving rounds up.
constexpr int32_t PictureWidth = 643, PictureHeight = 481;

// One three-component picture is written raw, compressed by opj_compress and read by the reader
// once per row of the case table, first for its parameters alone and then with its pixels. Each
// row names the number of halvings expected. That number fixes the size the reader must report and
// is passed to opj_decompress as -r, whose output is then compared with the bitmap sample by
// sample.
TEST(Jpeg2000Reduced, ReadsTheReductionThatCoversTheSizeAsked)
{
    REQUIRE_PEER_TOOL("opj_compress", "opj_decompress");
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    // MakePlane keeps the low 8 bits, so the second plane wraps near the bottom: at Y = 480 and X
    // & 7 = 7 it is 254 + 7 = 261, stored as 5.
    const std::vector<Plane> Planes = {
        MakePlane(PictureWidth, PictureHeight, 8, [](int32_t X, int32_t Y) { return X * 255 / PictureWidth ^ (Y & 15); }),
        MakePlane(PictureWidth, PictureHeight, 8, [](int32_t X, int32_t Y) { return Y * 255 / PictureHeight + (X & 7); }),
        MakePlane(PictureWidth, PictureHeight, 8, [](int32_t X, int32_t Y) { return (X + Y) / 5; }),
    };
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "in.raw", RawFile(Planes, 8)));
    int Status = -1;
    // Lossless, four resolutions: three halvings at most.
    const std::string Said = peer::RunTool("opj_compress -i '" + (Dir / "in.raw") + "' -o '" + (Dir / "in.j2k") +
                                               "' -F " + std::to_string(PictureWidth) + "," + std::to_string(PictureHeight) +
                                               ",3,8,u@1x1:1x1:1x1 -n 4",
                                           &Status);
    ASSERT_EQ(Status, 0) << Said;
    const Bytes File = peer::ReadFileBytes(Dir / "in.j2k");

    const struct {
        const char* Name;
        // Not a divisor: 1, 2 and 4 stand for 0, 1 and 3 halvings. 0 leaves the choice to the size
        // asked; otherwise that size is ignored, as the first row shows with its 100 x 100.
        uint8_t Scale;
        int32_t AskedWidth, AskedHeight;
        // Halvings expected. For 160 x 120, two give 161 x 121, which still covers it, while three
        // give 81 x 61, which does not; for 162 x 100, 161 is too narrow, so one is left.
        int32_t Factor;
    } Cases[] = {
        {"the full size", 1, 100, 100, 0},
        {"a fitting size, the sides rounded up", 0, 160, 120, 2},
        {"a size one pixel wider than a quarter gives", 0, 162, 100, 1},
        {"a tiny size, held to the resolutions there are", 0, 10, 10, 3},
        {"a size larger than the picture", 0, 1000, 1000, 0},
        {"no size", 0, 0, 0, 0},
        {"a half", 2, 0, 0, 1},
        {"an eighth", 4, 0, 0, 3},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const int32_t Rw = (PictureWidth + (1 << C.Factor) - 1) >> C.Factor, Rh = (PictureHeight + (1 << C.Factor) - 1) >> C.Factor;
        for (const bool ParamsOnly : {true, false}) {
            // Stream and parameters are made anew for each read, since the decode replaces the
            // asked Width and Height with the resulting ones.
            TIEMemStream Stream(File.data(), int64_t(File.size()));
            TIOParamsVals Params(nullptr);
            Params.JpegScale = C.Scale;
            Params.Width = C.AskedWidth;
            Params.Height = C.AskedHeight;
            TIEBitmap Bitmap;
            bool Aborting = false;
            TIEProgressRecord Progress;
            Progress.Aborting = &Aborting;
            Jpeg2000DecodeStream(&Stream, &Bitmap, Params, Progress, ParamsOnly);
            ASSERT_FALSE(Aborting);
            EXPECT_EQ(Params.Width, Rw);
            EXPECT_EQ(Params.Height, Rh);
            EXPECT_EQ(Params.OriginalWidth, PictureWidth);
            EXPECT_EQ(Params.OriginalHeight, PictureHeight);
            if (ParamsOnly)
                continue;
            ASSERT_EQ(Bitmap.GetWidth(), Rw);
            ASSERT_EQ(Bitmap.GetHeight(), Rh);
            const std::string Ref = Dir / "ref.raw";
            const std::string Decoded = peer::RunTool("opj_decompress -i '" + (Dir / "in.j2k") + "' -o '" + Ref +
                                                          "' -r " + std::to_string(C.Factor),
                                                      &Status);
            ASSERT_EQ(Status, 0) << Decoded;
            // ReadRawPlanes takes only the sizes from these, and returns no planes at all if the
            // output is shorter than they need.
            std::vector<Plane> Sizes(3);
            for (Plane& P : Sizes) {
                P.Width = Rw;
                P.Height = Rh;
            }
            const std::vector<Plane> Expected = ReadRawPlanes(peer::ReadFileBytes(Ref), Sizes, 8);
            ASSERT_EQ(Expected.size(), 3u);
            // Counted, so that a mismatch gives one failure and not one per sample. Scanlines hold
            // blue first, so channel 0, red, is at offset 2.
            int64_t Different = 0;
            for (int32_t Y = 0; Y < Rh; ++Y)
                for (int32_t X = 0; X < Rw; ++X)
                    for (int32_t Ch = 0; Ch < 3; ++Ch)
                        Different += Bitmap.GetScanline(Y)[X * 3 + 2 - Ch] !=
                                     uint8_t(Expected[size_t(Ch)].Samples[size_t(Y) * Rw + X]);
            EXPECT_EQ(Different, 0);
        }
    }
}

}  // namespace j2k_reduced
