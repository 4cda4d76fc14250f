// A JPEG 2000 file's claimed size against the data that carry it: a small
// file claiming a huge picture is refused at once on every road (the
// library would first build its structures for the whole claimed area, at
// a reduced resolution too), while real pictures, large and highly
// compressed, are still read.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/codecs/jpeg2000/jpeg2000_large_picture.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace j2ktest;

namespace j2k_claim {

using Clock = std::chrono::steady_clock;

void PutBe32(Bytes& B, size_t At, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B[At + size_t(I)] = uint8_t(V >> (24 - 8 * I));
}

size_t Find(const Bytes& B, std::initializer_list<uint8_t> Mark)
{
    return size_t(std::search(B.begin(), B.end(), Mark.begin(), Mark.end()) - B.begin());
}

// File with its picture and its one tile claiming Width x Height (and a
// JP2's header box the same).
Bytes Claiming(Bytes File, uint32_t Width, uint32_t Height)
{
    const size_t Siz = Find(File, {0xFF, 0x51});
    // Marker, length, capabilities, then Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz.
    PutBe32(File, Siz + 6, Width);
    PutBe32(File, Siz + 10, Height);
    PutBe32(File, Siz + 22, Width);
    PutBe32(File, Siz + 26, Height);
    const size_t Ihdr = Find(File, {'i', 'h', 'd', 'r'});
    if (Ihdr < File.size()) {
        PutBe32(File, Ihdr + 4, Height);
        PutBe32(File, Ihdr + 8, Width);
    }
    return File;
}

enum class TRoad { Full, Thumbnail, Parameters };

struct TRead {
    TIEBitmap Bitmap;
    bool Aborting = false;
    int32_t Width = 0, Height = 0;
    double Seconds = 0;
};

// Our reader along a road: the whole picture, the smallest reduction that
// covers a grid's 80 x 80 thumbnail, or the parameters alone.
void ReadAlong(const Bytes& File, TRoad Road, TRead& R)
{
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    TIOParamsVals Params(nullptr);
    if (Road == TRoad::Thumbnail) {
        Params.JpegScale = 0;
        Params.Width = 80;
        Params.Height = 80;
    }
    TIEProgressRecord Progress;
    Progress.Aborting = &R.Aborting;
    const auto Start = Clock::now();
    Jpeg2000DecodeStream(&Stream, &R.Bitmap, Params, Progress, Road == TRoad::Parameters);
    R.Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
    R.Width = Params.Width;
    R.Height = Params.Height;
}

const std::pair<TRoad, const char*> Roads[] = {
    {TRoad::Full, "full"}, {TRoad::Thumbnail, "thumbnail"}, {TRoad::Parameters, "parameters"}};

TEST(Jpeg2000Claim, SmallFilesClaimingHugePicturesAreRefusedAtOnce)
{
    REQUIRE_PEER_TOOL("opj_compress");
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    const int32_t W = 61, H = 47;
    const std::vector<Plane> Planes = {
        MakePlane(W, H, 8, [](int32_t X, int32_t Y) { return X * 4 ^ Y; }),
        MakePlane(W, H, 8, [](int32_t X, int32_t Y) { return Y * 5 + X; }),
        MakePlane(W, H, 8, [](int32_t X, int32_t Y) { return (X + Y) * 2; }),
    };
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "in.raw", RawFile(Planes, 8)));
    struct {
        const char* Name;
        const char* Leaf;
        uint32_t Width, Height;
    } Cases[] = {
        {"code stream, 40000 x 40000", "x.j2k", 40000, 40000},
        {"JP2, 40000 x 40000", "x.jp2", 40000, 40000},
        {"code stream, 12000 x 9000", "x.j2k", 12000, 9000},
        {"code stream, 65000 x 2000", "x.j2k", 65000, 2000},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        int Status = -1;
        const std::string Said = peer::RunTool("opj_compress -i '" + (Dir / "in.raw") + "' -o '" + (Dir / C.Leaf) +
                                                   "' -F " + std::to_string(W) + "," + std::to_string(H) +
                                                   ",3,8,u@1x1:1x1:1x1",
                                               &Status);
        ASSERT_EQ(Status, 0) << Said;
        const Bytes Good = peer::ReadFileBytes(Dir / C.Leaf);
        // The file as made reads, so the refusal below is the claim's.
        TRead Read;
        ReadAlong(Good, TRoad::Full, Read);
        ASSERT_FALSE(Read.Aborting);
        ASSERT_EQ(Read.Bitmap.GetWidth(), W);
        const Bytes Liar = Claiming(Good, C.Width, C.Height);
        for (const auto& [Road, RoadName] : Roads) {
            SCOPED_TRACE(RoadName);
            TRead R;
            ReadAlong(Liar, Road, R);
            EXPECT_TRUE(R.Aborting);
            EXPECT_TRUE(R.Bitmap.IsEmpty());
            // A hang bound only: the library's structures for the claim
            // took many seconds and hundreds of megabytes.
            EXPECT_LT(R.Seconds, 5.0);
        }
    }
}

TEST(Jpeg2000Claim, LargeHighlyCompressedPicturesAreStillRead)
{
    REQUIRE_PEER_TOOL("opj_compress");
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    // A grey scan of some 36 million samples with texture in every code
    // block, at 1:1000; and the shared large colour picture at 1:20.
    const int32_t W = 6000, H = 6000;
    Bytes Raw(size_t(W) * H);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            Raw[size_t(Y) * W + X] = uint8_t(((X * 7) ^ (Y * 13)) + (X * Y >> 11));
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "scan.raw", Raw));
    int Status = -1;
    const std::string Said = peer::RunTool("opj_compress -i '" + (Dir / "scan.raw") + "' -o '" + (Dir / "scan.j2k") +
                                               "' -F " + std::to_string(W) + "," + std::to_string(H) + ",1,8,u -r 1000",
                                           &Status);
    ASSERT_EQ(Status, 0) << Said;
    const std::string Large = LargeOneTilePicture();
    ASSERT_FALSE(Large.empty());
    struct {
        const char* Name;
        Bytes File;
        int32_t Width, Height;
    } Cases[] = {
        {"grey scan at 1:1000", peer::ReadFileBytes(Dir / "scan.j2k"), W, H},
        {"colour picture at 1:20", peer::ReadFileBytes(Large), LargeWidth, LargeHeight},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The whole decode of such pictures is the stop test's; the claim
        // is weighed the same on every road.
        for (const auto& [Road, RoadName] : {Roads[1], Roads[2]}) {
            SCOPED_TRACE(RoadName);
            TRead R;
            ReadAlong(C.File, Road, R);
            EXPECT_FALSE(R.Aborting);
            const int32_t Factor = Road == TRoad::Thumbnail ? 5 : 0;
            EXPECT_EQ(R.Width, (C.Width + (1 << Factor) - 1) >> Factor);
            EXPECT_EQ(R.Height, (C.Height + (1 << Factor) - 1) >> Factor);
            if (Road != TRoad::Parameters) {
                EXPECT_EQ(R.Bitmap.GetWidth(), R.Width);
            }
        }
    }
}

}  // namespace j2k_claim
