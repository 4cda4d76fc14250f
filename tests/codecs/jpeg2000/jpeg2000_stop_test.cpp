// A stop asked for by another thread reaches the JPEG 2000 decode of a
// large one-tile picture, whose data are all read before the library's one
// long decode starts: stopped as the decoding program takes the job, the
// read ends with the abort flag and no picture, having done a small part
// of the work the whole read does (the processor time of this process and
// its decoding programs, not the clock's).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/codecs/common/decoder_at_work.h"
#include "tests/codecs/common/decoders_cpu.h"
#include "tests/codecs/jpeg2000/jpeg2000_large_picture.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"

using namespace j2ktest;

namespace j2k_stop {

struct TRead {
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    bool Aborting = false;
    TIsolatedEnd End = TIsolatedEnd::NotRun;
};

void Read(const Bytes& File, const std::atomic<bool>& Stop, TRead& R)
{
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    TIEProgressRecord Progress;
    Progress.Aborting = &R.Aborting;
    Progress.Cancel = &Stop;
    R.End = Jpeg2000DecodeStream(&Stream, &R.Bitmap, R.Params, Progress, false);
}

TEST(Jpeg2000Stop, AStopEndsTheDecodeOfAOneTilePictureAtOnce)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const std::string Path = LargeOneTilePicture();
    ASSERT_FALSE(Path.empty());
    const Bytes File = peer::ReadFileBytes(Path);

    // Unstopped, the read gives the whole picture.
    const std::atomic<bool> Never{false};
    TRead Whole;
    const double WholeStart = decoders_cpu::Spent();
    Read(File, Never, Whole);
    const double WholeWork = decoders_cpu::Spent() - WholeStart;
    ASSERT_FALSE(Whole.Aborting);
    EXPECT_EQ(Whole.End, TIsolatedEnd::Finished);
    ASSERT_EQ(Whole.Bitmap.GetWidth(), LargeWidth);
    ASSERT_EQ(Whole.Bitmap.GetHeight(), LargeHeight);
    // Lossy, so near the samples written.
    for (const auto& [X, Y] : {std::pair{0, 0}, {LargeWidth / 2, LargeHeight / 3}, {LargeWidth - 1, LargeHeight - 1}})
        for (int32_t C = 0; C < 3; ++C)
            EXPECT_NEAR(Whole.Bitmap.GetScanline(Y)[X * 3 + 2 - C], LargeSample(X, Y, C), 12) << X << "," << Y;

    // Stopped the moment the decoding program is at the job, the read
    // ends as stopped, not finished.
    std::atomic<bool> Stop{false}, Returned{false};
    TRead Stopped;
    std::thread Reader([&] {
        Read(File, Stop, Stopped);
        Returned = true;
    });
    while (!Returned && !DecoderAtWork())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double StoppedAt = decoders_cpu::Spent();
    Stop = true;
    Reader.join();
    const double AfterStop = decoders_cpu::Spent() - StoppedAt;
    EXPECT_TRUE(Stopped.Aborting);
    EXPECT_EQ(Stopped.End, TIsolatedEnd::Cancelled);
    EXPECT_TRUE(Stopped.Bitmap.IsEmpty());
    // What was left of the decode would cost about the whole read.
    EXPECT_LT(AfterStop, WholeWork / 2) << AfterStop << " s after the stop, " << WholeWork << " s for a whole read";
}

}  // namespace j2k_stop
