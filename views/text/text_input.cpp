// The text editor control's keys, typed characters, mouse and focus.
#include <algorithm>

#include "views/text/ietextc.h"

namespace {
constexpr uint32_t WM_CUT = 0x0300;
constexpr uint32_t WM_COPY = 0x0301;
constexpr uint32_t WM_PASTE = 0x0302;
}  // namespace

// Editing keys act on the text directly, movement keys share the selection handling at the end,
// and Update runs only if something visible changed. WndProc also calls this for the clipboard
// messages.
void TIETextControl::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);  // fires OnKeyDown
    // The handler gets Key by reference and can set it to 0 to swallow the key.
    if (Key == 0)
        return;
    const bool Ctrl = Shift.Contains(ssCtrl);
    const int32_t OldCaret = FCaret;
    bool Move = false;
    // Starts true, so editing cases need no extra step; cases that leave the text as it is must
    // clear it.
    bool Changed = true;
    switch (Key) {
    case VK_BACK:
        // With a selection, Backspace removes only the selection. Otherwise it takes the character
        // before the caret, and at position 0 there is none.
        if (HasSelection())
            DeleteSelection();
        else if (FCaret > 0)
            DeleteChar(FCaret - 1);
        break;
    case VK_RETURN:
        DeleteSelection();
        // The line break is inserted here and not in KeyPress, which ignores codes below 32, so
        // one Enter gives one break.
        InsertChar(U'\n');
        break;
    case VK_HOME:
        Ctrl ? MoveDocStart() : MoveLineStart();
        Move = true;
        break;
    case VK_END:
        Ctrl ? MoveDocEnd() : MoveLineEnd();
        Move = true;
        break;
    case VK_LEFT:
        Ctrl ? MoveWordLeft() : MoveLeft();
        Move = true;
        break;
    case VK_RIGHT:
        Ctrl ? MoveWordRight() : MoveRight();
        Move = true;
        break;
    case VK_UP:
        MoveLineUp();
        Move = true;
        break;
    case VK_DOWN:
        MoveLineDown();
        Move = true;
        break;
    case VK_INSERT:
        FInsertMode = !FInsertMode;
        Changed = false;
        break;
    case VK_DELETE:
        if (HasSelection())
            DeleteSelection();
        else
            DeleteChar(FCaret);
        break;
    case VK_F1:
    case VK_F1 + 1:
        if (!Shift.Contains(ssShift)) {
            Changed = false;
            break;
        }
        GrowFont(Key == VK_F1 ? -1 : 1);
        break;
    default:
        // Without Ctrl, letters are left to KeyPress, which inserts them as text.
        if (!Ctrl) {
            Changed = false;
            break;
        }
        switch (Key) {
        case 'L':
            SetParagraphAlignment(ietaLeft);
            break;
        case 'R':
            SetParagraphAlignment(ietaRight);
            break;
        case 'E':
            SetParagraphAlignment(ietaCenter);
            break;
        case 'J':
            SetParagraphAlignment(ietaJustify);
            break;
        case 'C':
            CopyToClipboard();
            Changed = false;
            break;
        case 'X':
            CutToClipboard();
            break;
        case 'V':
            PasteFromClipboard();
            break;
        case 'B':
            ToggleStyle(0);
            break;
        case 'I':
            ToggleStyle(1);
            break;
        case 'U':
            ToggleStyle(2);
            break;
        case 'F': {
            Changed = false;
            // With one uniform format there is no format of single characters to edit, and without
            // an assigned dialog there is nothing to ask.
            if (FUniformFormat || !FontDialog)
                break;
            // The dialog edits a temporary font, so cancelling leaves the text's formats
            // untouched.
            TFont Font;
            Font.SetName(FCurrent.FontName);
            Font.SetHeight(FCurrent.FontHeight);
            Font.SetStyle(TFontStyles::FromMask(FCurrent.FontStyle));
            Font.SetColor(FCurrent.FontColor);
            if (FontDialog(Font)) {
                ApplyFont(Font);
                Changed = true;
            }
            break;
        }
        case 'G': {
            Changed = false;
            if (FUniformFormat || !ColorDialog)
                break;
            TColor Color = FCurrent.BackColor;
            if (ColorDialog(Color)) {
                ApplyBackColor(Color);
                Changed = true;
            }
            break;
        }
        default:
            Changed = false;
            break;
        }
    }
    if (Move) {
        // A move that gets nowhere, such as Left at position 0, neither drops the selection nor
        // causes a new layout.
        Changed = FCaret != OldCaret;
        if (Changed) {
            FormatBeforeCaret();
            // Shift extends the selection from where the caret stood before the move. Without it
            // both ends become 0, an empty range.
            if (Shift.Contains(ssShift))
                ExtendSelection(OldCaret);
            else
                FSelStart = FSelEnd = 0;
        }
    }
    if (Changed)
        Update();
}

void TIETextControl::KeyPress(char32_t& Key)
{
    TCustomControl::KeyPress(Key);  // fires OnKeyPress
    // Control codes and DEL are not text; KeyDown has already handled keys such as Enter and
    // Backspace. A handler that sets Key to 0 also ends up here without inserting.
    if (Key >= 32 && Key != 127) {
        DeleteSelection();
        // Overwrite mode replaces the character at the caret but spares a line break, so typing at
        // the end of a line does not join it to the next.
        if (!FInsertMode && FCaret < Length() && FText[static_cast<size_t>(FCaret)] != U'\n')
            DeleteChar(FCaret);
        InsertChar(Key);
        Update();
    }
    Invalidate();
}

// Cut, copy and paste messages become Ctrl+X, Ctrl+C and Ctrl+V, so they run the same code as the
// keys and OnKeyDown sees them too.
void TIETextControl::WndProc(TMessage& Message)
{
    uint16_t Key = 0;
    switch (Message.Msg) {
    case WM_CUT:
        Key = 'X';
        break;
    case WM_COPY:
        Key = 'C';
        break;
    case WM_PASTE:
        Key = 'V';
        break;
    case WM_GETDLGCODE: {
        // Every key belongs to the editor (Enter included); the question
        // about Tab or a navigation key also reaches the key-up handling.
        Message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
        uint16_t Asked = static_cast<uint16_t>(Message.WParam);
        if (Asked == VK_TAB || (Asked >= 33 && Asked <= 40))
            KeyUp(Asked, TShiftState::FromMask(static_cast<uint64_t>(Message.LParam)));
        // The inherited handler is skipped, so it cannot replace the result set above.
        return;
    }
    default:
        TCustomControl::WndProc(Message);
        return;
    }
    KeyDown(Key, TShiftState{ssCtrl});
}

void TIETextControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (CanFocus())
        SetFocus();
    if (Shift.Contains(ssDouble)) {
        if (Length() > 0) {
            SelectWord();
            Update();
        }
        if (OnCursorMoved)
            OnCursorMoved(this);
        // FAnchor is left alone here, so it still holds the point of the last single click.
        return;
    }
    if (Shift.Contains(ssShift)) {
        // The anchor is kept as a point, not an index. Placing the caret there first turns it into
        // a position, which Old keeps while the caret moves on to the new click.
        PositionFromPoint(FAnchor.X, FAnchor.Y);
        const int32_t Old = FCaret;
        PositionFromPoint(X, Y);
        if (FCaret != Old)
            ExtendSelection(Old);
    } else {
        FSelStart = FSelEnd = 0;
        PositionFromPoint(X, Y);
    }
    // Also set after a Shift+click, so the next one extends from this point.
    FAnchor = TPoint{X, Y};
    Update();
    if (OnCursorMoved)
        OnCursorMoved(this);
}

// Every move of a drag rebuilds the selection from the anchor to the pointer, so dragging back
// shrinks it and returning to the anchor clears it.
void TIETextControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!Shift.Contains(ssLeft))
        return;
    PositionFromPoint(FAnchor.X, FAnchor.Y);
    const int32_t Old = FCaret;
    FSelStart = FSelEnd = 0;
    PositionFromPoint(X, Y);
    // A drag can run backwards: from 8 to 3 the range is passed as 3 and 8, and drawing marks
    // characters 3 to 7.
    if (FCaret != Old)
        SetSelection(std::min(Old, FCaret), std::max(Old, FCaret));
    Update();
    if (OnCursorMoved)
        OnCursorMoved(this);
}

// Paint draws the caret only while FFocused is set. A repaint is enough to show it, as focus does
// not alter the layout.
void TIETextControl::WMSetFocus()
{
    TCustomControl::WMSetFocus();
    FFocused = true;
    Invalidate();
}

// The repaint copies the back buffer, which holds no caret, over the old one and so removes it.
void TIETextControl::WMKillFocus()
{
    TCustomControl::WMKillFocus();
    FFocused = false;
    Invalidate();
}
