#include "core/util/platform_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/system/files.h"
#include "platform/system/remote_session.h"
#include "tests/platform/system/scratch_dir.h"

TEST(PlatformHelpers, SystemQueries)
{
    EXPECT_EQ(WindowsVersionCode(), 9);
    // A session entered over SSH is remote (the rule in full is tested with
    // the platform's session test); the variable is put back afterwards.
    const char* Was = std::getenv("SSH_CONNECTION");
    const std::string Saved = Was ? Was : "";
    setenv("SSH_CONNECTION", "10.0.0.2 50000 10.0.0.1 22", 1);
    EXPECT_TRUE(IsRemoteSession());
    if (Was)
        setenv("SSH_CONNECTION", Saved.c_str(), 1);
    else
        unsetenv("SSH_CONNECTION");
}

TEST(PlatformHelpers, FileTests)
{
    const ::ScratchDir scratch;
    ASSERT_FALSE(scratch.Path().empty());
    const std::string dir = scratch.Path();
    const std::string name = scratch / "quire-helpers a\\b:c.bin";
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
