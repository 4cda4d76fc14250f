#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/windowing/loop/application_instance.h"
#ifdef QUIRE_TEST_IMAGING
#include "imaging/startup/library_startup.h"
#endif

extern char** environ;

// fontconfig and FreeType keep their font caches for the life of the process;
// LeakSanitizer reads this list however the test program is started.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libfreetype.so\n";
}

namespace {

// Writes each skipped test and its reason to a file of its own process in
// the folder QUIRE_SKIP_DIR names: CTest shows a test program's output only
// when it fails, so scripts/test lists the skips from these files.
class TSkipRecorder : public testing::EmptyTestEventListener {
public:
    explicit TSkipRecorder(std::string File) : FFile(std::move(File)) {}

private:
    void OnTestPartResult(const testing::TestPartResult& Result) override
    {
        if (Result.skipped() && Result.message() && *Result.message())
            FReason += (FReason.empty() ? "" : "; ") + std::string(Result.message());
    }
    void OnTestEnd(const testing::TestInfo& Info) override
    {
        if (Info.result()->Skipped()) {
            std::ofstream Out(FFile, std::ios::app);
            Out << Info.test_suite_name() << '.' << Info.name() << ": "
                << (FReason.empty() ? std::string("(no reason given)") : FReason) << '\n';
        }
        FReason.clear();
    }
    std::string FFile, FReason;
};

void RecordSkips(const char* Program)
{
    const char* Folder = std::getenv("QUIRE_SKIP_DIR");
    if (!Folder || !*Folder)
        return;
    std::string Name = Program;
    Name = Name.substr(Name.find_last_of('/') + 1);
    const std::string File = std::string(Folder) + "/" + Name + "-" + std::to_string(getpid()) + ".txt";
    testing::UnitTest::GetInstance()->listeners().Append(new TSkipRecorder(File));
}

// The first line of /proc/<Path>, or nothing.
std::string ProcLine(const std::string& Path)
{
    std::string Text;
    const int Fd = open(("/proc/" + Path).c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return Text;
    char Buffer[512];
    const ssize_t Got = read(Fd, Buffer, sizeof Buffer);
    close(Fd);
    if (Got > 0)
        Text.assign(Buffer, size_t(Got));
    for (char& C : Text)
        if (C == '\0')
            C = ' ';
    return Text.substr(0, Text.find('\n'));
}

// What each thread of this process and each process it started is doing,
// and every thread's stack when gdb is there, on standard error.
void ReportWhereItStands()
{
    std::string Report = "test program " + std::to_string(getpid()) + " has not ended since its tests ended:\n";
    if (DIR* Tasks = opendir("/proc/self/task")) {
        while (dirent* Entry = readdir(Tasks)) {
            if (Entry->d_name[0] == '.')
                continue;
            const std::string Task = std::string("self/task/") + Entry->d_name;
            Report += "  thread " + std::string(Entry->d_name) + " " + ProcLine(Task + "/comm") +
                      ": wchan " + ProcLine(Task + "/wchan") + ", syscall " + ProcLine(Task + "/syscall") + "\n";
        }
        closedir(Tasks);
    }
    const std::string Self = std::to_string(getpid());
    if (DIR* All = opendir("/proc")) {
        while (dirent* Entry = readdir(All)) {
            const std::string Stat = ProcLine(std::string(Entry->d_name) + "/stat");
            const size_t Close = Stat.rfind(')');
            if (Close == std::string::npos || Stat.compare(Close + 4, Self.size() + 1, Self + " ") != 0)
                continue;
            Report += "  child " + Stat.substr(0, Close + 3) + ": wchan " +
                      ProcLine(std::string(Entry->d_name) + "/wchan") + ", " +
                      ProcLine(std::string(Entry->d_name) + "/cmdline") + "\n";
        }
        closedir(All);
    }
    if (write(STDERR_FILENO, Report.data(), Report.size()) < 0)
        return;
    // gdb, a child of this process, may attach to it where ptrace is
    // limited to a process's ancestors.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    std::string Gdb = "gdb", Batch = "-batch", Ex = "-ex", Command = "thread apply all bt", Attach = "-p";
    std::string Pid = Self;
    char* Argv[] = {Gdb.data(), Batch.data(), Ex.data(), Command.data(), Attach.data(), Pid.data(), nullptr};
    pid_t Child = -1;
    if (posix_spawnp(&Child, "gdb", nullptr, nullptr, Argv, environ) != 0)
        return;
    // A minute for gdb, which could itself be held up.
    for (int Tick = 0; Tick < 600 && waitpid(Child, nullptr, WNOHANG) == 0; ++Tick)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, WNOHANG);
}

// A test program whose tests have ended but which does not end (a thread
// or a started process it waits for at exit) reports where it stands and
// fails within two minutes, instead of CTest's time-out much later with
// nothing to go on.
void WatchTheExit()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::minutes(2));
        ReportWhereItStands();
        _exit(99);
    }).detach();
}

}  // namespace

int main(int argc, char** argv)
{
    // Tests never need a display: widgets render off screen at a fixed scale,
    // also when ctest runs the program to list its tests.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_SCALE_FACTOR", "1", 0);
    testing::InitGoogleTest(&argc, argv);
    RecordSkips(argv[0]);
    CreateApplicationInstance(argc, argv);
#ifdef QUIRE_TEST_IMAGING
    EnsureStaticInit();
    const int Result = RUN_ALL_TESTS();
    WatchTheExit();
    ReleaseStaticInit();
    return Result;
#else
    const int Result = RUN_ALL_TESTS();
    WatchTheExit();
    return Result;
#endif
}
