// The isolated decode: a job run in the decoding program hands back only
// what it wrote into its result file and whether it finished; a crash, a
// hang, a failure or exhausted memory ends the program and is told apart,
// the test process (the parent) goes on, and the program never outlives
// the process that started it. The program's "check" jobs end in each way
// on demand.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "codecs/common/decode_launch.h"
#include "codecs/common/isolated_decode.h"
#include "tests/helper_process.h"
#include "tests/io/claims/claim_probe.h"
#include "tests/platform/system/scratch_dir.h"
#include "tests/process_list.h"

extern char** environ;

namespace {

// Generous against a loaded machine; only the hang cases wait it out.
constexpr int64_t Limit = 20000;

TIsolatedEnd RunCheck(std::vector<std::string> Args, const TSharedFile& Input, TSharedFile& Output,
                      int64_t LimitMs = Limit, int64_t Memory = int64_t(256) << 20,
                      const std::atomic<bool>* Cancel = nullptr)
{
    Args.insert(Args.begin(), "check");
    TDecodeJob Job;
    Job.Args = Args;
    Job.Input = &Input;
    Job.Output = &Output;
    Job.LimitMs = LimitMs;
    Job.MemoryBytes = Memory;
    Job.Cancel = Cancel;
    return RunDecodeJob(Job);
}

// The job over bytes in memory, read when it starts.
TIsolatedEnd RunCheckOver(const std::vector<uint8_t>& Bytes, const std::string& Mode, TSharedFile& Output,
                          bool ReadFails = false)
{
    TDecodeJob Job;
    Job.Args = {"check", Mode};
    if (ReadFails)
        Job.Read = [](uint64_t, void*, size_t) { return false; };
    else
        Job.Read = DecodeInputInMemory(Bytes.data(), Bytes.size());
    Job.InputSize = Bytes.size();
    Job.Output = &Output;
    Job.LimitMs = Limit;
    Job.MemoryBytes = int64_t(256) << 20;
    return RunDecodeJob(Job);
}

// The result of an echo job: the bytes it wrote back, as many as it says.
std::vector<uint8_t> EchoedBytes(const TSharedFile& Output)
{
    TDecodeHead Head{};
    if (!Output.ReadAt(0, &Head, sizeof Head) || Head.Rows > (uint64_t(1) << 32))
        return {};
    std::vector<uint8_t> Back(size_t(Head.Rows));
    if (!Output.ReadAt(DecodeHeadBytes, Back.data(), Back.size()))
        return {};
    return Back;
}

std::vector<uint8_t> Pattern(size_t Bytes)
{
    std::vector<uint8_t> P(Bytes);
    for (size_t I = 0; I < Bytes; ++I)
        P[I] = uint8_t(I * 7 + (I >> 8));
    return P;
}

using process_list::Running;

// The pids of running (not yet reaped and not zombie) decoding programs
// whose command line holds Token.
std::vector<pid_t> DecodersWith(const std::string& Token)
{
    std::vector<pid_t> Found;
    for (const pid_t Pid : process_list::All()) {
        const std::string Line = process_list::CommandLine(Pid);
        if (Line.find("quirebind-decode") != std::string::npos && Line.find(Token) != std::string::npos &&
            Running(Pid))
            Found.push_back(Pid);
    }
    return Found;
}

// The residents a process started: their command line names it.
std::vector<pid_t> ResidentsOf(pid_t Parent)
{
    return DecodersWith(std::string(DecodeResidentJob) + '\0' + std::to_string(Parent) + '\0');
}

// Waits until Found gives something (a few seconds at most on a loaded
// machine); what it last gave.
template <typename TFind>
auto WaitFor(TFind Found)
{
    auto Got = Found();
    for (int Try = 0; Try < 600 && !Got; ++Try) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Got = Found();
    }
    return Got;
}

// The idle resident the next job goes to (the last to become idle), once
// no other is being started: one is started after a job that found none.
pid_t NextResident()
{
    if (IdleDecoderPids().empty()) {
        TSharedFile Input, Output;
        RunCheck({"echo"}, Input, Output);
    }
    return WaitFor([] {
        const std::vector<pid_t> Idle = IdleDecoderPids();
        return Idle.empty() || DecoderStartsPending() ? pid_t(0) : Idle.back();
    });
}

bool Idle(pid_t Pid)
{
    const std::vector<pid_t> Pids = IdleDecoderPids();
    return std::find(Pids.begin(), Pids.end(), Pid) != Pids.end();
}

}  // namespace

TEST(IsolatedDecode, TheProgramIsFound)
{
    const std::string Program = DecodeProgramPath();
    ASSERT_FALSE(Program.empty());
    EXPECT_EQ(access(Program.c_str(), X_OK), 0) << Program;
}

TEST(IsolatedDecode, WhatTheProgramWritesTheParentReads)
{
    const std::vector<uint8_t> Bytes = Pattern(300000);
    TSharedFile Input, Output;
    ASSERT_TRUE(Input.Append(Bytes.data(), Bytes.size()));
    ASSERT_EQ(RunCheck({"echo"}, Input, Output), TIsolatedEnd::Finished);
    std::vector<uint8_t> Back(Bytes.size());
    ASSERT_TRUE(Output.ReadAt(DecodeHeadBytes, Back.data(), Back.size()));
    EXPECT_EQ(Back, Bytes);
    // Run again on the same files: the head of the first run counts for
    // nothing in the second.
    EXPECT_EQ(RunCheck({"fail"}, Input, Output), TIsolatedEnd::Failed);
    TDecodeHead Head{};
    ASSERT_TRUE(Output.ReadAt(0, &Head, sizeof Head));
    EXPECT_NE(Head.Done, DecodeDoneMark);
    EXPECT_EQ(Head.Rows, 0u);
    // A result file handed to run after run holds each time what that run
    // wrote, and no more, whatever the run before it left.
    for (const size_t Size : {size_t(1000), size_t(500000), size_t(3)}) {
        SCOPED_TRACE(Size);
        std::vector<uint8_t> Next = Pattern(Size);
        for (uint8_t& B : Next)
            B ^= uint8_t(Size);
        TSharedFile NextInput;
        ASSERT_TRUE(NextInput.Append(Next.data(), Next.size()));
        ASSERT_EQ(RunCheck({"echo"}, NextInput, Output), TIsolatedEnd::Finished);
        EXPECT_EQ(Output.Size(), DecodeHeadBytes + Size);
        EXPECT_EQ(EchoedBytes(Output), Next);
    }
}

// Every way the program can end but finishing; the result's bytes are then
// the caller's to take or leave, and the process lives on.
TEST(IsolatedDecode, CrashesFailuresAndHangsAreToldApart)
{
    const struct {
        const char* Mode;
        int64_t Limit;
        TIsolatedEnd Expected;
    } Cases[] = {
        {"crash", Limit, TIsolatedEnd::Crashed},
        {"abort", Limit, TIsolatedEnd::Crashed},
        {"no such job", Limit, TIsolatedEnd::Failed},
        // A sanitizer's report ends the program with a status like this
        // one, before the done word.
        {"exit0", Limit, TIsolatedEnd::Failed},
        {"hang", 300, TIsolatedEnd::TimedOut},
        {"spin", 300, TIsolatedEnd::TimedOut},
    };
    const std::vector<uint8_t> Bytes = Pattern(64);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Mode);
        TSharedFile Input, Output;
        ASSERT_TRUE(Input.Append(Bytes.data(), Bytes.size()));
        EXPECT_EQ(RunCheck({C.Mode}, Input, Output, C.Limit), C.Expected);
    }
}

// What the program finished before it crashed stays readable: a reader
// keeps those rows as the partial picture.
TEST(IsolatedDecode, WritesBeforeACrashStay)
{
    const std::vector<uint8_t> Bytes = Pattern(8192);
    TSharedFile Input, Output;
    ASSERT_TRUE(Input.Append(Bytes.data(), Bytes.size()));
    ASSERT_EQ(RunCheck({"crash"}, Input, Output), TIsolatedEnd::Crashed);
    TDecodeHead Head{};
    ASSERT_TRUE(Output.ReadAt(0, &Head, sizeof Head));
    EXPECT_NE(Head.Done, DecodeDoneMark);
    EXPECT_EQ(Head.Rows, 4096u);
    std::vector<uint8_t> Back(8192);
    ASSERT_TRUE(Output.ReadAt(DecodeHeadBytes, Back.data(), Back.size()));
    EXPECT_TRUE(std::equal(Back.begin(), Back.begin() + 4096, Bytes.begin()));
    EXPECT_EQ(Back[4096], 0);
}

// The user stopping a load: another thread sets the flag while the
// program runs, and the wait ends long before the limit.
TEST(IsolatedDecode, TheCancelFlagKillsTheProgram)
{
    TSharedFile Input, Output;
    std::atomic<bool> Cancel{false};
    std::thread Stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Cancel = true;
    });
    // The limit is the watchdog: a flag the wait missed would let the job
    // run to it (TimedOut); on a busy machine the kill may take seconds.
    constexpr int64_t HangLimitMs = 60000;
    const auto Start = std::chrono::steady_clock::now();
    const TIsolatedEnd End = RunCheck({"hang"}, Input, Output, HangLimitMs, int64_t(256) << 20, &Cancel);
    Stopper.join();
    EXPECT_EQ(End, TIsolatedEnd::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(HangLimitMs / 2));

    // Stopped before it starts, a job runs nothing, however quickly a
    // waiting program would have finished it, and the program waits on.
    const pid_t Resident = NextResident();
    ASSERT_GT(Resident, 0);
    const std::vector<uint8_t> Bytes = Pattern(1000);
    TSharedFile Given, Result;
    ASSERT_TRUE(Given.Append(Bytes.data(), Bytes.size()));
    EXPECT_EQ(RunCheck({"echo"}, Given, Result, Limit, int64_t(256) << 20, &Cancel), TIsolatedEnd::Cancelled);
    TDecodeHead Head{};
    ASSERT_TRUE(Result.ReadAt(0, &Head, sizeof Head));
    EXPECT_EQ(Head.Rows, 0u);
    EXPECT_TRUE(Idle(Resident));
}

// The program's allocations are held to the memory it was given: a job
// that wants far more ends without finishing (and without taking it),
// one within its share finishes.
TEST(IsolatedDecode, MemoryIsBounded)
{
    TSharedFile Input, Output;
    const int64_t Given = int64_t(64) << 20;
    // Beyond the room a sanitized build is given for the same figure too.
    const std::string TooMuch = std::to_string(int64_t(3) << 30);
    const TIsolatedEnd Greedy = RunCheck({"allocate", TooMuch}, Input, Output, Limit, Given);
    EXPECT_TRUE(Greedy == TIsolatedEnd::Failed || Greedy == TIsolatedEnd::Crashed) << int(Greedy);
    EXPECT_EQ(RunCheck({"allocate", std::to_string(16 << 20)}, Input, Output, Limit, Given), TIsolatedEnd::Finished);
}

// Memory the system refuses a job (an address-space limit, a machine with
// none free) where the job's own limit had room for it is the program's
// want of memory, raised as such; memory beyond the job's limit is the
// file's, a failed decode.
TEST(IsolatedDecode, MemoryTheSystemRefusesIsTheProgramsWant)
{
    TSharedFile Input, Output;
    const int64_t Given = int64_t(64) << 20;
    EXPECT_THROW(RunCheck({"refused", std::to_string(16 << 20)}, Input, Output, Limit, Given), std::bad_alloc);
    EXPECT_EQ(RunCheck({"refused", std::to_string(int64_t(3) << 30)}, Input, Output, Limit, Given),
              TIsolatedEnd::Failed);
    // The next job's head says nothing of the last one's.
    EXPECT_EQ(RunCheck({"echo"}, Input, Output, Limit, Given), TIsolatedEnd::Finished);
}

// A refusal of a size the library does not tell is the machine's want
// when the system's room was smaller than the job's own: in strict-
// overcommit mode that is the room below the machine's commit limit, with
// no address-space limit at all. Another mode, or a commit limit far off,
// leaves the refusal the file's. The machine's figures come from a proc
// tree of the test's.
TEST(IsolatedDecode, MemoryStrictOvercommitRefusesIsTheProgramsWant)
{
    const ScratchDir Tree;
    ASSERT_FALSE(Tree.Path().empty());
    std::filesystem::create_directories(Tree / "proc/sys/vm");
    const auto Machine = [&](int Mode, int64_t CommitRoomKb) {
        std::ofstream(Tree / "proc/sys/vm/overcommit_memory") << Mode << "\n";
        const int64_t LimitKb = int64_t(64) << 20;
        std::ofstream(Tree / "proc/meminfo") << "MemTotal:       " << LimitKb << " kB\n"
                                             << "CommitLimit:    " << LimitKb << " kB\n"
                                             << "Committed_AS:   " << LimitKb - CommitRoomKb << " kB\n";
    };
    struct TCase {
        const char* Name;
        int Mode;
        int64_t CommitRoomKb;
        bool MachinesWant;
    };
    const TCase Cases[] = {
        {"strict, the commit limit all but reached", 2, 4096, true},
        {"strict, the commit limit passed", 2, 0, true},
        {"strict, the commit limit far off", 2, int64_t(32) << 20, false},
        {"heuristic overcommit", 0, 4096, false},
        {"no overcommit check", 1, 4096, false},
    };
    TSharedFile Input, Output;
    const int64_t Given = int64_t(64) << 20;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Machine(C.Mode, C.CommitRoomKb);
        const std::vector<std::string> Args{"refused", "0", Tree.Path()};
        if (C.MachinesWant)
            EXPECT_THROW(RunCheck(Args, Input, Output, Limit, Given), std::bad_alloc);
        else
            EXPECT_EQ(RunCheck(Args, Input, Output, Limit, Given), TIsolatedEnd::Failed);
    }
}

// Started for a parent that is already gone, the program does nothing.
TEST(IsolatedDecode, AProgramWhoseParentWentEndsAtOnce)
{
    std::string Program = DecodeProgramPath();
    ASSERT_FALSE(Program.empty());
    std::string Job = "check", Parent = "1", Memory = "0", Mode = "hang";
    char* Argv[] = {Program.data(), Job.data(), Parent.data(), Memory.data(), Mode.data(), nullptr};
    pid_t Child = -1;
    ASSERT_EQ(posix_spawn(&Child, Program.c_str(), nullptr, nullptr, Argv, environ), 0);
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_NE(WEXITSTATUS(Status), 0);
}

// The helper of the next test, run in a process of its own: it starts a
// decode that never ends, and is killed while it waits.
TEST(IsolatedDecode, DISABLED_HelperWaitingOnADecode)
{
    const char* Token = std::getenv("QUIRE_DECODE_TEST_TOKEN");
    ASSERT_NE(Token, nullptr);
    TSharedFile Input, Output;
    RunCheck({"hang", Token}, Input, Output, 600000);
}

// Killing the process that started a decode kills the decode too: no
// decoding program is left behind.
TEST(IsolatedDecode, NoDecodeOutlivesItsParent)
{
    const std::string Token = "outlive-" + std::to_string(getpid());
    const pid_t Helper =
        helper_process::Start("IsolatedDecode.DISABLED_HelperWaitingOnADecode", {"QUIRE_DECODE_TEST_TOKEN=" + Token});
    ASSERT_GT(Helper, 0);

    std::vector<pid_t> Decoders;
    for (int Try = 0; Try < 600 && Decoders.empty(); ++Try) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Decoders = DecodersWith(Token);
    }
    kill(Helper, SIGKILL);
    int Status = 0;
    waitpid(Helper, &Status, 0);
    ASSERT_FALSE(Decoders.empty()) << "the helper started no decode";
    for (int Try = 0; Try < 200 && !DecodersWith(Token).empty(); ++Try)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<pid_t> Left = DecodersWith(Token);
    for (pid_t P : Left)
        kill(P, SIGKILL);
    EXPECT_TRUE(Left.empty());
}

// A job goes to an idle resident. One that finished leaves the resident
// idle for the next; every other end is told as it is for a program
// started for the job, and that resident is gone. A resident killed while
// idle costs the next job nothing.
// A job's limit is its program's processor time: a program kept off the
// processor (a busy machine, here stopped outright) for longer than the
// limit still finishes its job, while one that spins is ended by what it
// spent, long before the clock's watchdog.
TEST(IsolatedDecode, TheLimitCountsTheProgramsProcessorTimeNotTheClock)
{
    constexpr int64_t JobLimitMs = 1000;
    const std::vector<uint8_t> Bytes = Pattern(1000);
    {
        const pid_t Resident = NextResident();
        ASSERT_GT(Resident, 0);
        ASSERT_EQ(kill(Resident, SIGSTOP), 0);
        std::thread Waker([Resident] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * JobLimitMs));
            kill(Resident, SIGCONT);
        });
        TSharedFile Input, Output;
        ASSERT_TRUE(Input.Append(Bytes.data(), Bytes.size()));
        const TIsolatedEnd End = RunCheck({"echo"}, Input, Output, JobLimitMs);
        Waker.join();
        EXPECT_EQ(End, TIsolatedEnd::Finished);
        EXPECT_EQ(EchoedBytes(Output), Bytes);
    }
    TSharedFile Input, Output;
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCheck({"spin"}, Input, Output, JobLimitMs), TIsolatedEnd::TimedOut);
    // The watchdog is eight times the limit: a spin ended before it was
    // ended by its processor time.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(8 * JobLimitMs));
}

TEST(IsolatedDecode, AResidentServesJobsUntilOneDoesNotFinish)
{
    const std::vector<uint8_t> Bytes = Pattern(100000);
    const struct {
        const char* Mode;
        bool Cancel;
        TIsolatedEnd Expected;
    } Cases[] = {
        {"echo", false, TIsolatedEnd::Finished},
        {"echo", false, TIsolatedEnd::Finished},
        {"crash", false, TIsolatedEnd::Crashed},
        {"fail", false, TIsolatedEnd::Failed},
        {"exit0", false, TIsolatedEnd::Failed},
        {"hang", true, TIsolatedEnd::Cancelled},
        {"hang", false, TIsolatedEnd::TimedOut},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Mode);
        const pid_t Resident = NextResident();
        ASSERT_GT(Resident, 0);
        TSharedFile Input, Output;
        ASSERT_TRUE(Input.Append(Bytes.data(), Bytes.size()));
        ASSERT_TRUE(Input.Seal());
        std::atomic<bool> Cancel{false};
        std::thread Stopper([&] {
            if (!C.Cancel)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Cancel = true;
        });
        const int64_t JobLimit = C.Expected == TIsolatedEnd::TimedOut ? 300 : 600000;
        EXPECT_EQ(RunCheck({C.Mode}, Input, Output, JobLimit, int64_t(256) << 20, &Cancel), C.Expected);
        Stopper.join();
        if (C.Expected == TIsolatedEnd::Finished) {
            EXPECT_TRUE(Idle(Resident)) << "the resident did not wait for another job";
            std::vector<uint8_t> Back(Bytes.size());
            ASSERT_TRUE(Output.ReadAt(DecodeHeadBytes, Back.data(), Back.size()));
            EXPECT_EQ(Back, Bytes);
        } else {
            EXPECT_FALSE(Running(Resident)) << "the resident outlived a job that did not finish";
            EXPECT_FALSE(Idle(Resident));
        }
    }

    const pid_t Killed = NextResident();
    ASSERT_GT(Killed, 0);
    kill(Killed, SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return !Running(Killed); }));
    const std::vector<uint8_t> Small = Pattern(5000);
    TSharedFile Input, Output;
    ASSERT_TRUE(Input.Append(Small.data(), Small.size()));
    EXPECT_EQ(RunCheck({"echo"}, Input, Output), TIsolatedEnd::Finished);
    std::vector<uint8_t> Back(Small.size());
    ASSERT_TRUE(Output.ReadAt(DecodeHeadBytes, Back.data(), Back.size()));
    EXPECT_EQ(Back, Small);
}

// Each job of a resident gets the memory it was given, whatever the jobs
// before it took or were refused: a greedy job ends the resident, and a
// resident whose earlier jobs stayed within their share still has all of
// the next one's.
TEST(IsolatedDecode, AResidentsMemoryIsBoundedJobByJob)
{
    const int64_t Given = int64_t(64) << 20;
    const std::string Within = std::to_string(int64_t(48) << 20);
    const std::string TooMuch = std::to_string(int64_t(3) << 30);
    const pid_t Resident = NextResident();
    ASSERT_GT(Resident, 0);
    for (int Job = 0; Job < 3; ++Job) {
        TSharedFile Input, Output;
        EXPECT_EQ(RunCheck({"allocate", Within}, Input, Output, Limit, Given), TIsolatedEnd::Finished);
    }
    EXPECT_TRUE(Idle(Resident));
    TSharedFile Input, Output;
    const pid_t Greedy = NextResident();
    const TIsolatedEnd End = RunCheck({"allocate", TooMuch}, Input, Output, Limit, Given);
    EXPECT_TRUE(End == TIsolatedEnd::Failed || End == TIsolatedEnd::Crashed) << int(End);
    EXPECT_FALSE(Idle(Greedy));
}

// Jobs from many threads at once each get their own result, whichever
// program serves them; a resident that has served its most jobs ends and
// another takes its place.
TEST(IsolatedDecode, JobsFromManyThreadsEachGetTheirOwnResult)
{
    constexpr int Threads = 6, JobsEach = 60;
    std::atomic<int> Wrong{0}, Unfinished{0};
    std::vector<std::thread> Workers;
    for (int T = 0; T < Threads; ++T)
        Workers.emplace_back([&, T] {
            for (int J = 0; J < JobsEach; ++J) {
                std::vector<uint8_t> Bytes = Pattern(size_t(1000 + T * 100 + J));
                Bytes[0] = uint8_t(T);
                Bytes[1] = uint8_t(J);
                TSharedFile Input, Output;
                if (!Input.Append(Bytes.data(), Bytes.size()) ||
                    RunCheck({"echo"}, Input, Output) != TIsolatedEnd::Finished) {
                    ++Unfinished;
                    continue;
                }
                std::vector<uint8_t> Back(Bytes.size());
                if (!Output.ReadAt(DecodeHeadBytes, Back.data(), Back.size()) || Back != Bytes)
                    ++Wrong;
            }
        });
    for (std::thread& W : Workers)
        W.join();
    EXPECT_EQ(Unfinished.load(), 0);
    EXPECT_EQ(Wrong.load(), 0);

    // One thread: the same resident serves job after job until it has
    // served its most, then ends; the jobs go on being served.
    std::map<pid_t, int> Served;
    for (int J = 0; J < 300; ++J) {
        const pid_t Next = NextResident();
        TSharedFile Input, Output;
        ASSERT_EQ(RunCheck({"echo"}, Input, Output), TIsolatedEnd::Finished);
        ++Served[Next];
    }
    for (const auto& [Pid, Jobs] : Served)
        EXPECT_LE(Jobs, 256) << Pid;
}

// Bytes in memory reach the program whole, whatever their size: through
// a resident's input area, made and grown as needed and read only as far
// as the job's bytes go, or a file of their own when too large for one or
// when no resident serves. Input that cannot be read runs nothing, and the
// resident given nothing serves the next job.
TEST(IsolatedDecode, BytesInMemoryReachTheProgramWhateverTheirSize)
{
    for (const size_t Size : {size_t(100000), size_t(3) << 20, size_t(50000), (size_t(33) << 20) + 7, size_t(1)}) {
        SCOPED_TRACE(Size);
        std::vector<uint8_t> Bytes = Pattern(Size);
        Bytes.back() = 0xA5;
        const pid_t Resident = NextResident();
        ASSERT_GT(Resident, 0);
        TSharedFile Output;
        ASSERT_EQ(RunCheckOver(Bytes, "echo", Output), TIsolatedEnd::Finished);
        EXPECT_TRUE(EchoedBytes(Output) == Bytes);
        EXPECT_TRUE(Idle(Resident));
    }
    const std::vector<uint8_t> Bytes = Pattern(1000);
    const pid_t Resident = NextResident();
    TSharedFile Output;
    EXPECT_EQ(RunCheckOver(Bytes, "echo", Output, true), TIsolatedEnd::Unreadable);
    EXPECT_TRUE(Idle(Resident));

    // Without a resident to serve it.
    SetDecoderIdleLimitMs(0);
    const bool NoneIdle = WaitFor([] { return IdleDecoderPids().empty(); });
    TSharedFile Alone;
    const TIsolatedEnd End = RunCheckOver(Bytes, "echo", Alone);
    SetDecoderIdleLimitMs(15000);
    ASSERT_TRUE(NoneIdle);
    EXPECT_EQ(End, TIsolatedEnd::Finished);
    EXPECT_TRUE(EchoedBytes(Alone) == Bytes);
}

// An input too large for a resident's area goes to a file of its own; a
// file the system will not fill (here a limit on file sizes) is the
// program's want of room, told with the system's reason, whether a
// resident or a program started for the job was to take it: never a
// missing decoder, never the file's fault.
TEST(IsolatedDecode, AnInputFileTheSystemWillNotFillIsTheProgramsWant)
{
    const std::vector<uint8_t> Bytes = Pattern((size_t(33) << 20) + 7);
    for (const bool WithResident : {true, false}) {
        SCOPED_TRACE(WithResident ? "a resident" : "a program started for the job");
        if (WithResident) {
            ASSERT_GT(NextResident(), 0);
        } else {
            SetDecoderIdleLimitMs(0);
            ASSERT_TRUE(WaitFor([] { return IdleDecoderPids().empty(); }));
        }
        rlimit Saved{};
        getrlimit(RLIMIT_FSIZE, &Saved);
        const sighandler_t SavedSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit Limit = Saved;
        Limit.rlim_cur = rlim_t(1) << 20;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limit), 0);
        int Error = -1;
        bool Missing = true;
        TIsolatedEnd End = TIsolatedEnd::Finished;
        try {
            TSharedFile Output;
            End = RunCheckOver(Bytes, "echo", Output);
        } catch (const EDecoderUnavailable& E) {
            Error = E.ErrorCode;
            Missing = E.Missing();
        }
        setrlimit(RLIMIT_FSIZE, &Saved);
        signal(SIGXFSZ, SavedSignal);
        SetDecoderIdleLimitMs(15000);
        EXPECT_EQ(Error, EFBIG) << "the job ended as " << int(End);
        EXPECT_FALSE(Missing);
    }
}

// A resident that never held an input: those kept waiting are ended, and
// the next job, finding none, has one started afresh. A resident keeps
// its input area mapped from one job to the next, with the pages an
// earlier job read through it (up to the area's 32 MB), which are not the
// next input's.
pid_t FreshResident()
{
    SetDecoderIdleLimitMs(100);
    const bool Ended = WaitFor([] { return IdleDecoderPids().empty() && !DecoderStartsPending(); });
    SetDecoderIdleLimitMs(15000);
    return Ended ? NextResident() : pid_t(0);
}

// A library's copy of the input (a JPEG 2000 tile's data) is the only one
// the program holds: the mapped input's pages it copied are let go, the
// copy is the input. The measure is the program's own shared memory while
// it holds the copy, in a resident that held no input before: what other
// programs on the machine hold cannot move it, nor can what this process's
// earlier jobs left in its residents.
TEST(IsolatedDecode, AnInputALibraryCopiedIsNotHeldTwice)
{
    const struct {
        const char* Name;
        size_t Size;
        bool OwnFile;
    } Cases[] = {
        {"bytes in memory, in the resident's area", (size_t(24) << 20) + 5, false},
        {"bytes in memory, too many for the area", (size_t(48) << 20) + 5, false},
        {"a file of its own", (size_t(48) << 20) + 5, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<uint8_t> Bytes = Pattern(C.Size);
        TSharedFile Input, Output;
        if (C.OwnFile) {
            ASSERT_TRUE(Input.WriteAt(0, Bytes.data(), Bytes.size()));
        }
        const pid_t Resident = FreshResident();
        ASSERT_GT(Resident, 0);
        const TIsolatedEnd End = C.OwnFile ? RunCheck({"copy"}, Input, Output) : RunCheckOver(Bytes, "copy", Output);
        ASSERT_EQ(End, TIsolatedEnd::Finished);
        EXPECT_TRUE(EchoedBytes(Output) == Bytes);
        TDecodeHead Head{};
        ASSERT_TRUE(Output.ReadAt(0, &Head, sizeof Head));
        EXPECT_GE(Head.Values[0], 0);
        EXPECT_LT(Head.Values[0], int64_t(Bytes.size() / 1024 / 4)) << "kB of shared memory held";
    }
}

// The program can neither write its input nor map it for writing, shrink
// it or grow it: not a file of its own, sealed, and not a resident's input
// area, which this process goes on writing into (a shrunk area would fault
// it).
TEST(IsolatedDecode, TheProgramCanNeitherWriteNorResizeItsInput)
{
    const std::vector<uint8_t> Bytes = Pattern(200000);
    for (bool InArea : {true, false}) {
        SCOPED_TRACE(InArea ? "input area" : "file of its own");
        TSharedFile Output;
        TIsolatedEnd End;
        if (InArea) {
            ASSERT_GT(NextResident(), 0);
            End = RunCheckOver(Bytes, "tamper", Output);
        } else {
            TSharedFile Input;
            ASSERT_TRUE(Input.Append(Bytes.data(), Bytes.size()));
            ASSERT_TRUE(Input.Seal());
            End = RunCheck({"tamper"}, Input, Output);
        }
        ASSERT_EQ(End, TIsolatedEnd::Finished);
        TDecodeHead Head{};
        ASSERT_TRUE(Output.ReadAt(0, &Head, sizeof Head));
        EXPECT_EQ(Head.Rows, 0u) << "what worked, a bit each: write, map, shrink, grow";
        TSharedFile Next;
        ASSERT_EQ(RunCheckOver(Bytes, "echo", Next), TIsolatedEnd::Finished);
        EXPECT_TRUE(EchoedBytes(Next) == Bytes);
    }
}

// A resident left idle past the limit is ended (and reaped).
TEST(IsolatedDecode, AnIdleResidentEndsAfterTheLimit)
{
    const pid_t Resident = NextResident();
    ASSERT_GT(Resident, 0);
    SetDecoderIdleLimitMs(100);
    const bool Ended = WaitFor([&] { return !Running(Resident) && !Idle(Resident); });
    SetDecoderIdleLimitMs(15000);
    EXPECT_TRUE(Ended);
}

// A resident keeps what a job freed for the jobs that follow, and gives it
// back once none came for a while; much of it goes back before the next
// job.
TEST(IsolatedDecode, AResidentGivesBackWhatItsJobsFreedOnceIdle)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own, which the program does not steer";
#else
    const pid_t Resident = NextResident();
    ASSERT_GT(Resident, 0);
    const std::string Pid = std::to_string(Resident);
    const auto Allocate = [](int64_t Megabytes) {
        TSharedFile Input, Output;
        return RunCheck({"allocate", std::to_string(Megabytes << 20)}, Input, Output, Limit, (Megabytes + 64) << 20);
    };
    ASSERT_EQ(Allocate(128), TIsolatedEnd::Finished);
    EXPECT_GT(claim_probe::StatusKb(Pid, "VmRSS"), 120 * 1024) << "what the job freed was not kept";
    EXPECT_TRUE(WaitFor([&] { return claim_probe::StatusKb(Pid, "VmRSS") < 64 * 1024; }))
        << "an idle resident still holds " << claim_probe::StatusKb(Pid, "VmRSS") << " kB";

    ASSERT_EQ(Allocate(400), TIsolatedEnd::Finished);
    TSharedFile Input, Output;
    ASSERT_EQ(RunCheck({"echo"}, Input, Output), TIsolatedEnd::Finished);
    EXPECT_LT(claim_probe::StatusKb(Pid, "VmRSS"), 64 * 1024) << "the next job found much kept";
    EXPECT_TRUE(Idle(Resident));
#endif
}

// A resident dies with the process, not with the thread whose job asked
// for it: one asked for by a worker that has ended still serves the next
// job.
TEST(IsolatedDecode, AResidentOutlivesTheThreadWhoseJobAskedForIt)
{
    std::thread Worker([] {
        TSharedFile Input, Output;
        EXPECT_EQ(RunCheck({"echo"}, Input, Output), TIsolatedEnd::Finished);
    });
    Worker.join();
    const pid_t Resident = NextResident();
    ASSERT_GT(Resident, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(Running(Resident));
    const std::vector<uint8_t> Bytes = Pattern(5000);
    TSharedFile Input, Output;
    ASSERT_TRUE(Input.Append(Bytes.data(), Bytes.size()));
    EXPECT_EQ(RunCheck({"echo"}, Input, Output), TIsolatedEnd::Finished);
    EXPECT_TRUE(Idle(Resident));
}

// The sealed input can be neither written nor resized any more, by this
// process or by the program it is handed to.
TEST(IsolatedDecode, ASealedInputStaysAsItWas)
{
    const std::vector<uint8_t> Bytes = Pattern(3000);
    TSharedFile Input;
    ASSERT_TRUE(Input.Append(Bytes.data(), Bytes.size()));
    ASSERT_TRUE(Input.Seal());
    EXPECT_FALSE(Input.Append(Bytes.data(), 10));
    EXPECT_FALSE(Input.Resize(10));
    size_t Mapped = 0;
    EXPECT_EQ(Input.Map(Mapped, false), nullptr);
    std::vector<uint8_t> Back(Bytes.size());
    ASSERT_TRUE(Input.ReadAt(0, Back.data(), Back.size()));
    EXPECT_EQ(Back, Bytes);
}

// The helper of the next test: one job, so that a resident is started,
// then it ends the way the environment says (returning: the program's
// exit).
TEST(IsolatedDecode, DISABLED_HelperLeavingAResident)
{
    TSharedFile Input, Output;
    ASSERT_EQ(RunCheck({"echo"}, Input, Output), TIsolatedEnd::Finished);
    ASSERT_GT(NextResident(), 0);
    if (std::getenv("QUIRE_DECODE_TEST_WAIT") != nullptr)
        for (;;)
            pause();
}

// No resident outlives its process, whether that exits or is killed.
TEST(IsolatedDecode, NoResidentOutlivesItsProcess)
{
    for (bool Killed : {false, true}) {
        SCOPED_TRACE(Killed ? "killed" : "exited");
        std::vector<std::string> Environment;
        if (Killed)
            Environment.push_back("QUIRE_DECODE_TEST_WAIT=1");
        const pid_t Helper = helper_process::Start("IsolatedDecode.DISABLED_HelperLeavingAResident", Environment);
        ASSERT_GT(Helper, 0);
        int Status = 0;
        if (Killed) {
            const bool Seen = WaitFor([&] { return !ResidentsOf(Helper).empty(); });
            kill(Helper, SIGKILL);
            ASSERT_EQ(waitpid(Helper, &Status, 0), Helper);
            ASSERT_TRUE(Seen) << "the helper started no resident";
        } else {
            ASSERT_EQ(waitpid(Helper, &Status, 0), Helper);
            ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
        }
        const bool Gone = WaitFor([&] { return ResidentsOf(Helper).empty(); });
        for (pid_t P : ResidentsOf(Helper))
            kill(P, SIGKILL);
        EXPECT_TRUE(Gone);
    }
}

// The limit a decode gets grows with the picture and never falls below a
// few seconds; the memory it gets covers its work.
TEST(IsolatedDecode, LimitsGrowWithThePicture)
{
    EXPECT_GE(IsolatedDecodeLimitMs(0), 5000);
    EXPECT_GE(IsolatedDecodeLimitMs(-5), 5000);
    EXPECT_GT(IsolatedDecodeLimitMs(100000000), IsolatedDecodeLimitMs(1000000));
    EXPECT_GT(IsolatedDecodeLimitMs(INT64_MAX), 0);
    EXPECT_GE(IsolatedDecodeMemoryBytes(int64_t(100) << 20), int64_t(100) << 20);
    EXPECT_GT(IsolatedDecodeMemoryBytes(INT64_MAX), 0);
}
