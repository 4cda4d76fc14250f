// TVevuzIzVect: editing a text or memo object in place. A text opens the
// single-line editor, a memo the formatted text editor, each laid over the
// object's rectangle at the view's zoom. The memo's text and formats are
// handed to the editor while it is open and taken back (its unused formats
// dropped) when the edit ends, so exactly one side holds the working copy.

#include "views/vector/ievect.h"

#include <algorithm>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"
#include "views/text/ietextc.h"
#include "views/vector/vect_text_encoding.h"

namespace {

// The width of Text in Font, in pixels.
int32_t TextWidthIn(const TFont& Font, const std::string& Text)
{
    TBitmap Scratch;
    Scratch.SetSize(1, 1);
    TCanvas* Canvas = Scratch.Canvas();
    Canvas->Font()->Assign(Font);
    return Canvas->TextWidth(Text);
}

}  // namespace

void TVevuzIzVect::StartTextEdit()
{
    TVectObject* Obj = GetObjRecord(FTextEditIndex);
    if (Obj == nullptr || FTextEditIndex < 0 || Obj->TextEditable == 0 ||
        (Obj->Kind != vokText && Obj->Kind != vokMemo)) {
        FTextEditIndex = -1;
        return;
    }
    if (Obj->Kind == vokText) {
        FTextEditor->SetParent(this);
        FTextEditor->SetBorderStyle(bsNone);
        FTextEditor->SetCtl3D(false);
        PlaceTextEditor();
        FTextEditor->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
            TextEditKeyPress(Sender, Key, Shift);
        };
        FTextEditor->OnChange = nullptr;
        FTextEditor->SetText(TextToUtf8(Obj->Text));
        FTextBeforeChange = FTextEditor->Text();
        FTextNow = FTextBeforeChange;
        FTextEditor->OnChange = [this](TObject* Sender) { TextEditChanged(Sender); };
        FTextEditor->Show();
        if (FTextEditor->CanFocus())
            FTextEditor->SetFocus();
    } else {
        FMemoEditor->BackgroundBitmap = GetBackBufferBitmap();
        FMemoEditor->SetParent(this);
        PlaceTextEditor();
        FMemoEditor->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
            MemoEditKeyPress(Sender, Key, Shift);
        };
        // A memo with a fixed font refuses the font and colour dialogs.
        FSavedFontDialog = FMemoEditor->FontDialog;
        FSavedColorDialog = FMemoEditor->ColorDialog;
        if (Obj->MemoFixedFont != 0) {
            FMemoEditor->FontDialog = nullptr;
            FMemoEditor->ColorDialog = nullptr;
        }
        // A copy: the record stays whole while the editor works (a save
        // during the edit writes the text as it was).
        PutMemoIntoControl(*Obj, *FMemoEditor);
        FMemoEditor->Show();
        FMemoEditor->Relayout();
        if (FMemoEditor->CanFocus())
            FMemoEditor->SetFocus();
    }
    if (OnActivateTextEdit)
        OnActivateTextEdit(this);
}

void TVevuzIzVect::PlaceTextEditor()
{
    TVectObject* Obj = GetObjRecord(FTextEditIndex);
    if (Obj == nullptr || FTextEditIndex < 0)
        return;
    const int32_t L = BitmapToScreenX(std::min(Obj->X1, Obj->X2)), T = BitmapToScreenY(std::min(Obj->Y1, Obj->Y2));
    const int32_t W = std::max(0, BitmapToScreenX(std::max(Obj->X1, Obj->X2)) - L);
    const int32_t H = std::max(0, BitmapToScreenY(std::max(Obj->Y1, Obj->Y2)) - T);
    TFont Font;
    if (Obj->Font)
        FontFromLogFont(*Obj->Font, Font);
    if (Obj->Kind == vokText) {
        FTextEditor->SetBounds(L, T, W, H);
        const int32_t LogHeight = Obj->Font ? Obj->Font->lfHeight : 0;
        Font.SetHeight(LogHeight != 0 ? Trunc(LogHeight * ZoomPercentY() / 100.0) : H);
        Font.SetColor(Obj->PenColor);
        FTextEditor->Font()->Assign(Font);
        FTextEditor->SetColor(Obj->BrushStyle != bsSolid ? Background() : Obj->BrushColor);
    } else if (Obj->Kind == vokMemo) {
        FMemoEditor->SetBounds(L, T, W + 1, H + 1);
        for (int I = 0; I < 4; ++I)
            FMemoEditor->Margins[I] = Obj->MemoMargins[I];
        TFont* Default = FMemoEditor->DefaultFont();
        Default->SetName(Font.Name());
        Default->SetStyle(Font.Style());
        Default->SetColor(Obj->PenColor);
        Default->SetHeight(Obj->Font ? Obj->Font->lfHeight : Font.Height());
        FMemoEditor->TextBrush()->SetColor(Obj->BrushColor);
        FMemoEditor->TextBrush()->SetStyle(TBrushStyle(Obj->MemoBackStyle));
        FMemoEditor->SetAlignment(Obj->TextAlign);
        FMemoEditor->BackBrush()->SetColor(Obj->BrushColor);
        FMemoEditor->BackBrush()->SetStyle(TBrushStyle(Obj->BrushStyle));
        FMemoEditor->AutoHeight = Obj->AutoSize != 0;
        FMemoEditor->LineSpacing = Obj->MemoLineSpacing;
        FMemoEditor->BorderPen()->SetColor(Obj->MemoBorderColor);
        FMemoEditor->BorderPen()->SetStyle(TPenStyle(Obj->MemoBorderStyle));
        FMemoEditor->FixedLineHeight = Obj->MemoLineHeight;
        FMemoEditor->SetZoom(ZoomPercentY() / 100.0);
    }
}

void TVevuzIzVect::EndTextEdit()
{
    TVectObject* Obj = GetObjRecord(FTextEditIndex);
    if (Obj == nullptr || FTextEditIndex < 0)
        return;
    if (Obj->Kind == vokText) {
        FTextEditor->OnChange = nullptr;
        FTextEditor->OnKeyDown = nullptr;
        const std::string Typed = FTextEditor->Text();
        Obj->Text = Utf8ToText(Typed);
        if (!FDestroying && Obj->AutoSize != 0)
            Obj->X2 = Obj->X1 + Trunc(TextWidthIn(*FTextEditor->Font(), Typed) / (ZoomPercentX() / 100.0));
        FTextEditor->Hide();
    } else if (Obj->Kind == vokMemo) {
        // Whatever happens while the memo is taken back, the editor forgets
        // it and is closed: the record is its only holder again.
        struct TForget {
            TVevuzIzVect& View;
            ~TForget()
            {
                TIETextControl& Editor = *View.FMemoEditor;
                Editor.OnKeyDown = nullptr;
                Editor.FontDialog = std::move(View.FSavedFontDialog);
                Editor.ColorDialog = std::move(View.FSavedColorDialog);
                Editor.BackgroundBitmap = nullptr;
                try {
                    Editor.SetContent({}, {}, {});
                    Editor.Hide();
                } catch (...) {
                    // Nothing leaves a destructor; an empty editor needs
                    // nothing that can fail.
                }
            }
        } Forget{*this};
        if (!FDestroying && Obj->AutoSize != 0)
            Obj->Y2 = Obj->Y1 + Trunc(FMemoEditor->ClientHeight() / (ZoomPercentY() / 100.0));
        FMemoEditor->CompactFormats();
        TakeMemoFromControl(*Obj, *FMemoEditor);
    }
    if (OnDeactivateTextEdit)
        OnDeactivateTextEdit(this);
    if (!FDestroying) {
        if (CanFocus())
            SetFocus();
        DoVectorialChanged();
    }
}

void TVevuzIzVect::TextEditChanged(TObject* Sender)
{
    (void)Sender;
    // What Esc takes back: the text before this change.
    FTextBeforeChange = FTextNow;
    FTextNow = FTextEditor->Text();
    TVectObject* Obj = GetObjRecord(FTextEditIndex);
    if (Obj == nullptr || FTextEditIndex < 0)
        return;
    if (Obj->AutoSize != 0) {
        const int32_t TW = TextWidthIn(*FTextEditor->Font(), FTextNow);
        FTextEditor->SetWidth(TW);
        const int32_t MW = TextWidthIn(*FTextEditor->Font(), "M");
        Obj->X2 = Obj->X1 + Trunc((double(TW) + MW) / (ZoomPercentX() / 100.0));
        Update();
    }
}

void TVevuzIzVect::TextEditKeyPress(TObject* Sender, uint16_t& Key, TShiftState Shift)
{
    if (OnTextKeyDown)
        OnTextKeyDown(Sender, Key, Shift);
    if (Key == VK_RETURN) {
        Key = 0;
        ResetInteraction();
        DoVectorialChanged();
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        // Esc takes the last change back, then closes.
        FTextEditor->OnChange = nullptr;
        FTextEditor->SetText(FTextBeforeChange);
        ResetInteraction();
    }
}

void TVevuzIzVect::MemoEditKeyPress(TObject* Sender, uint16_t& Key, TShiftState Shift)
{
    if (OnTextKeyDown)
        OnTextKeyDown(Sender, Key, Shift);
    if (Key == VK_ESCAPE) {
        Key = 0;
        ResetInteraction();
    }
}
