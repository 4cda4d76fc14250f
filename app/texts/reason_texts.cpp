/*
 * Finds the Chinese words for three kinds of reason: a picture's by its enum value, the system's
 * by error number, the library's by message text. The last two scan small tables from the top and
 * return an empty string on a miss, which tells the caller to keep the original wording. A
 * picture's reason has no such miss.
 */
#include "app/texts/reason_texts.h"

#include <cerrno>

#include "io/pdf/pdf_document.h"

namespace {

struct TErrnoWords {
    int Errno;
    const char* Words;
};

// The errors a user meets while adding, previewing and saving, worded so
// that the user knows what to change.
constexpr TErrnoWords ErrnoWords[] = {
    {EPERM, "不允许该操作"},
    {ENOENT, "文件或文件夹不存在"},
    {EIO, "读写设备时出错"},
    {ENXIO, "设备不存在"},
    {ENOMEM, "内存不足"},
    {EACCES, "没有访问权限"},
    {EBUSY, "设备或资源正忙"},
    {EEXIST, "文件已存在"},
    {EXDEV, "不能在不同的文件系统之间移动文件"},
    {ENODEV, "设备不存在"},
    {ENOTDIR, "路径中有一项不是文件夹"},
    {EISDIR, "这是一个文件夹"},
    {EINVAL, "参数无效"},
    {ENFILE, "系统打开的文件太多"},
    {EMFILE, "打开的文件太多"},
    {ETXTBSY, "文件正被一个程序使用"},
    {EFBIG, "文件太大"},
    {ENOSPC, "磁盘空间不足"},
    {EROFS, "文件系统是只读的"},
    {EMLINK, "链接太多"},
    {ENAMETOOLONG, "文件名太长"},
    {ENOTEMPTY, "文件夹不是空的"},
    {ELOOP, "符号链接的层数太多"},
    {EOVERFLOW, "数值超出范围"},
    {ESTALE, "网络文件已失效，请重新打开文件夹"},
    {EDQUOT, "超出磁盘配额"},
    {ETIMEDOUT, "操作超时"},
    {EAGAIN, "资源暂时不可用，请稍后再试"},
};

struct TMessageWords {
    const char* Message;
    const char* Words;
};

// The library's reasons that can end a conversion whatever its pictures.
constexpr TMessageWords MessageWords[] = {
    {PdfTooLargeText, "PDF 文档太大，超出了交叉引用表能记录的范围（约 10 GB），请分成几个文档转换，或选择 JPEG 压缩"},
    {PdfUnconvertibleText, "图片无法转换为 PDF 页面"},
};

}  // namespace

const std::string& PictureReasonText(TPictureReason Reason)
{
    // Static, because the function returns references that must outlive the call.
    static const std::string Empty = "文件是空的（0 字节）";
    static const std::string Unreadable = "无法读取：不是图片，或图片已损坏";
    static const std::string Unsupported = "无法读取：不支持这种图片的像素格式或压缩方式";
    static const std::string DrawingLimit = "无法绘制：图形过于复杂，超出了绘制的时间或内存限制";
    switch (Reason) {
    case TPictureReason::EmptyFile:
        return Empty;
    case TPictureReason::UnsupportedPixelFormat:
        return Unsupported;
    case TPictureReason::DrawingLimit:
        return DrawingLimit;
    case TPictureReason::Unreadable:
        // Leaves the switch for the final return, so a value outside the enum gets the Unreadable
        // text too.
        break;
    }
    return Unreadable;
}

std::string SystemReasonText(int Errno)
{
    // The first match wins, so a second row for the same number would never be reached. Zero
    // matches no row, since errno constants are positive.
    for (const TErrnoWords& Entry : ErrnoWords)
        if (Entry.Errno == Errno)
            return Entry.Words;
    return std::string();
}

std::string LibraryReasonText(const std::string& Message)
{
    // This compares contents, not pointers, and needs the whole message to be equal: one with a
    // file name in front finds no words.
    for (const TMessageWords& Entry : MessageWords)
        if (Message == Entry.Message)
            return Entry.Words;
    return std::string();
}
