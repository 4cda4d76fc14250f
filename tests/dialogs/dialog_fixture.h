#pragma once

// What the dialog tests share: a scratch folder with files made by the test,
// a seam answering the file dialog, and the placement and help hooks reset
// after each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/defaults/library_defaults.h"
#include "platform/windowing/forms/file_dialogs.h"

class FileDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        char Pattern[] = "/tmp/quire-dialog-XXXXXX";
        Dir = mkdtemp(Pattern);
    }
    void TearDown() override
    {
        SetFileDialogSeam(nullptr);
        SetApplicationHelpHandler(nullptr);
        SetApplicationExceptionHandler(nullptr);
        DialogPlacementHook = nullptr;
        std::filesystem::remove_all(Dir);
    }
    std::string Make(const std::string& Name)
    {
        const std::string Path = Dir + "/" + Name;
        std::ofstream(Path) << "x";
        return Path;
    }
    // The seam answers every round with the next answer (the last one again
    // when they run out) and keeps what the dialog asked with.
    void Answer(std::vector<TFileDialogAnswer> Answers)
    {
        SetFileDialogSeam([this, Answers](TWinControl* Window, const TOpenFileName& Ofn) {
            Asked.push_back(Ofn);
            Windows.push_back(Window);
            const size_t Round = std::min(Asked.size() - 1, Answers.size() - 1);
            if (DuringSeam)
                DuringSeam(Window);
            return Answers[Round];
        });
    }
    static TFileDialogAnswer Choose(std::vector<std::string> Files, int32_t FilterIndex = 0)
    {
        return TFileDialogAnswer{true, std::move(Files), FilterIndex};
    }
    static TFileDialogAnswer Cancel() { return TFileDialogAnswer{}; }

    std::string Dir;
    std::vector<TOpenFileName> Asked;
    std::vector<TWinControl*> Windows;
    std::function<void(TWinControl*)> DuringSeam;
};
