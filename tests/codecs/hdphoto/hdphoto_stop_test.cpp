// A stop asked for by another thread reaches the HD Photo decode that runs in
// a child process: the progress record's stop flag ends the child, and the
// read fails with the abort flag instead of running on to its end.

#include <gtest/gtest.h>

#include <atomic>

#include "tests/codecs/hdphoto/hdphoto_test_support.h"

using namespace hdptest;

namespace {

TEST(HdPhotoStop, TheProgressRecordsStopFlagEndsTheDecodeInItsChild)
{
    TIEBitmap Source(64, 48, ie24RGB);
    for (int32_t Y = 0; Y < 48; ++Y)
        for (int32_t X = 0; X < 64 * 3; ++X)
            Source.GetScanline(Y)[X] = uint8_t(X * 5 + Y * 3);
    TIOParamsVals EncodeParams(nullptr);
    bool Failed = false;
    const Bytes File = Encode(Source, EncodeParams, Failed);
    ASSERT_FALSE(Failed);

    for (bool Stopped : {false, true}) {
        SCOPED_TRACE(Stopped);
        std::atomic<bool> Stop{Stopped};
        TIEMemStream Stream(File.data(), int64_t(File.size()));
        TIOParamsVals Params(nullptr);
        TIEBitmap Bitmap;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        Progress.Cancel = &Stop;
        HdPhotoDecodeStream(&Stream, &Bitmap, Params, Progress, false);
        EXPECT_EQ(Aborting, Stopped);
        EXPECT_EQ(Bitmap.GetWidth(), Stopped ? 0 : 64);
    }
}

}  // namespace
