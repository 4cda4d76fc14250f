#include "core/util/platform_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/system/files.h"

TEST(PlatformHelpers, SystemQueries)
{
    EXPECT_EQ(WindowsVersionCode(), 9);
    EXPECT_FALSE(IsRemoteSession());
}

TEST(PlatformHelpers, FileTests)
{
    const std::string dir = TemporaryDirectory();
    const std::string name = dir + "quire-helpers-" + std::to_string(getpid()) + " a\\b:c.bin";
    {
        std::ofstream out(name, std::ios::binary);
        out << std::string(1234, 'z');
    }
    EXPECT_TRUE(IEFileExists(name));
    EXPECT_TRUE(IEFileExistsW(name));
    EXPECT_EQ(FileSizeByName(name), 1234);

    EXPECT_FALSE(IEFileExists(dir));  // a directory is not a file
    EXPECT_EQ(FileSizeByName(dir), -1);
    std::remove(name.c_str());
    EXPECT_FALSE(IEFileExists(name));
    EXPECT_EQ(FileSizeByName(name), -1);
    EXPECT_FALSE(IEFileExists(""));
}
