// The combo box's keyboard: the incremental search of drop-down lists and
// the completion of editable combos.

#include <algorithm>

#include "controls/combo/RzCmboBx.h"
#include "controls/common/rz_utf8.h"
#include "platform/windowing/controls/edit_control.h"
#include "platform/windowing/loop/message_beep.h"
#include "platform/windowing/loop/queued_calls.h"

namespace {
// A letter typed with Ctrl arrives as its place in the alphabet: C is 3, V is 22, X is 24.
constexpr char32_t kCtrlC = 3, kCtrlV = 22, kCtrlX = 24;

bool IsNavigation(uint16_t Key)
{
    return Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END || Key == VK_HOME || Key == VK_LEFT || Key == VK_UP ||
           Key == VK_RIGHT || Key == VK_DOWN;
}
}  // namespace

void TRzCustomComboBox::InvalidKeyPressed()
{
    if (FBeepOnInvalidKey)
        MessageBeep();
}

void TRzCustomComboBox::KeyPressAfterSearch(char32_t Key)
{
    // CompleteText passes 0, since EditChar has already raised the key press for the typed
    // character.
    if (Key != 0)
        DoKeyPress(Key);
}

void TRzCustomComboBox::AfterPlatformKey(char32_t Key)
{
    // With AutoDropDown on, typing opens the list and Tab closes it; Backspace and Escape leave it
    // as it is.
    if (!AutoDropDown())
        return;
    if (Key == VK_TAB) {
        if (DroppedDown())
            SetDroppedDown(false);
    } else if (Key != VK_BACK && Key != VK_ESCAPE && !DroppedDown()) {
        SetDroppedDown(true);
    }
}

// ---- Drop-down lists: the incremental search ----------------------------

void TRzCustomComboBox::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (FReadOnly) {
        // A zero key tells the platform that there is nothing left to handle, so the selection
        // cannot move.
        Key = 0;
        return;
    }
    // By the time the Escape character reaches WMChar the list may be closed already. The flag
    // records that this Escape was meant for the list, so WMChar leaves the selection alone.
    if (Key == VK_ESCAPE && DroppedDown())
        FEscapeClosedList = true;
    // These keys move away from the searched item, so the next letter must start a new search.
    if (Key == VK_ESCAPE || IsNavigation(Key))
        ClearSearch();
    TCustomComboBox::KeyDown(Key, Shift);
}

void TRzCustomComboBox::SelectItemStartingWith(const std::string& S)
{
    const int32_t Found = FindClosest(S);
    // A failed search leaves both the selection and FSearchString untouched. WMChar relies on this
    // to see whether a character was accepted.
    if (Found < 0) {
        InvalidKeyPressed();
        return;
    }
    SetItemIndex(Found);
    FSearchString = S;
    Click();
    Change();
}

void TRzCustomComboBox::WMChar(char32_t& Key)
{
    if (FReadOnly)
        return;
    // Lets an expired search clear itself before this key is added: after a long pause "b" starts
    // afresh instead of extending "a" to "ab".
    FSearchTimeout.Poll();
    // Key is passed on by reference and may be changed, so the later steps use this copy.
    const char32_t Typed = Key;
    // Enter acts as Tab only while the list is closed; with an open list it still goes to the
    // platform.
    if (Key == VK_RETURN && FTabOnEnter && !DroppedDown()) {
        PostKeyDown(this, VK_TAB);
        return;
    }
    if (Key == VK_BACK) {
        if (FSearchString.empty()) {
            InvalidKeyPressed();
            SelectItemStartingWith("");
            KeyPressAfterSearch(Typed);
        } else {
            // A whole character goes, never a part of one.
            FSearchString.erase(LastCharStart(FSearchString));
            if (FSearchString.empty()) {
                // The last searched character is gone, so the selection returns to the first item,
                // or to none in an empty list.
                SetItemIndex(Items()->Count() > 0 ? 0 : -1);
                Click();
                Change();
                ClearSearch();
            } else {
                SelectItemStartingWith(FSearchString);
                KeyPressAfterSearch(Typed);
            }
            FSearchTimeout.Restart();
        }
        AfterPlatformKey(Typed);
        return;
    }
    if (Key == VK_ESCAPE) {
        if (FEscapeClosedList) {
            FEscapeClosedList = false;
        } else {
            SetItemIndex(Items()->Count() > 0 ? 0 : -1);
            Click();
            Change();
        }
        return;
    }
    // 0x7F is the delete control character, not text.
    if (Key >= 32 && Key != 0x7F) {
        const std::string Before = FSearchString;
        SelectItemStartingWith(FSearchString + U32ToUtf8(std::u32string(1, Key)));
        // With "Be" searched, "r" gives "Ber" if an item starts so; otherwise the search stays
        // "Be" and no key press is raised.
        if (FSearchString != Before)
            KeyPressAfterSearch(Typed);
        FSearchTimeout.Restart();
        AfterPlatformKey(Typed);
        return;
    }
    TCustomComboBox::WMChar(Key);
    AfterPlatformKey(Typed);
}

// ---- Editable combos: completion ----------------------------------------

std::u32string TRzCustomComboBox::EditText32() const
{
    // Caret and selection are counted in characters, while Text is UTF-8, where one character can
    // take several bytes. All position arithmetic is therefore done on this form.
    return Utf8ToU32(Text());
}

void TRzCustomComboBox::SetEditText32(const std::u32string& S, int32_t Start, int32_t Length)
{
    // Writing to the edit would otherwise start a completion through EditTextChanged. The old
    // value is put back rather than false, as callers may have set the flag themselves.
    const bool Was = FNoCompletion;
    FNoCompletion = true;
    if (TCustomEdit* E = EditControl()) {
        E->SetText(U32ToUtf8(S));
        E->SetSelStart(Start);
        E->SetSelLength(Length);
    }
    FNoCompletion = Was;
}

bool TRzCustomComboBox::CompleteText(const std::string& S)
{
    const int32_t Found = FindClosest(S);
    if (Found < 0)
        return false;
    const int32_t Before = ItemIndex();
    const std::u32string Typed = Utf8ToU32(S);
    const std::u32string Item = Utf8ToU32(Items()->Strings(Found));
    const bool Was = FNoCompletion;
    FNoCompletion = true;
    if (FKeepSearchCase) {
        // Keeps the typed letters and adds only the rest of the item: "be" with "Berlin" gives
        // "berlin". The minimum keeps substr within the item's length.
        SetEditText32(Typed + Item.substr(std::min(Typed.size(), Item.size())), 0, 0);
    } else {
        // Deselecting first makes the next call a real change even if Found was selected already,
        // so the item's own spelling replaces the typed text.
        SetItemIndex(-1);
        SetItemIndex(Found);
    }
    FNoCompletion = Was;
    Click();
    Change();
    KeyPressAfterSearch(0);
    // Read again because the Click and Change handlers may have altered the text.
    const int32_t End = static_cast<int32_t>(EditText32().size());
    // The added tail is selected, so the next character replaces it: "be" completed to "Berlin"
    // selects 4 characters from position 2.
    SetSelStart(static_cast<int32_t>(Typed.size()));
    SetSelLength(End - static_cast<int32_t>(Typed.size()));
    // Typing further within the same item raises no second OnMatch.
    if (ItemIndex() != Before)
        CallEvent(OnMatch, this);
    return true;
}

void TRzCustomComboBox::EditKeyDown(uint16_t& Key, TShiftState Shift)
{
    // These keys would move the selection or open the list (VK_F1 + 3 is F4). Left, Right, Home
    // and End without Alt still move the caret.
    if (FReadOnly && FAutoComplete) {
        if (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN || Key == VK_F1 + 3 ||
            (Shift.Contains(ssAlt) && Key != VK_F1 + 3)) {
            Key = 0;
            return;
        }
    }
    if (FAutoComplete && Editable()) {
        const std::u32string Text32 = EditText32();
        switch (Key) {
        case VK_DELETE: {
            const int32_t Start = SelStart(), Length = SelLength();
            // Without FAllowEdit the text may only be deleted as a whole: in "Berlin" a selection
            // of all 6 characters passes, one of the last 4 is refused.
            if (!FAllowEdit && !(Start == 0 && Length == static_cast<int32_t>(Text32.size()) && Length > 0)) {
                Key = 0;
                return;
            }
            // The edit deletes only in the inherited call below, so the resulting text is worked
            // out beforehand: "Berlin" with the caret at 2 and no selection becomes "Belin".
            std::u32string S = Text32;
            if (Length > 0)
                S.erase(static_cast<size_t>(Start), static_cast<size_t>(Length));
            else if (Start < static_cast<int32_t>(S.size()))
                S.erase(static_cast<size_t>(Start), 1);
            FSearchString = U32ToUtf8(S);
            // The deletion keeps the search as it is now.
            FKeepSearchOnce = true;
            break;
        }
        case VK_INSERT:
            // Shift+Insert pastes, as Ctrl+V does below, so both need FAllowEdit.
            if (Shift.Contains(ssShift) && !FAllowEdit) {
                Key = 0;
                return;
            }
            break;
        case 'V':
        case 'X':
            if (Shift.Contains(ssCtrl) && !FAllowEdit) {
                Key = 0;
                return;
            }
            break;
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_RIGHT:
            // Moving the caret accepts the completed tail: the whole text is now what was searched
            // for.
            FSearchString = Text();
            break;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
            ClearSearch();
            FKeepSearchOnce = false;
            // The platform puts the next item's text into the edit, which must not be completed.
            // The flag is cleared after the inherited call.
            FNoCompletion = true;
            break;
        case VK_RETURN:
            FKeepSearchOnce = true;
            break;
        default:
            break;
        }
    }
    TCustomComboBox::EditKeyDown(Key, Shift);
    FNoCompletion = false;
}

void TRzCustomComboBox::EditChar(char32_t& Key)
{
    if (!Editable() || !FAutoComplete) {
        if (FReadOnly && Key != kCtrlC) {
            Key = 0;
            return;
        }
        TCustomComboBox::EditChar(Key);
        return;
    }
    if (FReadOnly) {
        if (Key != kCtrlC)
            Key = 0;
        return;
    }
    if (Key == VK_RETURN) {
        if (FTabOnEnter && !DroppedDown()) {
            Key = 0;
            PostKeyDown(this, VK_TAB);
            return;
        }
        TCustomComboBox::EditChar(Key);
        return;
    }
    if ((Key == kCtrlV || Key == kCtrlX) && !FAllowEdit) {
        Key = 0;
        return;
    }
    const std::u32string Text32 = EditText32();
    // Keeps the erase and insert calls below within the text.
    const int32_t Start = std::min(SelStart(), static_cast<int32_t>(Text32.size()));
    const int32_t Length = SelLength();

    if (Key == VK_ESCAPE) {
        // Noted before the inherited call, which may close the list. An Escape for an open list
        // keeps the selection and passes on; otherwise the selection is cleared and the key used
        // up.
        const bool Dropped = DroppedDown();
        if (!Dropped)
            SetItemIndex(-1);
        ClearSearch();
        Click();
        Change();
        TCustomComboBox::EditChar(Key);
        if (!Dropped)
            Key = 0;
        return;
    }

    if (Key == VK_BACK) {
        // Backspace shortens the searched text, not the completed one. With "be" typed and
        // "Berlin" shown the caret is at 2, the end of the search, so "b" is left and completed
        // anew; deleting only the selected tail would just bring it back.
        std::u32string S = Utf8ToU32(FSearchString);
        if (S.empty()) {
            InvalidKeyPressed();
            Key = 0;
            return;
        }
        int32_t Caret = Start;
        if (Start >= static_cast<int32_t>(S.size())) {
            S.pop_back();
            Caret = static_cast<int32_t>(S.size());
        } else if (Length > 0 && FAllowEdit) {
            S.erase(static_cast<size_t>(Start), static_cast<size_t>(std::min<int32_t>(Length, static_cast<int32_t>(S.size()) - Start)));
            Caret = Start;
        } else if (FAllowEdit && Start > 0) {
            S.erase(static_cast<size_t>(Start - 1), 1);
            Caret = Start - 1;
        }
        FSearchString = U32ToUtf8(S);
        SetEditText32(S, Caret, 0);
        Change();
        if (S.empty()) {
            SetItemIndex(-1);
            if (FKeepSearchCase)
                SetEditText32(U"", 0, 0);
            Click();
            Change();
            TCustomComboBox::EditChar(Key);
        }
        CompleteText(FSearchString);
        Key = 0;
        return;
    }

    if (Key < 32)
        return TCustomComboBox::EditChar(Key);

    // A printable character: the key-press event first.
    TCustomComboBox::EditChar(Key);
    // The key-press handler may have cancelled the character by changing Key.
    if (Key < 32)
        return;
    // Completion writes the text itself, so the limit is checked here. A selection will be
    // replaced and thus makes room; a MaxLength of 0 means no limit.
    if (MaxLength() > 0 && Length == 0 && static_cast<int32_t>(Text32.size()) >= MaxLength()) {
        MessageBeep();
        Key = 0;
        return;
    }
    std::u32string Old = Text32;
    // Old is the text without its selection: "Berlin" with the last 4 characters selected becomes
    // "Be", and typing "r" makes New "Ber".
    Old.erase(static_cast<size_t>(Start), static_cast<size_t>(std::min<int32_t>(Length, static_cast<int32_t>(Old.size()) - Start)));
    std::u32string New = Old;
    New.insert(static_cast<size_t>(Start), 1, Key);
    const std::string Previous = FSearchString;
    if (CompleteText(U32ToUtf8(New))) {
        FSearchString = U32ToUtf8(New);
        // CompleteText has already written the character, so the edit must not insert it again.
        Key = 0;
        return;
    }
    if (FAllowEdit) {
        // Back to what was typed before this character; the edit then
        // inserts it as usual.
        SetEditText32(Old, Start, 0);
        FSearchString = U32ToUtf8(Old);
        return;
    }
    InvalidKeyPressed();
    // A refused character leaves the search as it was.
    FSearchString = Previous;
    Key = 0;
}

void TRzCustomComboBox::EditTextChanged()
{
    // Handles text changes while the list is closed; FNoCompletion marks those the control makes
    // itself.
    if (FAutoComplete && !FNoCompletion && Style() == csDropDown && !DroppedDown() &&
        !ComponentState().Contains(csDesigning)) {
        // Delete and Enter set this flag, so the one change that follows them is not completed
        // again.
        if (FKeepSearchOnce) {
            FKeepSearchOnce = false;
        } else {
            FSearchString = Text();
            if (!FSearchString.empty() && FindClosest(FSearchString) >= 0) {
                const bool Was = FNoCompletion;
                FNoCompletion = true;
                CompleteText(FSearchString);
                FNoCompletion = Was;
                // CompleteText has called Change already, so the inherited notification is
                // skipped.
                return;
            }
        }
    }
    TCustomComboBox::EditTextChanged();
}

bool TRzCustomComboBox::EditClipboard(uint32_t Msg)
{
    // The result says whether the operation may go ahead. Cut and paste need FAllowEdit; a
    // read-only combo still allows copying but refuses to clear.
    if ((Msg == WM_CUT || Msg == WM_PASTE) && !FAllowEdit)
        return false;
    if (FReadOnly && Msg != WM_CUT && Msg != WM_PASTE && Msg != WM_CLEAR)
        return true;
    return !FReadOnly;
}

void TRzCustomComboBox::EditClipboardDone(uint32_t Msg)
{
    if (!FAutoComplete || (Msg != WM_CUT && Msg != WM_PASTE))
        return;
    // The edit has changed the text by now, so the search restarts from the whole of it.
    FSearchString = Text();
    CompleteText(FSearchString);
}
