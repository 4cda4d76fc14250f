/*
 * Turns a POSIX locale name into a Windows language identifier by cutting it into language and
 * territory and looking the language up in a fixed table. GetThreadLocale feeds it the first of
 * three environment variables that is not empty and keeps the answer for the life of the process.
 * Only Chinese looks at the territory; other languages in the table get the default sub-language.
 */
#include "platform/system/locale_id.h"

#include <cstdlib>

namespace {

struct TLanguageCode {
    const char* Code;  // ISO 639-1
    uint16_t Primary;  // Windows primary language identifier
};

constexpr TLanguageCode LanguageCodes[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14},
    {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B},
    {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22},
    {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A},
};

constexpr uint16_t SublangDefault = 1;

// Chinese sub-languages by territory: 1 Taiwan (traditional), 2 PRC
// (simplified), 3 Hong Kong, 4 Singapore, 5 Macau.
uint16_t ChineseSublanguage(const std::string& Territory)
{
    if (Territory == "TW")
        return 1;
    if (Territory == "HK")
        return 3;
    if (Territory == "SG")
        return 4;
    if (Territory == "MO")
        return 5;
    // Another territory, or none, counts as PRC: "zh" and "zh_CN" both end up as 0x0804.
    return 2;
}

}  // namespace

uint32_t LocaleIdOfName(const std::string& Name)
{
    // language[_territory][.codeset][@modifier]
    const std::string Base = Name.substr(0, Name.find_first_of(".@"));
    if (Base.empty() || Base == "C" || Base == "POSIX")
        return 0;
    const size_t Separator = Base.find('_');
    const std::string Language = Base.substr(0, Separator);
    const std::string Territory = Separator == std::string::npos ? std::string() : Base.substr(Separator + 1);
    for (const TLanguageCode& Entry : LanguageCodes) {
        if (Language == Entry.Code) {
            const uint16_t Sub = Entry.Primary == 0x04 ? ChineseSublanguage(Territory) : SublangDefault;
            // The shift binds before the or: "de_DE" gives 1 << 10 | 0x07 = 0x0407.
            return uint32_t(Sub) << 10 | Entry.Primary;
        }
    }
    return uint32_t(SublangDefault) << 10;
}

uint32_t GetThreadLocale()
{
    static const uint32_t ProcessLocale = [] {
        for (const char* Variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* Value = std::getenv(Variable);
            // An empty variable counts as unset, but "C" counts as set and ends the search with 0.
            if (Value && *Value)
                return LocaleIdOfName(Value);
        }
        return uint32_t(0);
    }();
    return ProcessLocale;
}
