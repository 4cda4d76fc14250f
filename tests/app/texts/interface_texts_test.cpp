#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <string>

#include "app/texts/interface_texts.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"

namespace {

TEST(InterfaceTexts, LoadMessagesFillsBothTablesWithTheBuiltInTexts)
{
    LoadMessages("");
    for (int32_t I = 0; I < MessageTextCount; ++I) {
        EXPECT_FALSE(MessageTexts[I].empty()) << I;
        EXPECT_EQ(MessageTexts[I], BuiltInMessageText(TMessageTextId(I)));
    }
    for (int32_t I = 0; I < PropertyTextCount; ++I)
        EXPECT_EQ(PropertyTexts[I], BuiltInPropertyText(TPropertyTextId(I)));
    // Spot checks of the order: both ends of each table and the texts with
    // place holders.
    EXPECT_EQ(MessageTexts[MS_Processing], "正在创建PDF......");
    EXPECT_EQ(MessageTexts[Ms_Ver], "版本: %1");
    EXPECT_EQ(MessageTexts[MS_Total], "列表中共有 %1 个图片，");
    EXPECT_EQ(MessageTexts[MS_Custom], "自定义");
    EXPECT_EQ(PropertyTexts[MS_Pro_1], "文件");
    EXPECT_EQ(PropertyTexts[MS_Pro_18], "主题");
    EXPECT_NE(MessageTexts[MS_Tip3].find("#13#10"), std::string::npos);
}

TEST(InterfaceTexts, ReplaceAll)
{
    struct TCase {
        const char* Text;
        const char* Old;
        const char* New;
        const char* Expected;
    };
    const TCase Cases[] = {
        {"a%1b%1", "%1", "x", "axbx"},
        {"%1%1", "%1", "", ""},
        {"版本: %1", "%1", "1.5.5", "版本: 1.5.5"},
        {"a%1b", "%1", "[%1]", "a%1b"},  // the new text holds the old one
        {"abc", "", "x", "abc"},
        {"no mark", "%1", "x", "no mark"},
        {"%%11", "%1", "%", "%%"},        // each replacement forms the next occurrence
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ReplaceAll(Case.Text, Case.Old, Case.New), Case.Expected) << Case.Text;
}

// Once the texts are loaded, the system errors a user meets while adding,
// previewing and saving read in Chinese, with no Latin letter; the rest
// keep the C library's text.
TEST(InterfaceTexts, TheCommonSystemErrorsReadInChinese)
{
    LoadMessages("");
    for (const int Errno : {ENOSPC, EROFS, EACCES, EPERM, ENOENT, EIO, EDQUOT, ENAMETOOLONG, EISDIR, ENOTDIR, EEXIST,
                            EMFILE, ENFILE, ENOMEM, EFBIG, EXDEV, EBUSY, ETXTBSY, ELOOP, ENOTEMPTY, ESTALE}) {
        const std::string Reason = FailureReason(std::make_exception_ptr(EInOutError("x", Errno)));
        ASSERT_FALSE(Reason.empty()) << Errno;
        EXPECT_EQ(Reason.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos)
            << Errno << ": " << Reason;
    }
    EXPECT_EQ(FailureReason(std::make_exception_ptr(EInOutError("x", EDOM))), SysErrorMessage(EDOM));
}

}  // namespace
