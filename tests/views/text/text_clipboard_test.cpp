// Copy, cut and paste through the platform clipboard: plain text and the
// private block of formatted text, both ways; hostile blocks refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/windowing/input/clipboard_formats.h"
#include "platform/windowing/input/clipboard_text.h"
#include "tests/peer_tools.h"
#include "tests/views/text/text_test_support.h"

TEST_F(TextControlTest, CopyPutsPlainTextAndTheFormattedBlock)
{
    Load("ab\ncd");
    Edit->SetSelection(1, 4);
    Key('C', {ssCtrl});
    EXPECT_EQ(ClipboardText(), "b\nc");
    const auto Block = GetClipboardBlock(IETextMemoClipboardFormat());
    ASSERT_TRUE(Block);
    EXPECT_EQ(Block->size(), 3u * 281u + 1u);
    EXPECT_EQ(Text(), "ab\ncd");  // copy changes nothing
}

TEST_F(TextControlTest, EmptySelectionCopiesNothing)
{
    SetClipboardText("kept");
    Load("abc");
    Key('C', {ssCtrl});
    EXPECT_EQ(ClipboardText(), "kept");
}

TEST_F(TextControlTest, CutAndPasteCarryTheFormatsToAnotherEditor)
{
    Load("one TWO three");
    Edit->SetSelection(4, 7);
    Key('B', {ssCtrl});
    Key('X', {ssCtrl});
    EXPECT_EQ(Text(), "one  three");

    auto* Other = new TIETextControl(Form);
    Other->SetParent(Form);
    Other->SetBounds(0, 220, 300, 60);
    Other->SetText("[]");
    Other->SetCaretPos(1);
    uint16_t V = 'V';
    Other->KeyDown(V, {ssCtrl});
    EXPECT_EQ(Other->TextUtf8(), "[TWO]");
    for (int32_t I = 0; I < Other->Length(); ++I)
        EXPECT_EQ((Other->CharFormat(I).FontStyle & 1) != 0, I >= 1 && I <= 3) << I;
    EXPECT_EQ(Other->CaretPos(), 4);
}

TEST_F(TextControlTest, PlainTextPastesWithTheCurrentFormatAndWithoutCarriageReturns)
{
    SetClipboardText("x\r\ny");
    Load("ab");
    Edit->SetCaretPos(1);
    Edit->CurrentFormat().FontStyle = 0x04;
    Key('V', {ssCtrl});
    EXPECT_EQ(Text(), "ax\nyb");
    EXPECT_EQ(Edit->CharFormat(1).FontStyle, 0x04);
    EXPECT_EQ(Edit->CharFormat(0).FontStyle, 0);
}

TEST_F(TextControlTest, MalformedPrivateBlockFallsBackToThePlainText)
{
    std::string Bad = BuildTextMemoBlock(U"evil", {TIECharFormat{}, TIECharFormat{}, TIECharFormat{}, TIECharFormat{}});
    Bad.resize(Bad.size() - 10);
    ASSERT_TRUE(SetClipboardBlocks({{CF_TEXT, "safe"}, {IETextMemoClipboardFormat(), Bad}}));
    Load("");
    Key('V', {ssCtrl});
    EXPECT_EQ(Text(), "safe");
    ASSERT_EQ(Edit->Formats().size(), 1u);
    EXPECT_EQ(Edit->Formats()[0].RefCount, 4);
}

TEST_F(TextControlTest, EmptyClipboardPastesNothingAndKeepsTheSelection)
{
    ASSERT_TRUE(SetClipboardBlocks({}));
    Load("abc");
    Edit->SetSelection(0, 2);
    Key('V', {ssCtrl});
    EXPECT_EQ(Text(), "abc");
    EXPECT_TRUE(Edit->HasSelection());
}

TEST(ClipboardFormats, NamesRegisterOnceWithoutRegardToCase)
{
    const uint32_t A = RegisterClipboardFormat("Quire Test Format");
    EXPECT_GE(A, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("QUIRE TEST FORMAT"), A);
    EXPECT_NE(RegisterClipboardFormat("Quire Other Format"), A);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(ClipboardFormatMimeType(IETextMemoClipboardFormat()), "application/x-vevuziz-textmemo");
}

// Under a real X server another program sees both formats among the
// clipboard's targets, and text it puts there pastes into the editor. The
// test runs itself again under xvfb-run; it is skipped where either tool
// is missing.
TEST(TextClipboardX11, OtherProgramsSeeAndFeedTheClipboard)
{
    if (std::getenv("QUIRE_TEXT_X11_CHILD") == nullptr) {
        REQUIRE_PEER_TOOL("xvfb-run", "xclip");
        int Status = -1;
        const std::string Out = peer::RunTool(
            // libxkbcommon-x11 hands strndup key names that end at their
            // length, not at a NUL, which strict string checks read past.
            // The child runs this one test whatever shard its parent is.
            // The free display is looked for from a number of this
            // process's own: two programs that look from the same one at
            // once may both take it.
            "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "
            "ASAN_OPTIONS=\"$ASAN_OPTIONS:strict_string_checks=0\" "
            "QUIRE_TEXT_X11_CHILD=1 QT_QPA_PLATFORM=xcb xvfb-run -a -n " + std::to_string(100 + getpid() % 5000) + " /proc/" + std::to_string(getpid()) +
                "/exe --gtest_filter=TextClipboardX11.OtherProgramsSeeAndFeedTheClipboard",
            &Status);
        EXPECT_EQ(Status, 0) << Out;
        EXPECT_NE(Out.find("[  PASSED  ] 1 test."), std::string::npos) << Out;
        return;
    }
    TForm Form(nullptr);
    auto* Edit = new TIETextControl(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(0, 0, 200, 100);
    Edit->SetText("shared text");
    Edit->SetSelection(0, 6);
    uint16_t C = 'C';
    Edit->KeyDown(C, {ssCtrl});
    // xclip asks this process for the targets: answer while it waits.
    std::string Targets;
    std::thread Ask([&] { Targets = peer::RunCapture("xclip -selection clipboard -t TARGETS -o 2>&1"); });
    for (int I = 0; I < 500 && Targets.empty(); ++I) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Ask.join();
    EXPECT_NE(Targets.find("application/x-vevuziz-textmemo"), std::string::npos) << Targets;
    EXPECT_NE(Targets.find("UTF8_STRING"), std::string::npos) << Targets;

    ASSERT_TRUE(peer::RunQuiet("printf 'from xclip' | xclip -selection clipboard -i"));
    for (int I = 0; I < 50 && ClipboardText() != "from xclip"; ++I) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Edit->SetText("");
    uint16_t V = 'V';
    Edit->KeyDown(V, {ssCtrl});
    EXPECT_EQ(Edit->TextUtf8(), "from xclip");
}
