#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"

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
