// A camera raw file read where the system gives no more threads (a process
// limit): the picture comes back, and the process goes on. LibRaw's passes
// must never ask the system for a thread that the limit refuses, since
// OpenMP would end the process then.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "tests/codecs/raw/raw_test_support.h"
#include "tests/helper_process.h"

namespace {

using namespace rawtest;

constexpr int NoThreadLimit = 3;  // the helper could still start a thread
constexpr int NoPicture = 4;

}  // namespace

// The helper, where no thread can start.
TEST(CameraRawThreadLimit, DISABLED_ReadWithoutNewThreads)
{
    if (!helper_process::NoThreadCanStart())
        _exit(NoThreadLimit);
    TDngSpec Spec;
    Spec.Width = 256;
    Spec.Height = 192;
    TRawResult Out;
    Decode(MakeDng(Spec), Out);
    const bool Right = !Out.Aborted && Out.Bitmap.GetWidth() == 254 && Out.Bitmap.GetHeight() == 190;
    // No exit handlers: a leak check would want a thread of its own.
    _exit(Right ? 0 : NoPicture);
}

TEST(CameraRawThreadLimit, APictureComesBackWhenNoThreadCanStart)
{
    const pid_t Helper = helper_process::Start("CameraRawThreadLimit.DISABLED_ReadWithoutNewThreads", {});
    ASSERT_GT(Helper, 0);
    int Status = 0;
    if (!helper_process::EndsWithin(Helper, 120000, Status))
        FAIL() << "the read did not end";
    ASSERT_TRUE(WIFEXITED(Status)) << "the helper died by signal " << WTERMSIG(Status);
    ASSERT_NE(WEXITSTATUS(Status), NoThreadLimit) << "the helper could not be kept from starting threads";
    EXPECT_EQ(WEXITSTATUS(Status), 0) << (WEXITSTATUS(Status) == NoPicture ? "no picture came back"
                                                                          : "the process was ended in the read");
}
