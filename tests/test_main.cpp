#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/windowing/loop/application_instance.h"
#ifdef QUIRE_TEST_IMAGING
#include "imaging/startup/library_startup.h"
#endif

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
    ReleaseStaticInit();
    return Result;
#else
    return RUN_ALL_TESTS();
#endif
}
