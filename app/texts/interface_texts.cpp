/*
 * Keeps the interface's texts twice: constant built-in tables, and the changeable arrays that
 * LoadMessages fills by copying them. That call has to come before a text is taken from the
 * arrays, while the built-in accessors do not depend on it. It also hands the two reason lookups
 * to the system layer. ReplaceAll is a plain string helper that uses none of this state.
 */
#include "app/texts/interface_texts.h"

#include "app/texts/reason_texts.h"
#include "platform/system/system_reasons.h"

uint8_t LanguageMode = 0;
std::array<std::string, MessageTextCount> MessageTexts;
std::array<std::string, PropertyTextCount> PropertyTexts;

namespace {

// Entries match TMessageTextId by position alone, so a text is added or moved in both places
// together. Too few entries still compile and leave empty strings at the end.
const std::array<std::string, MessageTextCount> BuiltInMessages = {
    "正在创建PDF......",
    "正在打开......",
    "提示",
    "错误",
    "Email: %1",
    "版本: %1",
    "选择图片文件",
    "另存为",
    "列表中共有 %1 个图片，",
    "点击 “选择图片文件” 或 “打开文件夹” 按钮添加图片。",
    "点击 “开始转换” 按钮将列表中的图片制作成PDF文件。",
    "列表中已经存在图片文件，在列表中追加本次选择的文件吗？#13#10点击“是”追加文件，点击“否”覆盖列表中的文件，"
    "点击“取消”不进行操作",
    "请先选择图片文件，然后进行转换",
    "保存文件时发生错误",
    "列表中的图片将被清除，确定吗？",
    "第一副图片尺寸",
    "自定义",
    "以下文件无法读取，未加入PDF：",
    "文件：%1",
    "原因：%1",
    "页面尺寸超出范围",
    "以下文件无法读取，未加入列表：",
    "不是普通文件（管道、套接字或设备）",
    "符号链接指向的文件不存在",
    "选择文件夹",
    "解码程序 quirebind-decode 缺失或无法启动，请重新安装本程序",
    "内存不足，请关闭其他程序后重试",
    "系统资源不足，解码程序 quirebind-decode 无法启动，请关闭其他程序后重试",
    "图片过大，解码所需内存超出本程序的限制",
};

const std::array<std::string, PropertyTextCount> BuiltInProperties = {
    "文件", "名称", "类型", "大小", "创建时间", "最后访问时间", "最后修改时间", "图片", "宽度",
    "高度", "图片数量", "描述", "艺术家", "标题", "评论", "作者", "关键词", "主题",
};

}  // namespace

const std::string& BuiltInMessageText(TMessageTextId Id)
{
    return BuiltInMessages.at(Id);
}

const std::string& BuiltInPropertyText(TPropertyTextId Id)
{
    return BuiltInProperties.at(Id);
}

void LoadMessages(const std::string& Path)
{
    (void)Path;
    MessageTexts = BuiltInMessages;
    PropertyTexts = BuiltInProperties;
    // The system's reasons and the library's are told in the interface's
    // language too.
    SetSystemReasonWords(&SystemReasonText);
    SetMessageReasonWords(&LibraryReasonText);
}

std::string ReplaceAll(const std::string& Text, const std::string& Old, const std::string& New)
{
    // An empty Old is found in every string, so this return also keeps Old.size() - 1 below from
    // wrapping around.
    if (New.find(Old) != std::string::npos)
        return Text;
    std::string Result = Text;
    size_t At = Result.find(Old);
    while (At != std::string::npos) {
        // With Old "ab" and an empty New, "aabb" becomes "ab" at position 1; stepping back one
        // character finds the new match at 0.
        Result.replace(At, Old.size(), New);
        // Nothing before the replaced span held Old, but the replacement
        // may form one together with the characters in front of it.
        At = Result.find(Old, At >= Old.size() - 1 ? At - (Old.size() - 1) : 0);
    }
    return Result;
}
