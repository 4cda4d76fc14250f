#pragma once

// Running the command-line tools the tests and benchmarks compare against
// (ImageMagick, cjpeg/djpeg, qpdf, poppler, transicc, tiffcp, ...) and
// handing files to them and back.

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/system/files.h"

namespace peer {

using Bytes = std::vector<uint8_t>;

// Whether Name is a command the shell finds. Two other kinds of peer are
// named alike: "python3:Module" (a module Debian's interpreter imports; a
// python3 earlier on PATH may be another) and "font:Name" (a font
// fontconfig lists).
inline bool HaveTool(const std::string& Name)
{
    std::string Command = "command -v " + Name;
    if (Name.rfind("python3:", 0) == 0)
        Command = "/usr/bin/python3 -c 'import " + Name.substr(8) + "'";
    else if (Name.rfind("font:", 0) == 0)
        Command = "fc-list | grep -q '" + Name.substr(5) + "'";
    return std::system(("(" + Command + ") >/dev/null 2>&1").c_str()) == 0;
}

// Whether this is a CI run (CI=true), where a check whose peer tool is
// missing fails instead of being skipped.
inline bool UnderCi()
{
    const char* Ci = std::getenv("CI");
    return Ci && std::string(Ci) == "true";
}

// The tools of Names the shell does not find, separated by ", "; empty when
// every one is there.
inline std::string MissingTools(std::initializer_list<std::string> Names)
{
    std::string Missing;
    for (const std::string& Name : Names)
        if (!HaveTool(Name))
            Missing += (Missing.empty() ? "" : ", ") + Name;
    return Missing;
}

inline std::string MissingToolsMessage(const std::string& Missing)
{
    return "peer tool missing: " + Missing + " (scripts/install-deps installs the tools the tests call)";
}

}  // namespace peer

// A check that needs peer tools: when one of them is missing it fails under
// CI and is skipped elsewhere, naming the tools, and the calling function
// (a test body, SetUp or a helper returning void) returns. Used as a
// statement: REQUIRE_PEER_TOOL("qpdf", "pdfimages");
#define REQUIRE_PEER_TOOL(...)                                                                     \
    if (const std::string QuireMissingTools = ::peer::MissingTools({__VA_ARGS__});                 \
        QuireMissingTools.empty()) {                                                               \
    } else if (::peer::UnderCi())                                                                  \
        GTEST_FAIL() << ::peer::MissingToolsMessage(QuireMissingTools);                            \
    else                                                                                           \
        GTEST_SKIP() << ::peer::MissingToolsMessage(QuireMissingTools)

// The same as an expression for helpers that return a value: records the
// failure or skip and is false when a tool is missing. The caller's test
// should stop then (GTEST_SKIP'd or failed tests report it either way).
#define PEER_TOOLS_PRESENT(...)                                 \
    ([&] {                                                      \
        bool QuirePresent = false;                              \
        [&] {                                                   \
            REQUIRE_PEER_TOOL(__VA_ARGS__);                     \
            QuirePresent = true;                                \
        }();                                                    \
        return QuirePresent;                                    \
    }())

namespace peer {

// Command with ImageMagick's temporary files sent to this process's own
// scratch folder, removed when it ends: ImageMagick leaves a link behind
// for every SVG it reads through a delegate, which would otherwise pile up
// in the temporary folder every user shares.
inline std::string InOwnTemporaryFolder(const std::string& Command)
{
    struct TFolder {
        std::string Path;
        TFolder()
        {
            std::string Template = TemporaryDirectory() + "quire-peer-XXXXXX";
            if (mkdtemp(Template.data()) != nullptr)
                Path = Template;
        }
        ~TFolder()
        {
            std::error_code Ignored;
            if (!Path.empty())
                std::filesystem::remove_all(Path, Ignored);
        }
    };
    static const TFolder Folder;
    return Folder.Path.empty()
               ? Command
               : "MAGICK_TEMPORARY_PATH='" + Folder.Path + "'; export MAGICK_TEMPORARY_PATH; " + Command;
}

// Runs Command with its output and errors discarded; true when it exits with
// status 0.
inline bool RunQuiet(const std::string& Command)
{
    const int Status = std::system((InOwnTemporaryFolder(Command) + " >/dev/null 2>&1").c_str());
    return Status != -1 && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Runs Command and returns its standard output byte for byte. Status, when
// given, receives the exit status, -1 when the command could not be started
// or did not exit normally.
inline std::string RunCapture(const std::string& Command, int* Status = nullptr)
{
    std::string Out;
    if (Status)
        *Status = -1;
    FILE* Pipe = popen(InOwnTemporaryFolder(Command).c_str(), "r");
    if (!Pipe)
        return Out;
    char Buffer[65536];
    size_t N;
    while ((N = fread(Buffer, 1, sizeof Buffer, Pipe)) > 0)
        Out.append(Buffer, N);
    const int Result = pclose(Pipe);
    if (Status)
        *Status = Result != -1 && WIFEXITED(Result) ? WEXITSTATUS(Result) : -1;
    return Out;
}

inline Bytes RunCaptureBytes(const std::string& Command, int* Status = nullptr)
{
    const std::string Out = RunCapture(Command, Status);
    return Bytes(Out.begin(), Out.end());
}

// The same with standard error mixed in: all a tool says, for its verdicts
// and for failure messages.
inline std::string RunTool(const std::string& Command, int* Status = nullptr)
{
    return RunCapture(Command + " 2>&1", Status);
}

// A whole file; empty when it cannot be read.
inline std::string ReadFileText(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

inline Bytes ReadFileBytes(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Writes a whole file; false when it could not be written.
inline bool WriteFileBytes(const std::string& Name, const void* Data, size_t Size)
{
    std::ofstream Out(Name, std::ios::binary);
    Out.write(static_cast<const char*>(Data), std::streamsize(Size));
    Out.close();
    return bool(Out);
}

inline bool WriteFileBytes(const std::string& Name, const Bytes& Data)
{
    return WriteFileBytes(Name, Data.data(), Data.size());
}

inline bool WriteFileBytes(const std::string& Name, const std::string& Data)
{
    return WriteFileBytes(Name, Data.data(), Data.size());
}

// Binary PPM of an ie24RGB bitmap, or PGM of an ie8g one; false when the
// file could not be written.
inline bool WritePnm(TIEBitmap& B, const std::string& File)
{
    const bool Grey = B.GetPixelFormat() == ie8g;
    std::ofstream Out(File, std::ios::binary);
    Out << (Grey ? "P5\n" : "P6\n") << B.GetWidth() << ' ' << B.GetHeight() << "\n255\n";
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < B.GetWidth(); ++X) {
            if (Grey)
                Out.put(char(Row[X]));
            else
                Out.put(char(Row[X * 3 + 2])).put(char(Row[X * 3 + 1])).put(char(Row[X * 3]));
        }
    }
    Out.close();
    return bool(Out);
}

}  // namespace peer
