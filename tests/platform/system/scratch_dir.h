#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system/files.h"

// A folder made afresh under the temporary folder, named Stem and six
// random characters (mkdtemp: never a name an earlier run, perhaps another
// user's, left behind), without a trailing '/'; empty when none could be
// made. The caller removes it.
inline std::string MakeScratchFolder(const std::string& Stem = "quire-test")
{
    std::string Template = TemporaryDirectory() + Stem + "-XXXXXX";
    return mkdtemp(Template.data()) != nullptr ? Template : std::string();
}

// A fresh directory for one test, removed with everything in it afterwards.
// Path() ends with '/'.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& Stem = "quire-test")
    {
        if (const std::string Folder = MakeScratchFolder(Stem); !Folder.empty())
            FPath = Folder + "/";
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

// Leaf's path in a folder of this process's own, made on first use and
// removed with what it holds when the process ends.
inline std::string ProcessScratchFile(const std::string& Leaf)
{
    static const ::ScratchDir Folder;
    return Folder / Leaf;
}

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
