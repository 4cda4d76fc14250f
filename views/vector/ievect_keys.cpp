// TVevuzIzVect: the keys and the focus. Esc closes an in-place edit, F2
// opens one on the first selected text or memo, and a lone selected user
// object hears every key. While a text is edited the focus belongs to its
// editor.

#include "views/text/ietextc.h"
#include "views/vector/ievect.h"

namespace {

constexpr uint16_t KeyF2 = VK_F1 + 1;

}  // namespace

void TVevuzIzVect::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_ESCAPE && IsEditingText()) {
        EndTextEdit();
        FTextEditIndex = -1;
        Update();
    } else if (Key == KeyF2 && !FSelection.empty() && !IsEditingText()) {
        const int32_t First = FSelection.front();
        const TVectObject* Obj = GetObjRecord(First);
        if (Obj != nullptr && (Obj->Kind == vokText || Obj->Kind == vokMemo)) {
            FTextEditIndex = First;
            StartTextEdit();
        }
    }
    const uint16_t Pressed = Key;
    TVevuzIzView::KeyDown(Key, Shift);
    if (Pressed != 0 && FSelection.size() == 1) {
        TVectObject* Obj = GetObjRecord(FSelection.front());
        if (Obj != nullptr && Obj->Kind == vokUser && Obj->UserObject)
            Obj->UserObject->KeyDown(Pressed, Shift);
    }
}

void TVevuzIzVect::WndProc(TMessage& Message) { TVevuzIzView::WndProc(Message); }

void TVevuzIzVect::WMSetFocus()
{
    TVevuzIzView::WMSetFocus();
    if (IsEditingText()) {
        const TVectObject* Obj = GetObjRecord(FTextEditIndex);
        TWinControl* Editor = nullptr;
        if (Obj != nullptr && Obj->Kind == vokText)
            Editor = FTextEditor;
        else if (Obj != nullptr && Obj->Kind == vokMemo)
            Editor = FMemoEditor;
        if (Editor != nullptr && Editor->Visible() && Editor->CanFocus())
            Editor->SetFocus();
    }
    Invalidate();
}

void TVevuzIzVect::WMKillFocus()
{
    TVevuzIzView::WMKillFocus();
    Invalidate();
}
