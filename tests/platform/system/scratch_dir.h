#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system/files.h"

// A fresh directory for one test, removed with everything in it afterwards.
// Path() ends with '/'.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string Template = TemporaryDirectory() + "quire-test-XXXXXX";
        if (mkdtemp(Template.data()) != nullptr)
            FPath = Template + "/";
    }
    ~ScratchDir()
    {
        std::error_code Ignored;
        if (!FPath.empty())
            std::filesystem::remove_all(FPath, Ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + Name; }

private:
    std::string FPath;
};

// Whether Name is Dir + Prefix + "-" + eight upper-case hexadecimal digits +
// ".tmp", the pattern of the library's temporary file names.
inline bool IsTempFileName(const std::string& Name, const std::string& Dir, const std::string& Prefix)
{
    const std::string Head = Dir + Prefix + "-";
    if (Name.size() != Head.size() + 12 || Name.compare(0, Head.size(), Head) != 0 ||
        Name.compare(Name.size() - 4, 4, ".tmp") != 0)
        return false;
    for (size_t i = Head.size(); i < Head.size() + 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(Name[i])) || std::islower(static_cast<unsigned char>(Name[i])))
            return false;
    return true;
}
