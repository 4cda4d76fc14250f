// Ctrl+F and Ctrl+G open the platform's font and colour choosers by default
// (answered here through their seams) and apply the choice to the selection
// and the current format only when accepted.
#include "platform/windowing/forms/color_dialog.h"
#include "platform/windowing/forms/font_dialog.h"
#include "tests/views/text/text_test_support.h"

namespace {

// Checks what the Ctrl+F and Ctrl+G keys do to the editor, with lambdas answering in place of the
// two choosers. Each test loads "abcd", selects part or all of it, presses the keys, and then
// reads the formats of the characters and the number of format records. The lambdas are installed
// through free functions rather than on the editor, and they hold references to a test's locals,
// so the teardown must remove them before the next test runs.
class TextDialogsTest : public TextControlTest {
protected:
    void TearDown() override
    {
        SetFontDialogSeam(nullptr);
        SetColorDialogSeam(nullptr);
        TextControlTest::TearDown();
    }
};

TEST_F(TextDialogsTest, CtrlFAppliesTheChosenFontToTheSelectionOnlyWhenAccepted)
{
    Load("abcd");
    Edit->SetSelection(1, 3);
    // The refused pass comes first because both passes share one editor: anything it left behind
    // would show up in what the accepted pass is offered.
    for (bool Accept : {false, true}) {
        TFont Offered;
        // The lambda alters the font even when it returns false, so the refused pass proves that
        // the return value alone decides.
        SetFontDialogSeam([&](TFont& F) {
            Offered.Assign(F);
            F.SetName("Liberation Serif");
            F.SetHeight(-22);
            F.SetStyle(TFontStyles{fsBold, fsItalic});
            F.SetColor(0x0000C0);
            return Accept;
        });
        Key('F', {ssCtrl});
        // The chooser starts at the current format.
        EXPECT_EQ(Offered.Name(), "Liberation Sans");
        EXPECT_EQ(Offered.Height(), -14);
        EXPECT_EQ(Offered.Style().Mask(), 0u);
        if (!Accept) {
            // One record means all four characters still share the format they were loaded with.
            EXPECT_EQ(Edit->Formats().size(), 1u);
            EXPECT_EQ(Edit->CurrentFormat().FontHeight, -14);
            continue;
        }
        for (int32_t I = 0; I < 4; ++I) {
            const bool Selected = I >= 1 && I < 3;
            EXPECT_EQ(Edit->CharFormat(I).FontName, Selected ? "Liberation Serif" : "Liberation Sans") << I;
            EXPECT_EQ(Edit->CharFormat(I).FontHeight, Selected ? -22 : -14) << I;
            // 3 is bold (1) plus italic (2).
            EXPECT_EQ(Edit->CharFormat(I).FontStyle, Selected ? 3 : 0) << I;
            EXPECT_EQ(Edit->CharFormat(I).FontColor, Selected ? TColor(0x0000C0) : Edit->DefaultFont()->Color()) << I;
        }
        EXPECT_EQ(Edit->CurrentFormat().FontName, "Liberation Serif");
        EXPECT_EQ(Edit->CurrentFormat().FontHeight, -22);
    }
}

TEST_F(TextDialogsTest, CtrlGAppliesTheChosenBackgroundToTheSelectionOnlyWhenAccepted)
{
    Load("abcd");
    Edit->SetSelection(0, 2);
    for (bool Accept : {false, true}) {
        TColor Offered = clNone;
        SetColorDialogSeam([&](TColor& C) {
            Offered = C;
            C = 0x00FF00;
            return Accept;
        });
        Key('G', {ssCtrl});
        // The chooser starts at the current text background colour.
        EXPECT_EQ(Offered, Edit->TextBrush()->Color());
        if (!Accept) {
            EXPECT_EQ(Edit->Formats().size(), 1u);
            continue;
        }
        for (int32_t I = 0; I < 4; ++I) {
            const bool Selected = I < 2;
            EXPECT_EQ(Edit->CharFormat(I).BackColor, Selected ? TColor(0x00FF00) : Edit->TextBrush()->Color()) << I;
            // Accepting a colour also switches the background from clear to solid, for the
            // selected characters only.
            EXPECT_EQ(Edit->CharFormat(I).BackStyle, Selected ? bsSolid : bsClear) << I;
        }
        EXPECT_EQ(Edit->CurrentFormat().BackColor, TColor(0x00FF00));
    }
}

TEST_F(TextDialogsTest, UniformFormatOpensNeitherChooser)
{
    Load("abcd");
    Edit->SetSelection(0, 4);
    Edit->SetUniformFormat(true);
    int Opened = 0;
    // The comma expression counts the call and then accepts, so a chooser opened by either key
    // makes Opened non-zero.
    SetFontDialogSeam([&](TFont&) { return ++Opened, true; });
    SetColorDialogSeam([&](TColor&) { return ++Opened, true; });
    Key('F', {ssCtrl});
    Key('G', {ssCtrl});
    EXPECT_EQ(Opened, 0);
    EXPECT_EQ(Edit->Formats().size(), 1u);
}

}  // namespace
