/*
 * Checks how a message word is looked up by id and language, how an empty word falls back to
 * English, and how the system locale selects the row. The word table and the locale are
 * process-wide, so the fixture records each value before a test replaces it and puts them back
 * afterwards. Tests therefore change words through Set; SetMsgWord is called directly only for ids
 * and languages that are expected to be ignored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/word_table.h"

namespace {

constexpr uint8_t Word = 17;

// Sets words for the test and puts the table and the system locale back.
class WordTableTest : public testing::Test {
protected:
    void Set(TMsgLanguage Language, uint8_t Id, const std::string& Text)
    {
        Saved.push_back({Language, Id, GetRaw(Language, Id)});
        SetMsgWord(Language, Id, Text);
    }
    void TearDown() override
    {
        // Undone from last to first, so a word set twice ends with its first saved value. If
        // German was set to "" and then to "Abbrechen", the undo writes "" first and the original
        // after it.
        for (auto It = Saved.rbegin(); It != Saved.rend(); ++It)
            SetMsgWord(It->Language, It->Id, It->Text);
        SetMsgSystemLocale(SavedLocale);
    }

private:
    // The stored word itself (English rows have no fallback).
    static std::string GetRaw(TMsgLanguage Language, uint8_t Id)
    {
        const std::string English = GetMsgWord(Id, msEnglish);
        const std::string Word = GetMsgWord(Id, Language);
        // A lookup hides an empty word behind the English one, so a result equal to English is
        // recorded as empty. Otherwise the restore would write the English text into a row that
        // had none.
        return Language != msEnglish && Word == English ? std::string() : Word;
    }
    struct TSaved {
        TMsgLanguage Language;
        uint8_t Id;
        std::string Text;
    };
    std::vector<TSaved> Saved;
    // Read when the fixture is constructed, before the test body can change the locale.
    uint32_t SavedLocale = MsgSystemLocale();
};

TEST_F(WordTableTest, EmptyWordOfAnExplicitLanguageFallsBackToEnglish)
{
    Set(msEnglish, Word, "Cancel");
    Set(msGerman, Word, "");
    Set(msUser, Word, "");
    EXPECT_EQ(GetMsgWord(Word, msGerman), "Cancel");
    EXPECT_EQ(GetMsgWord(Word, msUser), "Cancel");

    Set(msUser, Word, "Abbrechen!");
    EXPECT_EQ(GetMsgWord(Word, msUser), "Abbrechen!");
    Set(msChinese, Word, "取消");
    EXPECT_EQ(GetMsgWord(Word, msChinese), "取消");
}

TEST_F(WordTableTest, SystemLanguageFollowsTheLocaleWithTheSameFallback)
{
    Set(msEnglish, Word, "Cancel");
    Set(msGerman, Word, "");
    Set(msChineseTraditional, Word, "取消(繁)");

    SetMsgSystemLocale(0x040D);  // Hebrew: no row, English
    EXPECT_EQ(GetMsgWord(Word, msSystem), "Cancel");
    SetMsgSystemLocale(0x0407);  // German: its own row, empty, so English
    EXPECT_EQ(GetMsgWord(Word, msSystem), "Cancel");
    // The locale is still German, so the new word must show at the next lookup without the locale
    // being set again.
    Set(msGerman, Word, "Abbrechen");
    EXPECT_EQ(GetMsgWord(Word, msSystem), "Abbrechen");
    SetMsgSystemLocale(0x0404);  // Chinese, Taiwan
    EXPECT_EQ(GetMsgWord(Word, msSystem), "取消(繁)");
    SetMsgSystemLocale(0);  // unknown locale: US English
    EXPECT_EQ(GetMsgWord(Word, msSystem), "Cancel");
}

TEST(WordTable, LocaleChoosesTheRow)
{
    struct TCase {
        uint32_t LocaleId;
        TMsgLanguage Row;
    };
    // The low ten bits of a locale id give the language, so 0x0407 and 0x0C07 both choose German.
    // Chinese also needs the region: 0x0404, 0x0C04 and 0x1404 go to the traditional row, 0x0804
    // and 0x1004 to msChinese, and 0x1804 falls to English.
    const TCase Cases[] = {
        {0, msEnglish},        {0x0409, msEnglish},  {0x0809, msEnglish},       {0x0407, msGerman},
        {0x0C07, msGerman},    {0x040D, msEnglish},  {0x0405, msCzech},         {0x0406, msDanish},
        {0x0408, msGreek},     {0x040A, msSpanish},  {0x040B, msFinnish},       {0x040C, msFrench},
        {0x040E, msHungarian}, {0x0410, msItalian},  {0x0411, msJapanese},      {0x0412, msKorean},
        {0x0413, msDutch},     {0x0415, msPolish},   {0x0416, msPortuguese},    {0x0419, msRussian},
        {0x041D, msSwedish},   {0x041F, msTurkish},  {0x0429, msFarsi},         {0x0404, msChineseTraditional},
        {0x0804, msChinese},   {0x0C04, msChineseTraditional}, {0x1004, msChinese}, {0x1404, msChineseTraditional},
        {0x1804, msEnglish},   {0x00010407, msGerman},  // sort order bits are ignored
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(MsgLanguageOfLocale(Case.LocaleId), Case.Row) << std::hex << Case.LocaleId;
}

TEST_F(WordTableTest, IdsOutOfRangeAreIgnored)
{
    // Ids count from zero, so MsgWordCount is the first one out of range; the write must be
    // dropped and the read give an empty string.
    SetMsgWord(msEnglish, MsgWordCount, "beyond");
    EXPECT_EQ(GetMsgWord(MsgWordCount, msEnglish), "");
    const auto NoLanguage = TMsgLanguage(MsgLanguageCount);
    SetMsgWord(NoLanguage, Word, "nowhere");
    EXPECT_EQ(GetMsgWord(Word, NoLanguage), "");

    // The last id is in range: stored, and read with the English fallback
    // (the start-up fills the French row, so it is emptied here first).
    Set(msEnglish, MsgWordCount - 1, "last");
    Set(msFrench, MsgWordCount - 1, "");
    EXPECT_EQ(GetMsgWord(MsgWordCount - 1, msFrench), "last");
    Set(msFrench, MsgWordCount - 1, "dernier");
    EXPECT_EQ(GetMsgWord(MsgWordCount - 1, msFrench), "dernier");
}

}  // namespace
