/*
 * Implements a combo box from three cooperating pieces: the control, which owns the items; a child
 * edit for the editable styles; and a separate Qt window for the dropped list. Item changes arrive
 * as CB_ messages in WndProc, which edits FData and keeps FItemIndex on the same item. Choices by
 * key, letter, wheel or click meet in SelectByUser, which fires the events. FSettingText marks
 * text the combo writes itself, so that CMTextChanged does not act on it. SetDroppedDown opens the
 * list and ListClosed ends it, and between them an application-wide event filter watches for
 * presses elsewhere.
 */
#include "platform/windowing/controls/combo_box.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

#include "platform/graphics/canvas.h"
#include "platform/system/exceptions.h"
#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/forms/dialog_keys.h"
#include "platform/windowing/controls/edit_control.h"
#include "platform/windowing/controls/item_strings.h"
#include "platform/windowing/qt_bridge.h"

namespace {
constexpr int32_t kEdge = 2;

// The keys an open list takes over from the child edit. Left and Right are not among them, so the
// edit still gets those.
bool ListKey(uint16_t Key)
{
    return Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_HOME ||
           Key == VK_END || Key == VK_RETURN || Key == VK_ESCAPE;
}
}  // namespace

// ---- Items as messages --------------------------------------------------

class TComboBoxStrings final
    : public TItemStrings<TCustomComboBox, CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT> {
public:
    using TItemStrings::TItemStrings;
};

// ---- The child edit -----------------------------------------------------

class TComboChildEdit : public TCustomEdit {
public:
    // The edit has no border or tab stop of its own: the combo draws the frame and is the one stop
    // in the tab order.
    explicit TComboChildEdit(TCustomComboBox* Combo) : TCustomEdit(nullptr), FCombo(Combo)
    {
        SetBorderStyle(bsNone);
        SetTabStop(false);
        SetParentColor(true);
        SetParentFont(true);
    }
    void SetTextQuietly(const std::string& S)
    {
        // While FQuiet is set, Change returns before it touches the combo, so text coming from the
        // combo is not sent back to it and fires no change event.
        FQuiet = true;
        SetText(S);
        FQuiet = false;
    }
    void WndProc(TMessage& M) override
    {
        if (M.Msg == WM_GETDLGCODE) {
            // With the list open, Enter and Escape must reach it to choose or cancel, so the
            // dialog is asked to leave all keys here. With the list closed they stay the dialog's.
            M.Result = FCombo->DroppedDown() ? DLGC_WANTALLKEYS : 0;
            return;
        }
        TCustomEdit::WndProc(M);
    }

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override
    {
        // The combo's key handlers run first. A handler that sets Key to 0 has consumed the key,
        // and none of the steps below may act on it.
        FCombo->EditKeyDown(Key, Shift);
        if (Key == 0)
            return;
        // F4 is written as VK_F1 + 3, as the function key codes are consecutive.
        const bool Toggle = Key == VK_F1 + 3 || ((Key == VK_DOWN || Key == VK_UP) && Shift.Contains(ssAlt));
        if (Toggle) {
            FCombo->SetDroppedDown(!FCombo->DroppedDown());
            Key = 0;
        } else if (FCombo->DroppedDown() && ListKey(Key)) {
            FCombo->KeyDown(Key, Shift);
            Key = 0;
        } else if ((Key == VK_UP || Key == VK_DOWN) && FCombo->Items()->Count() > 0) {
            const int32_t Step = Key == VK_UP ? -1 : 1;
            // The clamp covers both ends and the case of no selection. From -1, Down gives 0 and
            // Up gives -2, raised to 0. On the last of three items Down gives 3, lowered to 2,
            // which SelectByUser ignores as unchanged.
            FCombo->SelectByUser(std::clamp(FCombo->ItemIndex() + Step, 0, FCombo->Items()->Count() - 1));
            Key = 0;
        }
    }
    void KeyPress(char32_t& Key) override { FCombo->EditChar(Key); }
    void Change() override
    {
        TCustomEdit::Change();
        if (FQuiet)
            return;
        // The edit already holds this text. The flag keeps CMTextChanged from writing it back into
        // the edit while the combo's own copy is brought up to date.
        FCombo->FSettingText = true;
        FCombo->TControl::SetText(Text());
        FCombo->FSettingText = false;
        // The list's selection is the item the text names, if any.
        FCombo->FItemIndex = -1;
        // The first item with exactly this text wins, case included. FItemIndex is settled before
        // EditTextChanged, so a change handler reads an index that fits the text.
        for (size_t i = 0; i < FCombo->FData.size(); ++i)
            if (FCombo->FData[i].Text == Text()) {
                FCombo->FItemIndex = static_cast<int32_t>(i);
                break;
            }
        FCombo->EditTextChanged();
    }
    void WMCut() override { Clipboard(WM_CUT, [this] { TCustomEdit::WMCut(); }); }
    void WMPaste() override { Clipboard(WM_PASTE, [this] { TCustomEdit::WMPaste(); }); }
    void WMClear() override { Clipboard(WM_CLEAR, [this] { TCustomEdit::WMClear(); }); }
    void WMSetFocus() override
    {
        TCustomEdit::WMSetFocus();
        // Focus really sits in the edit, so the combo is told by message. Its own handlers then
        // keep FHasFocus right and close the list when focus leaves.
        FCombo->Perform(WM_SETFOCUS);
    }
    void WMKillFocus() override
    {
        TCustomEdit::WMKillFocus();
        FCombo->Perform(WM_KILLFOCUS);
    }

private:
    template <typename F>
    void Clipboard(uint32_t Msg, F Run)
    {
        // EditClipboard can refuse the operation by returning false; then neither the edit's own
        // handler nor EditClipboardDone runs.
        if (!FCombo->EditClipboard(Msg))
            return;
        Run();
        FCombo->EditClipboardDone(Msg);
    }
    TCustomComboBox* FCombo;
    bool FQuiet = false;
};

// ---- The dropped list ---------------------------------------------------

class TComboDropList : public QWidget {
public:
    // The list must never take the focus: keys go on to the combo or its edit, and a loss of focus
    // there would close the list at once through WMKillFocus.
    explicit TComboDropList(TCustomComboBox* Combo)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::WindowStaysOnTopHint),
          FCombo(Combo)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setMouseTracking(true);
    }
    int32_t Hot = -1;

    // Whole rows that fit between the two one-pixel frame lines: a height of 130 with 16-pixel
    // items gives 128 / 16 = 8. The lower bound of 1 on the item height keeps the division valid.
    int32_t Rows() const { return std::max(height() - 2, 0) / std::max(FCombo->ItemHeight(), 1); }
    void MakeVisible(int32_t Index)
    {
        if (Index < 0)
            return;
        // Scrolls no further than needed. With FListTop 0 and 8 rows, index 10 gives 10 - 8 + 1 =
        // 3, so items 3 to 10 show and the wanted one is at the bottom.
        if (Index < FCombo->FListTop)
            FCombo->FListTop = Index;
        else if (Index >= FCombo->FListTop + Rows())
            FCombo->FListTop = Index - Rows() + 1;
        update();
    }
    int32_t RowAt(const QPoint& P) const
    {
        if (P.x() < 0 || P.x() >= width() || P.y() < 1 || P.y() >= height() - 1)
            return -1;
        // The 1 is the top frame line. With FListTop 3 and 16-pixel items, y = 40 gives 3 + 39 /
        // 16 = 5. Space below the last item counts as no row.
        const int32_t I = FCombo->FListTop + (P.y() - 1) / std::max(FCombo->ItemHeight(), 1);
        return I < FCombo->Items()->Count() ? I : -1;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter P(this);
        TCanvas C;
        C.impl().external = &P;
        C.impl().externalSize = size();
        C.Brush()->SetColor(FCombo->Color());
        C.FillRect(Rect(0, 0, width(), height()));
        C.Brush()->SetColor(clWindowFrame);
        C.FrameRect(Rect(0, 0, width(), height()));
        C.IntersectClipRect(Rect(1, 1, width() - 1, height() - 1));
        const int32_t H = FCombo->ItemHeight();
        // One row more than fits is drawn, so that a partly visible row at the bottom is not left
        // blank. The clip set above keeps it off the frame.
        for (int32_t Row = 0; Row <= Rows(); ++Row) {
            const int32_t I = FCombo->FListTop + Row;
            if (I >= FCombo->Items()->Count())
                break;
            TOwnerDrawState State;
            if (I == Hot)
                State = TOwnerDrawState{odSelected, odFocused};
            // OnDrawItem is passed no canvas, so a handler paints on the combo's own. For the
            // length of the call that canvas is made to draw on the list's surface.
            DrawOnSurfaceOf(*FCombo->Canvas(), C,
                            [&] { FCombo->CNDrawItem(*FCombo->Canvas(), I, Rect(1, 1 + Row * H, width() - 1, 1 + (Row + 1) * H), State); });
        }
    }
    void mouseMoveEvent(QMouseEvent* E) override
    {
        const int32_t I = RowAt(E->position().toPoint());
        // Off the rows the last highlight stays, so Enter still has an item to choose.
        if (I >= 0 && I != Hot) {
            Hot = I;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* E) override
    {
        const int32_t I = RowAt(E->position().toPoint());
        if (E->button() == Qt::LeftButton && I >= 0)
            FCombo->ListClosed(true, I);
    }
    void wheelEvent(QWheelEvent* E) override
    {
        QPoint P = E->position().toPoint();
        FCombo->DoMouseWheel(ShiftOf(E->modifiers(), E->buttons()), E->angleDelta().y(), TPoint{P.x(), P.y()});
    }

private:
    TCustomComboBox* FCombo;
};

// ---- Platform input -----------------------------------------------------

struct TCustomComboBox::Impl : QObject {
    explicit Impl(TCustomComboBox* Owner) : Owner(Owner) {}
    TCustomComboBox* Owner;
    TComboChildEdit* Edit = nullptr;  // a child control: freed with the combo
    std::unique_ptr<TComboDropList> List;
    bool Filtering = false;

    // This filter sits on the combo's own widget for good and on the whole application while the
    // list is open. That is why the input cases test Watched: the application-wide one also sees
    // events of other widgets.
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        QWidget* Own = Owner->impl().widget;
        switch (E->type()) {
        case QEvent::Wheel:
            if (Watched == Own && Owner->Enabled()) {
                auto* W = static_cast<QWheelEvent*>(E);
                const QPoint P = W->position().toPoint();
                Owner->DoMouseWheel(ShiftOf(W->modifiers(), W->buttons()), W->angleDelta().y(), TPoint{P.x(), P.y()});
                return true;
            }
            return false;
        case QEvent::InputMethod:
            // Without a child edit nothing else would take committed text, so each character is
            // treated as a typed key.
            if (Watched == Own && !Owner->Editable()) {
                // A key handler may destroy the combo. The guard then becomes null and the loop
                // ends before Owner is used again.
                QPointer<QWidget> Guard(Own);
                for (char32_t Ch : static_cast<QInputMethodEvent*>(E)->commitString().toStdU32String()) {
                    TControlEvents::KeyPress(Owner, Ch);
                    if (!Guard)
                        break;
                }
                return true;
            }
            return false;
        case QEvent::InputMethodQuery:
            if (Watched == Own && !Owner->Editable()) {
                auto* Q = static_cast<QInputMethodQueryEvent*>(E);
                // Qt delivers input method events only to a widget that answers this query with
                // true.
                Q->setValue(Qt::ImEnabled, true);
                return true;
            }
            return false;
        case QEvent::MouseButtonPress: {
            // A press anywhere but on the list or the combo closes the list.
            if (!List || !List->isVisible())
                return false;
            auto* W = dynamic_cast<QWidget*>(Watched);
            // Presses on the combo itself are left alone because MouseDown toggles the list.
            // Closing it here as well would make that toggle open it again. The ancestor test
            // covers the child edit.
            if (W == nullptr || W == List.get() || W == Own || Own->isAncestorOf(W))
                return false;
            Owner->ListClosed(false, -1);
            // The press is not consumed, so the widget under the mouse still reacts to the same
            // click that closed the list.
            return false;
        }
        default:
            return false;
        }
    }
};

// ---- TCustomComboBox ----------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(std::make_unique<TComboBoxStrings>(this)),
      FCanvas(std::make_unique<TCanvas>()),
      FImpl(std::make_unique<Impl>(this))
{
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
    SetBounds(Left(), Top(), 145, 21);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    QWidget* W = impl().widget;
    W->setAttribute(Qt::WA_InputMethodEnabled, true);
    W->installEventFilter(FImpl.get());
    // SetStyle ignores an unchanged value. Going through csDropDownList first makes the second
    // call a real change whatever FStyle starts as, and that call is where the child edit gets
    // created.
    SetStyle(csDropDownList);
    SetStyle(csDropDown);
}

TCustomComboBox::~TCustomComboBox()
{
    if (FImpl->Filtering)
        qApp->removeEventFilter(FImpl.get());
    impl().widget->removeEventFilter(FImpl.get());
    // The list window has no Qt parent to free it. It goes here, while the combo it points to is
    // still whole.
    FImpl->List.reset();
}

TCustomEdit* TCustomComboBox::EditControl() const
{
    return FImpl->Edit;
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    QWidget* W = impl().widget;
    // The child edit exists exactly while the style is editable. A new one takes over the stored
    // length limit and the current text, quietly, so a change of style fires no change event.
    if (Editable() && FImpl->Edit == nullptr) {
        FImpl->Edit = new TComboChildEdit(this);
        FImpl->Edit->SetParent(this);
        FImpl->Edit->SetMaxLength(FMaxLength);
        FImpl->Edit->SetTextQuietly(Text());
        // Focus given to the combo's widget passes on to the edit. The proxy is taken away again
        // before the edit is deleted.
        W->setFocusProxy(FImpl->Edit->impl().widget);
    } else if (!Editable() && FImpl->Edit != nullptr) {
        W->setFocusProxy(nullptr);
        delete FImpl->Edit;
        FImpl->Edit = nullptr;
    }
    LayoutEdit();
    Invalidate();
}

int32_t TCustomComboBox::ItemHeight() const
{
    // Only the owner-drawn styles use the set height. The others follow the font, with at least 1
    // because the result is used as a row step and a divisor.
    if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable)
        return FItemHeight;
    TCanvas Measure;
    Measure.Font()->Assign(*Font());
    return std::max(Measure.TextMetrics().tmHeight, 1);
}

void TCustomComboBox::SetItemHeight(int32_t Value)
{
    if (Value <= 0 || Value == FItemHeight)
        return;
    FItemHeight = Value;
    Invalidate();
}

void TCustomComboBox::SetMaxLength(int32_t Value)
{
    // Remembered even without an edit, since SetStyle hands it to one created later.
    FMaxLength = std::max(Value, 0);
    if (FImpl->Edit)
        FImpl->Edit->SetMaxLength(FMaxLength);
}

void TCustomComboBox::SetEditReadOnly(bool Value)
{
    if (FImpl->Edit)
        FImpl->Edit->SetReadOnly(Value);
}

int32_t TCustomComboBox::SelStart() const { return FImpl->Edit ? FImpl->Edit->SelStart() : 0; }
void TCustomComboBox::SetSelStart(int32_t Value) { if (FImpl->Edit) FImpl->Edit->SetSelStart(Value); }
int32_t TCustomComboBox::SelLength() const { return FImpl->Edit ? FImpl->Edit->SelLength() : 0; }
void TCustomComboBox::SetSelLength(int32_t Value) { if (FImpl->Edit) FImpl->Edit->SetSelLength(Value); }
std::string TCustomComboBox::SelText() const { return FImpl->Edit ? FImpl->Edit->SelText() : std::string(); }
void TCustomComboBox::SelectAll() { if (FImpl->Edit) FImpl->Edit->SelectAll(); }

int32_t TCustomComboBox::FindPrefix(const std::string& Prefix) const
{
    // Only A to Z are folded; other bytes, such as those of accented letters in UTF-8, must match
    // exactly. An empty prefix matches the first item.
    auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; };
    for (size_t i = 0; i < FData.size(); ++i) {
        const std::string& T = FData[i].Text;
        if (T.size() < Prefix.size())
            continue;
        bool Match = true;
        for (size_t j = 0; j < Prefix.size() && Match; ++j)
            Match = Lower(T[j]) == Lower(Prefix[j]);
        if (Match)
            return static_cast<int32_t>(i);
    }
    return -1;
}

intptr_t TCustomComboBox::ItemData(int32_t Index) const
{
    if (Index < 0 || Index >= static_cast<int32_t>(FData.size()))
        return 0;
    return FData[static_cast<size_t>(Index)].Data;
}

void TCustomComboBox::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        // LParam carries the address of a std::string that has to live for the length of the
        // message; the text is copied into the new item.
        const auto& S = *reinterpret_cast<const std::string*>(Message.LParam);
        const int32_t N = static_cast<int32_t>(FData.size());
        int32_t At = Message.Msg == CB_ADDSTRING ? N : static_cast<int32_t>(Message.WParam);
        // A position out of range appends instead of failing.
        if (At < 0 || At > N)
            At = N;
        FData.insert(FData.begin() + At, TItem{S, 0});
        // Keeps the selection on the same item. With item 2 selected, an insertion at 1 or 2 moves
        // the index to 3, and one at 3 leaves it.
        if (FItemIndex >= At)
            ++FItemIndex;
        Message.Result = At;
        Invalidate();
        return;
    }
    case CB_DELETESTRING: {
        const int32_t At = static_cast<int32_t>(Message.WParam);
        if (At < 0 || At >= static_cast<int32_t>(FData.size())) {
            Message.Result = -1;
            return;
        }
        FData.erase(FData.begin() + At);
        // Deleting the selected item leaves no selection. An editable combo keeps its text, which
        // belongs to the user as much as to the list; the other styles show only an item's text
        // and are cleared.
        if (FItemIndex == At) {
            FItemIndex = -1;
            if (!Editable())
                ShowItemText();
        } else if (FItemIndex > At) {
            --FItemIndex;
        }
        Message.Result = static_cast<intptr_t>(FData.size());
        Invalidate();
        return;
    }
    case CB_RESETCONTENT:
        FData.clear();
        FItemIndex = -1;
        FListTop = 0;
        if (!Editable())
            ShowItemText();
        Invalidate();
        return;
    case WM_GETDLGCODE:
        Message.Result = DroppedDown() ? DLGC_WANTALLKEYS : 0;
        return;
    default:
        TWinControl::WndProc(Message);
    }
}

void TCustomComboBox::ShowItemText()
{
    const std::string S = FItemIndex >= 0 ? FData[static_cast<size_t>(FItemIndex)].Text : std::string();
    // Both copies of the text, the control's and the edit's, are written here with their
    // notifications held back, so showing an item does not count as typing.
    FSettingText = true;
    TControl::SetText(S);
    FSettingText = false;
    if (FImpl->Edit) {
        FImpl->Edit->SetTextQuietly(S);
        if (FHasFocus)
            FImpl->Edit->SelectAll();
    }
    Invalidate();
}

void TCustomComboBox::SetItemIndex(int32_t Value)
{
    if (Value < -1 || Value >= static_cast<int32_t>(FData.size()))
        Value = -1;
    FItemIndex = Value;
    // Clearing the selection leaves the text of an editable combo as it is, while a plain list has
    // nothing else to show and goes blank.
    if (Value >= 0 || !Editable())
        ShowItemText();
    // An open list follows the new index, so its highlight and scroll position do not lag behind
    // the selection.
    if (FImpl->List && FImpl->List->isVisible()) {
        FImpl->List->Hot = Value;
        FImpl->List->MakeVisible(Value);
    }
}

void TCustomComboBox::CMTextChanged()
{
    TWinControl::CMTextChanged();
    if (FSettingText)
        return;
    // Text written by the program.
    if (FImpl->Edit) {
        FImpl->Edit->SetTextQuietly(Text());
        FItemIndex = -1;
        for (size_t i = 0; i < FData.size(); ++i)
            if (FData[i].Text == Text())
                FItemIndex = static_cast<int32_t>(i);
    } else {
        FItemIndex = FItems->IndexOf(Text());
    }
    Invalidate();
}

void TCustomComboBox::SelectByUser(int32_t Index)
{
    // An unchanged index stops here, so pressing Down on the last item fires nothing. Otherwise
    // the index is set before the events, and handlers read the new one.
    if (Index < 0 || Index >= static_cast<int32_t>(FData.size()) || Index == FItemIndex)
        return;
    SetItemIndex(Index);
    Click();
    Select();
}

void TCustomComboBox::Change()
{
    CallEvent(OnChange, this);
}

void TCustomComboBox::Select()
{
    // OnSelect takes the place of OnChange for a choice from the list; with both assigned, only
    // OnSelect runs.
    if (OnSelect)
        CallEvent(OnSelect, this);
    else
        Change();
}

void TCustomComboBox::DropDown()
{
    CallEvent(OnDropDown, this);
}

void TCustomComboBox::CloseUp()
{
    CallEvent(OnCloseUp, this);
}

// ---- Dropping down ------------------------------------------------------

bool TCustomComboBox::DroppedDown() const
{
    return FImpl->List && FImpl->List->isVisible();
}

TRect TCustomComboBox::DroppedRect() const
{
    if (!DroppedDown())
        return TRect{};
    return FromQRect(FImpl->List->geometry());
}

void TCustomComboBox::SetDroppedDown(bool Value)
{
    if (Value == DroppedDown() || FStyle == csSimple)
        return;
    if (!Value) {
        ListClosed(false, -1);
        return;
    }
    // The event comes before anything is measured, so a handler can still fill the items and the
    // list is sized for them.
    DropDown();
    if (!FImpl->List)
        FImpl->List = std::make_unique<TComboDropList>(this);
    // An empty list still shows one blank row. With 12 items and FDropDownCount 8 there are 8
    // rows, and 16-pixel items then give a height of 8 * 16 + 2 = 130. FDropDownCount has to be at
    // least 1 for the clamp to be valid.
    const int32_t Rows = std::clamp(static_cast<int32_t>(FData.size()), 1, FDropDownCount);
    const int32_t W = FDroppedWidth > 0 ? FDroppedWidth : Width();
    const TPoint At = ClientToScreen(TPoint{0, Height()});
    FImpl->List->setGeometry(At.X, At.Y, W, Rows * ItemHeight() + 2);
    FImpl->List->Hot = FItemIndex;
    // Keeps the last page full: 12 items in 8 rows allow a top of at most 4. MakeVisible counts
    // rows from the window's height, so the geometry must be set before it.
    FListTop = std::clamp(FListTop, 0, std::max(static_cast<int32_t>(FData.size()) - Rows, 0));
    FImpl->List->MakeVisible(FItemIndex);
    FImpl->List->show();
    if (!FImpl->Filtering) {
        qApp->installEventFilter(FImpl.get());
        FImpl->Filtering = true;
    }
    Invalidate();
}

void TCustomComboBox::ListClosed(bool WithChoice, int32_t Choice)
{
    if (!DroppedDown())
        return;
    // The list is hidden and the filter removed before any event fires. Handlers then find
    // DroppedDown false, and a nested call returns at the top. The close-up notice comes last,
    // after the selection has changed.
    FImpl->List->hide();
    if (FImpl->Filtering) {
        qApp->removeEventFilter(FImpl.get());
        FImpl->Filtering = false;
    }
    Invalidate();
    if (WithChoice) {
        CNSelEndOk();
        SelectByUser(Choice);
    } else {
        CNSelEndCancel();
    }
    CNCloseUp();
}

void TCustomComboBox::SetListTopIndex(int32_t Value)
{
    // A closed list has no reliable height, so the full drop-down count stands in for its rows.
    const int32_t Rows = FImpl->List && FImpl->List->isVisible() ? FImpl->List->Rows() : FDropDownCount;
    FListTop = std::clamp(Value, 0, std::max(static_cast<int32_t>(FData.size()) - Rows, 0));
    if (FImpl->List)
        FImpl->List->update();
}

// ---- Keys, characters, wheel, mouse -------------------------------------

void TCustomComboBox::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TWinControl::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    const int32_t N = static_cast<int32_t>(FData.size());
    if (Key == VK_F1 + 3 || ((Key == VK_DOWN || Key == VK_UP) && Shift.Contains(ssAlt))) {
        SetDroppedDown(!DroppedDown());
        return;
    }
    if (DroppedDown()) {
        TComboDropList& L = *FImpl->List;
        // A page is one row less than is visible, so one item stays in view as a landmark: 8 rows
        // move by 7.
        const int32_t Page = std::max(L.Rows() - 1, 1);
        // Keys in the open list move only the highlight. The selection changes, and events fire,
        // when Enter closes the list with a choice.
        int32_t Hot = L.Hot;
        switch (Key) {
        case VK_UP: Hot = Hot < 0 ? 0 : Hot - 1; break;
        case VK_DOWN: Hot = Hot + 1; break;
        case VK_PRIOR: Hot = Hot - Page; break;
        case VK_NEXT: Hot = Hot + Page; break;
        case VK_HOME: Hot = 0; break;
        case VK_END: Hot = N - 1; break;
        case VK_RETURN:
            if (L.Hot >= 0)
                ListClosed(true, L.Hot);
            else
                ListClosed(false, -1);
            return;
        case VK_ESCAPE:
            ListClosed(false, -1);
            return;
        default:
            return;
        }
        if (N > 0) {
            // Overshoot lands on the nearest end: from 9 in a list of 12, a page of 7 gives 16,
            // lowered to 11.
            L.Hot = std::clamp(Hot, 0, N - 1);
            L.MakeVisible(L.Hot);
        }
        return;
    }
    // The editable styles get their arrow keys handled in the child edit.
    if (Editable() || N == 0)
        return;
    switch (Key) {
    case VK_UP:
    case VK_LEFT: SelectByUser(std::max(FItemIndex - 1, 0)); break;
    case VK_DOWN:
    case VK_RIGHT: SelectByUser(std::min(FItemIndex + 1, N - 1)); break;
    case VK_HOME: SelectByUser(0); break;
    case VK_END: SelectByUser(N - 1); break;
    // Pages overlap by one item here too: with a count of 8, item 10 goes to 10 - 8 + 1 = 3.
    case VK_PRIOR: SelectByUser(std::max(FItemIndex - FDropDownCount + 1, 0)); break;
    case VK_NEXT: SelectByUser(std::min(FItemIndex + FDropDownCount - 1, N - 1)); break;
    default: break;
    }
}

void TCustomComboBox::KeyPress(char32_t& Key)
{
    WMChar(Key);
}

bool TCustomComboBox::DoKeyPress(char32_t& Key)
{
    // The base class runs the key handlers, which may set Key to 0; false tells WMChar to stop.
    TWinControl::KeyPress(Key);
    return Key != 0;
}

void TCustomComboBox::WMChar(char32_t& Key)
{
    // The key is compared with a single byte of the item, so only printable ASCII can be looked
    // up.
    if (!DoKeyPress(Key) || Key < 32 || Key >= 0x80)
        return;
    // The next item from the selected one on that starts with the letter.
    const int32_t N = static_cast<int32_t>(FData.size());
    const std::string Prefix(1, static_cast<char>(Key));
    auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; };
    for (int32_t k = 1; k <= N; ++k) {
        // The search wraps and reaches the selected item last. With 5 items and index 3 it visits
        // 4, 0, 1, 2, 3, so repeating a letter steps through the items that share it. Without a
        // selection it starts at 0.
        const int32_t i = ((FItemIndex < 0 ? -1 : FItemIndex) + k) % N;
        const std::string& T = FData[static_cast<size_t>(i)].Text;
        if (!T.empty() && Lower(T[0]) == Lower(Prefix[0])) {
            if (DroppedDown()) {
                FImpl->List->Hot = i;
                FImpl->List->MakeVisible(i);
            } else {
                SelectByUser(i);
            }
            return;
        }
    }
}

void TCustomComboBox::EditKeyDown(uint16_t& Key, TShiftState Shift)
{
    // Calls the base class directly: the combo's own KeyDown would also run its list and selection
    // keys, which the edit sorts out itself.
    TWinControl::KeyDown(Key, Shift);
}

void TCustomComboBox::EditChar(char32_t& Key)
{
    TWinControl::KeyPress(Key);
}

void TCustomComboBox::EditTextChanged()
{
    Change();
}

bool TCustomComboBox::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, const TPoint& MousePos)
{
    (void)Shift;
    (void)MousePos;
    if (DroppedDown()) {
        // Each 120 of delta scrolls three rows, and a positive delta goes up: from top 5, a delta
        // of 120 gives 2.
        SetListTopIndex(FListTop - WheelDelta / 120 * 3);
        return true;
    }
    if (WheelDelta == 0 || FData.empty())
        return true;
    const int32_t N = static_cast<int32_t>(FData.size());
    // Closed, each event moves the selection by one item whatever the size of its delta.
    SelectByUser(std::clamp(FItemIndex + (WheelDelta > 0 ? -1 : 1), 0, N - 1));
    return true;
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft && Enabled()) {
        if (CanFocus() && !Focused())
            SetFocus();
        const TRect B = ButtonRect();
        // Without an edit the whole face opens the list; with one, only the button does, and the
        // simple style has an empty button.
        if (!Editable() || (!IsRectEmpty(B) && PtInRect(B, Point(X, Y))))
            SetDroppedDown(!DroppedDown());
    }
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TCustomComboBox::WMSetFocus()
{
    FHasFocus = true;
    Invalidate();
    TWinControl::WMSetFocus();
}

void TCustomComboBox::WMKillFocus()
{
    FHasFocus = false;
    // Losing the focus counts as a cancel, so the highlighted item is not taken.
    if (DroppedDown())
        ListClosed(false, -1);
    Invalidate();
    TWinControl::WMKillFocus();
}

void TCustomComboBox::CMEnabledChanged()
{
    TWinControl::CMEnabledChanged();
    if (FImpl->Edit)
        FImpl->Edit->SetEnabled(Enabled());
    Invalidate();
}

void TCustomComboBox::CMFontChanged()
{
    TWinControl::CMFontChanged();
    LayoutEdit();
}

void TCustomComboBox::CMColorChanged()
{
    TWinControl::CMColorChanged();
    if (FImpl->Edit)
        FImpl->Edit->SetColor(Color());
}

void TCustomComboBox::WMSize()
{
    TWinControl::WMSize();
    LayoutEdit();
}

// ---- Painting -----------------------------------------------------------

TRect TCustomComboBox::ButtonRect() const
{
    if (FStyle == csSimple)
        return TRect{};
    return Rect(Width() - kEdge - kScrollBarSize, kEdge, Width() - kEdge, Height() - kEdge);
}

void TCustomComboBox::LayoutEdit()
{
    if (FImpl->Edit == nullptr)
        return;
    const int32_t Right = FStyle == csSimple ? Width() - kEdge - 1 : ButtonRect().Left - 1;
    TCanvas Measure;
    Measure.Font()->Assign(*Font());
    // The edit is as tall as a text line plus 2, if that fits. In a height of 21 a 16-pixel font
    // asks for 18 but gets 21 - 4 - 2 = 15, placed at (21 - 15) / 2 = 3.
    const int32_t H = std::min(Measure.TextMetrics().tmHeight + 2, std::max(Height() - 2 * kEdge - 2, 0));
    FImpl->Edit->SetBounds(kEdge + 1, (Height() - H) / 2, std::max(Right - kEdge - 1, 0), H);
}

void TCustomComboBox::CNDrawItem(TCanvas& C, int32_t Index, const TRect& Rect, TOwnerDrawState State)
{
    // All rows share one canvas, so font and brush are set afresh for each; otherwise the
    // highlight colours would carry over to the next row.
    C.Font()->Assign(*Font());
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(Color());
    if (State.Contains(odSelected)) {
        C.Brush()->SetColor(clHighlight);
        C.Font()->SetColor(clHighlightText);
    }
    // Index is -1 when the closed face has nothing selected; then only the background is filled
    // and OnDrawItem is not called.
    if (Index >= 0)
        DrawItem(C, Index, Rect, State);
    else
        C.FillRect(Rect);
    if (State.Contains(odFocused))
        DrawFocusRect(C, Rect);
}

void TCustomComboBox::DrawItem(TCanvas& C, int32_t Index, const TRect& Rect, TOwnerDrawState State)
{
    // A handler replaces the default drawing completely, background included.
    if (OnDrawItem) {
        CallEvent(OnDrawItem, this, Index, Rect, State);
        return;
    }
    C.FillRect(Rect);
    if (Index < 0 || Index >= static_cast<int32_t>(FData.size()))
        return;
    TRect R = Rect;
    R.Left += 2;
    // With a clear brush the text does not paint a background of its own. The solid style is put
    // back for whoever draws next.
    C.Brush()->SetStyle(bsClear);
    C.DrawText(FData[static_cast<size_t>(Index)].Text, R, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    C.Brush()->SetStyle(bsSolid);
}

void TCustomComboBox::PaintHandler(TCanvas& Canvas)
{
    TRect Whole = Rect(0, 0, Width(), Height());
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(Color());
    Canvas.FillRect(Whole);
    DrawEdge(Canvas, Whole, EDGE_SUNKEN, BF_RECT);

    const TRect B = ButtonRect();
    if (!IsRectEmpty(B)) {
        TRect Face = B;
        Canvas.Brush()->SetColor(clBtnFace);
        Canvas.FillRect(Face);
        if (DroppedDown()) {
            Canvas.Brush()->SetColor(clBtnShadow);
            Canvas.FrameRect(Face);
        } else {
            DrawEdge(Canvas, Face, EDGE_RAISED, BF_RECT);
        }
        // The arrow shifts by one pixel right and down while the list is open, which makes the
        // button look pressed.
        const int32_t Cx = (B.Left + B.Right) / 2 + (DroppedDown() ? 1 : 0);
        const int32_t Cy = (B.Top + B.Bottom) / 2 + (DroppedDown() ? 1 : 0);
        const TColor Glyph = Enabled() ? clBtnText : clGrayText;
        Canvas.Brush()->SetColor(Glyph);
        Canvas.Pen()->SetColor(Glyph);
        Canvas.Polygon({Point(Cx - 3, Cy - 1), Point(Cx + 3, Cy - 1), Point(Cx, Cy + 2)});
    }

    if (!Editable()) {
        const TRect Face = Rect(kEdge + 1, kEdge + 1, (IsRectEmpty(B) ? Width() - kEdge : B.Left) - 1,
                                Height() - kEdge - 1);
        // While the list is open the highlight belongs to its row, so the face is drawn plain.
        const bool Highlight = FHasFocus && !DroppedDown();
        DrawOnSurfaceOf(*FCanvas, Canvas, [&] {
            // odComboBoxEdit lets an OnDrawItem handler tell the closed face from a row of the
            // list.
            TOwnerDrawState State{odComboBoxEdit};
            if (Highlight)
                State = TOwnerDrawState{odComboBoxEdit, odSelected, odFocused};
            if (!Enabled())
                State.Include(odDisabled);
            if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) {
                CNDrawItem(*FCanvas, FItemIndex, Face, State);
            } else {
                FCanvas->Font()->Assign(*Font());
                FCanvas->Brush()->SetStyle(bsSolid);
                FCanvas->Brush()->SetColor(Highlight ? clHighlight : Color());
                FCanvas->FillRect(Face);
                if (Highlight)
                    FCanvas->Font()->SetColor(clHighlightText);
                else if (!Enabled())
                    FCanvas->Font()->SetColor(clGrayText);
                TRect T = Face;
                T.Left += 2;
                FCanvas->Brush()->SetStyle(bsClear);
                FCanvas->DrawText(Text(), T, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
                FCanvas->Brush()->SetStyle(bsSolid);
                if (Highlight)
                    DrawFocusRect(*FCanvas, Face);
            }
        });
    }
    // PaintOver comes last, so what it draws lies on top of the finished control.
    DrawOnSurfaceOf(*FCanvas, Canvas, [&] { PaintOver(*FCanvas); });
}
