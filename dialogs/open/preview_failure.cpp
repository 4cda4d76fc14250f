/*
 * Chooses the sentence that explains a missing preview. Each language has a constant table of the
 * same five texts; PreviewFailureText picks the table first, then the text by the kind of failure.
 * Only the too-large text is altered on its way out, to take in the size.
 */
#include "dialogs/open/preview_failure.h"

namespace {

// The tables below fill these fields by position, so a change of order here must be made in each
// table too.
struct TFailureWords {
    const char* UnknownFormat;
    const char* NoSize;
    const char* TooLarge;  // %1: the size
    const char* Unreadable;
    const char* Unsupported;
};

constexpr TFailureWords English = {"Unknown or unreadable picture format", "The picture has no size",
                                   "Too large to preview (%1)", "The picture could not be read",
                                   "The picture's pixel format or compression is not supported"};
constexpr TFailureWords Chinese = {"未知或无法读取的图片格式", "图片没有尺寸", "图片太大，无法预览（%1）",
                                   "无法读取图片", "不支持这种图片的像素格式或压缩方式"};
constexpr TFailureWords ChineseTraditional = {"未知或無法讀取的圖片格式", "圖片沒有尺寸",
                                              "圖片太大，無法預覽（%1）", "無法讀取圖片",
                                              "不支援這種圖片的像素格式或壓縮方式"};

}  // namespace

std::string PreviewFailureText(TPreviewFailure Failure, const std::string& Size, TMsgLanguage Language)
{
    // Resolved first, since the table choice below would take msSystem for English.
    if (Language == msSystem)
        Language = MsgLanguageOfLocale(MsgSystemLocale());
    const TFailureWords& Words =
        Language == msChinese ? Chinese : Language == msChineseTraditional ? ChineseTraditional : English;
    switch (Failure) {
    case TPreviewFailure::None:
        return std::string();
    case TPreviewFailure::UnknownFormat:
        return Words.UnknownFormat;
    case TPreviewFailure::NoSize:
        return Words.NoSize;
    case TPreviewFailure::TooLarge: {
        std::string Text = Words.TooLarge;
        // Every TooLarge text must contain "%1": without it find gives npos and replace throws
        // std::out_of_range.
        Text.replace(Text.find("%1"), 2, Size);
        return Text;
    }
    case TPreviewFailure::Unsupported:
        return Words.Unsupported;
    case TPreviewFailure::Unreadable:
        break;
    }
    return Words.Unreadable;
}
