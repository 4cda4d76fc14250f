/*
 * Implements a single-line text edit on top of a Qt widget. An event filter takes key, wheel and
 * input-method events, offers them to the control's handlers first and then runs the edit's own
 * handling, which moves the caret or replaces the selection. The text exists twice: as the
 * control's UTF-8 text and as text32_, which CMTextChanged rebuilds whenever the text changes.
 * anchor_ and caret_ index text32_ and the selection lies between them. Typing, deleting, cutting
 * and pasting all end in ReplaceSelection, and painting and mouse hits share TextX for the scroll
 * position.
 */
#include "platform/windowing/controls/edit_control.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>

#include "platform/windowing/input/clipboard_text.h"
#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/loop/message_beep.h"

// Gives one element per code point, so caret positions and lengths count code points instead of
// UTF-8 bytes.
std::u32string Utf8ToU32(const std::string& S)
{
    return QString::fromStdString(S).toStdU32String();
}

std::string U32ToUtf8(const std::u32string& S)
{
    return QString::fromStdU32String(S).toStdString();
}

namespace {
bool IsWordChar(char32_t C)
{
    return QChar::isLetterOrNumber(C) || C == '_';
}
}  // namespace

// The edit's hold on its widget's keyboard, wheel and input-method events:
// they take the edit's path (the control's handler, then the edit's own
// handling) instead of the plain control's.
struct TCustomEdit::Input : public QObject {
    explicit Input(TCustomEdit* Edit) : Edit(Edit) {}
    TCustomEdit* Edit;

    // Returning true ends the event here; returning false lets the widget handle it as for any
    // other control.
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        auto* W = static_cast<ControlWidget*>(Edit->impl().widget);
        if (Watched != W || W->control() == nullptr)
            return false;
        switch (E->type()) {
        case QEvent::KeyPress:
            return KeyPress(W, static_cast<QKeyEvent*>(E));
        case QEvent::KeyRelease: {
            auto* K = static_cast<QKeyEvent*>(E);
            // A key without a virtual key code gives 0; its release fires no handler but is still
            // consumed.
            uint16_t Key = VirtualKeyOf(K->key());
            if (Key != 0)
                TControlEvents::KeyUp(Edit, Key, ShiftOf(K->modifiers(), Qt::NoButton));
            return true;
        }
        case QEvent::Wheel: {
            auto* Wh = static_cast<QWheelEvent*>(E);
            const QPoint P = Wh->position().toPoint();
            // An unhandled turn returns false, so the widget still gets the wheel event.
            return Edit->DoMouseWheel(ShiftOf(Wh->modifiers(), Wh->buttons()), Wh->angleDelta().y(), {P.x(), P.y()});
        }
        case QEvent::InputMethod: {
            auto* Im = static_cast<QInputMethodEvent*>(E);
            // A handler run by a character may destroy the control or its widget, so the rest of
            // the committed text is dropped once either is gone.
            QPointer<ControlWidget> Guard(W);
            for (char32_t Ch : Im->commitString().toStdU32String()) {
                Character(Ch);
                if (!Guard || Guard->control() == nullptr)
                    break;
            }
            return true;
        }
        case QEvent::InputMethodQuery: {
            auto* Q = static_cast<QInputMethodQueryEvent*>(E);
            if (Q->queries() & Qt::ImEnabled)
                Q->setValue(Qt::ImEnabled, !Edit->ReadOnly());
            if (Q->queries() & Qt::ImSurroundingText)
                Q->setValue(Qt::ImSurroundingText, QString::fromStdU32String(Edit->text32_));
            if (Q->queries() & Qt::ImCursorPosition)
                Q->setValue(Qt::ImCursorPosition, Edit->caret_);
            if (Q->queries() & Qt::ImAnchorPosition)
                Q->setValue(Qt::ImAnchorPosition, Edit->anchor_);
            if (Q->queries() & Qt::ImCursorRectangle) {
                const TRect R = Edit->EditClientRect();
                Q->setValue(Qt::ImCursorRectangle, QRect(R.Left, R.Top, 1, R.Height()));
            }
            Q->accept();
            return true;
        }
        default:
            return false;
        }
    }

    // A typed character: the control's KeyPress, then the edit's handling.
    void Character(char32_t Ch)
    {
        // The handler receives Ch by reference: it can substitute another character, or set it to
        // 0 to swallow it.
        TControlEvents::KeyPress(Edit, Ch);
        if (Ch != 0)
            Edit->DefaultChar(Ch);
    }

    // Runs one key press in stages: accelerator, key-down handler, the edit's key handling, then
    // the typed characters. A stage that consumes the key ends the sequence, and liveness is
    // checked again between stages because handlers may destroy the control.
    bool KeyPress(ControlWidget* W, QKeyEvent* K)
    {
        // Focus navigation stays with the platform.
        if ((K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab) &&
            !(K->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        QPointer<ControlWidget> Guard(W);
        auto Alive = [&] { return Guard && Guard->control() != nullptr; };
        const Qt::KeyboardModifiers Mods = K->modifiers();
        const QString Text = K->text();
        if ((Mods & Qt::AltModifier) && !Text.isEmpty()) {
            TControl* Top = Edit;
            if (TCustomForm* Form = GetParentForm(Edit))
                Top = Form;
            // The character is offered from the form downwards, so an accelerator belonging to
            // another control on the form works while the edit has the focus. A nonzero result
            // means it was consumed.
            if (Top->Perform(CM_DIALOGCHAR, static_cast<intptr_t>(Text.toUcs4().value(0))) != 0)
                return true;
        }
        const TShiftState Shift = ShiftOf(Mods, Qt::NoButton);
        const uint16_t Virtual = VirtualKeyOf(K->key());
        uint16_t Key = Virtual;
        if (Key != 0) {
            TControlEvents::KeyDown(Edit, Key, Shift);
            if (!Alive())
                return true;
            if (Key != 0)
                Edit->DefaultKeyDown(Key, Shift);
            // A key-down handler that sets Key to 0 also suppresses the characters. Changing it to
            // another key affects only DefaultKeyDown, since the characters below come from
            // Virtual and Text.
            if (!Alive() || Key == 0)
                return true;
        }
        // The characters the key types, as the platform's keyboard would
        // give them: Ctrl with a letter types its control character.
        std::u32string Chars;
        if (Mods & Qt::AltModifier) {
            // no characters
        } else if (Mods & Qt::ControlModifier) {
            // Ctrl+C, for example, gives 67 - 65 + 1 = 3, the value DefaultChar treats as copy.
            if (Virtual >= 'A' && Virtual <= 'Z')
                Chars = char32_t(Virtual - 'A' + 1);
        } else {
            // Code 0x7F is the Delete key's character; DefaultKeyDown has already handled that
            // key, so it must not be typed as text.
            for (char32_t C : Text.toStdU32String())
                if (C != 0x7F)
                    Chars += C;
            // Supplies the character for Backspace, Enter and Escape when the event carries no
            // usable text, so that KeyPress handlers still see these keys.
            if (Chars.empty() && (Virtual == VK_BACK || Virtual == VK_RETURN || Virtual == VK_ESCAPE))
                Chars = char32_t(Virtual);
        }
        for (char32_t Ch : Chars) {
            Character(Ch);
            if (!Alive())
                break;
        }
        return true;
    }
};

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner), input_(std::make_unique<Input>(this))
{
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    SetCursor(crIBeam);
    // Replaces the whole set: compared with TControl's initial style, csCaptureMouse is gone and
    // csFixedHeight is added.
    SetControlStyle(TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
    QWidget* W = impl().widget;
    W->setAttribute(Qt::WA_InputMethodEnabled, true);
    W->installEventFilter(input_.get());
}

TCustomEdit::~TCustomEdit()
{
    // The filter holds a pointer to this edit, so it comes off the widget before the edit's
    // members are destroyed.
    impl().widget->removeEventFilter(input_.get());
}

void TCustomEdit::SetReadOnly(bool Value)
{
    if (Value == readOnly_)
        return;
    readOnly_ = Value;
    Invalidate();
}

void TCustomEdit::SetMaxLength(int32_t Value)
{
    // Zero means no limit, and negative values become zero. Text already present is not shortened;
    // the limit applies in ReplaceSelection.
    maxLength_ = std::max(Value, 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value)
{
    if (Value == borderStyle_)
        return;
    borderStyle_ = Value;
    Invalidate();
}

void TCustomEdit::SetCtl3D(bool Value)
{
    if (Value == ctl3D_)
        return;
    ctl3D_ = Value;
    Invalidate();
}

void TCustomEdit::SetTextAlignment(TAlignment Value)
{
    if (Value == textAlignment_)
        return;
    textAlignment_ = Value;
    scroll_ = 0;
    Invalidate();
}

int32_t TCustomEdit::Length() const
{
    return static_cast<int32_t>(text32_.size());
}

int32_t TCustomEdit::SelStart() const
{
    return std::min(anchor_, caret_);
}

int32_t TCustomEdit::SelLength() const
{
    return std::abs(caret_ - anchor_);
}

// Collapses any selection to the new position, so a caller selecting a range sets the start first
// and the length second.
void TCustomEdit::SetSelStart(int32_t Value)
{
    anchor_ = caret_ = std::clamp(Value, 0, Length());
    Invalidate();
}

void TCustomEdit::SetSelLength(int32_t Value)
{
    const int32_t Start = SelStart();
    anchor_ = Start;
    // The caret ends up at the right end of the range. In a text of 10, start 8 with length 5 puts
    // it at 10, a selection of 2.
    caret_ = std::clamp(Start + std::max(Value, 0), 0, Length());
    Invalidate();
}

std::string TCustomEdit::SelText() const
{
    return U32ToUtf8(text32_.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength())));
}

// Goes straight to SetTextKeepingCaret, so unlike ReplaceSelection it does not apply maxLength_ or
// set modified_.
void TCustomEdit::SetSelText(const std::string& Value)
{
    const std::u32string Insert = Utf8ToU32(Value);
    std::u32string T = text32_;
    const int32_t Start = SelStart();
    T.replace(static_cast<size_t>(Start), static_cast<size_t>(SelLength()), Insert);
    SetTextKeepingCaret(T, Start + static_cast<int32_t>(Insert.size()));
}

void TCustomEdit::SelectAll()
{
    anchor_ = 0;
    caret_ = Length();
    Invalidate();
}

void TCustomEdit::ClearSelection()
{
    if (SelLength() > 0)
        WMClear();
}

void TCustomEdit::SetMargins(int32_t Left, int32_t Right)
{
    Left = std::max(Left, 0);
    Right = std::max(Right, 0);
    if (Left == leftMargin_ && Right == rightMargin_)
        return;
    leftMargin_ = Left;
    rightMargin_ = Right;
    Invalidate();
}

int32_t TCustomEdit::BorderWidth() const
{
    if (borderStyle_ == bsNone)
        return 0;
    return ctl3D_ ? 2 : 1;
}

TRect TCustomEdit::EditClientRect() const
{
    const int32_t B = BorderWidth();
    // The max keeps the rectangle from turning inside out on a tiny control: with a border of 2
    // and a width of 3, left and right are both 2.
    return Rect(B, B, std::max(B, Width() - B), std::max(B, Height() - B));
}

// The caret is placed before SetText so that CMTextChanged, and the OnChange handler it calls,
// already see the final position. It is clamped to the new text because text32_ still holds the
// old one here.
void TCustomEdit::SetTextKeepingCaret(const std::u32string& Text, int32_t Caret)
{
    anchor_ = caret_ = std::clamp(Caret, 0, static_cast<int32_t>(Text.size()));
    editing_ = true;
    // Clears the flag on scope exit, even when a change handler throws; a flag left set would make
    // later outside changes keep the old caret.
    struct Done {
        bool& Flag;
        ~Done() { Flag = false; }
    } done{editing_};
    SetText(U32ToUtf8(Text));
}

// The common path for user edits; an empty Text deletes the selection. It does not look at
// readOnly_, so callers check that first.
void TCustomEdit::ReplaceSelection(const std::u32string& Text)
{
    std::u32string Insert = Text;
    if (maxLength_ > 0) {
        // The selected characters are about to go, so they count as free room. With a limit of 10,
        // 9 characters and 2 selected, Room is 10 - (9 - 2) = 3; a longer insertion is cut to 3
        // and beeps.
        const int32_t Room = std::max(maxLength_ - (Length() - SelLength()), 0);
        if (static_cast<int32_t>(Insert.size()) > Room) {
            Insert.resize(static_cast<size_t>(Room));
            MessageBeep(0);
        }
    }
    // Nothing to insert or delete: returning here keeps modified_ unchanged and avoids a change
    // event.
    if (Insert.empty() && SelLength() == 0)
        return;
    modified_ = true;
    std::u32string T = text32_;
    const int32_t Start = SelStart();
    T.replace(static_cast<size_t>(Start), static_cast<size_t>(SelLength()), Insert);
    SetTextKeepingCaret(T, Start + static_cast<int32_t>(Insert.size()));
}

void TCustomEdit::CMTextChanged()
{
    // Must come first, because Length() and the clamps below work on text32_.
    text32_ = Utf8ToU32(Text());
    if (!editing_) {
        // Text set from outside: the caret goes to the start.
        anchor_ = caret_ = 0;
        scroll_ = 0;
    }
    anchor_ = std::clamp(anchor_, 0, Length());
    caret_ = std::clamp(caret_, 0, Length());
    TWinControl::CMTextChanged();
    Invalidate();
    // Runs last, so the OnChange handler finds text, caret and selection in agreement.
    Change();
}

void TCustomEdit::Change()
{
    CallEvent(OnChange, this);
}

void TCustomEdit::CMEnabledChanged()
{
    TWinControl::CMEnabledChanged();
    Invalidate();
}

void TCustomEdit::CMFontChanged()
{
    TWinControl::CMFontChanged();
    Invalidate();
}

void TCustomEdit::WMCut()
{
    if (readOnly_ || SelLength() == 0)
        return;
    // Copies before deleting, since WMCopy reads the selection that ReplaceSelection removes.
    WMCopy();
    ReplaceSelection({});
}

void TCustomEdit::WMCopy()
{
    if (SelLength() > 0)
        SetClipboardText(SelText());
}

void TCustomEdit::WMPaste()
{
    if (readOnly_)
        return;
    std::u32string T = Utf8ToU32(ClipboardText());
    // One line only: the text up to the first line break.
    const size_t Break = T.find_first_of(U"\r\n");
    if (Break != std::u32string::npos)
        T.resize(Break);
    // A clipboard that is empty or starts with a line break leaves the selection untouched instead
    // of deleting it.
    if (!T.empty())
        ReplaceSelection(T);
}

void TCustomEdit::WMClear()
{
    if (!readOnly_ && SelLength() > 0)
        ReplaceSelection({});
}

// Callers may pass a position one step outside the text, such as caret_ - 1 at the start; the
// clamp absorbs it. Leaving anchor_ alone is what extends the selection.
void TCustomEdit::MoveCaret(int32_t Pos, bool Extend)
{
    caret_ = std::clamp(Pos, 0, Length());
    if (!Extend)
        anchor_ = caret_;
    Invalidate();
}

// Going left skips separators and then a word; going right skips a word and then separators, so
// both normally stop at the start of a word. In "one two", going left from 7 gives 4, and going
// right from 0 also gives 4.
int32_t TCustomEdit::WordStart(int32_t From, int32_t Dir) const
{
    int32_t P = From;
    const int32_t N = Length();
    if (Dir < 0) {
        while (P > 0 && !IsWordChar(text32_[static_cast<size_t>(P - 1)]))
            --P;
        while (P > 0 && IsWordChar(text32_[static_cast<size_t>(P - 1)]))
            --P;
    } else {
        while (P < N && IsWordChar(text32_[static_cast<size_t>(P)]))
            ++P;
        while (P < N && !IsWordChar(text32_[static_cast<size_t>(P)]))
            ++P;
    }
    return P;
}

void TCustomEdit::DefaultKeyDown(uint16_t Key, TShiftState Shift)
{
    const bool Extend = Shift.Contains(ssShift);
    const bool Word = Shift.Contains(ssCtrl);
    switch (Key) {
    case VK_LEFT:
        // With a selection and no Shift, the arrow only collapses it to the edge on that side,
        // even with Ctrl held.
        if (SelLength() > 0 && !Extend)
            MoveCaret(SelStart(), false);
        else
            MoveCaret(Word ? WordStart(caret_, -1) : caret_ - 1, Extend);
        break;
    case VK_RIGHT:
        if (SelLength() > 0 && !Extend)
            MoveCaret(SelStart() + SelLength(), false);
        else
            MoveCaret(Word ? WordStart(caret_, 1) : caret_ + 1, Extend);
        break;
    case VK_HOME:
        MoveCaret(0, Extend);
        break;
    case VK_END:
        MoveCaret(Length(), Extend);
        break;
    case VK_DELETE:
        if (Extend) {
            WMCut();
        } else if (!readOnly_) {
            // Without a selection, moving the caret past the next character while the anchor stays
            // selects that character for deletion. At the end of the text nothing is selected and
            // ReplaceSelection returns at once.
            if (SelLength() == 0 && caret_ < Length())
                caret_ = caret_ + 1;
            ReplaceSelection({});
        }
        break;
    case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes; with both held, Ctrl wins because it is
        // tested first.
        if (Word)
            WMCopy();
        else if (Extend)
            WMPaste();
        break;
    default:
        break;
    }
}

// The low codes are the control characters that Input::KeyPress builds from Ctrl and a letter.
void TCustomEdit::DefaultChar(char32_t Ch)
{
    switch (Ch) {
    case 1:  // Ctrl+A
        SelectAll();
        return;
    case 3:  // Ctrl+C
        WMCopy();
        return;
    case 22:  // Ctrl+V
        WMPaste();
        return;
    case 24:  // Ctrl+X
        WMCut();
        return;
    case 8:  // Backspace
        if (readOnly_)
            return;
        if (SelLength() == 0) {
            if (caret_ == 0)
                return;
            // Selects the character before the caret, so the shared replacement below deletes it.
            anchor_ = caret_ - 1;
        }
        ReplaceSelection({});
        return;
    default:
        break;
    }
    // Drops the remaining control characters, such as Enter (13) and Escape (27), so they never
    // enter the text.
    if (Ch < 32 || readOnly_)
        return;
    ReplaceSelection(std::u32string(1, Ch));
}

// The general handler goes first. Only when it leaves the turn unhandled does the sign choose a
// direction: -120 goes to the down handler, and a delta of 0 goes to neither.
bool TCustomEdit::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos)
{
    bool Handled = false;
    CallEvent(OnMouseWheel, this, Shift, WheelDelta, MousePos, Handled);
    if (!Handled && WheelDelta != 0)
        Handled = WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    return Handled;
}

bool TCustomEdit::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    bool Handled = false;
    CallEvent(OnMouseWheelDown, this, Shift, MousePos, Handled);
    return Handled;
}

bool TCustomEdit::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    bool Handled = false;
    CallEvent(OnMouseWheelUp, this, Shift, MousePos, Handled);
    return Handled;
}

void TCustomEdit::WMSetFocus()
{
    hasFocus_ = true;
    Invalidate();
    TWinControl::WMSetFocus();
}

void TCustomEdit::DoEnter()
{
    // Focus gained by a mouse press skips select-all, because the click itself places the caret.
    if (autoSelect_ && !ControlState().Contains(csLButtonDown))
        SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::WMKillFocus()
{
    hasFocus_ = false;
    // Ends a drag selection in progress, so later mouse moves do not extend it.
    selecting_ = false;
    Invalidate();
    TWinControl::WMKillFocus();
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft) {
        // Focus is taken before the caret is placed, so a selection made on entering is overridden
        // by the click.
        if (!hasFocus_ && CanFocus())
            SetFocus();
        const int32_t Pos = CharIndexAt(X);
        if (Shift.Contains(ssDouble)) {
            // Starting one past the hit finds the word that contains it. In "one two" a hit at 4
            // searches left from 5 and stops at 4; searching from 4 would run back to 0.
            anchor_ = WordStart(std::min(Pos + 1, Length()), -1);
            caret_ = std::max(anchor_, Pos);
            while (caret_ < Length() && IsWordChar(text32_[static_cast<size_t>(caret_)]))
                ++caret_;
            Invalidate();
        } else {
            MoveCaret(Pos, Shift.Contains(ssShift));
            selecting_ = true;
        }
    }
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TCustomEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    // Also requires the button to be down, so a release that was never reported does not leave the
    // mouse selecting.
    if (selecting_ && Shift.Contains(ssLeft))
        MoveCaret(CharIndexAt(X), true);
    TWinControl::MouseMove(Shift, X, Y);
}

void TCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft)
        selecting_ = false;
    TWinControl::MouseUp(Button, Shift, X, Y);
}

// Returns the x of the first character for the current alignment or scroll. It also updates
// scroll_, so painting and hit testing both have to go through it.
int32_t TCustomEdit::TextX(TCanvas& Canvas)
{
    const TRect C = EditClientRect();
    const int32_t Left = C.Left + leftMargin_;
    const int32_t Room = std::max(C.Right - rightMargin_ - Left, 0);
    const int32_t Total = Canvas.TextWidth(Text());
    if (Total <= Room) {
        scroll_ = 0;
        switch (textAlignment_) {
        case taRightJustify:
            return Left + Room - Total;
        case taCenter:
            return Left + (Room - Total) / 2;
        default:
            return Left;
        }
    }
    // Too long for the edit: scrolled so that the caret stays in view.
    const int32_t CaretX = Canvas.TextWidth(U32ToUtf8(text32_.substr(0, static_cast<size_t>(caret_))));
    if (CaretX - scroll_ < 0)
        scroll_ = CaretX;
    // With Room 100, a text 150 wide, the caret at its end and scroll_ 0, scroll_ becomes 150 -
    // 100 + 1 = 51. The caret then falls on the last visible column, 99.
    if (CaretX - scroll_ > Room - 1)
        scroll_ = CaretX - Room + 1;
    scroll_ = std::clamp(scroll_, 0, Total - Room + 1);
    return Left - scroll_;
}

// Finds the caret position whose x is nearest to X by measuring every prefix of the text. On a tie
// the earlier one stays: with an 8-pixel first character at 0, X = 4 gives 0 and X = 5 gives 1.
int32_t TCustomEdit::CharIndexAt(int32_t X)
{
    TCanvas Measure;
    Measure.SetFont(*Font());
    const int32_t X0 = TextX(Measure);
    int32_t Best = 0;
    int32_t BestDistance = std::abs(X - X0);
    for (int32_t i = 1; i <= Length(); ++i) {
        const int32_t At = X0 + Measure.TextWidth(U32ToUtf8(text32_.substr(0, static_cast<size_t>(i))));
        const int32_t Distance = std::abs(X - At);
        if (Distance < BestDistance) {
            Best = i;
            BestDistance = Distance;
        }
    }
    return Best;
}

void TCustomEdit::PaintHandler(TCanvas& Canvas)
{
    PaintClient(Canvas);
    WMNCPaint(Canvas);
}

void TCustomEdit::PaintClient(TCanvas& Canvas)
{
    const TRect C = EditClientRect();
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(Color());
    Canvas.FillRect(C);
    Canvas.SetFont(*Font());
    const TColor TextColor = Enabled() ? Font()->Color() : clGrayText;
    Canvas.Font()->SetColor(TextColor);

    // Saves the state so the clip to the margins applies to the text, selection and caret only and
    // is gone before the border is painted.
    const int32_t Saved = Canvas.SaveDC();
    Canvas.IntersectClipRect(Rect(C.Left + leftMargin_, C.Top, C.Right - rightMargin_, C.Bottom));
    const int32_t X = TextX(Canvas);
    const int32_t Y = C.Top + 1;
    auto WidthTo = [&](int32_t Pos) {
        return Canvas.TextWidth(U32ToUtf8(text32_.substr(0, static_cast<size_t>(Pos))));
    };
    Canvas.Brush()->SetStyle(bsClear);
    Canvas.TextOut(X, Y, Text());
    // The whole text is already drawn; the selected part is painted over it in highlight colours,
    // and only while the edit has the focus.
    if (hasFocus_ && SelLength() > 0) {
        const int32_t S0 = SelStart();
        const int32_t S1 = S0 + SelLength();
        const std::string Selected = SelText();
        const int32_t SX = X + WidthTo(S0);
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.Brush()->SetColor(clHighlight);
        Canvas.FillRect(Rect(SX, Y, X + WidthTo(S1), Y + Canvas.TextHeight("Wg")));
        Canvas.Brush()->SetStyle(bsClear);
        Canvas.Font()->SetColor(clHighlightText);
        Canvas.TextOut(SX, Y, Selected);
        Canvas.Font()->SetColor(TextColor);
    }
    if (hasFocus_ && Enabled()) {
        const int32_t CX = X + WidthTo(caret_);
        Canvas.Pen()->SetStyle(psSolid);
        Canvas.Pen()->SetColor(clWindowText);
        Canvas.MoveTo(CX, Y);
        Canvas.LineTo(CX, Y + Canvas.TextHeight("Wg"));
    }
    Canvas.RestoreDC(Saved);
    Canvas.Brush()->SetStyle(bsSolid);
}

// The border is painted after the client area. Its shape follows BorderWidth: 2 draws a sunken
// edge, 1 a flat frame and 0 nothing.
void TCustomEdit::WMNCPaint(TCanvas& Canvas)
{
    TRect R = Rect(0, 0, Width(), Height());
    switch (BorderWidth()) {
    case 2:
        DrawEdge(Canvas, R, EDGE_SUNKEN, BF_RECT);
        break;
    case 1:
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.Brush()->SetColor(clWindowFrame);
        Canvas.FrameRect(R);
        break;
    default:
        break;
    }
}

// Sends a wheel event at the control's centre with no buttons down. sendEvent delivers it before
// returning, through the widget's event filters, so an edit handles it like a real turn.
void SimulateMouseWheel(TControl& Control, int32_t Delta, TShiftState Shift)
{
    QWidget* W = Control.impl().widget;
    const QPointF Local(Control.Width() / 2, Control.Height() / 2);
    Qt::KeyboardModifiers Mods;
    if (Shift.Contains(ssShift))
        Mods |= Qt::ShiftModifier;
    if (Shift.Contains(ssCtrl))
        Mods |= Qt::ControlModifier;
    if (Shift.Contains(ssAlt))
        Mods |= Qt::AltModifier;
    QWheelEvent E(Local, W->mapToGlobal(Local), QPoint(), QPoint(0, Delta), Qt::NoButton, Mods, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(W, &E);
}

// Delivers Text as one committed string; an edit's filter then passes it on character by
// character, as if typed.
void SimulateInputMethodCommit(TControl& Control, const std::string& Text)
{
    QInputMethodEvent E;
    E.setCommitString(QString::fromStdString(Text));
    QApplication::sendEvent(Control.impl().widget, &E);
}
