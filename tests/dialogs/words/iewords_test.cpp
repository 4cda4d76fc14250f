/*
 * Tests the table of dialog words through its getter and setter. Plain tests read it as callers
 * do, with an empty entry replaced by the English word and the system row chosen by the locale.
 * The fixture test turns that fallback off, so that gaps in a row show up and can be counted. The
 * table and the locale are state shared by the whole process, so whatever a test changes it has to
 * put back.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/util/word_table.h"
#include "dialogs/words/iewords.h"

namespace {

// Reads the rows as stored: with the English row emptied for a moment, the
// fallback gives nothing, so every word read is the row's own entry. The
// table is filled again afterwards.
class StoredRows : public testing::Test {
protected:
    void SetUp() override
    {
        // The copies must be taken before the row is emptied, because the test compares each
        // language's words with them.
        for (int32_t Id = 0; Id < MsgWordCount; ++Id)
            English[Id] = GetMsgWord(uint8_t(Id), msEnglish);
        for (int32_t Id = 0; Id < MsgWordCount; ++Id)
            SetMsgWord(msEnglish, uint8_t(Id), "");
    }
    // Runs even when the test body fails, so later tests in the process do not meet an empty
    // English row.
    void TearDown() override { FillWordTable(); }
    std::array<std::string, MsgWordCount> English;
};

bool IsUtf8(const std::string& S)
{
    size_t I = 0;
    while (I < S.size()) {
        const unsigned char C = static_cast<unsigned char>(S[I]);
        const int More = C < 0x80 ? 0 : (C >> 5) == 6 ? 1 : (C >> 4) == 14 ? 2 : (C >> 3) == 30 ? 3 : -1;
        // -1 marks a byte that cannot start a character, such as a stray continuation byte; C0 and
        // C1 could only begin overlong forms.
        if (More < 0 || C == 0xC0 || C == 0xC1)
            return false;
        // The length test comes first, so a character cut off at the end of the string fails
        // without reading past it.
        for (int K = 1; K <= More; ++K)
            if (I + K >= S.size() || (static_cast<unsigned char>(S[I + K]) >> 6) != 2)
                return false;
        I += More + 1;
    }
    return true;
}

TEST(WordRows, EnglishRowIsCompleteAndExplicitRowsFallBackToIt)
{
    for (int32_t Id = 0; Id < MsgWordCount; ++Id)
        EXPECT_FALSE(GetMsgWord(uint8_t(Id), msEnglish).empty()) << Id;
    EXPECT_EQ(GetMsgWord(0, msEnglish), "Preview");
    EXPECT_EQ(GetMsgWord(103, msEnglish), GetMsgWord(11, msEnglish));
    EXPECT_EQ(GetMsgWord(131, msEnglish), "Common Graphic Files");
    EXPECT_EQ(GetMsgWord(145, msEnglish), "Fit");
    EXPECT_EQ(GetMsgWord(123, msPolish), "Rate");
    EXPECT_EQ(GetMsgWord(4, msGerman), "Abbrechen");
    EXPECT_EQ(GetMsgWord(0, msChinese), "预览");
    EXPECT_EQ(GetMsgWord(0, msChineseTraditional), "預覽");
    // msUser is never filled: it reads English, word by word.
    EXPECT_EQ(GetMsgWord(132, msUser), "All Files");
}

TEST(WordRows, SystemRowFollowsTheLocale)
{
    const uint32_t Saved = MsgSystemLocale();
    // 0x0804 and 0x0404 share the primary language 0x04, so only the sublanguage part tells the
    // two Chinese rows apart.
    SetMsgSystemLocale(0x0804);
    EXPECT_EQ(GetMsgWord(0, msSystem), GetMsgWord(0, msChinese));
    SetMsgSystemLocale(0x0404);
    EXPECT_EQ(GetMsgWord(4, msSystem), GetMsgWord(4, msChineseTraditional));
    SetMsgSystemLocale(0x040D);  // a language without a row: English
    EXPECT_EQ(GetMsgWord(131, msSystem), "Common Graphic Files");
    // Reached even after a failed check above, since EXPECT macros do not leave the test.
    SetMsgSystemLocale(Saved);
}

TEST_F(StoredRows, EachRowHoldsItsEntriesAndItsEnglishWords)
{
    struct TRow {
        TMsgLanguage Language;
        int32_t Entries;
        int32_t EqualToEnglish;
    };
    // These are exact counts, so adding, clearing or rewording an entry can require a new number
    // here.
    const TRow Rows[] = {
        {msItalian, 146, 16},  {msGerman, 146, 25},     {msSpanish, 146, 26},
        {msFrench, 146, 31},   {msPortuguese, 146, 29}, {msGreek, 146, 29},    {msRussian, 146, 22},
        {msDutch, 146, 31},    {msSwedish, 146, 34},  {msPolish, 145, 15},     {msJapanese, 146, 23},
        {msCzech, 146, 20},    {msFinnish, 146, 13},  {msFarsi, 146, 7},       {msChinese, 146, 15},
        {msChineseTraditional, 146, 15}, {msDanish, 146, 39}, {msTurkish, 146, 6}, {msKorean, 146, 8},
        {msHungarian, 146, 13},
    };
    for (const TRow& Row : Rows) {
        int32_t Entries = 0;
        int32_t Equal = 0;
        for (int32_t Id = 0; Id < MsgWordCount; ++Id) {
            const std::string Word = GetMsgWord(uint8_t(Id), Row.Language);
            EXPECT_TRUE(IsUtf8(Word)) << Row.Language << " " << Id;
            Entries += Word.empty() ? 0 : 1;
            // An empty entry counts in neither total as long as the English word is not empty.
            Equal += Word == English[Id] ? 1 : 0;
            if (Id >= 133 && Id <= 136) {
                EXPECT_EQ(Word, English[Id]) << Row.Language << " " << Id;
            }
        }
        EXPECT_EQ(Entries, Row.Entries) << Row.Language;
        EXPECT_EQ(Equal, Row.EqualToEnglish) << Row.Language;
    }
    // Polish leaves word 123 empty; it reads as the English word.
    EXPECT_EQ(GetMsgWord(123, msPolish), "");
    // The unfilled rows stay empty.
    for (int32_t Id = 0; Id < MsgWordCount; ++Id)
        EXPECT_EQ(GetMsgWord(uint8_t(Id), msUser), "") << Id;
}

}  // namespace
