/*
 * Keeps a list box's items, selection and scroll position itself and paints the rows, frame and
 * scroll bars. Changes made through Items arrive in WndProc as LB_ messages, which edit FData and
 * adjust the caret to match. Arrow keys, typed letters and mouse clicks lead to MoveCaret, which
 * applies the selection rules and raises the user events; SetItemIndex moves the selection without
 * raising them. The virtual styles have only a count and ask OnData for each text, so code that
 * indexes FData checks the vector's size and not just Count(). ClampTopIndex brings the first
 * visible row back into range after deletions and changes of style, row height or size.
 */
#include "platform/windowing/controls/list_box.h"

#include <QEvent>
#include <QObject>
#include <QWheelEvent>

#include <algorithm>

#include "platform/graphics/canvas.h"
#include "platform/system/exceptions.h"
#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/controls/item_strings.h"

// ---- Tab expansion ------------------------------------------------------

namespace {
// Finds the first stop to the right of Offset, so Stops must be in ascending order. Past the last
// stop, multiples of DefaultTab take over: with stops 40 and 100 and a default of 64, offset 50
// gives 100, and offset 100 gives (100 / 64 + 1) * 64 = 128.
int32_t NextTab(int32_t Offset, const std::vector<int32_t>& Stops, int32_t DefaultTab)
{
    for (int32_t Stop : Stops)
        if (Stop > Offset)
            return Stop;
    // With no default width a tab past the last stop takes no space; this also keeps the division
    // below from dividing by zero.
    if (DefaultTab <= 0)
        return Offset;
    return (Offset / DefaultTab + 1) * DefaultTab;
}

// Splits the text at tabs and hands each non-empty piece to Emit with its pen position. Drawing
// and measuring share this walk, so they cannot disagree about where a piece starts. The result is
// the distance the pen moved from X.
template <typename Out>
int32_t WalkTabbed(TCanvas& Canvas, int32_t X, const std::string& Text, const std::vector<int32_t>& Stops,
                   int32_t Origin, int32_t DefaultTab, Out Emit)
{
    int32_t Pen = X;
    size_t Start = 0;
    while (true) {
        const size_t Tab = Text.find('\t', Start);
        const std::string Piece = Text.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start);
        if (!Piece.empty()) {
            Emit(Pen, Piece);
            Pen += Canvas.TextWidth(Piece);
        }
        if (Tab == std::string::npos)
            break;
        // Stops count from Origin, not from X. With X 2, Origin 0, a piece 30 wide and a default
        // tab of 64, the pen goes from 32 to 64.
        Pen = Origin + NextTab(Pen - Origin, Stops, DefaultTab);
        Start = Tab + 1;
    }
    return Pen - X;
}
}  // namespace

int32_t TabbedTextOut(TCanvas& Canvas, int32_t X, int32_t Y, const std::string& Text,
                      const std::vector<int32_t>& TabStops, int32_t Origin, int32_t DefaultTab)
{
    return WalkTabbed(Canvas, X, Text, TabStops, Origin, DefaultTab,
                      [&](int32_t At, const std::string& Piece) { Canvas.TextOut(At, Y, Piece); });
}

int32_t TabbedTextWidth(TCanvas& Canvas, const std::string& Text, const std::vector<int32_t>& TabStops,
                        int32_t DefaultTab)
{
    // Measures with an Emit that draws nothing. The width matches TabbedTextOut only when that
    // call has X equal to Origin, since tabs depend on the distance between the two.
    return WalkTabbed(Canvas, 0, Text, TabStops, 0, DefaultTab, [](int32_t, const std::string&) {});
}

// ---- Items as messages --------------------------------------------------

class TListBoxStrings final
    : public TItemStrings<TCustomListBox, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT> {
public:
    using TItemStrings::TItemStrings;

protected:
    // A batch of changes repaints once, at its end.
    void SetUpdateState(bool Updating) override { Owner()->Perform(WM_SETREDRAW, Updating ? 0 : 1); }
};

// ---- The wheel ----------------------------------------------------------

struct TCustomListBox::Input : QObject {
    explicit Input(TCustomListBox* Owner) : Owner(Owner) {}
    bool eventFilter(QObject*, QEvent* Event) override
    {
        // Returning false lets the event go on to the widget as usual.
        if (Event->type() != QEvent::Wheel || !Owner->Enabled())
            return false;
        auto* W = static_cast<QWheelEvent*>(Event);
        const QPoint P = W->position().toPoint();
        // Qt reports 120 for one notch of a common wheel, the unit that DoMouseWheel divides by.
        Owner->DoMouseWheel(ShiftOf(W->modifiers(), W->buttons()), W->angleDelta().y(), TPoint{P.x(), P.y()});
        return true;
    }
    TCustomListBox* Owner;
};

// ---- TCustomListBox -----------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(std::make_unique<TListBoxStrings>(this)),
      FCanvas(std::make_unique<TCanvas>()),
      FInput(std::make_unique<Input>(this))
{
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
    SetBounds(Left(), Top(), 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    impl().widget->installEventFilter(FInput.get());
}

TCustomListBox::~TCustomListBox()
{
    // The filter is a member and is destroyed after this body, so it is detached while it and its
    // Owner are still usable.
    impl().widget->removeEventFilter(FInput.get());
}

int32_t TCustomListBox::Count() const
{
    // The virtual styles report the number given to SetCount, whatever FData holds.
    if (FStyle == lbVirtual || FStyle == lbVirtualOwnerDraw)
        return FVirtualCount;
    return static_cast<int32_t>(FData.size());
}

void TCustomListBox::SetCount(int32_t Value)
{
    if (FStyle != lbVirtual && FStyle != lbVirtualOwnerDraw)
        return;
    FVirtualCount = std::max(Value, 0);
    // A caret beyond the new end is dropped, not moved to the last row.
    if (FItemIndex >= FVirtualCount)
        FItemIndex = -1;
    ClampTopIndex();
    Invalidate();
}

std::string TCustomListBox::ItemText(int32_t Index)
{
    // An index out of range gives an empty text here, whereas Selected throws for it.
    if (Index < 0 || Index >= Count())
        return {};
    if (FStyle == lbVirtual || FStyle == lbVirtualOwnerDraw) {
        std::string Data;
        CallEvent(OnData, this, Index, Data);
        return Data;
    }
    return FData[static_cast<size_t>(Index)].Text;
}

void TCustomListBox::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        // LParam holds the address of a std::string, as TItemStrings sends it, and not a pointer
        // to characters.
        const auto& S = *reinterpret_cast<const std::string*>(Message.LParam);
        const int32_t N = static_cast<int32_t>(FData.size());
        int32_t At = Message.Msg == LB_ADDSTRING ? N : static_cast<int32_t>(Message.WParam);
        // An index out of range appends. The position really used goes back in Result, and
        // InsertObject relies on it to attach the item's data.
        if (At < 0 || At > N)
            At = N;
        FData.insert(FData.begin() + At, TItem{S, 0, false});
        // The caret stays with its item: with the caret on 1, an insertion at 1 moves it to 2. N
        // is the size before the insertion.
        if (FItemIndex >= At && FItemIndex < N)
            ++FItemIndex;
        if (FAnchor >= At)
            ++FAnchor;
        Message.Result = At;
        Invalidate();
        return;
    }
    case LB_DELETESTRING: {
        const int32_t At = static_cast<int32_t>(Message.WParam);
        if (At < 0 || At >= static_cast<int32_t>(FData.size())) {
            Message.Result = -1;
            return;
        }
        FData.erase(FData.begin() + At);
        // When the caret's own item goes, a multi-select list keeps the caret at that position,
        // now on the following item, unless the last item was deleted. A single-select list is
        // left with no selection.
        if (FItemIndex == At)
            FItemIndex = FMultiSelect && At < static_cast<int32_t>(FData.size()) ? At : -1;
        else if (FItemIndex > At)
            --FItemIndex;
        if (FAnchor >= static_cast<int32_t>(FData.size()))
            FAnchor = -1;
        // With fewer items the first visible row may lie too far down.
        ClampTopIndex();
        // As with the Windows message, the result is the number of items left.
        Message.Result = static_cast<intptr_t>(FData.size());
        Invalidate();
        return;
    }
    case LB_RESETCONTENT:
        FData.clear();
        FItemIndex = -1;
        FAnchor = -1;
        FTopIndex = 0;
        FHorzPos = 0;
        Invalidate();
        return;
    case WM_SETREDRAW:
        if (Message.WParam != 0)
            Invalidate();
        return;
    default:
        TWinControl::WndProc(Message);
    }
}

int32_t TCustomListBox::ItemIndex() const
{
    return FItemIndex;
}

void TCustomListBox::SetItemIndex(int32_t Value)
{
    // Any index out of range means no selection.
    if (Value < -1 || Value >= Count())
        Value = -1;
    // Single selection clears every flag before one is set below, so at most one item is marked.
    // With multiple selection the flags stay and only the caret and anchor move.
    if (!FMultiSelect && FStyle != lbVirtual && FStyle != lbVirtualOwnerDraw)
        for (TItem& I : FData)
            I.Selected = false;
    FItemIndex = Value;
    if (Value >= 0) {
        // The size check matters for the virtual styles, where a valid index can lie beyond FData.
        if (!FMultiSelect && Value < static_cast<int32_t>(FData.size()))
            FData[static_cast<size_t>(Value)].Selected = true;
        FAnchor = Value;
        MakeVisible(Value);
    }
    Invalidate();
}

bool TCustomListBox::Selected(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Index);
    // A row without a stored item has no flag, so the caret stands for its selection.
    if (Index >= static_cast<int32_t>(FData.size()))
        return Index == FItemIndex;
    return FData[static_cast<size_t>(Index)].Selected;
}

void TCustomListBox::SetSelected(int32_t Index, bool Value)
{
    // Checked against FData and not Count(), because the flag is kept in the stored item.
    if (Index < 0 || Index >= static_cast<int32_t>(FData.size()))
        throw EListError(Index);
    if (!FMultiSelect) {
        // Clearing an item that is not the current one changes nothing in a single-select list.
        if (Value)
            SetItemIndex(Index);
        else if (FItemIndex == Index)
            SetItemIndex(-1);
        return;
    }
    FData[static_cast<size_t>(Index)].Selected = Value;
    Invalidate();
}

int32_t TCustomListBox::SelCount() const
{
    // Mirrors LB_GETSELCOUNT, which reports an error for a single-select list.
    if (!FMultiSelect)
        return -1;
    return static_cast<int32_t>(std::count_if(FData.begin(), FData.end(), [](const TItem& I) { return I.Selected; }));
}

void TCustomListBox::SelectAll()
{
    if (!FMultiSelect)
        return;
    for (TItem& I : FData)
        I.Selected = true;
    Invalidate();
}

void TCustomListBox::ClearSelection()
{
    for (TItem& I : FData)
        I.Selected = false;
    // In a single-select list the caret is the selection; in a multi-select list it stays where it
    // is.
    if (!FMultiSelect)
        FItemIndex = -1;
    Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    // The style decides both where Count() comes from and how high a row is, so the scroll range
    // may change.
    ClampTopIndex();
    Invalidate();
}

void TCustomListBox::SetMultiSelect(bool Value)
{
    if (Value == FMultiSelect)
        return;
    FMultiSelect = Value;
    Invalidate();
}

void TCustomListBox::SetExtendedSelect(bool Value)
{
    FExtendedSelect = Value;
}

int32_t TCustomListBox::ItemHeight() const
{
    // The owner-draw styles use the height that was set, one value for all rows, including
    // lbOwnerDrawVariable. The others measure the current font on each call.
    if (FStyle == lbOwnerDrawFixed || FStyle == lbOwnerDrawVariable || FStyle == lbVirtualOwnerDraw)
        return FItemHeight;
    TCanvas Measure;
    Measure.Font()->Assign(*Font());
    return std::max(Measure.TextMetrics().tmHeight, 1);
}

void TCustomListBox::SetItemHeight(int32_t Value)
{
    if (Value <= 0 || Value == FItemHeight)
        return;
    FItemHeight = Value;
    ClampTopIndex();
    Invalidate();
}

void TCustomListBox::SetTopIndex(int32_t Value)
{
    // Stored unchecked and then clamped, so callers may pass values such as FTopIndex - Page that
    // fall below zero.
    FTopIndex = Value;
    ClampTopIndex();
    Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    Invalidate();
}

void TCustomListBox::SetCtl3D(bool Value)
{
    if (Value == FCtl3D)
        return;
    FCtl3D = Value;
    Invalidate();
}

void TCustomListBox::SetTabStops(const std::vector<int32_t>& Stops)
{
    FTabStops = Stops;
    Invalidate();
}

void TCustomListBox::SetHasHorzScrollBar(bool Value)
{
    if (Value == FHorzScrollBar)
        return;
    FHorzScrollBar = Value;
    FHorzPos = 0;
    Invalidate();
}

void TCustomListBox::SetHorizontalExtent(int32_t Value)
{
    FHorzExtent = std::max(Value, 0);
    // A smaller extent can leave the old position out of range, so it is clamped again.
    SetHorzPosition(FHorzPos);
    Invalidate();
}

void TCustomListBox::SetHorzPosition(int32_t Value)
{
    // An extent of 300 in a client area 100 wide allows positions 0 to 200. Without a visible bar
    // the only position is 0.
    const int32_t Range = HorzScrollVisible() ? FHorzExtent - ClientRect().Width() : 0;
    FHorzPos = std::clamp(Value, 0, std::max(Range, 0));
    Invalidate();
}

int32_t TCustomListBox::FindPrefix(const std::string& Prefix, int32_t Start) const
{
    const int32_t N = static_cast<int32_t>(FData.size());
    // Folds ASCII letters only; other bytes must match exactly.
    auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; };
    for (int32_t k = 0; k < N; ++k) {
        // The search begins after Start, wraps around and tries Start itself last: with 4 items
        // and Start 2 the order is 3, 0, 1, 2. A negative Start begins at the first item.
        const int32_t i = Start < 0 ? k : (Start + 1 + k) % N;
        const std::string& T = FData[static_cast<size_t>(i)].Text;
        if (T.size() < Prefix.size())
            continue;
        bool Match = true;
        for (size_t j = 0; j < Prefix.size() && Match; ++j)
            Match = Lower(T[j]) == Lower(Prefix[j]);
        if (Match)
            return i;
    }
    return -1;
}

// ---- Geometry -----------------------------------------------------------

int32_t TCustomListBox::FrameWidth() const
{
    if (FBorderStyle == bsNone)
        return 0;
    return FCtl3D ? 2 : 1;
}

TRect TCustomListBox::ClientRect() const
{
    // The result starts at (0, 0) inside the frame, so control coordinates need FrameWidth()
    // subtracted before they are compared with it.
    const int32_t F = FrameWidth();
    int32_t W = Width() - 2 * F;
    int32_t H = Height() - 2 * F;
    if (VertScrollVisible())
        W -= kScrollBarSize;
    if (HorzScrollVisible())
        H -= kScrollBarSize;
    return Rect(0, 0, std::max(W, 0), std::max(H, 0));
}

int32_t TCustomListBox::VisibleRows() const
{
    const int32_t F = FrameWidth();
    int32_t H = Height() - 2 * F - (HorzScrollVisible() ? kScrollBarSize : 0);
    // Counts whole rows, and at least one: a height of 97 with a frame of 2 and rows of 16 gives
    // 93 / 16 = 5.
    return std::max(H / std::max(ItemHeight(), 1), 1);
}

bool TCustomListBox::VertScrollVisible() const
{
    const int32_t F = FrameWidth();
    // Works from Height() because ClientRect calls this method and would recurse. Room for the
    // horizontal bar is taken off whenever that bar is enabled, so the two visibility tests do not
    // depend on each other.
    const int32_t H = Height() - 2 * F - (FHorzScrollBar ? kScrollBarSize : 0);
    // The product is 64 bits wide because a virtual list can be huge: 200,000,000 rows of 16
    // pixels exceed the int32_t range.
    return static_cast<int64_t>(Count()) * ItemHeight() > H;
}

bool TCustomListBox::HorzScrollVisible() const
{
    const int32_t W = Width() - 2 * FrameWidth();
    return FHorzScrollBar && FHorzExtent > W;
}

void TCustomListBox::ClampTopIndex()
{
    // The highest allowed value puts the last item on the bottom row: 20 items with 5 visible rows
    // allow 0 to 15. A list that fits entirely stays at 0.
    FTopIndex = std::clamp(FTopIndex, 0, std::max(Count() - VisibleRows(), 0));
}

void TCustomListBox::MakeVisible(int32_t Index)
{
    // Scrolls no further than needed. With 5 visible rows and the top at 0, index 7 moves the top
    // to 3, so rows 3 to 7 show.
    if (Index < FTopIndex)
        FTopIndex = Index;
    else if (Index >= FTopIndex + VisibleRows())
        FTopIndex = Index - VisibleRows() + 1;
    ClampTopIndex();
}

TRect TCustomListBox::ItemRect(int32_t Index) const
{
    // Index 0 is accepted in an empty list because PaintHandler needs a place for the focus
    // rectangle there.
    if (Index < 0 || (Index >= Count() && !(Index == 0 && Count() == 0)))
        return TRect{};
    const int32_t H = ItemHeight();
    const int32_t Top = (Index - FTopIndex) * H;
    // A row is as wide as the larger of the client area and the extent, so its background still
    // covers the view after scrolling sideways.
    const int32_t Right = std::max(ClientRect().Width(), FHorzScrollBar ? FHorzExtent : 0);
    return Rect(-FHorzPos, Top, Right - FHorzPos, Top + H);
}

int32_t TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) const
{
    const TRect C = ClientRect();
    // Pos is in client coordinates. Outside the client area, a call that does not insist on an
    // existing item gets the first visible row, or -1 for an empty list.
    if (Pos.Y < 0 || Pos.X < 0 || Pos.X >= C.Right || Pos.Y >= C.Bottom)
        return Existing ? -1 : std::max(std::min(FTopIndex, Count() - 1), -1);
    const int32_t Index = FTopIndex + Pos.Y / std::max(ItemHeight(), 1);
    if (Index < Count())
        return Index;
    return Existing ? -1 : Count() - 1;
}

int32_t TCustomListBox::DialogUnitWidth()
{
    TCanvas Measure;
    Measure.Font()->Assign(*Font());
    const int32_t W = Measure.TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Averages the 52 letters and rounds to the nearest pixel: a width of 338 gives (338 + 26) /
    // 52 = 7.
    return std::max((W + 26) / 52, 1);
}

std::vector<int32_t> TCustomListBox::TabStopPixels()
{
    const int32_t Unit = DialogUnitWidth();
    std::vector<int32_t> Result;
    // A stop is given in quarters of the average letter width: stop 32 with a unit of 6 becomes 48
    // pixels.
    for (int32_t Stop : FTabStops)
        Result.push_back(Stop * Unit / 4);
    return Result;
}

// ---- Selection by the user ----------------------------------------------

void TCustomListBox::MoveCaret(int32_t Index, TShiftState Shift, bool FromKey)
{
    if (Count() == 0)
        return;
    // KeyDown counts on this clamp: going up from row 0 passes -1 and stays on row 0.
    Index = std::clamp(Index, 0, Count() - 1);
    // When items are stored, Count() equals the size of FData, so the clamped index can be used on
    // FData directly.
    const bool Stored = FStyle != lbVirtual && FStyle != lbVirtualOwnerDraw;
    if (!FMultiSelect) {
        // Compared before SetItemIndex overwrites the caret. Events are raised only for a real
        // move, but the item is scrolled into view either way.
        const bool Changed = Index != FItemIndex;
        SetItemIndex(Index);
        if (Changed) {
            SelectionChangedByUser();
            Click();
        }
        return;
    }
    FItemIndex = Index;
    MakeVisible(Index);
    if (FExtendedSelect && Stored) {
        // Shift selects exactly the span between anchor and caret. The anchor stays, so with
        // anchor 2 a click on 5 selects 2 to 5, and a further click on 3 shrinks that to 2 to 3.
        if (Shift.Contains(ssShift) && FAnchor >= 0) {
            const int32_t Lo = std::min(FAnchor, Index), Hi = std::max(FAnchor, Index);
            for (int32_t i = 0; i < static_cast<int32_t>(FData.size()); ++i)
                FData[static_cast<size_t>(i)].Selected = i >= Lo && i <= Hi;
        } else if (Shift.Contains(ssCtrl)) {
            // Ctrl with a click toggles the item; Ctrl with a key moves only the caret and anchor,
            // leaving VK_SPACE to do the toggling.
            if (!FromKey)
                FData[static_cast<size_t>(Index)].Selected = !FData[static_cast<size_t>(Index)].Selected;
            FAnchor = Index;
        } else {
            // Without a modifier the item becomes the sole selection and the new anchor.
            for (TItem& I : FData)
                I.Selected = false;
            FData[static_cast<size_t>(Index)].Selected = true;
            FAnchor = Index;
        }
        SelectionChangedByUser();
        Click();
    } else if (!FromKey && Stored) {
        // In a plain multi-select list each click toggles its item, while keys just move the
        // caret.
        FData[static_cast<size_t>(Index)].Selected = !FData[static_cast<size_t>(Index)].Selected;
        SelectionChangedByUser();
        Click();
    }
    Invalidate();
}

void TCustomListBox::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The inherited handler gets Key by reference and runs first, so setting Key to 0 there
    // cancels the navigation below.
    TWinControl::KeyDown(Key, Shift);
    const int32_t Caret = FItemIndex;
    // One row less than a full page, so a row of the previous page stays in view.
    const int32_t Page = std::max(VisibleRows() - 1, 1);
    switch (Key) {
    case VK_UP:
        MoveCaret(Caret < 0 ? 0 : Caret - 1, Shift, true);
        break;
    case VK_DOWN:
        // With no caret, -1 + 1 lands on the first row, so this case needs no test of its own.
        MoveCaret(Caret + 1, Shift, true);
        break;
    case VK_HOME:
        MoveCaret(0, Shift, true);
        break;
    case VK_END:
        MoveCaret(Count() - 1, Shift, true);
        break;
    case VK_PRIOR:
        MoveCaret(Caret < 0 ? 0 : Caret - Page, Shift, true);
        break;
    case VK_NEXT:
        MoveCaret(Caret + Page, Shift, true);
        break;
    case VK_SPACE:
        // Space toggles the caret's item, but an extended-select list also needs Ctrl. The check
        // against FData leaves out virtual rows.
        if (FMultiSelect && Caret >= 0 && Caret < static_cast<int32_t>(FData.size()) &&
            (!FExtendedSelect || Shift.Contains(ssCtrl))) {
            FData[static_cast<size_t>(Caret)].Selected = !FData[static_cast<size_t>(Caret)].Selected;
            SelectionChangedByUser();
            Click();
            Invalidate();
        }
        break;
    default:
        break;
    }
}

void TCustomListBox::KeyPress(char32_t& Key)
{
    WMChar(Key);
}

bool TCustomListBox::DoKeyPress(char32_t& Key)
{
    // The base class is named explicitly because this class's KeyPress leads back here through
    // WMChar and would recurse without end.
    TWinControl::KeyPress(Key);
    return Key != 0;
}

void TCustomListBox::WMChar(char32_t& Key)
{
    if (!DoKeyPress(Key))
        return;
    // Control characters are no search text, and in a multi-select list the space is already used
    // by KeyDown for toggling.
    if (Key < 32 || (Key == ' ' && FMultiSelect))
        return;
    char32_t C = Key;
    std::string Prefix;
    if (C < 0x80)
        Prefix.assign(1, static_cast<char>(C));
    else
        return;
    // Starting from the caret makes repeated presses of one letter step through the items that
    // begin with it.
    const int32_t Found = FindPrefix(Prefix, FItemIndex);
    if (Found >= 0)
        MoveCaret(Found, {}, true);
}

bool TCustomListBox::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, const TPoint& MousePos)
{
    (void)Shift;
    (void)MousePos;
    // Three rows per notch: a delta of 240 gives 6 and scrolls up, a negative one scrolls down.
    const int32_t Lines = WheelDelta / 120 * 3;
    SetTopIndex(FTopIndex - Lines);
    return true;
}

// ---- Mouse --------------------------------------------------------------

TRect TCustomListBox::VertScrollRect() const
{
    if (!VertScrollVisible())
        return TRect{};
    const int32_t F = FrameWidth();
    // In control coordinates, frame included, unlike ItemRect. It ends above the horizontal bar,
    // leaving the corner that PaintScrollBars fills.
    return Rect(Width() - F - kScrollBarSize, F, Width() - F,
                Height() - F - (HorzScrollVisible() ? kScrollBarSize : 0));
}

TRect TCustomListBox::HorzScrollRect() const
{
    if (!HorzScrollVisible())
        return TRect{};
    const int32_t F = FrameWidth();
    return Rect(F, Height() - F - kScrollBarSize, Width() - F - (VertScrollVisible() ? kScrollBarSize : 0),
                Height() - F);
}

bool TCustomListBox::ScrollBarClick(int32_t X, int32_t Y)
{
    // Returns true when a bar took the click, so that MouseDown does not also select an item.
    const TRect V = VertScrollRect();
    if (!IsRectEmpty(V) && PtInRect(V, Point(X, Y))) {
        // The first and last kScrollBarSize pixels are the arrow buttons. In between, the middle
        // of the bar and not the thumb decides whether to page up or down.
        const int32_t Page = std::max(VisibleRows() - 1, 1);
        if (Y < V.Top + kScrollBarSize)
            SetTopIndex(FTopIndex - 1);
        else if (Y >= V.Bottom - kScrollBarSize)
            SetTopIndex(FTopIndex + 1);
        else
            SetTopIndex(FTopIndex + (Y < (V.Top + V.Bottom) / 2 ? -Page : Page));
        return true;
    }
    const TRect H = HorzScrollRect();
    if (!IsRectEmpty(H) && PtInRect(H, Point(X, Y))) {
        // The arrows move by 8 pixels, the track by one client width.
        const int32_t Step = X < H.Left + kScrollBarSize ? -8 : X >= H.Right - kScrollBarSize ? 8
                             : X < (H.Left + H.Right) / 2                                     ? -ClientRect().Width()
                                                                                              : ClientRect().Width();
        SetHorzPosition(FHorzPos + Step);
        return true;
    }
    return false;
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft && Enabled()) {
        if (CanFocus() && !Focused())
            SetFocus();
        if (!ScrollBarClick(X, Y)) {
            // ItemAtPos expects client coordinates, so the frame is subtracted.
            const TPoint P{X - FrameWidth(), Y - FrameWidth()};
            const int32_t Index = ItemAtPos(P, true);
            if (Index >= 0) {
                // Dragging extends to other rows only in a single-select list; in a multi-select
                // one it would toggle each row it crosses.
                FSelecting = !FMultiSelect;
                MoveCaret(Index, Shift, false);
            }
        }
    }
    // Called last, when the selection has already changed.
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    // Asking for ssLeft as well stops the drag if the button was released without a MouseUp
    // arriving here. Outside the client area the index is -1 and the selection stays.
    if (FSelecting && Shift.Contains(ssLeft)) {
        const int32_t Index = ItemAtPos(TPoint{X - FrameWidth(), Y - FrameWidth()}, true);
        if (Index >= 0 && Index != FItemIndex)
            MoveCaret(Index, {}, false);
    }
    TWinControl::MouseMove(Shift, X, Y);
}

void TCustomListBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    FSelecting = false;
    TWinControl::MouseUp(Button, Shift, X, Y);
}

void TCustomListBox::WMSetFocus()
{
    FHasFocus = true;
    Invalidate();
    TWinControl::WMSetFocus();
}

void TCustomListBox::WMKillFocus()
{
    FHasFocus = false;
    Invalidate();
    TWinControl::WMKillFocus();
}

void TCustomListBox::WMSize()
{
    // A taller list shows more rows, so the old top could leave blank space below the last item.
    ClampTopIndex();
    TWinControl::WMSize();
}

void TCustomListBox::CMFontChanged()
{
    TWinControl::CMFontChanged();
    // A new font can change the row height and with it the number of visible rows.
    ClampTopIndex();
}

// ---- Painting -----------------------------------------------------------

void TCustomListBox::DrawStandardItem(TCanvas& C, int32_t Index, const TRect& R, bool IsSelected)
{
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(IsSelected ? clHighlight : Color());
    C.FillRect(R);
    C.Font()->Assign(*Font());
    // The highlight color takes precedence over the gray of a disabled list.
    if (IsSelected)
        C.Font()->SetColor(clHighlightText);
    else if (!Enabled())
        C.Font()->SetColor(clGrayText);
    C.Brush()->SetStyle(bsClear);
    std::vector<int32_t> Stops = TabStopPixels();
    int32_t DefaultTab = DialogUnitWidth() * 8;
    // A single stop is repeated across the line: stop 40 puts tabs at 40, 80 and 120.
    if (Stops.size() == 1) {
        DefaultTab = Stops[0];
    }
    // Tabs are measured from the row's left edge and not from the text's 2-pixel indent, so
    // columns line up with the stops.
    TabbedTextOut(C, R.Left + 2, R.Top, ItemText(Index), Stops, R.Left, DefaultTab);
    C.Brush()->SetStyle(bsSolid);
}

void TCustomListBox::CNDrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State)
{
    // Font and brush are set anew for each item, so that an OnDrawItem handler finds the right
    // colors and its own changes do not carry over to the next row.
    TCanvas& C = *FCanvas;
    C.Font()->Assign(*Font());
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(Color());
    // Index -1 stands for the empty list, which has no item to draw or highlight.
    if (Index >= 0 && State.Contains(odSelected)) {
        C.Brush()->SetColor(clHighlight);
        C.Font()->SetColor(clHighlightText);
    }
    if (Index >= 0)
        DrawItem(Index, Rect, State);
    else
        C.FillRect(Rect);
    // Drawn after the item so that the item's own painting does not cover it.
    if (State.Contains(odFocused))
        DrawFocusRect(C, Rect);
}

void TCustomListBox::DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State)
{
    // A handler replaces the default drawing entirely, background included.
    if (OnDrawItem) {
        CallEvent(OnDrawItem, this, Index, Rect, State);
        return;
    }
    FCanvas->FillRect(Rect);
    if (Index < Count())
        FCanvas->TextOut(Rect.Left + 2, Rect.Top, ItemText(Index));
}

void TCustomListBox::WMNCPaint(TCanvas& C)
{
    TRect R = Rect(0, 0, Width(), Height());
    if (FBorderStyle == bsNone)
        return;
    if (FCtl3D) {
        DrawEdge(C, R, EDGE_SUNKEN, BF_RECT);
    } else {
        C.Brush()->SetColor(clWindowFrame);
        C.FrameRect(R);
    }
}

void TCustomListBox::PaintScrollBars(TCanvas& C)
{
    auto Bar = [&](TRect R, bool Vertical) {
        // A hidden bar has an empty rectangle and is skipped here.
        if (IsRectEmpty(R))
            return;
        C.Brush()->SetStyle(bsSolid);
        C.Brush()->SetColor(cl3DLight);
        C.FillRect(R);
        TRect A = Vertical ? Rect(R.Left, R.Top, R.Right, R.Top + kScrollBarSize)
                           : Rect(R.Left, R.Top, R.Left + kScrollBarSize, R.Bottom);
        TRect B = Vertical ? Rect(R.Left, R.Bottom - kScrollBarSize, R.Right, R.Bottom)
                           : Rect(R.Right - kScrollBarSize, R.Top, R.Right, R.Bottom);
        for (TRect Button : {A, B}) {
            C.Brush()->SetColor(clBtnFace);
            C.FillRect(Button);
            DrawEdge(C, Button, EDGE_RAISED, BF_RECT);
        }
        // The arrows.
        C.Brush()->SetColor(Enabled() ? clBtnText : clGrayText);
        C.Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
        // Dir is 0 for up, 1 for down, 2 for left and 3 for right.
        auto Arrow = [&](const TRect& Box, int32_t Dir) {
            const int32_t Cx = (Box.Left + Box.Right) / 2, Cy = (Box.Top + Box.Bottom) / 2;
            std::vector<TPoint> P;
            switch (Dir) {
            case 0: P = {Point(Cx, Cy - 2), Point(Cx - 3, Cy + 1), Point(Cx + 3, Cy + 1)}; break;
            case 1: P = {Point(Cx, Cy + 2), Point(Cx - 3, Cy - 1), Point(Cx + 3, Cy - 1)}; break;
            case 2: P = {Point(Cx - 2, Cy), Point(Cx + 1, Cy - 3), Point(Cx + 1, Cy + 3)}; break;
            default: P = {Point(Cx + 2, Cy), Point(Cx - 1, Cy - 3), Point(Cx - 1, Cy + 3)}; break;
            }
            C.Polygon(P);
        };
        Arrow(A, Vertical ? 0 : 2);
        Arrow(B, Vertical ? 1 : 3);
        // The thumb.
        const int32_t Track = (Vertical ? R.Height() : R.Width()) - 2 * kScrollBarSize;
        int32_t Range = 0, Page = 0, Pos = 0;
        if (Vertical) {
            Range = Count();
            Page = VisibleRows();
            Pos = FTopIndex;
        } else {
            Range = FHorzExtent;
            Page = ClientRect().Width();
            Pos = FHorzPos;
        }
        if (Track > 8 && Range > 0) {
            // The thumb takes the visible share of the track, but at least 8 pixels. With a track
            // of 100, 50 items and 10 visible, it is 20 long; at the last position, 40, its offset
            // is 80 * 40 / 40 = 80, so it ends exactly at the track's end.
            const int32_t Len = std::max(static_cast<int32_t>(int64_t(Track) * Page / Range), 8);
            // At least 1, because the next line divides by it.
            const int32_t Max = std::max(Range - Page, 1);
            const int32_t Off = static_cast<int32_t>(int64_t(Track - Len) * Pos / Max);
            TRect T = Vertical ? Rect(R.Left, R.Top + kScrollBarSize + Off, R.Right,
                                      R.Top + kScrollBarSize + Off + Len)
                               : Rect(R.Left + kScrollBarSize + Off, R.Top, R.Left + kScrollBarSize + Off + Len,
                                      R.Bottom);
            C.Brush()->SetColor(clBtnFace);
            C.FillRect(T);
            DrawEdge(C, T, EDGE_RAISED, BF_RECT);
        }
    };
    Bar(VertScrollRect(), true);
    Bar(HorzScrollRect(), false);
    // Neither bar covers the corner where they meet, so it is filled separately.
    if (VertScrollVisible() && HorzScrollVisible()) {
        C.Brush()->SetColor(clBtnFace);
        C.FillRect(Rect(VertScrollRect().Left, HorzScrollRect().Top, VertScrollRect().Right,
                        HorzScrollRect().Bottom));
    }
}

void TCustomListBox::PaintHandler(TCanvas& Canvas)
{
    const int32_t Saved = Canvas.SaveDC();
    const TRect Client = ClientRect();
    // Moves the origin inside the frame so that the rectangles from ItemRect can be used
    // unchanged; the clip keeps rows off the frame and the bars.
    Canvas.OffsetViewportOrg(FrameWidth(), FrameWidth());
    Canvas.IntersectClipRect(Client);
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(Color());
    Canvas.FillRect(Client);
    const bool OwnerDraw = FStyle == lbOwnerDrawFixed || FStyle == lbOwnerDrawVariable || FStyle == lbVirtualOwnerDraw;
    // DrawItem and its handlers draw on FCanvas, so the rows have to be painted within this call,
    // which ties FCanvas to the surface of Canvas.
    DrawOnSurfaceOf(*FCanvas, Canvas, [&] {
        // One row more than fits completely, so that a partly visible last row is painted too.
        const int32_t Last = std::min(Count(), FTopIndex + VisibleRows() + 1);
        for (int32_t i = FTopIndex; i < Last; ++i) {
            const TRect R = ItemRect(i);
            TOwnerDrawState State;
            const bool IsSelected = Selected(i);
            if (IsSelected)
                State.Include(odSelected);
            if (FHasFocus && i == FItemIndex)
                State.Include(odFocused);
            if (!Enabled())
                State.Include(odDisabled);
            if (OwnerDraw) {
                CNDrawItem(i, R, State);
            } else {
                DrawStandardItem(*FCanvas, i, R, IsSelected);
                if (State.Contains(odFocused))
                    DrawFocusRect(*FCanvas, R);
            }
        }
        // An empty owner-draw list still shows where the focus is.
        if (Count() == 0 && FHasFocus && OwnerDraw)
            CNDrawItem(-1, ItemRect(0), TOwnerDrawState{odFocused});
    });
    // The bars and the frame use control coordinates, so the shifted origin and the clip must be
    // undone before they are painted.
    Canvas.RestoreDC(Saved);
    PaintScrollBars(Canvas);
    WMNCPaint(Canvas);
}
