// Texts and memos edited in place: F2 and a double click open the editor
// over the object, Enter keeps what was typed, Esc takes the last change
// back, a text that may not be edited opens nothing, auto-sized texts grow
// with their content, and a memo typed into with formats keeps its
// characters and formats once the edit ends.

#include "tests/views/vector/vect_mouse_fixture.h"

namespace {

constexpr uint16_t KeyF2 = VK_F1 + 1;

class VectEditText : public VectMouseTest {
protected:
    void SetUp() override
    {
        VectMouseTest::SetUp();
        ShowForm();
        View->SetVectorInteract(Modes({vmiEditObjects}));
    }
    int32_t AddText(const std::u32string& Text, TRect R, uint8_t Kind = vokText)
    {
        const int32_t H = Add(Kind, R);
        View->GetObjRecord(H)->Text = Text;
        return H;
    }
    // Types Utf8 into Control, a key press per character.
    static void Type(TControl& Control, const std::u32string& Text, TShiftState Shift = {})
    {
        for (char32_t Ch : Text) {
            if (Ch == U'\n')
                SimulateKeyDown(Control, VK_RETURN, Shift);
            else
                SimulateKeyDown(Control, uint16_t(Ch >= U'a' && Ch <= U'z' ? Ch - U'a' + 'A' : Ch), Shift, Ch);
        }
    }
};

}  // namespace

TEST_F(VectEditText, F2OpensTheEditorOverTheSelectedTextAndEnterKeepsTheTyping)
{
    const int32_t H = AddText(U"Hello", {40, 50, 140, 70});
    int32_t Activated = 0, Deactivated = 0, Changes = 0;
    View->OnActivateTextEdit = [&](TObject*) { ++Activated; };
    View->OnDeactivateTextEdit = [&](TObject*) { ++Deactivated; };
    View->OnVectorialChanged = [&](TObject*) { ++Changes; };
    View->SelectObj(H);
    View->SetFocus();
    SimulateKeyDown(*View, KeyF2);
    ASSERT_TRUE(View->IsEditingText());
    TIEEdit* Editor = View->TextEditor();
    EXPECT_TRUE(Editor->Visible());
    EXPECT_EQ(Editor->Text(), "Hello");
    EXPECT_EQ(Editor->Left(), 40);
    EXPECT_EQ(Editor->Top(), 50);
    EXPECT_EQ(Editor->Width(), 100);
    EXPECT_EQ(Activated, 1);
    SimulateKeyDown(*Editor, VK_END);
    Type(*Editor, U" you");
    SimulateKeyDown(*Editor, VK_RETURN);
    EXPECT_FALSE(View->IsEditingText());
    EXPECT_FALSE(Editor->Visible());
    EXPECT_EQ(View->GetObjRecord(H)->Text, U"Hello you");
    EXPECT_EQ(Deactivated, 1);
    EXPECT_GE(Changes, 1);
}

TEST_F(VectEditText, EscTakesTheLastChangeBackAndCloses)
{
    const int32_t H = AddText(U"Hello", {40, 50, 140, 70});
    View->SelectObj(H);
    SimulateKeyDown(*View, KeyF2);
    TIEEdit* Editor = View->TextEditor();
    SimulateKeyDown(*Editor, VK_END);
    Type(*Editor, U"xy");
    SimulateKeyDown(*Editor, VK_ESCAPE);
    EXPECT_FALSE(View->IsEditingText());
    EXPECT_EQ(View->GetObjRecord(H)->Text, U"Hellox");
}

TEST_F(VectEditText, ADoubleClickOpensTheTextUnderThePointerUnlessItMayNotBeEdited)
{
    const int32_t A = AddText(U"first", {20, 20, 100, 40});
    const int32_t B = AddText(U"second", {20, 100, 100, 120});
    View->GetObjRecord(B)->TextEditable = 0;
    std::vector<int32_t> DoubleClicked;
    View->OnObjectDblClick = [&](TObject*, int32_t H) { DoubleClicked.push_back(H); };
    SimulateDblClick(*View, 60, 30);
    ASSERT_TRUE(View->IsEditingText());
    EXPECT_EQ(View->Selection(), std::vector<int32_t>({A}));
    EXPECT_EQ(View->TextEditor()->Text(), "first");
    // A press elsewhere ends the edit.
    Click(180, 180);
    EXPECT_FALSE(View->IsEditingText());
    SimulateDblClick(*View, 60, 110);
    EXPECT_FALSE(View->IsEditingText());
    // F2 on it opens nothing either.
    ASSERT_EQ(View->Selection(), std::vector<int32_t>({B}));
    SimulateKeyDown(*View, KeyF2);
    EXPECT_FALSE(View->IsEditingText());
    EXPECT_EQ(DoubleClicked, std::vector<int32_t>({A, B}));
}

TEST_F(VectEditText, AnAutoSizedTextGrowsWithItsContent)
{
    const int32_t H = AddText(U"a", {40, 50, 60, 70});
    View->GetObjRecord(H)->AutoSize = 1;
    View->SelectObj(H);
    SimulateKeyDown(*View, KeyF2);
    TIEEdit* Editor = View->TextEditor();
    SimulateKeyDown(*Editor, VK_END);
    const int32_t Before = View->GetObjRecord(H)->X2;
    Type(*Editor, U"bcdefghijklmnop");
    const int32_t While = View->GetObjRecord(H)->X2;
    EXPECT_GT(While, Before);
    SimulateKeyDown(*Editor, VK_RETURN);
    const TVectObject* O = View->GetObjRecord(H);
    // At the end the box is as wide as the text, without the typing room.
    EXPECT_GT(O->X2, Before);
    EXPECT_LT(O->X2, While);
}

TEST_F(VectEditText, AMemoTypedWithFormatsKeepsThemAfterTheEdit)
{
    View->SetVectorInteract(Modes({vmiPutMemo}));
    Drag({{20, 20}, {120, 80}, {180, 120}});
    ASSERT_EQ(View->ObjectsCount(), 1);
    ASSERT_TRUE(View->IsEditingText());
    TIETextControl* Memo = View->MemoEditor();
    EXPECT_TRUE(Memo->Visible());
    EXPECT_EQ(Memo->Left(), 20);
    EXPECT_EQ(Memo->Width(), 161);
    Type(*Memo, U"ab");
    SimulateKeyDown(*Memo, 'B', {ssCtrl});
    Type(*Memo, U"cd\ne");
    // A press on the view ends the edit.
    View->SetVectorInteract(Modes({vmiEditObjects}));
    Click(190, 190);
    EXPECT_FALSE(View->IsEditingText());
    EXPECT_FALSE(Memo->Visible());
    EXPECT_EQ(Memo->Length(), 0);

    const TVectObject* O = View->GetObjRecord(0);
    EXPECT_EQ(O->Text, U"abcd\ne");
    ASSERT_EQ(O->MemoCharFormat.size(), 6u);
    ASSERT_EQ(O->MemoFormats.size(), 2u);
    const auto Bold = [&](size_t I) { return (O->MemoFormats[size_t(O->MemoCharFormat[I])].FontStyle & 1) != 0; };
    EXPECT_FALSE(Bold(0));
    EXPECT_FALSE(Bold(1));
    EXPECT_TRUE(Bold(2));
    EXPECT_TRUE(Bold(5));
    // Every format kept is used.
    for (const TIECharFormat& F : O->MemoFormats)
        EXPECT_GT(F.RefCount, 0);

    // Opened again, the editor shows the same characters and formats.
    View->SelectObj(0);
    SimulateKeyDown(*View, KeyF2);
    ASSERT_TRUE(View->IsEditingText());
    EXPECT_EQ(Memo->Text(), U"abcd\ne");
    EXPECT_TRUE((Memo->CharFormat(3).FontStyle & 1) != 0);
    // Saved while the editor is open, the memo keeps its text.
    Type(*Memo, U"f");
    TMemoryStream Saved;
    View->WriteVectorBlock(Saved);
    Saved.SetPosition(0);
    TVectMouseProbe Other(nullptr);
    ASSERT_TRUE(Other.ReadVectorBlock(Saved));
    EXPECT_EQ(Other.GetObjRecord(0)->Text, U"abcd\ne");
    SimulateKeyDown(*Memo, VK_ESCAPE);
    EXPECT_FALSE(View->IsEditingText());
    EXPECT_EQ(View->GetObjRecord(0)->Text, U"fabcd\ne");
}
