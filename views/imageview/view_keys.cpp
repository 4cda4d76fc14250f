// TVevuzIzView: the keys. Shift held over a selection view shows the
// "add to the selection" cursor; every key going down or up is told to
// OnVirtualKey; OnSpecialKey decides whether the view keeps keys that a
// dialog would otherwise take (arrows, tab).

#include "views/imageview/vevuzizview.h"

namespace {

// Key data as the system keys carry it: bit 29 when Alt is held.
intptr_t KeyDataOf(TShiftState Shift)
{
    return Shift.Contains(ssAlt) ? intptr_t(1) << 29 : 0;
}

}  // namespace

void TVevuzIzView::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TIEView::KeyDown(Key, Shift);
    if (Shift.Contains(ssShift) && AllowMultiSelect) {
        if (FCurrentCursor == crIECrossHair)
            SetTemporaryCursor(crIECrossHairPlus);
        else if (FCurrentCursor == crIECross2)
            SetTemporaryCursor(crIECross2Plus);
    }
    if (OnVirtualKey && Key != 0)
        OnVirtualKey(this, Key, KeyDataOf(Shift), true);
}

void TVevuzIzView::KeyUp(uint16_t& Key, TShiftState Shift)
{
    const uint16_t Released = Key;
    TIEView::KeyUp(Key, Shift);
    // Releasing Shift itself may still report Shift among the keys held.
    if ((!Shift.Contains(ssShift) || Released == VK_SHIFT) && AllowMultiSelect)
        RestoreCursor();
    if (OnVirtualKey && Key != 0)
        OnVirtualKey(this, Key, KeyDataOf(Shift), false);
}

void TVevuzIzView::KeyPress(char32_t& Key)
{
    TIEView::KeyPress(Key);
}

void TVevuzIzView::CMWantSpecialKey(TMessage& Message)
{
    TIEView::WndProc(Message);
    if (!OnSpecialKey)
        return;
    bool Handled = false;
    const TShiftState Shift = TShiftState::FromMask(uint64_t(Message.LParam));
    OnSpecialKey(this, uint16_t(Message.WParam), Shift, Handled);
    if (Handled)
        Message.Result = 1;
}
