/*
 * Tests the search for a CMYK profile on disk and the loading and use of the built-in one. The
 * search runs on temporary folders with minimal headers, while the fixture uses a real profile
 * found in the default folders. The loaded profile is shared state: FreeBuiltinCmykProfile drops
 * it, and the next load or conversion brings it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/convert/iecmykprofile.h"
#include "core/metadata/ieicc.h"
#include "tests/core/metadata/icc_test_support.h"

namespace {

// Just enough of a profile header for the search: class and colour space.
std::vector<uint8_t> ProfileHeader(const char* Class, const char* Space)
{
    // An ICC header is 128 bytes, with the class at byte 12 and the colour space at byte 16. Both
    // are four characters, hence the trailing space in "RGB ".
    std::vector<uint8_t> B(128, 0);
    std::memcpy(B.data() + 12, Class, 4);
    std::memcpy(B.data() + 16, Space, 4);
    return B;
}

}  // namespace

TEST(FindCmykProfileFile, PrefersWellKnownNamesThenTheFirstCmykPrinterProfile)
{
    TempFolder A, B;
    A.Write("rgb.icc", ProfileHeader("mntr", "RGB "));
    A.Write("zz/printer.ICM", ProfileHeader("prtr", "CMYK"));
    A.Write("link.icc", ProfileHeader("link", "CMYK"));
    A.Write("notes.txt", ProfileHeader("prtr", "CMYK"));
    A.Write("short.icc", std::vector<uint8_t>(20, 0));
    // Only zz/printer.ICM passes. The others fail by colour space, class, file extension or
    // length. It also shows that subfolders are searched and that the extension may be upper case.
    EXPECT_EQ(FindCmykProfileFile({A.Path()}), A.Path() + "/zz/printer.ICM");

    B.Write("ghostscript/default_cmyk.icc", ProfileHeader("prtr", "CMYK"));
    // The folder order does not decide here: the well-known name in the second folder beats the
    // plain match in the first.
    EXPECT_EQ(FindCmykProfileFile({A.Path(), B.Path()}), B.Path() + "/ghostscript/default_cmyk.icc");

    TempFolder Empty;
    Empty.Write("rgb.icc", ProfileHeader("mntr", "RGB "));
    EXPECT_EQ(FindCmykProfileFile({Empty.Path(), "/nonexistent/quire"}), "");
}

class BuiltinCmykProfile : public testing::Test {
protected:
    void SetUp() override
    {
        FFile = FindCmykProfileFile(DefaultCmykProfileFolders());
        REQUIRE_CMYK_PROFILE(FFile);
    }
    std::string FFile;
};

TEST_F(BuiltinCmykProfile, LoadsOnceWhenThreadsAskAtOnce)
{
    FreeBuiltinCmykProfile();
    std::vector<std::thread> Threads;
    // The elements are int, not bool, because vector<bool> packs neighbours together and threads
    // writing them would race.
    std::vector<int> Results(8, -1);
    for (int i = 0; i < 8; ++i)
        Threads.emplace_back([&Results, i] { Results[i] = LoadBuiltinCmykProfile() ? 1 : 0; });
    for (std::thread& T : Threads)
        T.join();
    EXPECT_EQ(Results, std::vector<int>(8, 1));
    EXPECT_EQ(BuiltinCmykProfileFile(), FFile);

    FreeBuiltinCmykProfile();  // a later call loads again
    EXPECT_TRUE(LoadBuiltinCmykProfile());
}

TEST_F(BuiltinCmykProfile, RowsGoThroughTheProfileBothWays)
{
    const std::vector<uint8_t> Bytes = peer::ReadFileBytes(FFile);
    TIEICC Cmyk, Srgb;
    Cmyk.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    Srgb.LoadSystemSRGB();

    // A row of every ink level in each channel in turn.
    const int32_t Count = 4 * 256;
    std::vector<uint8_t> Row(4 * Count, 255);
    // Each block of 256 pixels ramps one channel and leaves the others at 255, no ink. Pixel 300
    // has 44 in channel 1.
    for (int32_t i = 0; i < Count; ++i)
        Row[4 * i + i / 256] = uint8_t(i % 256);
    std::vector<uint8_t> ByHelper(3 * Count), ByProfile(3 * Count);
    ASSERT_TRUE(CmykProfileRowToBgr(Row.data(), ByHelper.data(), Count));
    ASSERT_TRUE(Cmyk.TransformRow(&Srgb, iccInvertedCMYK, iccBGR, 0, 0, Row.data(), ByProfile.data(), Count));
    EXPECT_EQ(ByHelper, ByProfile);
    // No ink is paper white; full black ink is dark.
    EXPECT_GE(ByHelper[3 * 255], 250);
    // Pixel 3 * 256 starts the ramp of the last channel, so its K byte is 0, which is full black
    // ink.
    EXPECT_LE(ByHelper[3 * (3 * 256)], 80);

    std::vector<uint8_t> Back(4 * Count), BackByProfile(4 * Count);
    ASSERT_TRUE(BgrRowToCmykProfile(ByHelper.data(), Back.data(), Count));
    ASSERT_TRUE(Srgb.TransformRow(&Cmyk, iccBGR, iccInvertedCMYK, 0, 0, ByHelper.data(), BackByProfile.data(), Count));
    EXPECT_EQ(Back, BackByProfile);
}
