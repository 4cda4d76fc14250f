/*
 * Keeps the dialogs' words in a table indexed by language and word number, and picks the row that
 * fits a Windows locale. SetMsgWord fills single cells. GetMsgWord resolves msSystem through
 * MsgSystemLocale and MsgLanguageOfLocale on each call, so a newly pinned locale counts from the
 * next lookup. The table and the pin are plain globals without a lock.
 */
#include "core/util/word_table.h"

#include <array>
#include <optional>

#include "platform/system/locale_id.h"

namespace {

// 23 x 146 words, released with the process.
std::array<std::array<std::string, MsgWordCount>, MsgLanguageCount> WordTable;

std::optional<uint32_t> PinnedSystemLocale;

struct TPrimaryLanguageRow {
    uint16_t Primary;
    TMsgLanguage Row;
};

constexpr TPrimaryLanguageRow PrimaryLanguageRows[] = {
    {0x05, msCzech},  {0x06, msDanish},    {0x07, msGerman},  {0x08, msGreek},   {0x09, msEnglish},
    {0x0A, msSpanish}, {0x0B, msFinnish},  {0x0C, msFrench},  {0x0E, msHungarian}, {0x10, msItalian},
    {0x11, msJapanese}, {0x12, msKorean},  {0x13, msDutch},   {0x15, msPolish},  {0x16, msPortuguese},
    {0x19, msRussian}, {0x1D, msSwedish},  {0x1F, msTurkish}, {0x29, msFarsi},
};

// Absent from the rows above because the primary language alone cannot choose between the two
// Chinese rows.
constexpr uint16_t LangChinese = 0x04;

}  // namespace

void SetMsgWord(TMsgLanguage Language, uint8_t WordId, const std::string& Text)
{
    if (Language >= MsgLanguageCount || WordId >= MsgWordCount)
        return;
    WordTable[Language][WordId] = Text;
}

TMsgLanguage MsgLanguageOfLocale(uint32_t LocaleId)
{
    // Locale 0: US English stands in.
    const uint16_t LanguageId = LocaleId == 0 ? 0x0409 : uint16_t(LocaleId & 0xFFFF);
    const uint16_t Primary = LanguageId & 0x3FF;
    // The low 10 bits are the primary language, the bits above them the sub-language: 0x0C04 gives
    // primary 0x04 and sub 3, so traditional Chinese.
    const uint16_t Sub = LanguageId >> 10;
    if (Primary == LangChinese) {
        // 1 Taiwan, 3 Hong Kong, 5 Macau write traditional characters; 2 PRC
        // and 4 Singapore simplified ones. Other sub-languages do not exist;
        // they read English rather than nothing.
        if (Sub == 1 || Sub == 3 || Sub == 5)
            return msChineseTraditional;
        if (Sub == 2 || Sub == 4)
            return msChinese;
        return msEnglish;
    }
    for (const TPrimaryLanguageRow& Entry : PrimaryLanguageRows)
        if (Entry.Primary == Primary)
            return Entry.Row;
    return msEnglish;
}

uint32_t MsgSystemLocale()
{
    return PinnedSystemLocale ? *PinnedSystemLocale : GetThreadLocale();
}

void SetMsgSystemLocale(uint32_t LocaleId)
{
    PinnedSystemLocale = LocaleId;
}

std::string GetMsgWord(uint8_t WordId, TMsgLanguage Language)
{
    if (WordId >= MsgWordCount || Language >= MsgLanguageCount)
        return {};
    if (Language == msSystem)
        Language = MsgLanguageOfLocale(MsgSystemLocale());
    const std::string& Word = WordTable[Language][WordId];
    // The English word may itself be empty, and the caller then gets an empty string.
    return Word.empty() ? WordTable[msEnglish][WordId] : Word;
}
