#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/windowing/loop/application_instance.h"
#include "tests/platform/system/scratch_dir.h"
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
// Ended means gone or a zombie: a parent that reads all our output before
// it reaps us (the watcher holds our standard output and error open) leaves
// us a zombie until the watcher ends, and a zombie still answers kill -0.
// QUIRE_EXIT_WATCH_SECONDS sets another wait than two minutes, so that the
// watcher's own test does not wait that long.
void WatchTheExit()
{
    // gdb, started by the watcher, may attach where ptrace is limited to a
    // process's ancestors.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    const std::string Pid = std::to_string(getpid());
    int Seconds = 120;
    if (const char* Wait = std::getenv("QUIRE_EXIT_WATCH_SECONDS"); Wait && std::atoi(Wait) > 0)
        Seconds = std::atoi(Wait);
    std::string Shell = "sh", Run = "-c";
    std::string Script =
        "P=" + Pid + "\n"
        "ended() {\n"
        "  { read -r S < /proc/$P/stat; } 2>/dev/null || return 0\n"
        "  S=${S##*\") \"}\n"  // the state follows the name in parentheses
        "  case ${S%% *} in Z|X) return 0;; esac\n"
        "  return 1\n"
        "}\n"
        "I=0\n"
        "while ! ended; do\n"
        "  [ $I -lt " + std::to_string(Seconds * 10) + " ] || break\n"
        "  sleep 0.1; I=$((I + 1))\n"
        "done\n"
        "ended && exit 0\n"
        "exec >&2\n"
        "echo \"test program $P has not ended " + std::to_string(Seconds) + " seconds after its tests:\"\n"
        "for T in /proc/$P/task/*; do\n"
        "  echo \"  thread ${T##*/} $(cat $T/comm): wchan $(cat $T/wchan), syscall $(cat $T/syscall)\"\n"
        "done\n"
        "for S in $(grep -l \"^[0-9]* (.*) . $P \" /proc/[0-9]*/stat 2>/dev/null); do\n"
        "  D=${S%/stat}; [ \"${D##*/}\" = $$ ] && continue\n"
        "  echo \"  child ${D##*/} $(cut -d' ' -f3 $S): wchan $(cat $D/wchan), $(tr '\\0' ' ' < $D/cmdline)\"\n"
        "done\n"
        "timeout 60 gdb -batch -ex 'thread apply all bt' -p $P 2>&1\n"
        "kill -9 $P\n";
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
    // Qt keeps the file dialogs' state under XDG_CONFIG_HOME, and the
    // program its options: a test program keeps them in a folder of its
    // own, never in the configuration of the user who runs it. Removed
    // when the program ends. A helper started by a test (which may be
    // killed, or end at once) uses the folder of the program that
    // started it.
    if (std::getenv("QUIRE_TEST_HELPER") == nullptr) {
        static const ScratchDir Config("quire-config");
        if (!Config.Path().empty())
            setenv("XDG_CONFIG_HOME", Config.Path().substr(0, Config.Path().size() - 1).c_str(), 1);
    }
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
