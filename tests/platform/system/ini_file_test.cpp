/*
 * Drives TIniFile over real files. Write stores exact bytes, a TIniFile built on that name reads
 * them, and Read returns what UpdateFile left on disk. Changes made through WriteString and
 * WriteInteger are checked in the file only after UpdateFile. The number conversion needs no file
 * and is tested without the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/ini_file.h"

namespace {

// A new object is made for each TEST_F, so no two tests share a folder, and TearDown removes it
// even after a failed assertion.
class IniFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char Pattern[] = "/tmp/ini-test-XXXXXX";
        Dir = mkdtemp(Pattern);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::string Write(const std::string& Text)
    {
        const std::string Name = Dir + "/t.ini";
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the name is returned. Binary mode keeps each "\r" as given. The name is fixed, so
        // a second Write in one test replaces the first file.
        std::ofstream(Name, std::ios::binary) << Text;
        return Name;
    }
    static std::string Read(const std::string& Name)
    {
        std::ifstream In(Name, std::ios::binary);
        std::stringstream S;
        S << In.rdbuf();
        return S.str();
    }
    std::string Dir;
};

TEST(IniNumbers, ReadAsTheProfileFunctionsDo)
{
    struct TCase {
        const char* Text;
        bool Ok;
        int32_t Value;
    };
    // Decimal texts must fit a signed 32-bit value, so 2147483648, one above the maximum, is
    // refused. Hexadecimal digits, after "$" or "0x", may fill all 32 bits: "$FFFFFFFF" is taken
    // as a bit pattern and gives -1, while "$123456789" needs 33 bits and fails. A sign may stand
    // before the "$".
    const TCase Cases[] = {
        {"12", true, 12},       {" -7 ", true, -7},          {"+3", true, 3},
        {"$1F", true, 31},      {"0x2", true, 2},            {"0X10", true, 16},
        {"$FFFFFFFF", true, -1}, {"-$10", true, -16},        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"$123456789", false, 0},
        {"", false, 0},         {"abc", false, 0},           {"12a", false, 0},
        {"0x", false, 0},       {"$", false, 0},             {"1 2", false, 0},
    };
    for (const TCase& Case : Cases) {
        int32_t Value = 0;
        EXPECT_EQ(StrToIniInt(Case.Text, Value), Case.Ok) << Case.Text;
        if (Case.Ok) {
            EXPECT_EQ(Value, Case.Value) << Case.Text;
        }
    }
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseAndValuesLoseBlanksAndQuotes)
{
    // [Option] and [OPTION] form one section, so Size is found although it stands in the second
    // block. Blanks around a value and the "\r" before the line end are dropped; quotes are
    // removed but protect the blank inside them.
    const TIniFile Ini(Write("; comment\n[Option]\n  curpath =  /home/a b/  \r\nCop=abc\nQ=\"quoted \"\n"
                             "[OPTION]\nSize=0x2\nCop=9\nnoequals\n"));
    EXPECT_EQ(Ini.ReadString("OPTION", "CurPath", "-"), "/home/a b/");
    EXPECT_EQ(Ini.ReadString("option", "q", "-"), "quoted ");
    EXPECT_EQ(Ini.ReadInteger("OPTION", "Cop", 3), 3);  // the first key wins, and it is no number
    EXPECT_EQ(Ini.ReadInteger("OPTION", "Size", 4), 2);
    EXPECT_EQ(Ini.ReadInteger("OPTION", "Missing", 5), 5);
    EXPECT_EQ(Ini.ReadString("Other", "CurPath", "-"), "-");
    EXPECT_FALSE(Ini.ValueExists("OPTION", "noequals"));
}

TEST_F(IniFileTest, AByteOrderMarkIsReadPast)
{
    // Were the three mark bytes kept, the first line would not begin with "[" and section A would
    // not be recognised.
    const TIniFile Ini(Write("\xEF\xBB\xBF[A]\nK=1\n"));
    EXPECT_EQ(Ini.ReadInteger("A", "K", 0), 1);
    // Only at the very start: elsewhere the bytes are part of a name.
    const TIniFile Later(Write("[A]\n\xEF\xBB\xBFK=1\n"));
    EXPECT_FALSE(Later.ValueExists("A", "K"));
}

TEST_F(IniFileTest, ManySectionsAndKeysAreAllFound)
{
    // Names differing only in case meet in one section or key; the first
    // key of a section wins, later sections of the same name add to it.
    std::string Text;
    constexpr int Sections = 5000;
    for (int I = 0; I < Sections; ++I)
        Text += "[s" + std::to_string(I) + "]\nk" + std::to_string(I) + "=" + std::to_string(I) + "\nK" +
                std::to_string(I) + "=no\n";
    // Opens section 17 again in another case: "extra" is added to it, while this k17 loses to the
    // value 17 read earlier.
    Text += "[S17]\nextra=yes\nk17=no\n";
    TIniFile Ini(Write(Text));
    // Samples the sections 0, 499, 998 and so on up to 4990.
    for (int I = 0; I < Sections; I += 499)
        EXPECT_EQ(Ini.ReadInteger("S" + std::to_string(I), "k" + std::to_string(I), -1), I) << I;
    EXPECT_EQ(Ini.ReadInteger("s17", "K17", -1), 17);
    EXPECT_EQ(Ini.ReadString("s17", "EXTRA", ""), "yes");
    EXPECT_FALSE(Ini.ValueExists("s1", "k2"));
    // Writing to a section read from the file keeps its place.
    Ini.WriteString("S0", "New", "v");
    Ini.WriteString("s0", "K0", "w");
    Ini.UpdateFile();
    const std::string Back = Read(Ini.FileName());
    // These 21 characters run up to the header of the second section. The spellings s0 and k0 from
    // the file are kept although the writes used S0 and K0, the duplicate K0=no is gone, and the
    // new key stands after the existing one.
    EXPECT_EQ(Back.substr(0, 21), "[s0]\nk0=w\nNew=v\n\n[s1]");
}

TEST_F(IniFileTest, UpdateFileWritesEverythingAndCreatesTheFolder)
{
    // Neither folder exists yet, and building a TIniFile on a missing file is no error; it starts
    // without entries.
    const std::string Name = Dir + "/sub/deeper/x.ini";
    TIniFile Ini(Name);
    Ini.WriteString("A", "Key", "v1");
    Ini.WriteInteger("B", "N", -5);
    Ini.WriteString("a", "KEY", "v2");  // same key, other case
    Ini.UpdateFile();
    EXPECT_EQ(Read(Name), "[A]\nKey=v2\n\n[B]\nN=-5\n");
    const TIniFile Again(Name);
    EXPECT_EQ(Again.ReadInteger("b", "n", 0), -5);
    // No temporary file is left beside it.
    int Files = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Dir + "/sub/deeper"))
        ++Files;
    EXPECT_EQ(Files, 1);
}

TEST_F(IniFileTest, AFolderThatCannotBeMadeRaises)
{
    // Makes t.ini an ordinary file, so the folder of that name needed below cannot be created.
    Write("not a folder");
    TIniFile Ini(Dir + "/t.ini/x.ini");
    Ini.WriteString("A", "K", "v");
    EXPECT_THROW(Ini.UpdateFile(), EIniFileException);
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenRaisesAndKeepsTheOldOne)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const std::string Name = Write("[A]\nK=old\n");
    // Without write permission on the folder no file can be created or replaced in it, though
    // t.ini can still be read. This has to follow Write, which creates the file.
    chmod(Dir.c_str(), 0500);
    TIniFile Ini(Name);
    Ini.WriteString("A", "K", "new");
    try {
        Ini.UpdateFile();
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& E) {
        EXPECT_EQ(E.Message(), "Unable to write to " + Name);
    }
    // The permission must come back before TearDown, which could not delete the file otherwise.
    chmod(Dir.c_str(), 0700);
    EXPECT_EQ(Read(Name), "[A]\nK=old\n");
}

}  // namespace
