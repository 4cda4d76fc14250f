#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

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

// A process of its own watches this one's exit: it ends as soon as this
// process does, and if this process has not ended two minutes after its
// tests (a thread or a started process it waits for at exit, or the leak
// check itself held up, with every thread stopped) it reports what each
// thread and each child is doing and every stack (gdb), then kills it:
// CTest would otherwise report a time-out much later with nothing to go on.
void WatchTheExit()
{
    // gdb, started by the watcher, may attach where ptrace is limited to a
    // process's ancestors.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    const std::string Pid = std::to_string(getpid());
    std::string Shell = "sh", Run = "-c";
    std::string Script =
        "timeout 120 tail -s 0.1 --pid=" + Pid + " -f /dev/null && exit 0\n"
        "kill -0 " + Pid + " 2>/dev/null || exit 0\n"
        "exec >&2\n"
        "echo \"test program " + Pid + " has not ended two minutes after its tests:\"\n"
        "for T in /proc/" + Pid + "/task/*; do\n"
        "  echo \"  thread ${T##*/} $(cat $T/comm): wchan $(cat $T/wchan), syscall $(cat $T/syscall)\"\n"
        "done\n"
        "for S in $(grep -l \"^[0-9]* (.*) . " + Pid + " \" /proc/[0-9]*/stat 2>/dev/null); do\n"
        "  D=${S%/stat}; [ \"${D##*/}\" = $$ ] && continue\n"
        "  echo \"  child ${D##*/} $(cut -d' ' -f3 $S): wchan $(cat $D/wchan), $(tr '\\0' ' ' < $D/cmdline)\"\n"
        "done\n"
        "timeout 60 gdb -batch -ex 'thread apply all bt' -p " + Pid + " 2>&1\n"
        "kill -9 " + Pid + "\n";
    char* Argv[] = {Shell.data(), Run.data(), Script.data(), nullptr};
    pid_t Watcher = -1;
    posix_spawn(&Watcher, "/bin/sh", nullptr, nullptr, Argv, environ);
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
