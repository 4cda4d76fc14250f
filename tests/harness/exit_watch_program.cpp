// The smallest program over the test programs' own main, for the test of
// its exit watcher: one passing test, and with QUIRE_HANG_AT_EXIT set a
// program that does not end after its tests.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

TEST(ExitWatch, Passes)
{
    if (std::getenv("QUIRE_HANG_AT_EXIT"))
        std::atexit([] {
            for (;;)
                pause();
        });
    SUCCEED();
}
