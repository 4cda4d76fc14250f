/*
 * Tests the string list on its own and then a list box whose items are edited through such a list.
 * Edits to Items reach the control as LB_ messages through its window procedure, where one test
 * listens in. The fixture shows a form with four items and counts clicks; clicks and keys then
 * move the selection. The last test measures tab stops and compares them with the pixels painted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/system/exceptions.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/controls/list_box.h"

namespace {

class ListBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = new TForm(nullptr);
        List = new TListBox(Form);
        List->SetParent(Form);
        List->SetBounds(0, 0, 120, 100);
        // Two items start with "A", at indexes 0 and 3, so the search by letter can be seen to
        // advance and wrap.
        for (const char* S : {"Apple", "Banana", "Cherry", "Avocado"})
            List->Items()->Add(S);
        List->OnClick = [this](TObject*) { ++Clicks; };
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override { delete Form; }

    // The window position of item I's middle.
    TPoint ItemPoint(int32_t I)
    {
        // ItemRect is relative to the client area, while simulated clicks count from the window's
        // corner, so the client origin is added.
        const TRect R = List->ItemRect(I);
        return {R.Left + 10 + List->ClientOrigin().X, (R.Top + R.Bottom) / 2 + List->ClientOrigin().Y};
    }

    TForm* Form = nullptr;
    TListBox* List = nullptr;
    int Clicks = 0;
};

TEST(StringList, EditsIndexOfTextAndBatches)
{
    TStringList L;
    int Changes = 0;
    L.OnChange = [&](TObject*) { ++Changes; };
    L.SetText("one\r\ntwo\nthree");
    EXPECT_EQ(Changes, 1);  // one batch
    EXPECT_EQ(L.Count(), 3);
    // The lookup ignores case.
    EXPECT_EQ(L.IndexOf("TWO"), 1);
    L.InsertObject(0, "zero", 7);
    EXPECT_EQ(L.Objects(0), 7);
    // After the insertion index 1 is "one". The text then ends each line with a plain line feed,
    // even where a carriage return came in.
    L.Delete(1);
    EXPECT_EQ(L.Text(), "zero\ntwo\nthree\n");
    EXPECT_THROW(L.Strings(3), EListError);
    EXPECT_THROW(L.Insert(5, "x"), EListError);
}

TEST_F(ListBoxTest, ItemsArriveAsMessagesAndKeepTheSelection)
{
    std::vector<uint32_t> Seen;
    List->WindowProc = [&](TMessage& M) {
        if (M.Msg >= LB_ADDSTRING && M.Msg <= LB_RESETCONTENT)
            Seen.push_back(M.Msg);
        // Without passing messages on, the edits would never reach the list box.
        List->WndProc(M);
    };
    List->SetItemIndex(2);
    List->Items()->Insert(0, "First");
    EXPECT_EQ(List->ItemIndex(), 3);  // still Cherry
    List->Items()->Delete(3);
    // Index 3 was the selected item itself; deleting it leaves no selection instead of choosing a
    // neighbour.
    EXPECT_EQ(List->ItemIndex(), -1);
    List->Items()->Add("End");
    List->Items()->Clear();
    EXPECT_EQ(Seen, (std::vector<uint32_t>{LB_INSERTSTRING, LB_DELETESTRING, LB_ADDSTRING, LB_RESETCONTENT}));
    EXPECT_EQ(List->Count(), 0);
    // The handler refers to the local Seen, which is gone before TearDown deletes the form.
    List->WindowProc = nullptr;
}

TEST_F(ListBoxTest, ClicksAndKeysSelect)
{
    SimulateClick(*List, ItemPoint(1).X, ItemPoint(1).Y);
    EXPECT_EQ(List->ItemIndex(), 1);
    EXPECT_EQ(Clicks, 1);
    SimulateKeyDown(*List, VK_DOWN);
    EXPECT_EQ(List->ItemIndex(), 2);
    SimulateKeyDown(*List, VK_HOME);
    EXPECT_EQ(List->ItemIndex(), 0);
    // A letter goes to the next item that starts with it.
    SimulateKeyDown(*List, 'A', {}, U'a');
    EXPECT_EQ(List->ItemIndex(), 3);
    SimulateKeyDown(*List, 'A', {}, U'a');
    EXPECT_EQ(List->ItemIndex(), 0);

    // Multiple selection without the extended mode: clicks and Space toggle.
    List->SetMultiSelect(true);
    List->SetExtendedSelect(false);
    List->ClearSelection();
    SimulateClick(*List, ItemPoint(1).X, ItemPoint(1).Y);
    SimulateClick(*List, ItemPoint(2).X, ItemPoint(2).Y);
    EXPECT_EQ(List->SelCount(), 2);
    // Space toggles the item clicked last, index 2, and so deselects it.
    SimulateKeyDown(*List, VK_SPACE, {}, U' ');
    EXPECT_FALSE(List->Selected(2));
    List->SelectAll();
    EXPECT_EQ(List->SelCount(), 4);
}

TEST_F(ListBoxTest, StandardItemsExpandTabsAtTheStops)
{
    TCanvas Measure;
    Measure.Font()->Assign(*List->Font());
    // Average letter width; adding 26, half of 52, rounds to the nearest pixel.
    const int32_t Unit = (Measure.TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
    std::vector<int32_t> Stops = {40};
    // One stop repeats: the second tab lands two stops in.
    EXPECT_EQ(TabbedTextWidth(Measure, "a\t\tb", Stops, 40), 80 + Measure.TextWidth("b"));
    EXPECT_EQ(TabbedTextWidth(Measure, "abc", {}, 40), Measure.TextWidth("abc"));

    List->Items()->Clear();
    List->Items()->Add("x\tMMMM");
    List->SetTabStops({40});  // dialog units: 10 average characters
    TBitmap B;
    B.SetPixelFormat(pf24bit);
    B.SetSize(List->Width(), List->Height());
    List->PaintTo(*B.Canvas(), 0, 0);
    const int32_t Expected = List->ClientOrigin().X + 10 * Unit;
    int32_t FirstInk = -1;
    const TRect R = List->ItemRect(0);
    // Starting 3 pixels early catches text painted before the stop. The search ends at the first
    // column with ink, and 2 pixels of slack allow for blank space at the glyph's left.
    for (int32_t X = Expected - 3; X < Expected + 6 && FirstInk < 0; ++X)
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            if (B.Canvas()->Pixels(X, Y + List->ClientOrigin().Y) == ColorToRGB(clWindowText))
                FirstInk = X;
    EXPECT_GE(FirstInk, Expected);
    EXPECT_LE(FirstInk, Expected + 2);
}

}  // namespace
