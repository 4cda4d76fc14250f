/*
 * Exercises the plain and the tabbed list box: group headers, tab stops, scroll extent, cells,
 * search by typing, colours, frame and item hints. Lists come from the fixture, and Filled gives
 * them a size and lines before a test changes properties. Painting is checked by rendering a list
 * and reading pixels, so tests choose colours that tell text, header and background apart, and add
 * the client origin to turn item positions into surface positions. The search test takes its time
 * from a clock it moves itself, so pauses between keys are exact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/lists/RzLstBox.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/message_beep.h"
#include "tests/controls/common/control_fixture.h"

namespace {

using RzListBox = ControlFixture;

// A clock the test moves by hand.
class ManualClock {
public:
    // The installed clock reads Now through this object, so the object must stay alive and in
    // place while keys are typed. The destructor puts the earlier clock back, or later searches
    // would call into a dead object.
    ManualClock() { Previous = SetSearchClock([this] { return Now; }); }
    ~ManualClock() { SetSearchClock(Previous); }
    uint64_t Now = 1000000;

private:
    TSearchClock Previous;
};

// Returning the caller's own type lets a test go on to call members of the tabbed or counting list
// without a cast.
template <typename T>
T* Filled(T* List, const std::vector<std::string>& Lines)
{
    List->SetBounds(10, 10, 200, 120);
    for (const std::string& S : Lines)
        List->Items()->Add(S);
    return List;
}

// Sends key code 0 with the character, so only the character can drive the list. Tests of arrows,
// Escape and Space pass a real key code as well.
void Type(TControl& C, char32_t Ch)
{
    SimulateKeyDown(C, 0, {}, Ch);
}

// The row of item I in window coordinates, its middle line.
int32_t RowY(TRzCustomListBox& L, int32_t I)
{
    // ItemRect counts from the client area while rendered surfaces and mouse positions count from
    // the window, hence the added client origin.
    const TRect R = L.ItemRect(I);
    return (R.Top + R.Bottom) / 2 + L.ClientOrigin().Y;
}

TEST_F(RzListBox, NewListsHaveTheDocumentedDefaults)
{
    auto* L = Make<TRzListBox>();
    EXPECT_TRUE(L->ShowItemHints());
    EXPECT_EQ(L->GroupPrefix(), "//");
    EXPECT_EQ(L->GroupColor(), clInactiveCaptionText);
    EXPECT_TRUE(L->GroupFont()->Style().Contains(fsBold));
    EXPECT_EQ(L->GroupFont()->Color(), clHighlight);
    EXPECT_EQ(L->FrameStyle(), fsFlat);
    EXPECT_EQ(L->FrameHotStyle(), fsFlatBold);
    auto* T = Make<TRzTabbedListBox>();
    EXPECT_FALSE(T->ShowItemHints());
    EXPECT_EQ(T->TabStopsMode(), tsmManual);
}

TEST_F(RzListBox, HeaderLinesFollowThePrefix)
{
    auto* L = Filled(Make<TRzListBox>(), {"//File", "Name\tx.png"});
    L->SetShowGroups(true);
    // Turning groups on switches the list to owner drawing with one fixed row height, taken from
    // the list's own font and not from the group font.
    EXPECT_EQ(L->Style(), lbOwnerDrawFixed);
    EXPECT_EQ(L->ItemHeight(), FontLineHeight(*L->Font()));
    // A plain fill lets one pixel stand for the whole bar, and clearing the selection keeps the
    // highlight colour off the rows.
    L->SetUseGradients(false);
    L->SetGroupColor(clYellow);
    L->GroupFont()->SetColor(clRed);
    L->SetItemIndex(-1);

    auto Header = Render(*L);
    const int32_t Y0 = RowY(*L, 0);
    // X 150 lies to the right of the short text "File", so the pixel shows the bar and not a
    // letter.
    EXPECT_EQ(Header->At(150, Y0), Rgb(clYellow));
    // The header reads "File": the prefix is not drawn.
    TCanvas Measure;
    Measure.Font()->Assign(*L->GroupFont());
    // The ink box can differ a little from the measured width, because letters need not fill their
    // cells, hence the 2 pixels of leeway.
    const TRect Ink = BoxOf(*Header, clRed);
    EXPECT_NEAR(Ink.Width(), Measure.TextWidth("File"), 2);
    EXPECT_TRUE(L->ItemIsHeader(0));
    // GroupNumber counts headers from 0 and gives -1 for an ordinary item, while FindGroupHeader
    // gives the item index of the header above.
    EXPECT_EQ(L->GroupNumber(0), 0);
    EXPECT_EQ(L->FindGroupHeader(1), 0);
    EXPECT_EQ(L->GroupNumber(1), -1);

    // Headers are recognised from the current prefix and not marked when added: the same "//File"
    // line turns ordinary, is painted on the window colour, and leaves item 1 without a header.
    L->SetGroupPrefix("##");
    EXPECT_FALSE(L->ItemIsHeader(0));
    EXPECT_EQ(Render(*L)->At(150, Y0), Rgb(clWindow));
    EXPECT_EQ(L->FindGroupHeader(1), -1);

    L->SetGroupPrefix("");
    EXPECT_TRUE(L->ItemIsHeader(0));
    EXPECT_TRUE(L->ItemIsHeader(1));
    EXPECT_EQ(L->GroupNumber(1), 1);
}

TEST_F(RzListBox, GradientHeadersRunFromTheGroupColourToTheListColour)
{
    auto* L = Filled(Make<TRzListBox>(), {"//Group"});
    L->SetShowGroups(true);
    L->SetGroupColor(clBlue);
    L->SetColor(clWhite);
    L->SetItemIndex(-1);
    auto S = Render(*L);
    // Vertical bands: blue at the left edge, the list's white at the right.
    const TRect R = L->ItemRect(0);
    // Bottom is exclusive, so R.Bottom - 1 is the item's last pixel row.
    const int32_t Y = R.Bottom - 1 + L->ClientOrigin().Y;
    const TColor Left = S->At(L->ClientOrigin().X, Y);
    const TColor Right = S->At(L->ClientOrigin().X + R.Right - 1, Y);
    EXPECT_EQ(Left, Rgb(clBlue));
    // Blue has no red and white has 255, so the red part alone tells how far the blend has come.
    // The last band need not be pure white.
    EXPECT_GT(GetRValue(Right), 240);
}

TEST_F(RzListBox, OneTabStopPlacesTheValueColumnInAverageCharacterWidths)
{
    auto* L = Filled(Make<TRzTabbedListBox>(), {"Size\tMMMM"});
    L->SetShowGroups(true);
    // Stops are held in average character widths, not pixels: 28 units of 6 pixels put the value
    // column at 168.
    L->TabStops()->Add(28);
    EXPECT_EQ(L->DialogUnit(), FontAverageCharWidth(*L->Font()));
    EXPECT_EQ(L->DialogUnit(), 6);  // the default font
    ASSERT_EQ(L->TabStopArray().size(), 1u);
    EXPECT_EQ(L->TabStopArray()[0], 168);

    L->Font()->SetColor(clRed);
    L->SetItemIndex(-1);
    auto S = Render(*L);
    const TRect Ink = BoxOf(*S, clRed);
    // "Size" from 2 pixels in; "MMMM" from the stop on.
    EXPECT_GE(Ink.Right - 1, L->ClientOrigin().X + 168);
    int32_t ValueStart = -1;
    // Starts 60 pixels in, beyond the ink of "Size", and goes column by column, so the first red
    // pixel found is the left edge of "MMMM". One pixel of leeway allows for the blank space
    // before the letter.
    for (int32_t X = L->ClientOrigin().X + 60; X < S->Bitmap.Width() && ValueStart < 0; ++X)
        for (int32_t Y = Ink.Top; Y < Ink.Bottom; ++Y)
            if (S->At(X, Y) == Rgb(clRed)) {
                ValueStart = X;
                break;
            }
    EXPECT_GE(ValueStart - L->ClientOrigin().X, 168);
    EXPECT_LE(ValueStart - L->ClientOrigin().X, 169);
}

TEST_F(RzListBox, AutomaticStopsFitTheWidestLabel)
{
    auto* L = Filled(Make<TRzTabbedListBox>(), {"a\t1", "abcdefghij\t2"});
    L->SetTabStopsMode(tsmAutomatic);
    TCanvas Measure;
    Measure.Font()->Assign(*L->Font());
    ASSERT_EQ(L->TabStops()->Count(), 1);
    // The division drops the remainder before 4 units are added. A 63-pixel label with a unit of 6
    // would give 10 + 4 = 14, a stop at pixel 84.
    EXPECT_EQ(L->TabStops()->Items(0), Measure.TextWidth("abcdefghij") / L->DialogUnit() + 4);

    // A header's head is measured in the group font without its prefix.
    L->Items()->Add("//abcdefghijklmnopqrst\tx");
    // Adding the line is enough to move the stop; no call to work it out again is needed in
    // automatic mode.
    Measure.Font()->Assign(*L->GroupFont());
    EXPECT_EQ(L->TabStops()->Items(0), Measure.TextWidth("abcdefghijklmnopqrst") / L->DialogUnit() + 4);

    // Two tabs make two stops, each after the last.
    L->Items()->Clear();
    L->Items()->Add("a\tbb\tc");
    // Text after the last tab needs no stop, so three cells make two stops.
    ASSERT_EQ(L->TabStops()->Count(), 2);
    Measure.Font()->Assign(*L->Font());
    EXPECT_EQ(L->TabStops()->Items(1),
              L->TabStops()->Items(0) + Measure.TextWidth("bb") / L->DialogUnit() + 4);
}

// Counts how often the automatic stops and the extent are worked out.
class CountingTabbedList : public TRzTabbedListBox {
public:
    using TRzTabbedListBox::TRzTabbedListBox;
    int Computations = 0, Extents = 0;
    // Counts the call and then runs the base method, so the real stops are still there for the
    // test to check.
    void ComputeTabStops() override
    {
        ++Computations;
        TRzTabbedListBox::ComputeTabStops();
    }

protected:
    int32_t ComputeExtent() override
    {
        ++Extents;
        return TRzTabbedListBox::ComputeExtent();
    }
};

TEST_F(RzListBox, StopsAndExtentAreWorkedOutOncePerBatch)
{
    auto* L = Make<CountingTabbedList>();
    L->SetTabStopsMode(tsmAutomatic);
    L->SetHorzScrollBar(true);
    // Setting the mode and the scroll bar can already trigger this work, so the counters are
    // cleared just before the batch.
    L->Computations = L->Extents = 0;
    // Changes between BeginUpdate and EndUpdate are held back, so 200 added rows cost one
    // computation of each kind and not 200.
    L->Items()->BeginUpdate();
    for (int i = 0; i < 200; ++i)
        L->Items()->Add("row " + std::to_string(i) + "\tvalue");
    L->Items()->EndUpdate();
    EXPECT_EQ(L->Computations, 1);
    EXPECT_EQ(L->Extents, 1);
    EXPECT_EQ(L->TabStops()->Count(), 1);
    EXPECT_GT(L->HorzExtent(), 0);

    // Outside a batch, each edit counts.
    L->Items()->Add("x");
    // The count goes from 1 to 2 even though "x" has no tab: an edit triggers the work whatever
    // its text.
    EXPECT_EQ(L->Computations, 2);
}

TEST_F(RzListBox, ExtentIsThe16BitWidthOfTheWidestItem)
{
    auto* L = Filled(Make<TRzListBox>(), {"short", "a longer line"});
    L->SetHorzScrollBar(true);
    TCanvas Measure;
    Measure.Font()->Assign(*L->Font());
    // The extra "x" in the measured text is the margin: the extent is the widest item plus the
    // width of one "x".
    EXPECT_EQ(L->HorzExtent(), Measure.TextWidth("a longer linex"));
    EXPECT_EQ(L->HorizontalExtent(), L->HorzExtent());
    L->Items()->Add(std::string(20000, 'W'));
    // At 20000 letters, anything wider than about 3.3 pixels each passes 65535, and the extent
    // stops there instead of wrapping round. Negative values are raised to 0 in the same way.
    EXPECT_EQ(L->HorzExtent(), 65535);
    L->SetHorzExtent(-5);
    EXPECT_EQ(L->HorzExtent(), 0);
}

TEST_F(RzListBox, CellsAreTheTabSeparatedParts)
{
    auto* L = Filled(Make<TRzTabbedListBox>(), {"Width\t640", "a\tb\tc"});
    // The column comes first and the row second, both counted from 0.
    EXPECT_EQ(L->GetCell(1, 0), "640");
    EXPECT_EQ(L->GetCell(2, 1), "c");
    // Replacing a middle cell must leave the cells and tabs on both sides as they were.
    L->SetCell(1, 1, "BB");
    EXPECT_EQ(L->Items()->Strings(1), "a\tBB\tc");
    // Row 0 has two cells and the list two rows, so index 2 is the first one past the end in both
    // directions; -1 covers the other side.
    struct Case {
        int32_t Column, Row;
        const char* Message;
    } Cases[] = {{2, 0, "Column parameter out of range"},
                 {-1, 0, "Column parameter out of range"},
                 {0, -1, "Row parameter out of range"},
                 {0, 2, "Row parameter out of range"}};
    for (const Case& C : Cases) {
        // EXPECT_THROW checks only the type of an exception, so the message needs a catch block,
        // and ADD_FAILURE reports a call that returns normally.
        try {
            L->GetCell(C.Column, C.Row);
            ADD_FAILURE() << C.Column << "," << C.Row;
        } catch (const EListError& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
        EXPECT_THROW(L->SetCell(C.Column, C.Row, "x"), EListError);
    }
    try {
        // The list passes itself as an example of a component that is neither kind of header.
        L->UpdateFromHeader(L);
        ADD_FAILURE();
    } catch (const EHeaderError& E) {
        EXPECT_EQ(E.Message(),
                  "Only THeader and THeaderControl components can be passed to "
                  "TRzCustomTabbedListBox.UpdateFromHeader");
    }
}

TEST_F(RzListBox, IncrementalSearchRunsWithinTheSpan)
{
    // Time stands still between keys until the test moves Now, so a slow machine cannot end the
    // search early.
    ManualClock Clock;
    auto* L = Filled(Make<TRzListBox>(), {"Alpha", "Bravo", "Bingo", "Charlie", "中文", "中国"});
    int Matches = 0;
    L->OnMatch = [&](TObject*) { ++Matches; };
    ShowAndSettle();
    Type(*L, U'b');
    // A small "b" finds "Bravo", so case is ignored, and the first match wins over "Bingo" further
    // down. Adding "i" then narrows the search to item 2.
    EXPECT_EQ(L->ItemIndex(), 1);
    Type(*L, U'i');
    EXPECT_EQ(L->ItemIndex(), 2);
    EXPECT_EQ(L->SearchString(), "bi");
    // The event comes once for each key that finds something, not once per search.
    EXPECT_EQ(Matches, 2);

    // A letter that matches nothing beeps and keeps the search.
    const uint64_t Beeps = MessageBeepCount();
    Type(*L, U'x');
    EXPECT_EQ(MessageBeepCount(), Beeps + 1);
    EXPECT_EQ(L->SearchString(), "bi");
    EXPECT_EQ(L->ItemIndex(), 2);

    // After the span a new search starts.
    Clock.Now += 1500;
    Type(*L, U'c');
    EXPECT_EQ(L->ItemIndex(), 3);
    EXPECT_EQ(L->SearchString(), "c");

    // Backspace takes one whole character away.
    Clock.Now += 1500;
    Type(*L, U'中');
    Type(*L, U'国');
    // Both Chinese items start with the same character, so the second one is needed to get from
    // item 4 to item 5. Each takes three bytes in UTF-8, and Backspace must remove all three to
    // leave valid text.
    EXPECT_EQ(L->ItemIndex(), 5);
    Type(*L, U'\b');
    EXPECT_EQ(L->SearchString(), "中");
    EXPECT_EQ(L->ItemIndex(), 4);
    Type(*L, U'\b');
    EXPECT_EQ(L->SearchString(), "");
    EXPECT_EQ(L->ItemIndex(), 0);

    // Escape clears the selection; arrows clear the search.
    Type(*L, U'b');
    SimulateKeyDown(*L, VK_DOWN);
    EXPECT_EQ(L->SearchString(), "");
    SimulateKeyDown(*L, VK_ESCAPE, {}, U'\x1b');
    EXPECT_EQ(L->ItemIndex(), -1);
}

TEST_F(RzListBox, SpaceTogglesInsteadOfSearchingInPlainMultipleSelection)
{
    auto* L = Filled(Make<TRzListBox>(), {" space first", "Other"});
    L->SetMultiSelect(true);
    // Without extended selection Space belongs to toggling. Item 0 starts with a space, so a
    // search would have moved the caret there; an index that stays 1 shows that none ran.
    L->SetExtendedSelect(false);
    ShowAndSettle();
    L->SetItemIndex(1);
    SimulateKeyDown(*L, VK_SPACE, {}, U' ');
    EXPECT_TRUE(L->Selected(1));
    EXPECT_EQ(L->SearchString(), "");
    EXPECT_EQ(L->ItemIndex(), 1);

    L->SetExtendedSelect(true);
    // In extended selection Space is an ordinary search character, and a match replaces the
    // selection instead of adding to it.
    Type(*L, U' ');
    EXPECT_EQ(L->SearchString(), " ");
    EXPECT_TRUE(L->Selected(0));
    EXPECT_FALSE(L->Selected(1));  // the previous caret item is deselected
}

TEST_F(RzListBox, StateColoursFollowFocusAndEnabling)
{
    auto* L = Make<TRzListBox>();
    L->SetColor(clAqua);  // the user's colour; the focus colour follows
    EXPECT_EQ(L->FocusColor(), clAqua);
    L->SetFocusColor(clYellow);
    L->SetDisabledColor(clGray);
    // The disabled and focus colours only stand in for the list's own colour, which has to come
    // back when the state ends.
    L->SetEnabled(false);
    EXPECT_EQ(L->Color(), clGray);
    L->SetEnabled(true);
    EXPECT_EQ(L->Color(), clAqua);
    SimulateFocusIn(*L);
    EXPECT_EQ(L->Color(), clYellow);
    SimulateFocusOut(*L);
    EXPECT_EQ(L->Color(), clAqua);
}

TEST_F(RzListBox, CustomFrameIsDrawnOverTheWindowFrame)
{
    auto* L = Filled(Make<TRzListBox>(), {"one"});
    L->SetFrameColor(clRed);
    auto Plain = Render(*L);
    EXPECT_EQ(Plain->At(0, 0), Rgb(clBtnShadow));  // the sunken edge
    L->SetFrameVisible(true);
    auto Flat = Render(*L);
    EXPECT_EQ(Flat->At(0, 0), Rgb(clRed));
    // The flat frame is one pixel thick, so (1, 1) is already background; the bold hot style
    // covers that pixel too.
    EXPECT_EQ(Flat->At(1, 1), Rgb(clWindow));

    // Hot tracking: the bold style while the pointer is over the list.
    L->SetFrameHotTrack(true);
    L->SetFrameHotColor(clBlue);
    SimulateMouseEnter(*L);
    auto Hot = Render(*L);
    EXPECT_EQ(Hot->At(0, 0), Rgb(clBlue));
    EXPECT_EQ(Hot->At(1, 1), Rgb(clBlue));

    // A frame controller sets the frame by the published names.
    TRzFrameController Controller(Form);
    Controller.SetFrameColor(clLime);
    SimulateMouseLeave(*L);
    // Attaching a controller hands over its settings at once, without a later change to trigger
    // it.
    L->SetFrameController(&Controller);
    EXPECT_EQ(L->FrameColor(), clLime);
}

TEST_F(RzListBox, OwnerDrawIndentMovesOrdinaryItemsOnly)
{
    auto* L = Filled(Make<TRzListBox>(), {"//Head", "MMMM"});
    L->SetShowGroups(true);
    L->Font()->SetColor(clRed);
    L->GroupFont()->SetColor(clBlue);
    L->SetItemIndex(-1);
    auto Before = Render(*L);
    L->SetOwnerDrawIndent(30);
    auto After = Render(*L);
    // Separate text colours let BoxOf find the item and the header apart in one image: red moves
    // by exactly 30, blue stays.
    EXPECT_EQ(BoxOf(*After, clRed).Left, BoxOf(*Before, clRed).Left + 30);
    EXPECT_EQ(BoxOf(*After, clBlue).Left, BoxOf(*Before, clBlue).Left);
}

TEST_F(RzListBox, WideItemsShowTheirWholeTextInAHint)
{
    auto* L = Filled(Make<TRzListBox>(), {"short", std::string("a very wide item\tthat does not fit in the list")});
    ShowAndSettle();
    SimulateMouseMove(*L, 20, RowY(*L, 0));
    // The hint window may not exist until a wide item first needs it, so a null pointer counts as
    // no hint here.
    EXPECT_TRUE(L->ItemHint() == nullptr || !L->ItemHint()->Visible());
    SimulateMouseMove(*L, 20, RowY(*L, 1));
    ASSERT_NE(L->ItemHint(), nullptr);
    EXPECT_TRUE(L->ItemHint()->Visible());
    // The tab is shown as eight spaces in the hint.
    EXPECT_EQ(L->ItemHint()->Caption(), "a very wide item        that does not fit in the list");
    SimulateMouseLeave(*L);
    EXPECT_FALSE(L->ItemHint()->Visible());
}

}  // namespace
