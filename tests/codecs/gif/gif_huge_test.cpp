// A small GIF file can hold a true picture of a billion pixels: LZW gives
// a run of one index in codes whose strings grow by one each. Such frames
// are read into a bitmap kept in a temporary file without the reader ever
// holding the frame's indices whole, the pixels where they belong (plain
// and interlaced), and a stop is heard while the rows are decoded.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/codecs/common/measured_child.h"
#include "tests/codecs/gif/gif_test_support.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/io/claims/huge_pictures.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using namespace giftest;

using hugepic::RunsLzw;
using TRun = hugepic::TIndexRun;

// Runs of uneven lengths, some Unit pixels each, never in step with the
// rows, covering W x H.
std::vector<TRun> UnevenRuns(int32_t W, int32_t H, int64_t Unit)
{
    std::vector<TRun> Runs;
    const int64_t Total = int64_t(W) * H;
    int64_t Placed = 0;
    for (int32_t i = 0; Placed < Total; ++i) {
        const int64_t Count = std::min<int64_t>(Total - Placed, Unit * (3 + i % 7) + 4099 * i + 1);
        Runs.push_back(TRun{uint8_t(i * 37 + 1), Count});
        Placed += Count;
    }
    return Runs;
}

// The index at (X, Y): the run that holds its place in the scan order.
uint8_t IndexAt(const std::vector<TRun>& Runs, int32_t W, int32_t H, bool Interlaced, int32_t X, int32_t Y)
{
    int64_t Scan = 0;
    int32_t Pass = Interlaced ? 1 : 0;
    for (int32_t Row = 0; Row != Y; Row = GifNextRow(Row, Pass, H))
        ++Scan;
    int64_t At = Scan * W + X;
    for (const TRun& Run : Runs) {
        if (At < Run.Count)
            return Run.Index;
        At -= Run.Count;
    }
    return 0;
}

Bytes HugeGif(int32_t W, int32_t H, bool Interlaced, const std::vector<TRun>& Runs)
{
    return GifBuilder(W, H, DistinctPalette(256)).RawFrame(0, 0, W, H, RunsLzw(Runs), Interlaced).Done();
}

}  // namespace

TEST(GifHugeFrame, DISABLED_Reader)
{
    measured_child::Serve([](TStream& File, TIEBitmap& Bitmap) {
        TIOParamsVals Params(nullptr);
        Params.NativePixelFormat = true;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        std::unique_ptr<TIEMask> Mask;
        int32_t Frames = 0;
        GifDecodeStream(&File, &Bitmap, Frames, Params, Progress, false, Mask, false);
        return Aborting;
    });
}

// 100 million pixels from a file of 57 KB: the indices alone would take
// 100 MB; rows in a temporary file take next to nothing.
TEST(GifHugeFrame, IsReadIntoATemporaryFileRowByRowWithinABoundOfMemory)
{
    constexpr int32_t W = 10000, H = 10000;
    constexpr int64_t BoundKb = 40 * 1024;
    const std::vector<TRun> Runs = UnevenRuns(W, H, int64_t(W) * 300);
    const std::vector<std::pair<int32_t, int32_t>> Points = {{0, 0},        {W - 1, 0},    {4321, 1},
                                                             {17, 4},       {W / 2, H / 2}, {9000, 7777},
                                                             {0, H - 1},    {W - 1, H - 1}};
    const auto Palette = DistinctPalette(256);
    for (bool Interlaced : {false, true}) {
        SCOPED_TRACE(Interlaced ? "interlaced" : "plain");
        ScratchDir Scratch;
        const Bytes File = HugeGif(W, H, Interlaced, Runs);
        RecordProperty(std::string("file_bytes ") + (Interlaced ? "interlaced" : "plain"), std::to_string(File.size()));
        ASSERT_LT(File.size(), 100000u);
        ASSERT_TRUE(peer::WriteFileBytes(Scratch / "huge.gif", File));
        measured_child::ExpectHeldWithin(
            "GifHugeFrame.DISABLED_Reader", Scratch / "huge.gif", Scratch.Path(), W, H, BoundKb, Points,
            [&](int32_t X, int32_t Y) {
                const Rgb C = Palette[IndexAt(Runs, W, H, Interlaced, X, Y)];
                return measured_child::PixelText(C.r, C.g, C.b, 255);
            },
            std::string("growth_kb ") + (Interlaced ? "interlaced" : "plain"));
    }
}

// The read as the library's load does it.
TEST(GifHugeFrame, DISABLED_ReaderWithTransparency)
{
    measured_child::ServeMaskReader([](TStream& File, TIEBitmap& Bitmap, TIEProgressRecord& Progress, auto& Mask) {
        TIOParamsVals Params(nullptr);
        Params.NativePixelFormat = true;
        int32_t Frames = 0;
        GifDecodeStream(&File, &Bitmap, Frames, Params, Progress, false, Mask, false);
    });
}

// The same picture with a transparent colour that whole rows take: its
// transparency is held as its pixels are, in a temporary file written row
// by row, never as a plane in memory (144 MB here).
TEST(GifHugeFrame, ItsTransparencyIsHeldAsItsPixelsAre)
{
    constexpr int32_t W = 12000, H = 12000;
    constexpr int64_t BoundKb = 40 * 1024;
    const std::vector<TRun> Runs = UnevenRuns(W, H, int64_t(W) * 300);
    const uint8_t Transparent = Runs[1].Index;
    const auto Palette = DistinctPalette(256);
    for (bool Interlaced : {false, true}) {
        SCOPED_TRACE(Interlaced ? "interlaced" : "plain");
        // The first and last pixel of the transparent run, a pixel on each
        // side of it, and pixels far from it.
        std::vector<std::pair<int32_t, int32_t>> Points = {{0, 0}, {W - 1, H - 1}, {W / 2, H / 2}, {77, 9000}};
        int64_t Scan = Runs[0].Count;
        for (const int64_t At : {Scan - 1, Scan, Scan + Runs[1].Count - 1, Scan + Runs[1].Count}) {
            int32_t Row = 0;
            int32_t Pass = Interlaced ? 1 : 0;
            for (int64_t i = 0; i < At / W; ++i)
                Row = GifNextRow(Row, Pass, H);
            Points.emplace_back(int32_t(At % W), Row);
        }
        ScratchDir Scratch;
        const Bytes File = GifBuilder(W, H, Palette)
                               .Control(0, 0, true, Transparent)
                               .RawFrame(0, 0, W, H, RunsLzw(Runs), Interlaced)
                               .Done();
        ASSERT_LT(File.size(), 100000u);
        ASSERT_TRUE(peer::WriteFileBytes(Scratch / "huge.gif", File));
        measured_child::ExpectHeldWithin(
            "GifHugeFrame.DISABLED_ReaderWithTransparency", Scratch / "huge.gif", Scratch.Path(), W, H, BoundKb,
            Points,
            [&](int32_t X, int32_t Y) {
                const uint8_t Index = IndexAt(Runs, W, H, Interlaced, X, Y);
                const Rgb C = Palette[Index];
                return measured_child::PixelText(C.r, C.g, C.b, Index == Transparent ? 0 : 255);
            },
            std::string("growth_kb ") + (Interlaced ? "interlaced" : "plain"));
    }
}

// Runs of many rows in a picture of modest size, read into memory and into
// a temporary file: the same pixels, and the same mask, whatever order the
// rows come in.
TEST(GifHugeFrame, ATemporaryFileBitmapGetsThePixelsAMemoryOneGets)
{
    constexpr int32_t W = 301, H = 203;
    const std::vector<TRun> Runs = UnevenRuns(W, H, W * 3);
    for (bool Interlaced : {false, true})
        for (bool Native : {false, true}) {
            SCOPED_TRACE(testing::Message() << (Interlaced ? "interlaced" : "plain") << (Native ? ", native" : ""));
            Bytes File = GifBuilder(W, H, DistinctPalette(256))
                             .Control(0, 0, true, Runs[2].Index)
                             .RawFrame(0, 0, W, H, RunsLzw(Runs), Interlaced)
                             .Done();
            const Decoded InMemory = DecodeGif(File, 0, false, Native);
            Decoded InFile;
            InFile.Params->NativePixelFormat = Native;
            TIEMemStream S(File.data(), int64_t(File.size()));
            TIEProgressRecord Progress;
            Progress.Aborting = &InFile.Aborting;
            {
                // The alpha channel too, made while the rows come.
                const TMinFileSizeOverrideScope EveryBitmapInAFile(0);
                InFile.Bitmap->MinFileSize = 0;
                GifDecodeStream(&S, InFile.Bitmap.get(), InFile.FrameCount, *InFile.Params, Progress, false,
                                InFile.Mask, false);
            }
            ASSERT_FALSE(InMemory.Aborting);
            ASSERT_FALSE(InFile.Aborting);
            ASSERT_EQ(InFile.Bitmap->GetLocation(), ieFile);
            ASSERT_EQ(InMemory.Bitmap->GetLocation(), ieMemory);
            // Compared in memory: a pixel at a time from a file would cost a
            // row's read and write each.
            TIEBitmap Copy;
            Copy.Assign(InFile.Bitmap.get());
            ASSERT_EQ(Copy.GetLocation(), ieMemory);
            EXPECT_EQ(RgbOf(Copy), RgbOf(*InMemory.Bitmap));
            ASSERT_TRUE(InMemory.Bitmap->HasAlphaChannel() && InFile.Bitmap->HasAlphaChannel());
            ASSERT_EQ(InFile.Bitmap->GetAlphaChannel()->GetLocation(), ieFile);
            TIEBitmap CopyAlpha;
            CopyAlpha.Assign(InFile.Bitmap->GetAlphaChannel());
            for (int32_t Y = 0; Y < H; Y += 7)
                for (int32_t X = 0; X < W; X += 5) {
                    const bool Clear = IndexAt(Runs, W, H, Interlaced, X, Y) == Runs[2].Index;
                    ASSERT_EQ(InMemory.Bitmap->GetAlpha(X, Y), Clear ? 0 : 255) << X << "," << Y;
                    ASSERT_EQ(CopyAlpha.GetScanline(Y)[X], Clear ? 0 : 255) << X << "," << Y;
                }
        }
}

// A stop while the rows are decoded ends the read there: the rows past it
// are never decoded, nor written.
TEST(GifHugeFrame, AStopIsHeardWhileTheRowsAreDecoded)
{
    constexpr int32_t W = 2000, H = 2000;
    const Bytes File = HugeGif(W, H, false, {TRun{9, int64_t(W) * H}});
    Decoded D;
    D.Params->NativePixelFormat = true;
    TIEMemStream S(File.data(), int64_t(File.size()));
    TIEProgressRecord Progress;
    Progress.Aborting = &D.Aborting;
    std::vector<int32_t> Reports;
    Progress.OnProgress = [&](TObject*, int32_t Percent) {
        Reports.push_back(Percent);
        if (Percent > 30 && Percent < 70)
            D.Aborting = true;
    };
    GifDecodeStream(&S, D.Bitmap.get(), D.FrameCount, *D.Params, Progress, false, D.Mask, false);
    EXPECT_TRUE(D.Aborting);
    ASSERT_EQ(D.Bitmap->GetHeight(), H);
    EXPECT_EQ(D.Bitmap->GetScanline(0)[0], 9);
    // Past a tenth of the rows, nothing was written.
    EXPECT_EQ(D.Bitmap->GetScanline(H / 10)[0], 0);
    EXPECT_EQ(D.Bitmap->GetScanline(H - 1)[W - 1], 0);
    ASSERT_FALSE(Reports.empty());
    EXPECT_LT(Reports.back(), 70);
}
