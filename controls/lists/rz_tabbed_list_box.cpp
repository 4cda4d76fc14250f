// The tabbed list box: tab stops in average character widths, set by hand
// or computed from the items, tab-expanded drawing, and the cells of a row.

#include <algorithm>

#include "controls/common/RzGrafx.h"
#include "controls/lists/RzLstBox.h"
#include "platform/graphics/canvas.h"

namespace {
// Keeps a list of column stops, counted in average character widths, and uses it to draw, measure
// and edit tab-separated rows. Edits of the stop list report to the owning list box, which passes
// the stops to its base class and repaints. In automatic mode the box derives the stops from its
// items again when the items, the font or the group font change, unless it is loading, being
// destroyed or in the middle of an items update. Drawing and extent turn stops into pixels through
// FDialogUnit, so that value has to follow the font.
constexpr size_t kMaxTabStops = 1000;
}

// ---- TRzTabStopList -----------------------------------------------------

TRzTabStopList::TRzTabStopList(TRzCustomTabbedListBox* ListBox) : FListBox(ListBox)
{
    // The range is symmetric and nearly all of int32_t, so negative stops are accepted too.
    SetMin(-2147483647);
    SetMax(2147483647);
}

void TRzTabStopList::Changed()
{
    // A stop list without a list box simply stores its values.
    if (FListBox != nullptr)
        FListBox->ApplyTabStops();
}

void TRzTabStopList::SetItems(int32_t Index, int32_t Value)
{
    // The base class changes the list first, because Changed makes the list box read the new
    // contents at once. The other overrides keep the same order.
    TRzIntegerList::SetItems(Index, Value);
    Changed();
}

void TRzTabStopList::Clear()
{
    TRzIntegerList::Clear();
    Changed();
}

void TRzTabStopList::Delete(int32_t Index)
{
    TRzIntegerList::Delete(Index);
    Changed();
}

void TRzTabStopList::Exchange(int32_t Index1, int32_t Index2)
{
    TRzIntegerList::Exchange(Index1, Index2);
    Changed();
}

void TRzTabStopList::InsertItem(int32_t Index, int32_t Value)
{
    TRzIntegerList::InsertItem(Index, Value);
    Changed();
}

void TRzTabStopList::Move(int32_t CurIndex, int32_t NewIndex)
{
    TRzIntegerList::Move(CurIndex, NewIndex);
    Changed();
}

// ---- TRzCustomTabbedListBox ---------------------------------------------

TRzCustomTabbedListBox::TRzCustomTabbedListBox(TComponent* AOwner) : TRzCustomListBox(AOwner), FTabStops(this)
{
    SetShowItemHints(false);
    // The unit is kept at 1 or more because ComputeTabStops divides by it.
    FDialogUnit = std::max(FontAverageCharWidth(*Font()), 1);
    ApplyTabStops();
}

TRzCustomTabbedListBox::~TRzCustomTabbedListBox() = default;

void TRzCustomTabbedListBox::SetTabStops(const TRzIntegerList& Value)
{
    FTabStops.Assign(Value);
}

void TRzCustomTabbedListBox::SetTabStopsMode(TRzTabStopsMode Value)
{
    if (!StoreChanged(FTabStopsMode, Value))
        return;
    // Leaving automatic mode computes nothing, so the last computed stops remain as the starting
    // point for manual ones.
    if (Value == tsmAutomatic)
        ComputeTabStops();
}

std::vector<int32_t> TRzCustomTabbedListBox::TabStopArray()
{
    std::vector<int32_t> Result;
    // Stops past kMaxTabStops are ignored here and in ApplyTabStops, so both give the same number
    // of stops.
    const size_t N = std::min(static_cast<size_t>(FTabStops.Count()), kMaxTabStops);
    // The product is formed in 64 bits and then clamped, so a huge stop cannot wrap round. With a
    // unit of 6 pixels, stop 10 becomes 60.
    for (size_t i = 0; i < N; ++i)
        Result.push_back(static_cast<int32_t>(
            std::clamp<int64_t>(int64_t(FTabStops.Items(static_cast<int32_t>(i))) * FDialogUnit, INT32_MIN, INT32_MAX)));
    return Result;
}

void TRzCustomTabbedListBox::ApplyTabStops()
{
    // The base list box takes dialog units, a quarter of an average character width each, so stop
    // 10 is passed as 40.
    std::vector<int32_t> Quarters;
    const size_t N = std::min(static_cast<size_t>(FTabStops.Count()), kMaxTabStops);
    for (size_t i = 0; i < N; ++i)
        Quarters.push_back(static_cast<int32_t>(
            std::clamp<int64_t>(int64_t(FTabStops.Items(static_cast<int32_t>(i))) * 4, INT32_MIN, INT32_MAX)));
    TCustomListBox::SetTabStops(Quarters);
    Invalidate();
}

void TRzCustomTabbedListBox::Loaded()
{
    TRzCustomListBox::Loaded();
    ApplyTabStops();
    // CanComputeTabStops refuses while csLoading is set, so the computation put off during loading
    // is made up for here.
    if (FTabStopsMode == tsmAutomatic)
        ComputeTabStops();
}

void TRzCustomTabbedListBox::CMFontChanged()
{
    // The unit must be renewed before ComputeTabStops runs, or widths in the new font would be
    // divided by the old character width.
    FDialogUnit = std::max(FontAverageCharWidth(*Font()), 1);
    TRzCustomListBox::CMFontChanged();
    if (CanComputeTabStops())
        ComputeTabStops();
}

void TRzCustomTabbedListBox::GroupFontChanged()
{
    if (CanComputeTabStops())
        ComputeTabStops();
}

void TRzCustomTabbedListBox::ItemsChanged()
{
    TRzCustomListBox::ItemsChanged();
    if (CanComputeTabStops())
        ComputeTabStops();
}

bool TRzCustomTabbedListBox::CanComputeTabStops() const
{
    // Each computation scans all rows, so it is held back while the items are being updated.
    const TComponentState S = ComponentState();
    return FTabStopsMode == tsmAutomatic && !S.Contains(csLoading) && !S.Contains(csDestroying) &&
           !ItemsUpdating();
}

void TRzCustomTabbedListBox::ComputeTabStops()
{
    // Rest holds the part of each row not yet measured; every pass below cuts one cell off its
    // front. Columns is the highest tab count in a row, because only a cell followed by a tab
    // needs a stop.
    std::vector<std::string> Rest;
    int32_t Columns = 0;
    for (int32_t i = 0; i < Items()->Count(); ++i) {
        Rest.push_back(Items()->Strings(i));
        Columns = std::max(Columns, CountCharOccurrences('\t', Rest.back()));
    }
    TCanvas Measure;
    std::vector<int32_t> Stops;
    for (int32_t Column = 0; Column < Columns; ++Column) {
        int32_t Widest = 0;
        for (size_t Row = 0; Row < Rest.size(); ++Row) {
            std::string& Line = Rest[Row];
            const size_t Tab = Line.find('\t');
            std::string Head = Line.substr(0, Tab);
            // A row that has run out of tabs becomes empty and adds no text width to later
            // columns.
            Line = Tab == std::string::npos ? std::string() : Line.substr(Tab + 1);
            int32_t W = 0;
            // Headers are measured as they are drawn: in the group font, with the prefix removed
            // from the first cell. The font is assigned per row because headers and items
            // alternate on one canvas.
            if (ItemIsHeader(static_cast<int32_t>(Row))) {
                Measure.Font()->Assign(*GroupFont());
                if (Column == 0)
                    Head = Head.substr(std::min(Head.size(), GroupPrefix().size()));
                W = Measure.TextWidth(Head);
            } else {
                Measure.Font()->Assign(*Font());
                W = Measure.TextWidth(Head) + (Column == 0 ? GetFirstColumnExtraWidth() : 0);
            }
            Widest = std::max(Widest, W);
        }
        // Each stop adds the widest cell and 4 units to the previous stop. With a unit of 6,
        // widths of 50 and 30 pixels give 8 + 4 = 12 and then 12 + 5 + 4 = 21. The division rounds
        // down by less than one unit, so more than 3 units of gap remain.
        Stops.push_back((Stops.empty() ? 0 : Stops.back()) + Widest / FDialogUnit + 4);
    }
    // One change of the list, applied once.
    TRzIntegerList Computed;
    Computed.SetMin(-2147483647);
    Computed.SetMax(2147483647);
    Computed.SetDuplicates(dupAccept);
    for (int32_t S : Stops)
        Computed.Add(S);
    // Equal stops end the work here, which spares the list box a needless repaint.
    if (Computed.SameContents(FTabStops))
        return;
    FTabStops.SetDuplicates(dupAccept);
    // The calls name the base class to get past the overrides that call Changed; otherwise every
    // single stop would be applied and repainted.
    FTabStops.TRzIntegerList::Clear();
    for (int32_t S : Stops)
        FTabStops.TRzIntegerList::InsertItem(FTabStops.Count(), S);
    ApplyTabStops();
}

// ---- Cells --------------------------------------------------------------

namespace {
// The span [Start, End) of the Column-th cell of Line; false when the line
// has fewer tabs.
bool CellSpan(const std::string& Line, int32_t Column, size_t& Start, size_t& End)
{
    if (Column < 0)
        return false;
    // In "a\tbb\tc", column 1 gives Start 2 and End 4, and column 3 fails. An empty line still has
    // one empty cell, column 0.
    Start = 0;
    for (int32_t c = 0; c < Column; ++c) {
        const size_t Tab = Line.find('\t', Start);
        if (Tab == std::string::npos)
            return false;
        Start = Tab + 1;
    }
    End = Line.find('\t', Start);
    if (End == std::string::npos)
        End = Line.size();
    return true;
}
}  // namespace

std::string TRzCustomTabbedListBox::GetCell(int32_t Column, int32_t Row)
{
    if (Row < 0 || Row >= Items()->Count())
        throw EListError(std::string("Row parameter out of range"));
    const std::string Line = Items()->Strings(Row);
    size_t Start = 0, End = 0;
    if (!CellSpan(Line, Column, Start, End))
        throw EListError(std::string("Column parameter out of range"));
    return Line.substr(Start, End - Start);
}

void TRzCustomTabbedListBox::SetCell(int32_t Column, int32_t Row, const std::string& Value)
{
    if (Row < 0 || Row >= Items()->Count())
        throw EListError(std::string("Row parameter out of range"));
    std::string Line = Items()->Strings(Row);
    size_t Start = 0, End = 0;
    if (!CellSpan(Line, Column, Start, End))
        throw EListError(std::string("Column parameter out of range"));
    // Only the text between the tabs is replaced. A Value that itself contains tabs creates more
    // cells and moves the later columns along.
    Line.replace(Start, End - Start, Value);
    Items()->SetStrings(Row, Line);
}

void TRzCustomTabbedListBox::UpdateFromHeader(TControl* Header)
{
    (void)Header;
    throw EHeaderError("Only THeader and THeaderControl components can be passed to "
                       "TRzCustomTabbedListBox.UpdateFromHeader");
}

// ---- Drawing and extent -------------------------------------------------

void TRzCustomTabbedListBox::DrawTabbedText(const TRect& Rect, const std::string& Text)
{
    TCanvas& C = *Canvas();
    // The saved state is restored at the end, so the clipping to this row does not carry over to
    // the next one.
    const int32_t Saved = C.SaveDC();
    C.IntersectClipRect(Rect);
    C.Brush()->SetStyle(bsClear);
    const int32_t Y = Rect.Top + (Rect.Height() - C.TextHeight("Pp")) / 2;
    // Stops count from the list's left edge, whatever the item's indent.
    const int32_t Origin = -HorzPosition();
    // ComputeExtent measures with the same stops and the same 8 * FDialogUnit, so a change to
    // either here must be made there too.
    TabbedTextOut(C, Rect.Left + 2, Y, Text, TabStopArray(), Origin, 8 * FDialogUnit);
    C.Brush()->SetStyle(bsSolid);
    C.RestoreDC(Saved);
}

void TRzCustomTabbedListBox::DefaultDrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State)
{
    (void)State;
    Canvas()->FillRect(Rect);
    if (Index >= 0 && Index < Count())
        DrawTabbedText(Rect, ItemText(Index));
}

void TRzCustomTabbedListBox::DrawListHeader(int32_t Index, const TRect& Rect, TOwnerDrawState State)
{
    TCanvas& C = *Canvas();
    // The font is assigned before the highlight colour is set, since Assign would overwrite that
    // colour.
    C.Font()->Assign(*GroupFont());
    if (State.Contains(odSelected)) {
        C.Font()->SetColor(clHighlightText);
        C.Brush()->SetColor(clHighlight);
        C.FillRect(Rect);
    } else if (!UseGradients() || !HasFullColorDisplay()) {
        C.Brush()->SetColor(GroupColor());
        C.FillRect(Rect);
    } else {
        PaintGradientRect(C, Rect, gdVerticalEnd, GroupColor(), Color());
    }
    DrawTabbedText(Rect, Items()->Strings(Index).substr(GroupPrefix().size()));
}

int32_t TRzCustomTabbedListBox::ComputeExtent()
{
    TCanvas Measure;
    Measure.Font()->Assign(*Font());
    const std::vector<int32_t> Stops = TabStopArray();
    int32_t Widest = 0;
    // The added "x" leaves one letter of slack at the right end of the widest row.
    for (int32_t i = 0; i < Items()->Count(); ++i)
        Widest = std::max(Widest, TabbedTextWidth(Measure, Items()->Strings(i) + "x", Stops, 8 * FDialogUnit));
    return Widest + OwnerDrawIndent();
}

// ---- Published properties -----------------------------------------------

bool TRzCustomTabbedListBox::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    // Setting the mode by name goes through SetTabStopsMode, so a change to automatic computes the
    // stops here as well.
    if (SamePropertyName(Name, "TabStopsMode"))
        return SetEnumOrdinal(Value, tsmAutomatic, [this](TRzTabStopsMode M) { SetTabStopsMode(M); });
    return TRzCustomListBox::SetPublishedOrdinal(Name, Value);
}

bool TRzCustomTabbedListBox::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "TabStopsMode")) {
        Value = FTabStopsMode;
        return true;
    }
    return TRzCustomListBox::GetPublishedOrdinal(Name, Value);
}
