/*
 * Checks from a table how LocaleIdOfName turns POSIX locale names into Windows identifiers, with 0
 * for the empty, C and POSIX names.
 */
#include <gtest/gtest.h>

#include "platform/system/locale_id.h"

namespace {

TEST(LocaleId, PosixNamesBecomeWindowsLocaleIdentifiers)
{
    struct TCase {
        const char* Name;
        uint32_t Expected;
    };
    // Austria shares Germany's code, while the Chinese regions each have their own and a bare "zh"
    // counts as zh_CN.
    const TCase Cases[] = {
        {"", 0},
        {"C", 0},
        {"POSIX", 0},
        {"C.UTF-8", 0},
        {"en_US.UTF-8", 0x0409},
        {"de_DE.UTF-8", 0x0407},
        {"de_AT@euro", 0x0407},
        {"he_IL.UTF-8", 0x040D},
        {"fa_IR", 0x0429},
        {"zh_TW.UTF-8", 0x0404},
        {"zh_CN.UTF-8", 0x0804},
        {"zh_HK", 0x0C04},
        {"zh_SG", 0x1004},
        {"zh_MO", 0x1404},
        {"zh", 0x0804},
        {"tlh_QO", 0x0400},  // no Windows code: neutral language
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(LocaleIdOfName(Case.Name), Case.Expected) << Case.Name;
}

}  // namespace
