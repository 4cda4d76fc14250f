// Reads one after another on one thread, each of a picture of its own: the
// rows of a small picture or a thumbnail come back copied out of a result
// file the thread keeps from read to read, a large picture's are taken
// over as they lie. Either way each read gives its own picture whole,
// whatever the read before it gave or left behind, a stopped one included.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <string>

#include "codecs/common/isolated_decode.h"
#include "core/storage/tempfile_storage.h"
#include "platform/system/exceptions.h"
#include "tests/codecs/codec_test_pixels.h"
#include "tests/codecs/hdphoto/hdphoto_test_support.h"
#include "tests/codecs/hdphoto/hdphoto_tiff_samples.h"
#include "tests/platform/system/scratch_dir.h"

using namespace hdptest;

namespace {

struct TLosslessPicture {
    TIEBitmap Bitmap;
    Bytes File;
};

// A W x H picture whose samples differ from row to row and picture to
// picture, and its file, written lossless.
void MakeLossless(int32_t W, int32_t H, uint8_t Seed, TLosslessPicture& P)
{
    P.Bitmap.Allocate(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W * 3; ++X)
            P.Bitmap.GetScanline(Y)[X] = uint8_t(X * 7 + Y * 13 + Seed * 61 + ((X * Y) >> 5));
    TIOParamsVals Params(nullptr);
    Params.HdpLossless = true;
    bool Failed = true;
    P.File = Encode(P.Bitmap, Params, Failed);
    EXPECT_FALSE(Failed);
}

bool SamePixels(TIEBitmap& A, TIEBitmap& B)
{
    return A.GetWidth() == B.GetWidth() && A.GetHeight() == B.GetHeight() &&
           A.GetPixelFormat() == B.GetPixelFormat() && codectest::RgbBytes(A) == codectest::RgbBytes(B);
}

}  // namespace

TEST(HdPhotoReads, EachReadOnOneThreadGivesItsOwnPictureWhole)
{
    TLosslessPicture Small, Tiny, Large;
    MakeLossless(60, 40, 1, Small);
    MakeLossless(20, 10, 2, Tiny);
    // More rows than a copied result holds: taken over.
    MakeLossless(640, 420, 3, Large);
    const struct {
        const char* Name;
        TLosslessPicture* Picture;
        bool Thumbnail, Stopped;
    } Steps[] = {
        {"small", &Small, false, false},      {"large", &Large, false, false},
        {"small", &Small, false, false},      {"small, stopped", &Small, false, true},
        {"tiny", &Tiny, false, false},        {"large's thumbnail", &Large, true, false},
        {"small", &Small, false, false},      {"large, stopped", &Large, false, true},
        {"large's thumbnail", &Large, true, false}, {"tiny", &Tiny, false, false},
        {"large", &Large, false, false},
    };
    TIEBitmap FirstThumbnail;
    for (const auto& S : Steps) {
        SCOPED_TRACE(S.Name);
        const std::atomic<bool> Stop{S.Stopped};
        DecodeResult R;
        Decode(S.Picture->File, R, false, 0, S.Thumbnail, false, &Stop);
        TIEBitmap& Got = R.Bitmap;
        EXPECT_EQ(R.Aborting, S.Stopped);
        if (S.Stopped) {
            EXPECT_TRUE(Got.IsEmpty());
        } else if (S.Thumbnail) {
            ASSERT_EQ(Got.GetWidth(), 40);
            ASSERT_EQ(Got.GetHeight(), 27);
            if (FirstThumbnail.IsEmpty())
                FirstThumbnail.Assign(&Got);
            else
                EXPECT_TRUE(SamePixels(Got, FirstThumbnail));
        } else {
            EXPECT_TRUE(SamePixels(Got, S.Picture->Bitmap));
        }
    }
}

TEST(HdPhotoReads, APictureReadIntoATemporaryFileIsTheSame)
{
    // A picture whose rows are copied out of the kept result and one whose
    // result file a bitmap in memory would take over; in a temporary file
    // only one row is at hand at a time.
    TLosslessPicture Small, Large;
    MakeLossless(60, 40, 4, Small);
    MakeLossless(640, 420, 5, Large);
    for (TLosslessPicture* P : {&Small, &Large}) {
        DecodeResult R;
        R.Bitmap.MinFileSize = 0;
        Decode(P->File, R);
        ASSERT_FALSE(R.Aborting);
        EXPECT_EQ(R.Bitmap.GetLocation(), ieFile);
        EXPECT_TRUE(SamePixels(R.Bitmap, P->Bitmap));
    }
}

namespace {

// A W x H picture of the given samples coded by JxrEncApp (-c Code plus
// Options), every sample different from its neighbours.
Bytes JxrEncAppFile(const ScratchDir& Dir, int32_t W, int32_t H, int32_t Colours, bool Alpha, int32_t Bits,
                    TiffSampleKind Kind, int Code, const std::string& Options)
{
    TiffPicture P;
    P.Width = W;
    P.Height = H;
    P.Samples = Colours + (Alpha ? 1 : 0);
    P.Bits = Bits;
    P.Kind = Kind;
    P.Photometric = Colours == 1 ? 1 : Colours == 3 ? 2 : 5;
    P.Alpha = Alpha;
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            for (int32_t C = 0; C < P.Samples; ++C) {
                const uint32_t V = uint32_t(X * 7 + Y * 13 + C * 61 + ((X * Y) >> 5)) % 256;
                if (Kind == TiffSampleKind::Float) {
                    const float F = float(V) / 255.0f;
                    uint32_t U;
                    std::memcpy(&U, &F, 4);
                    TiffPutLe(P.Data, U, 4);
                } else {
                    TiffPutLe(P.Data, Bits == 16 ? V * 257 : V, Bits / 8);
                }
            }
    const std::string In = Dir / "in.tif", Out = Dir / "in.jxr";
    EXPECT_TRUE(peer::WriteFileBytes(In, WriteTiff(P)));
    int Status = -1;
    const std::string Said = peer::RunTool(
        "JxrEncApp -i '" + In + "' -o '" + Out + "' -c " + std::to_string(Code) + " " + Options, &Status);
    EXPECT_EQ(Status, 0) << Said;
    return peer::ReadFileBytes(Out);
}

// The same rows, byte for byte, and the same alpha.
bool SameRowsAndAlpha(TIEBitmap& A, TIEBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat() ||
        A.HasAlphaChannel() != B.HasAlphaChannel())
        return false;
    const size_t Row = size_t(A.GetWidth()) * size_t(BitCountOf(A.GetPixelFormat())) / 8;
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y) {
        if (std::memcmp(A.GetScanline(Y), B.GetScanline(Y), Row) != 0)
            return false;
        if (A.HasAlphaChannel())
            for (int32_t X = 0; X < A.GetWidth(); ++X)
                if (A.GetAlpha(X, Y) != B.GetAlpha(X, Y))
                    return false;
    }
    return true;
}

}  // namespace

// Memory short at the time of a read (an address-space limit, other
// pictures read meanwhile) leaves a picture's rows no room in memory: they
// go to the temporary folder, as a large picture's do, and the picture
// reads whole, whatever its pixels take: a frame whose rows take more than
// 24-bit ones (48-bit, CMYK, alpha, floating point) is weighed as it is,
// with room given for 24-bit rows but not for its own. A temporary folder
// that cannot take them then is the program's own failure, raised as such,
// never a fault of the file.
TEST(HdPhotoReads, RowsWithoutRoomInMemoryGoToTheTemporaryFolder)
{
    REQUIRE_PEER_TOOL("JxrEncApp");
    constexpr int32_t W = 200, H = 150;
    const ScratchDir Dir;
    const struct {
        const char* Name;
        int32_t Colours;
        bool Alpha;
        int32_t Bits;
        TiffSampleKind Kind;
        int Code;
        const char* Options;
        TIEPixelFormat Becomes;
        // The room given, in bytes a pixel: below what the frame's rows
        // take, and for the wider ones above what 24-bit rows would.
        double Room;
    } Cases[] = {
        {"24-bit", 3, false, 8, TiffSampleKind::Unsigned, 0, "", ie24RGB, 1.5},
        {"48-bit", 3, false, 16, TiffSampleKind::Unsigned, 10, "", ieRGB48, 3.5},
        {"40-bit CMYK with alpha", 4, true, 8, TiffSampleKind::Unsigned, 32, "-a 2", ieCMYK, 3.5},
        {"32-bit with alpha", 3, true, 8, TiffSampleKind::Unsigned, 22, "-a 2", ie24RGB, 3.5},
        {"64-bit with alpha", 3, true, 16, TiffSampleKind::Unsigned, 23, "-a 2", ieRGB48, 3.5},
        {"128-bit floating point with alpha", 3, true, 32, TiffSampleKind::Float, 28, "-a 2", ieRGB48, 3.5},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Bytes File = JxrEncAppFile(Dir, W, H, C.Colours, C.Alpha, C.Bits, C.Kind, C.Code, C.Options);
        DecodeResult InMemory;
        Decode(File, InMemory, true);
        ASSERT_FALSE(InMemory.Aborting);
        ASSERT_EQ(InMemory.Bitmap.GetPixelFormat(), C.Becomes);
        ASSERT_EQ(InMemory.Bitmap.HasAlphaChannel(), C.Alpha);

        struct TRoomGiven {
            explicit TRoomGiven(int64_t Bytes) { SetIsolatedResultLimitBytes(Bytes); }
            ~TRoomGiven() { SetIsolatedResultLimitBytes(0); }
        } Short(int64_t(W * H * C.Room));
        struct TFolder {
            std::string Saved = IETempDirectory;
            ~TFolder() { IETempDirectory = Saved; }
        } Folder;
        IETempDirectory = Dir.Path();
        DecodeResult Whole;
        try {
            Decode(File, Whole, true);
        } catch (...) {
            ADD_FAILURE() << "refused for want of memory";
            continue;
        }
        EXPECT_FALSE(Whole.Aborting);
        EXPECT_TRUE(SameRowsAndAlpha(Whole.Bitmap, InMemory.Bitmap));
        // The parameters alone need no room.
        DecodeResult Params;
        Decode(File, Params, false, 0, false, true);
        EXPECT_FALSE(Params.Aborting);
        EXPECT_EQ(Params.Width, W);

        IETempDirectory = Dir / "missing";
        DecodeResult NoFolder;
        try {
            Decode(File, NoFolder);
            ADD_FAILURE() << "read without room in memory or on disk";
        } catch (...) {
            EXPECT_TRUE(IsProgramFailure(std::current_exception()));
        }
        EXPECT_FALSE(NoFolder.Aborting);
    }
}
