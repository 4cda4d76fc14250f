/*
 * Checks how the options are found, read, limited and saved in an ini file, and how the program's
 * folder is cut from its path. The fixture points XDG_CONFIG_HOME at a new temporary folder, so
 * OptionsFileName leads there and the user's own settings stay untouched. WriteSettings puts raw
 * text in that file, LoadOptionsFile turns it into a TAppOptions, and TIniFile looks at what
 * SaveOptionsFile wrote without going through the loader. The variable belongs to the whole
 * process, so TearDown has to restore it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/settings/app_folders.h"
#include "app/settings/options_file.h"
#include "app/texts/interface_texts.h"
#include "platform/system/ini_file.h"

namespace {

// A temporary XDG configuration folder for each test.
class OptionsFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char Pattern[] = "/tmp/quire-config-XXXXXX";
        Dir = mkdtemp(Pattern);
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (const char* Old = std::getenv("XDG_CONFIG_HOME"))
            Saved = Old;
        setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (Saved)
            setenv("XDG_CONFIG_HOME", Saved->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(Dir);
    }
    void WriteSettings(const std::string& Text)
    {
        std::filesystem::create_directories(Dir + "/quirebind");
        // Replaces the whole file, so nothing of an earlier call remains. The stream is a
        // temporary and closes at the end of the statement, so the text is written out before a
        // test loads it.
        std::ofstream(Dir + "/quirebind/Options.ini", std::ios::binary) << Text;
    }
    std::string Dir;
    // Keeps a variable that was unset apart from one that was set but empty, so that either state
    // can be put back.
    std::optional<std::string> Saved;
};

TEST_F(OptionsFileTest, LivesInTheConfigurationFolder)
{
    EXPECT_EQ(OptionsFileName(), Dir + "/quirebind/Options.ini");
    // A relative value is no base directory; the home folder's is taken.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    // A null from getenv must not reach the std::string; without a home folder the comparison is
    // left out.
    const std::string Home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!Home.empty()) {
        // A HOME of "/" gives "/.config/quirebind/", with no doubled slash.
        EXPECT_EQ(ConfigDir(), (Home.back() == '/' ? Home : Home + "/") + ".config/quirebind/");
    }
}

TEST_F(OptionsFileTest, NoFileGivesTheDefaultsAndSavingCreatesIt)
{
    const std::string Name = OptionsFileName();
    const TAppOptions Options = LoadOptionsFile(Name);
    EXPECT_EQ(Options.CurPath, "");
    EXPECT_EQ(Options.Cop, 3);  // Jpeg
    EXPECT_EQ(Options.Size, 4); // A4
    EXPECT_EQ(Options.Scale, 100);
    EXPECT_EQ(Options.Width, 800);
    EXPECT_EQ(Options.Height, 600);
    // Loading alone must not create the file; the save below does.
    EXPECT_FALSE(std::filesystem::exists(Name));

    SaveOptionsFile(Name, Options, LanguageChinese);
    const TIniFile Written(Name);
    // The fallback "-" tells a key stored with an empty value from a missing key, which would read
    // as "-".
    EXPECT_EQ(Written.ReadString("OPTION", "CurPath", "-"), "");
    EXPECT_EQ(Written.ReadString("OPTION", "Cop", ""), "3");
    EXPECT_EQ(Written.ReadString("OPTION", "Size", ""), "4");
    EXPECT_EQ(Written.ReadString("OPTION", "Scale", ""), "100");
    EXPECT_EQ(Written.ReadString("OPTION", "Width", ""), "800");
    EXPECT_EQ(Written.ReadString("OPTION", "Height", ""), "600");
    EXPECT_EQ(Written.ReadString("LANGUAGE", "Default", ""), "5");
}

TEST_F(OptionsFileTest, StoredValuesAreReadByTheNumberRules)
{
    struct TCase {
        const char* Cop;
        int32_t Expected;
    };
    // Hexadecimal as "0x" or "$"; anything else, and items that do not
    // exist, give Jpeg.
    const TCase Cases[] = {{"0x2", 2}, {"$1", 1}, {"0", 0}, {"abc", 3}, {"", 3}, {"4", 3}, {"-1", 3}};
    // Cop runs from 0 to 3, so 4 and -1 are numbers but out of range, and fall back to 3 just like
    // text that is no number. 0 must come through as a value, not as a sign of failure.
    for (const TCase& Case : Cases) {
        WriteSettings(std::string("[OPTION]\nCop=") + Case.Cop + "\n");
        EXPECT_EQ(LoadOptionsFile(OptionsFileName()).Cop, Case.Expected) << Case.Cop;
    }
    // The section and the size key are in lower case and must still be found. $100 is 16 * 16 =
    // 256. 12x is refused as a whole, not read as 12, so Height becomes 600.
    WriteSettings("[option]\nsize=13\nScale=250\nWidth=$100\nHeight=12x\nCurPath=/pictures/a b/\n");
    TAppOptions Options = LoadOptionsFile(OptionsFileName());
    EXPECT_EQ(Options.Size, 13);
    EXPECT_EQ(Options.Scale, 250);
    EXPECT_EQ(Options.Width, 256);
    EXPECT_EQ(Options.Height, 600);
    EXPECT_EQ(Options.CurPath, "/pictures/a b/");
    // One past the 13 accepted above gives the default 4, not the nearest valid size.
    WriteSettings("[OPTION]\nSize=14\n");
    EXPECT_EQ(LoadOptionsFile(OptionsFileName()).Size, 4);
}

TEST_F(OptionsFileTest, SavedOptionsComeBackAndOtherKeysStay)
{
    // Kept is no option of the program and must survive the save, while the 9 must give way to the
    // saved language, 5.
    WriteSettings("[OPTION]\nCop=1\nKept=yes\n[LANGUAGE]\nDefault=9\n");
    TAppOptions Options;
    // Each value differs from its default, so one that was not saved or not read back would show.
    Options.CurPath = "/home/someone/图片/";
    Options.Cop = 0;
    Options.Size = 12;
    Options.Scale = 1000;
    Options.Width = 1;
    Options.Height = 1000000;
    SaveOptionsFile(OptionsFileName(), Options, LanguageChinese);
    const TAppOptions Read = LoadOptionsFile(OptionsFileName());
    EXPECT_EQ(Read.CurPath, Options.CurPath);
    EXPECT_EQ(Read.Cop, 0);
    EXPECT_EQ(Read.Size, 12);
    EXPECT_EQ(Read.Scale, 1000);
    EXPECT_EQ(Read.Width, 1);
    EXPECT_EQ(Read.Height, 1000000);
    const TIniFile Written(OptionsFileName());
    EXPECT_EQ(Written.ReadString("OPTION", "Kept", ""), "yes");
    EXPECT_EQ(Written.ReadInteger("LANGUAGE", "Default", 0), 5);
}

TEST_F(OptionsFileTest, ValuesTheControlsCannotTakeGiveTheirDefaults)
{
    struct TCase {
        const char* Text;
        TAppOptions Expected;
    };
    // Between them, Extremes and Kept hold the lowest and the highest accepted value of each
    // field: Scale 1 to 10000, Width and Height 1 to 1000000. These must come back unchanged.
    TAppOptions Extremes;
    Extremes.Scale = 10000;
    Extremes.Width = 1;
    Extremes.Height = 1000000;
    TAppOptions Kept;
    Kept.Scale = 1;
    Kept.Width = 1000000;
    Kept.Height = 1;
    const TCase Cases[] = {
        {"Scale=-5\nWidth=-800\nHeight=-600\n", TAppOptions{}},
        {"Scale=0\nWidth=0\nHeight=0\n", TAppOptions{}},
        {"Scale=10001\nWidth=1000001\nHeight=$FFFFFFFF\n", TAppOptions{}},
        {"Scale=10000\nWidth=1\nHeight=1000000\n", Extremes},
        {"Scale=1\nWidth=1000000\nHeight=1\n", Kept},
    };
    // A value past a limit gives the default, not the limit: Scale=10001 reads as 100, not 10000.
    // $FFFFFFFF is 4294967295, or -1 as a signed 32-bit number, and is out of range either way.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        WriteSettings(std::string("[OPTION]\n") + Case.Text);
        const TAppOptions Read = LoadOptionsFile(OptionsFileName());
        EXPECT_EQ(Read.Scale, Case.Expected.Scale);
        EXPECT_EQ(Read.Width, Case.Expected.Width);
        EXPECT_EQ(Read.Height, Case.Expected.Height);
    }
}

TEST_F(OptionsFileTest, AByteOrderMarkKeepsTheOptions)
{
    // If the mark stayed in front of the bracket, the section would not be recognised and the
    // defaults 3, 4 and 800 would come back. The carriage returns must not count as part of the
    // numbers either.
    WriteSettings("\xEF\xBB\xBF[OPTION]\r\nCop=1\r\nSize=13\r\nWidth=420\r\n");
    const TAppOptions Read = LoadOptionsFile(OptionsFileName());
    EXPECT_EQ(Read.Cop, 1);
    EXPECT_EQ(Read.Size, 13);
    EXPECT_EQ(Read.Width, 420);
}

TEST_F(OptionsFileTest, AFifoOrAFolderIsNamedAndIgnored)
{
    const std::string Name = OptionsFileName();
    std::filesystem::create_directories(Dir + "/quirebind");
    for (const char* Kind : {"fifo", "folder"}) {
        SCOPED_TRACE(Kind);
        // Clears what the round before left under this name; on the first round there is nothing,
        // which remove_all accepts.
        std::filesystem::remove_all(Name);
        if (std::string(Kind) == "fifo")
            ASSERT_EQ(mkfifo(Name.c_str(), 0600), 0);
        else
            std::filesystem::create_directory(Name);
        // A FIFO without a writer would hold a plain open forever.
        testing::internal::CaptureStderr();
        const TAppOptions Read = LoadOptionsFile(Name);
        const std::string Warning = testing::internal::GetCapturedStderr();
        EXPECT_NE(Warning.find(Name), std::string::npos) << Warning;
        EXPECT_NE(Warning.find("not a regular file"), std::string::npos) << Warning;
        EXPECT_EQ(Read.Cop, TAppOptions{}.Cop);
        EXPECT_EQ(Read.Width, TAppOptions{}.Width);
    }
    // A plain file says nothing.
    std::filesystem::remove_all(Name);
    // The folder of the last round had to go first, as a file cannot be opened for writing under a
    // folder's name.
    WriteSettings("[OPTION]\nCop=2\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadOptionsFile(Name).Cop, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The text up to and including the last slash is kept, so "/quirebind" gives "/" and a bare name,
// which has no slash, gives an empty string.
TEST(AppDir, IsTheExecutablesFolderWithASlash)
{
    EXPECT_EQ(GetAppDir("/usr/local/bin/quirebind"), "/usr/local/bin/");
    EXPECT_EQ(GetAppDir("/quirebind"), "/");
    EXPECT_EQ(GetAppDir("quirebind"), "");
}

}  // namespace
