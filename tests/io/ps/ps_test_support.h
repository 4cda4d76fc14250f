#pragma once

// Shared by the PostScript tests: a fixed clock, the document cut into its
// lines and pages, decoders written from the formats' definitions (ASCII85,
// PackBits) to read back what a page holds, and Ghostscript renders.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/ps/ps_writer.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace pstest {

using namespace pdftest;

// Tuesday, 5 March 2024, 07:08:09.
inline TIEPdfDateTime FixedClock() { return {2024, 3, 5, 7, 8, 9}; }

struct FixedPsClockScope {
    FixedPsClockScope() : Saved(DefPsClock) { DefPsClock = FixedClock; }
    ~FixedPsClockScope() { DefPsClock = Saved; }
    TIEPdfClockProc Saved;
};

// The document's lines without their CR LF; a line end other than CR LF
// (a lone CR or LF, or a last line without one) is a test failure.
inline std::vector<std::string> Lines(const std::string& Document)
{
    std::vector<std::string> Out;
    size_t Start = 0;
    while (Start < Document.size()) {
        const size_t End = Document.find("\r\n", Start);
        if (End == std::string::npos) {
            ADD_FAILURE() << "the document does not end with CR LF";
            break;
        }
        const std::string Line = Document.substr(Start, End - Start);
        EXPECT_EQ(Line.find_first_of("\r\n"), std::string::npos) << "a line end inside: " << Line;
        Out.push_back(Line);
        Start = End + 2;
    }
    return Out;
}

// One page's data as the document holds it: the count its %%BeginData line
// gives, and the bytes from after that line up to %%EndData.
struct PageData {
    int64_t DeclaredCount = -1;
    std::string Bytes;
};

inline std::vector<PageData> PagesData(const std::string& Document)
{
    std::vector<PageData> Pages;
    size_t At = 0;
    while ((At = Document.find("%%BeginData:", At)) != std::string::npos) {
        PageData Page;
        const size_t LineEnd = Document.find("\r\n", At);
        Page.DeclaredCount = std::stoll(Document.substr(At + 12, LineEnd - At - 12));
        const size_t End = Document.find("%%EndData\r\n", LineEnd);
        if (End == std::string::npos)
            break;
        Page.Bytes = Document.substr(LineEnd + 2, End - LineEnd - 2);
        Pages.push_back(Page);
        At = End;
    }
    return Pages;
}

// ASCII85 text up to and including its "~>" from Text[Pos]; Pos ends just
// after the marker. White space is skipped, "z" is four zero bytes.
inline std::vector<uint8_t> Ascii85Decode(const std::string& Text, size_t& Pos)
{
    std::vector<uint8_t> Out;
    uint32_t Digits[5];
    int Count = 0;
    auto Flush = [&](int N) {
        for (int I = N; I < 5; ++I)
            Digits[I] = 84;
        uint64_t Value = 0;
        for (int I = 0; I < 5; ++I)
            Value = Value * 85 + Digits[I];
        for (int I = 0; I < N - 1; ++I)
            Out.push_back(uint8_t(Value >> (24 - 8 * I)));
    };
    while (Pos < Text.size()) {
        const char C = Text[Pos++];
        if (C == '~') {
            EXPECT_EQ(Pos < Text.size() ? Text[Pos] : 0, '>');
            ++Pos;
            if (Count > 0)
                Flush(Count);
            return Out;
        }
        if (C == ' ' || C == '\r' || C == '\n' || C == '\t')
            continue;
        if (C == 'z' && Count == 0) {
            Out.insert(Out.end(), 4, 0);
            continue;
        }
        EXPECT_TRUE(C >= '!' && C <= 'u') << "not ASCII85: " << int(C);
        Digits[Count++] = uint32_t(C - '!');
        if (Count == 5) {
            Flush(5);
            Count = 0;
        }
    }
    ADD_FAILURE() << "ASCII85 text without its end marker";
    return Out;
}

// PackBits data up to its end-of-data byte 128; Pos ends after it.
inline std::vector<uint8_t> RunLengthDecode(const std::vector<uint8_t>& Data, size_t& Pos)
{
    std::vector<uint8_t> Out;
    while (Pos < Data.size()) {
        const uint8_t Head = Data[Pos++];
        if (Head == 128)
            return Out;
        if (Head < 128) {
            for (int I = 0; I <= Head && Pos < Data.size(); ++I)
                Out.push_back(Data[Pos++]);
        } else if (Pos < Data.size()) {
            Out.insert(Out.end(), size_t(257 - Head), Data[Pos++]);
        }
    }
    ADD_FAILURE() << "run-length data without their end byte";
    return Out;
}

// Renders every page of a PostScript File with Ghostscript at 72 dpi on a
// page of PaperWidth x PaperHeight points, grey or colour, and returns the
// pages as PNM. Empty when Ghostscript is not installed (the test fails
// under CI, else is skipped).
inline std::vector<Pnm> RenderPostScript(const std::string& File, int32_t PaperWidth, int32_t PaperHeight, bool Grey,
                                         const std::string& OutBase)
{
    std::vector<Pnm> Pages;
    if (!PEER_TOOLS_PRESENT("gs"))
        return Pages;
    const std::string Pattern = OutBase + "-%03d" + (Grey ? ".pgm" : ".ppm");
    const std::string Command = "gs -q -dSAFER -dNOPAUSE -dBATCH -r72 -dFIXEDMEDIA -dDEVICEWIDTHPOINTS=" +
                                std::to_string(PaperWidth) + " -dDEVICEHEIGHTPOINTS=" + std::to_string(PaperHeight) +
                                " -sDEVICE=" + (Grey ? "pgmraw" : "ppmraw") + " -o '" + Pattern + "' '" + File + "'";
    int Status = -1;
    const std::string Log = RunTool(Command, &Status);
    EXPECT_EQ(Status, 0) << Command << "\n" << Log;
    // Ghostscript reports PostScript errors on its output while still
    // exiting with 0 in some cases.
    EXPECT_EQ(Log.find("Error"), std::string::npos) << Log;
    for (int N = 1;; ++N) {
        char Name[16];
        std::snprintf(Name, sizeof Name, "-%03d", N);
        const std::string Page = OutBase + Name + (Grey ? ".pgm" : ".ppm");
        if (ReadFileText(Page).empty())
            break;
        Pages.push_back(ReadPnm(Page));
    }
    return Pages;
}

}  // namespace pstest
