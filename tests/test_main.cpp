#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/windowing/loop/application_instance.h"
#ifdef QUIRE_TEST_IMAGING
#include "core/startup/library_startup.h"
#endif

// fontconfig and FreeType keep their font caches for the life of the process;
// LeakSanitizer reads this list however the test program is started.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libfreetype.so\n";
}

int main(int argc, char** argv)
{
    // Tests never need a display: widgets render off screen at a fixed scale,
    // also when ctest runs the program to list its tests.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_SCALE_FACTOR", "1", 0);
    testing::InitGoogleTest(&argc, argv);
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
