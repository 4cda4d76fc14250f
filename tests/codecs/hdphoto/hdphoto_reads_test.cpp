// Reads one after another on one thread, each of a picture of its own: the
// rows of a small picture or a thumbnail come back copied out of a result
// file the thread keeps from read to read, a large picture's are taken
// over as they lie. Either way each read gives its own picture whole,
// whatever the read before it gave or left behind, a stopped one included.

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <string>

#include "codecs/common/isolated_decode.h"
#include "core/storage/tempfile_storage.h"
#include "platform/system/exceptions.h"
#include "tests/codecs/codec_test_pixels.h"
#include "tests/codecs/hdphoto/hdphoto_test_support.h"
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

// Memory short at the time of a read (an address-space limit, other
// pictures read meanwhile) leaves a picture's rows no room in memory: they
// go to the temporary folder, as a large picture's do, and the picture
// reads whole. A temporary folder that cannot take them then is the
// program's own failure, raised as such, never a fault of the file.
TEST(HdPhotoReads, RowsWithoutRoomInMemoryGoToTheTemporaryFolder)
{
    TLosslessPicture P;
    MakeLossless(200, 150, 3, P);
    struct TRoomGiven {
        explicit TRoomGiven(int64_t Bytes) { SetIsolatedResultLimitBytes(Bytes); }
        ~TRoomGiven() { SetIsolatedResultLimitBytes(0); }
    } Short(200 * 150 * 3 / 2);
    struct TFolder {
        std::string Saved = IETempDirectory;
        ~TFolder() { IETempDirectory = Saved; }
    } Folder;
    const ScratchDir Dir;
    IETempDirectory = Dir.Path();
    DecodeResult Whole;
    Decode(P.File, Whole);
    EXPECT_FALSE(Whole.Aborting);
    EXPECT_TRUE(SamePixels(Whole.Bitmap, P.Bitmap));
    // The parameters alone need no room.
    DecodeResult Params;
    Decode(P.File, Params, false, 0, false, true);
    EXPECT_FALSE(Params.Aborting);
    EXPECT_EQ(Params.Width, 200);

    IETempDirectory = Dir / "missing";
    DecodeResult NoFolder;
    try {
        Decode(P.File, NoFolder);
        ADD_FAILURE() << "read without room in memory or on disk";
    } catch (...) {
        EXPECT_TRUE(IsProgramFailure(std::current_exception()));
    }
    EXPECT_FALSE(NoFolder.Aborting);
}
