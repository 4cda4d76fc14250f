// A decoding program the system will not start (no process left to the
// user, no memory for it) is the program's failure for want of the
// system's room, told apart from a program that is missing, and never a
// failed decode that would blame the file.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "codecs/common/decode_launch.h"
#include "codecs/common/isolated_decode.h"
#include "tests/codecs/common/fresh_decoders.h"
#include "tests/helper_process.h"

namespace {

// The helper's exit statuses.
constexpr int Refused = 0;          // EDecoderUnavailable for want of room
constexpr int NoSetup = 3;          // no way to keep it from starting processes
constexpr int TakenForMissing = 4;  // EDecoderUnavailable, as a missing program
constexpr int NotRaised = 5;        // the run ended some other way

TIsolatedEnd RunEcho()
{
    TSharedFile Input, Output;
    TDecodeJob Job;
    Job.Args = {"check", "echo"};
    Job.Input = &Input;
    Job.Output = &Output;
    Job.LimitMs = 20000;
    Job.MemoryBytes = int64_t(256) << 20;
    return RunDecodeJob(Job);
}

}  // namespace

// The helper: a user without root whose processes are capped at one, so
// that the system starts none for it (root is not held to the cap).
TEST(DecoderStart, DISABLED_UnderAProcessLimit)
{
    // Found while the tree may still be read (it may lie in root's home).
    if (DecodeProgramPath().empty())
        _exit(NoSetup);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0))
        _exit(NoSetup);
    const rlimit One{1, 1};
    if (setrlimit(RLIMIT_NPROC, &One) != 0)
        _exit(NoSetup);
    int Status = NotRaised;
    try {
        RunEcho();
    } catch (const EDecoderUnavailable& E) {
        Status = E.Missing() ? TakenForMissing : E.ErrorCode == EAGAIN ? Refused : NotRaised;
    }
    // No exit handlers: a leak check would want a thread of its own.
    _exit(Status);
}

TEST(DecoderStart, AProcessLimitIsNotAMissingProgram)
{
    const pid_t Helper = helper_process::Start("DecoderStart.DISABLED_UnderAProcessLimit", {});
    ASSERT_GT(Helper, 0);
    int Status = 0;
    if (!helper_process::EndsWithin(Helper, 120000, Status))
        FAIL() << "the helper did not end";
    ASSERT_TRUE(WIFEXITED(Status)) << "the helper died by signal " << WTERMSIG(Status);
    ASSERT_NE(WEXITSTATUS(Status), NoSetup) << "the helper could not be kept from starting processes";
    EXPECT_NE(WEXITSTATUS(Status), TakenForMissing) << "told as a missing program";
    EXPECT_EQ(WEXITSTATUS(Status), Refused);
}

TEST(DecoderStart, EachRefusalIsToldByItsReason)
{
    const TFreshDecoders Fresh;
    struct TCase {
        int Errno;
        bool Missing;
    };
    for (const TCase C : {TCase{EAGAIN, false}, TCase{ENOMEM, false}, TCase{ENOENT, true}, TCase{EACCES, true}}) {
        SCOPED_TRACE(C.Errno);
        const TDecoderStartFailure Failing(C.Errno);
        try {
            RunEcho();
            ADD_FAILURE() << "a start the system refused went unraised";
        } catch (const EDecoderUnavailable& E) {
            EXPECT_EQ(E.ErrorCode, C.Errno);
            EXPECT_EQ(E.Missing(), C.Missing);
        }
    }
    // The program's reason once it starts again.
    EXPECT_EQ(RunEcho(), TIsolatedEnd::Finished);
}
