#include <gtest/gtest.h>

#include <memory>

#include "controls/edits/RzEdit.h"
#include "tests/controls/edits/edit_fixture.h"

namespace {

using RzEdit = EditFixture;

TEST_F(RzEdit, ColourFollowsTheState)
{
    auto* E = Make<TRzEdit>();
    E->SetFocusColor(clYellow);
    E->SetDisabledColor(clGray);
    E->SetReadOnlyColor(clAqua);
    EXPECT_EQ(E->Color(), clWindow);
    Enter(*E);
    EXPECT_EQ(E->Color(), clYellow);
    E->SetReadOnly(true);
    EXPECT_EQ(E->Color(), clYellow);
    E->SetReadOnlyColorOnFocus(true);
    E->SetReadOnly(false);
    E->SetReadOnly(true);
    EXPECT_EQ(E->Color(), clAqua);
    Leave(*E);
    EXPECT_EQ(E->Color(), clAqua);
    E->SetReadOnly(false);
    EXPECT_EQ(E->Color(), clWindow);
    E->SetEnabled(false);
    EXPECT_EQ(E->Color(), clGray);
    E->SetEnabled(true);
    EXPECT_EQ(E->Color(), clWindow);
}

TEST_F(RzEdit, ColourSetFromOutsideBecomesTheNormalColour)
{
    auto* E = Make<TRzEdit>();
    E->SetColor(clLime);
    EXPECT_EQ(E->NormalColor(), clLime);
    EXPECT_EQ(E->FocusColor(), clLime);  // it was the normal colour: it follows
    E->SetFocusColor(clYellow);
    E->SetColor(clSilver);
    EXPECT_EQ(E->FocusColor(), clYellow);
    Enter(*E);
    Leave(*E);
    EXPECT_EQ(E->Color(), clSilver);
}

TEST_F(RzEdit, FramePaintedInItsStyleAndHotWhileFocused)
{
    auto* E = Make<TRzEdit>();
    E->SetBounds(0, 0, 80, 21);
    auto Plain = Render(*E);
    EXPECT_EQ(Plain->At(0, 0), Rgb(clBtnShadow));  // the sunken edge
    EXPECT_EQ(Plain->At(1, 1), Rgb(cl3DDkShadow));

    E->SetFrameHotTrack(true);
    EXPECT_TRUE(E->FrameVisible());
    E->SetFrameColor(clRed);
    E->SetFrameHotColor(clBlue);
    auto Idle = Render(*E);
    EXPECT_EQ(Idle->At(0, 0), Rgb(clRed));
    EXPECT_EQ(Idle->At(79, 20), Rgb(clRed));
    EXPECT_EQ(Idle->At(1, 1), Rgb(clWindow));  // one flat ring, then the colour
    Enter(*E);
    auto Hot = Render(*E);
    EXPECT_EQ(Hot->At(0, 0), Rgb(clBlue));
    EXPECT_EQ(Hot->At(1, 1), Rgb(clBlue));  // fsFlatBold: two rings
    EXPECT_EQ(Hot->At(2, 2), Rgb(clWindow));
    Leave(*E);
    E->SetFrameSides(TSides{sdBottom});
    auto Bottom = Render(*E);
    EXPECT_EQ(Bottom->At(40, 20), Rgb(clRed));
    EXPECT_EQ(Bottom->At(40, 0), Rgb(clWindow));
}

TEST_F(RzEdit, FrameControllerSettingsReachTheEdit)
{
    TRzFrameController FC(Form);
    auto* E = Make<TRzEdit>();
    E->SetFrameController(&FC);
    FC.SetFrameVisible(true);
    FC.SetFrameStyle(fsGroove);
    FC.SetFocusColor(clYellow);
    EXPECT_TRUE(E->FrameVisible());
    EXPECT_EQ(E->FrameStyle(), fsGroove);
    EXPECT_EQ(E->FocusColor(), clYellow);
    E->SetFrameControllerNotifications(TRzFrameControllerNotifications{fcpFrameColor});
    FC.SetFrameStyle(fsFlat);
    FC.SetFrameColor(clMaroon);
    EXPECT_EQ(E->FrameStyle(), fsGroove);
    EXPECT_EQ(E->FrameColor(), clMaroon);
    E->SetFrameController(nullptr);
}

TEST_F(RzEdit, EnterMovesOnWithTabOnEnter)
{
    auto* First = Make<TRzEdit>();
    auto* Second = Make<TRzEdit>();
    Second->SetTop(30);
    First->SetTabOnEnter(true);
    ShowAndSettle();
    First->SetFocus();
    Settle();
    ASSERT_TRUE(First->Focused());
    Type(*First, "ab");
    SimulateKeyDown(*First, VK_RETURN);
    EXPECT_EQ(First->Text(), "ab");
    Settle();
    EXPECT_TRUE(Second->Focused());
    // Without it, Enter stays in the edit.
    SimulateKeyDown(*Second, VK_RETURN);
    Settle();
    EXPECT_TRUE(Second->Focused());
}

}  // namespace
