// A frame decoded band after band whose rows, counted from the top at the
// width the library's widest pixel would take, reach past four gigabytes: an
// 8-bit grey picture of 4096 x 66000. The library reaches each band's rows
// through 32-bit offsets that grow with the rows above the band, so the
// band's rows must be laid out as narrow as the frame's own pixels; the
// picture then reads whole, into a bitmap in a temporary file.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "core/storage/tempfile_storage.h"
#include "tests/codecs/hdphoto/hdphoto_test_support.h"
#include "tests/platform/system/scratch_dir.h"

namespace hdphoto_tall_test {

constexpr int32_t Width = 4096, Height = 66000;

// Blocks of a few hundred pixels, each grey of its own: a picture that
// codes to little, whose every block tells where it lies.
uint8_t Grey(int32_t X, int32_t Y)
{
    return uint8_t((Y / 1024) * 29 + (X / 256) * 7);
}

}  // namespace hdphoto_tall_test

using namespace hdphoto_tall_test;

TEST(HdPhotoTall, AFrameWhoseRowsPassFourGigabytesAtTheWidestPixelReadsWhole)
{
    hdptest::Bytes File;
    {
        TIEBitmap Picture;
        Picture.MinFileSize = IEMaxBitmapBytes;
        ASSERT_TRUE(Picture.Allocate(Width, Height, ie8g));
        for (int32_t Y = 0; Y < Height; ++Y) {
            uint8_t* Row = Picture.GetScanline(Y);
            for (int32_t X = 0; X < Width; ++X)
                Row[X] = Grey(X, Y);
        }
        TIOParamsVals Params(nullptr);
        Params.HdpLossless = true;
        bool Failed = true;
        File = hdptest::Encode(Picture, Params, Failed);
        ASSERT_FALSE(Failed);
    }
    const ScratchDir Dir;
    // The bitmap's temporary file goes to the test's own folder.
    struct TFolder {
        std::string Saved = IETempDirectory;
        ~TFolder() { IETempDirectory = Saved; }
    } Folder;
    IETempDirectory = Dir.Path();
    TIEBitmap Bitmap;
    Bitmap.MinFileSize = 0;
    bool Aborting = false;
    {
        TIEMemStream Stream(File.data(), int64_t(File.size()));
        TIOParamsVals Params(nullptr);
        Params.NativePixelFormat = true;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        HdPhotoDecodeStream(&Stream, &Bitmap, Params, Progress, false);
    }
    EXPECT_FALSE(Aborting) << "the decode ended early";
    ASSERT_EQ(Bitmap.GetWidth(), Width);
    ASSERT_EQ(Bitmap.GetHeight(), Height);
    ASSERT_EQ(Bitmap.GetPixelFormat(), ie8g);
    const std::pair<int32_t, int32_t> Points[] = {{0, 0},         {4095, 0},     {300, 20000}, {100, 65535},
                                                  {2000, 65536}, {4095, 65999}, {0, 65999}};
    for (const auto& [X, Y] : Points)
        EXPECT_EQ(Bitmap.GetScanline(Y)[X], Grey(X, Y)) << X << "," << Y;
    Bitmap.FreeImage(true);
}
