/*
 * Trims, changes case, copies, searches and classifies text byte by byte, and takes file names
 * apart. Each function returns a new value and leaves its argument unchanged. The URL test and the
 * extension functions share the ASCII lower-casing, and the W variants forward to the plain
 * functions.
 */
#include "core/util/text_helpers.h"

#include <algorithm>

#include "platform/system/files.h"

std::string IETrim(const std::string& S)
{
    size_t begin = 0;
    size_t end = S.size();
    // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
    // and would be trimmed as blanks.
    while (begin < end && static_cast<unsigned char>(S[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(S[end - 1]) <= ' ')
        --end;
    return S.substr(begin, end - begin);
}

std::string IEUpperCase(const std::string& S)
{
    std::string r = S;
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return r;
}

std::string IELowerCase(const std::string& S)
{
    std::string r = S;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return r;
}

std::string IECopy(const std::string& S, int32_t Index, int32_t Count)
{
    if (Count < 1)
        return {};
    const int64_t start = std::max<int32_t>(Index, 1) - 1;
    if (start >= int64_t(S.size()))
        return {};
    // Count is at least 1 here, so the cast cannot turn a negative into a huge length; substr
    // stops at the end of S. Index 3, Count 2 on "abcdef" gives "cd".
    return S.substr(size_t(start), size_t(Count));
}

int32_t IEPos(const std::string& SubStr, const std::string& S)
{
    if (SubStr.empty())
        return 0;
    const size_t p = S.find(SubStr);
    // The position counts bytes, not characters, so a two-byte UTF-8 letter before the match moves
    // it by 2.
    return p == std::string::npos ? 0 : int32_t(p + 1);
}

int32_t UrlKind(const std::string& S)
{
    const std::string lower = IELowerCase(S);
    if (lower.starts_with("http://"))
        return 1;
    if (lower.starts_with("https://"))
        return 2;
    if (lower.starts_with("ftp://"))
        return 3;
    return 0;
}

int32_t IsUrlW(const std::string& S)
{
    return UrlKind(S);
}

std::string ExtractFileExtLower(const std::string& Name, bool WithDot)
{
    std::string ext = IELowerCase(ExtractFileExt(Name));
    if (!WithDot && !ext.empty())
        ext.erase(0, 1);
    return ext;
}

std::string ExtractFileExtLower2(const std::string& Name, bool WithDot)
{
    return ExtractFileExtLower(Name, WithDot);
}

std::string ExtractFileExtLowerW(const std::string& Name, bool WithDot)
{
    return ExtractFileExtLower(Name, WithDot);
}

std::string ExtractFilePathW(const std::string& Name)
{
    return ExtractFilePath(Name);
}

std::string ExtractFileNameW(const std::string& Name)
{
    return ExtractFileName(Name);
}
