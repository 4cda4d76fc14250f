// TVevuzIzMView: placing the cells, the extent, the view origin and the
// scroll bars, the paint lock, and the settings that change the layout.

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/system/rounding.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/controls/scroll_bars.h"
#include "views/geometry/scroll_bar_calls.h"
#include "views/grid/iemview.h"

namespace {

// Places the cells, derives the extent from them and keeps the view origin and scroll bars within
// it. The setters store a value and ask for a new layout: Update also drops the cached copies,
// while UpdateLayout keeps them. Both end in DoLayout, which does nothing while the paint lock is
// held; UnlockPaint catches up once the count is back at zero. Scrolling goes through ApplyOrigin,
// which clamps the origin against the extent of the last placement. Cell positions are computed in
// 64 bits and clamped to 32, so a huge grid cannot wrap round to negative positions.
int32_t Saturate(int64_t Value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Trunc of a scroll position: the positions are small and never negative.
int32_t TruncPos(double Value)
{
    // Written as a negated test so that NaN, which fails every comparison, gives 0 as well instead
    // of reaching the cast.
    if (!(Value > 0))
        return 0;
    return Value >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(Value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Cells

int32_t TVevuzIzMView::ColumnCount()
{
    // A grid width of -1 fits the columns to the window. With a client width of 500, a border of
    // 10 and thumbnails 100 wide, 490 / 110 gives 4 columns, which take up 450. A window too
    // narrow for one cell gives 0.
    if (FGridWidth == -1) {
        const int64_t Columns = (int64_t(ClientWidth()) - FHorizBorder) / (int64_t(FHorizBorder) + FThumbWidth);
        return Columns > 0 ? Saturate(Columns) : 0;
    }
    return std::max(FGridWidth, 0);
}

void TVevuzIzMView::PlaceCells()
{
    const int32_t Columns = ColumnCount();
    const int64_t StepX = int64_t(FThumbWidth) + FHorizBorder;
    const int64_t StepY = int64_t(FThumbHeight) + FVertBorder;
    int64_t C = 0;
    int64_t R = 0;
    int64_t MaxX = 0;
    int64_t MaxY = 0;
    for (auto& Record : FImageList) {
        // In single mode the cells all lie on top of each other at the origin, and the extent
        // below comes out as one step each way.
        if (FDisplayMode == mdSingle) {
            Record->X = 0;
            Record->Y = 0;
            Record->Row = 0;
            Record->Col = 0;
            continue;
        }
        const int64_t X = C * StepX + FHorizBorder;
        const int64_t Y = R * StepY + FVertBorder;
        Record->X = Saturate(X);
        Record->Y = Saturate(Y);
        Record->Row = Saturate(R);
        Record->Col = Saturate(C);
        MaxX = std::max(MaxX, X);
        MaxY = std::max(MaxY, Y);
        // C is at least 1 after the increment, so a column count of 0 never matches and the cells
        // run on in one row.
        if (++C == Columns) {
            C = 0;
            ++R;
        }
    }
    // MaxX is the left edge of the rightmost cell; one step more adds its width and a closing
    // border. Four columns of 100 with borders of 10 give 340 + 110 = 450.
    FExtentX = Saturate(MaxX + StepX);
    FExtentY = Saturate(MaxY + StepY);
}

int32_t TVevuzIzMView::MaxViewX()
{
    return std::max(FExtentX - ClientWidth(), 0);
}

int32_t TVevuzIzMView::MaxViewY()
{
    return std::max(FExtentY - ClientHeight(), 0);
}

// ---------------------------------------------------------------------------
// Layout

void TVevuzIzMView::Update()
{
    DoLayout(true);
}

void TVevuzIzMView::UpdateLayout()
{
    DoLayout(false);
}

void TVevuzIzMView::DoLayout(bool DropCopies)
{
    // FLayingOut stops re-entry: showing or hiding a bar resizes the client area, which can come
    // back here through WMSize.
    if (FLockPaint > 0 || FLayingOut || FDestroying)
        return;
    const TComponentState State = ComponentState();
    if (State.Contains(csLoading) || State.Contains(csReading) || State.Contains(csWriting) ||
        State.Contains(csDestroying))
        return;
    if (State.Contains(csDesigning)) {
        Invalidate();
        return;
    }
    FLayingOut = true;
    if (DropCopies) {
        // Copies made under the old settings may no longer match. A mere resize comes with
        // DropCopies false and keeps them.
        ClearAllCache();
        FCaptionFits.clear();
    }
    PlaceCells();
    // The bars only exist on a window that sits somewhere; a grid without
    // a parent still knows where its cells are.
    if (Parent() != nullptr) {
        const bool Vertical = FScrollBars == ssVertical || FScrollBars == ssBoth;
        const bool Horizontal = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
        // A bar that appears or goes changes the client size, and with it
        // the columns and limits: passes until the size holds still.
        for (int32_t Pass = 0; Pass < 9; ++Pass) {
            const int32_t ClientW = ClientWidth();
            const int32_t ClientH = ClientHeight();
            // The origin is brought back inside the limits before the bars are set from it, for
            // instance after the window has grown or pictures have gone.
            if (FViewX > MaxViewX() || FViewY > MaxViewY()) {
                FViewX = std::min(FViewX, MaxViewX());
                FViewY = std::min(FViewY, MaxViewY());
                DoViewChange(0);
            }
            const auto SetBar = [&](int32_t Bar, int32_t Limit, int32_t ClientSize, int32_t Origin, double& Scale) {
                // Nothing to scroll this way: the bar goes and Scale keeps its earlier value.
                if (Limit < 1) {
                    ShowScrollBarFlat(this, Bar, false, FFlatScrollBars);
                    return;
                }
                // Scale is pixels per bar unit, since the bar runs from 0 to 65535 whatever the
                // extent. With a client size of 500 and a limit of 1000 it is 1499 / 65536, so the
                // page is 21859 units, and an origin of 500 also becomes position 21859.
                Scale = (double(ClientSize) + double(Limit) - 1.0) / 65536.0;
                SetScrollBarState(this, Bar, 0, 65535, TruncPos(ClientSize / Scale), TruncPos(Origin / Scale), true,
                                  FFlatScrollBars);
                EnableScrollBarFlat(this, Bar, ESB_ENABLE_BOTH, FFlatScrollBars);
                ShowScrollBarFlat(this, Bar, true, FFlatScrollBars);
            };
            if (Horizontal)
                SetBar(SB_HORZ, MaxViewX(), ClientW, FViewX, FHScrollScale);
            // ClientH was read before the horizontal bar was set. If that bar changed the height,
            // the sizes differ below and another pass sets this one afresh.
            if (Vertical)
                SetBar(SB_VERT, MaxViewY(), ClientH, FViewY, FVScrollScale);
            const bool Same = ClientWidth() == ClientW && ClientHeight() == ClientH;
            // Only a grid fitted to the window takes its columns from the client width; with a
            // fixed width the cells stay where they are.
            if (FGridWidth == -1 && !Same)
                PlaceCells();
            if (Same)
                break;
        }
    }
    // Called with FLayingOut still set, so a layout requested by a handler returns at once instead
    // of nesting.
    CallBitmapChangeHandlers();
    FLayingOut = false;
    Invalidate();
}

// Locks nest by counting. Setters called under a lock store their values while DoLayout returns at
// once, so a series of changes costs one layout at the final UnlockPaint.
void TVevuzIzMView::LockPaint()
{
    ++FLockPaint;
}

int32_t TVevuzIzMView::UnlockPaint()
{
    // Stops at 0, so a surplus call cannot make the count negative and cancel out a later lock.
    FLockPaint = std::max(FLockPaint - 1, 0);
    if (FLockPaint == 0)
        Update();
    return FLockPaint;
}

// Counts down like UnlockPaint but never lays out; a caller that reaches 0 this way has to ask for
// the layout itself.
int32_t TVevuzIzMView::DecPaintLock()
{
    FLockPaint = std::max(FLockPaint - 1, 0);
    return FLockPaint;
}

void TVevuzIzMView::WMSize()
{
    TIEView::WMSize();
    UpdateLayout();
}

// ---------------------------------------------------------------------------
// The view origin

bool TVevuzIzMView::ApplyOrigin(int32_t X, int32_t Y)
{
    // Callers may pass positions out of range, such as a cell's edge less its border, and rely on
    // this clamp.
    X = std::clamp(X, 0, MaxViewX());
    Y = std::clamp(Y, 0, MaxViewY());
    // An unchanged origin costs neither a repaint nor a bar update, and the result tells whether
    // the view moved.
    if (X == FViewX && Y == FViewY)
        return false;
    FViewX = X;
    FViewY = Y;
    Invalidate();
    SyncScrollBarPositions();
    return true;
}

void TVevuzIzMView::SyncScrollBarPositions()
{
    if (Parent() == nullptr)
        return;
    // Turns pixels into bar units with the scale that DoLayout stored when it last showed this
    // bar; range and page size are left alone.
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        SetScrollBarPosition(this, SB_HORZ, TruncPos(FViewX / FHScrollScale), true, FFlatScrollBars);
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        SetScrollBarPosition(this, SB_VERT, TruncPos(FViewY / FVScrollScale), true, FFlatScrollBars);
}

void TVevuzIzMView::SetViewX(int32_t Value)
{
    ApplyOrigin(Value, FViewY);
}

void TVevuzIzMView::SetViewY(int32_t Value)
{
    ApplyOrigin(FViewX, Value);
}

void TVevuzIzMView::SetViewXY(int32_t X, int32_t Y)
{
    ApplyOrigin(X, Y);
}

// ---------------------------------------------------------------------------
// Scroll bars

void TVevuzIzMView::SetScrollBars(TScrollStyle Value)
{
    FScrollBars = Value;
    if (Parent() != nullptr) {
        // Bars no longer wanted are hidden here because DoLayout only touches those that
        // FScrollBars names.
        if (Value != ssVertical && Value != ssBoth)
            ShowScrollBarFlat(this, SB_VERT, false, FFlatScrollBars);
        if (Value != ssHorizontal && Value != ssBoth)
            ShowScrollBarFlat(this, SB_HORZ, false, FFlatScrollBars);
    }
    UpdateLayout();
}

void TVevuzIzMView::SetFlatScrollBars(bool Value)
{
    if (Value == FFlatScrollBars)
        return;
    // The standard bars are hidden before the flat ones take over (and the
    // other way round); the next layout shows what is needed.
    if (Parent() != nullptr)
        ShowScrollBarFlat(this, SB_BOTH, false, FFlatScrollBars);
    FFlatScrollBars = Value;
    if (Value && Parent() != nullptr) {
        SetScrollBarRange(this, SB_HORZ, 0, 65535, false, true);
        SetScrollBarRange(this, SB_VERT, 0, 65535, false, true);
        ShowScrollBarFlat(this, SB_BOTH, false, true);
    }
    UpdateLayout();
}

// ---------------------------------------------------------------------------
// Settings

void TVevuzIzMView::SetHorizBorder(int32_t Value)
{
    // A negative border is ignored and the old one stays, since borders enter both the cell steps
    // and the column division.
    if (Value < 0)
        return;
    FHorizBorder = Value;
    Update();
}

void TVevuzIzMView::SetVertBorder(int32_t Value)
{
    if (Value < 0)
        return;
    FVertBorder = Value;
    Update();
}

void TVevuzIzMView::SetUpperGap(int32_t Value)
{
    FUpperGap = Value;
    FBaseUpperGap = Value;
    Update();
}

void TVevuzIzMView::SetBottomGap(int32_t Value)
{
    FBottomGap = Value;
    FBaseBottomGap = Value;
    Update();
}

void TVevuzIzMView::SetGridWidth(int32_t Value)
{
    // -1 fits the columns to the window, a positive value fixes their number, and 0 puts the cells
    // in one row.
    FGridWidth = Value;
    Update();
}

void TVevuzIzMView::SetDisplayMode(TIEMDisplayMode Value)
{
    if (FPlaying) {
        // Playback shows one frame at a time; the mode counts when it ends.
        FSaveDisplayMode = Value;
        return;
    }
    FDisplayMode = Value;
    Update();
}

void TVevuzIzMView::SetStyle(TIEMStyle Value)
{
    // Setting the same value again returns early, which spares the cached copies that Update would
    // drop.
    if (Value == FStyle)
        return;
    FStyle = Value;
    Update();
}

void TVevuzIzMView::SetSelectionStyle(TIESStyle Value)
{
    if (Value == FSelectionStyle)
        return;
    FSelectionStyle = Value;
    Update();
}

void TVevuzIzMView::SetVisibleSelection(bool Value)
{
    FVisibleSelection = Value;
    Update();
}

void TVevuzIzMView::SetSelectionWidth(int32_t Value)
{
    FSelectionWidth = Value;
    Update();
}

void TVevuzIzMView::SetSelectionColor(TColor Value)
{
    FSelectionColor = Value;
    Update();
}

void TVevuzIzMView::SetThumbnailsBackground(TColor Value)
{
    FThumbnailsBackground = Value;
    Update();
}

void TVevuzIzMView::SetThumbnailsBackgroundStyle(TIEBackgroundStyle Value)
{
    FThumbnailsBackgroundStyle = Value;
    Update();
}

void TVevuzIzMView::SetThumbnailsBorderWidth(int32_t Value)
{
    if (Value == FThumbnailsBorderWidth)
        return;
    FThumbnailsBorderWidth = Value;
    Update();
}

void TVevuzIzMView::SetThumbnailsBorderColor(TColor Value)
{
    if (Value == FThumbnailsBorderColor)
        return;
    FThumbnailsBorderColor = Value;
    Update();
}

void TVevuzIzMView::SetThumbnailsInternalBorder(bool Value)
{
    if (Value == FThumbnailsInternalBorder)
        return;
    FThumbnailsInternalBorder = Value;
    Update();
}

void TVevuzIzMView::SetThumbnailsInternalBorderColor(TColor Value)
{
    if (Value == FThumbnailsInternalBorderColor)
        return;
    FThumbnailsInternalBorderColor = Value;
    Update();
}

void TVevuzIzMView::SetBackgroundStyle(TIEBackgroundStyle Value)
{
    FBackgroundStyle = Value;
    Update();
}

void TVevuzIzMView::SetWallPaper(const TPicture* Value)
{
    // A null picture is accepted and passes on a null graphic.
    FWallPaper->SetGraphic(Value != nullptr ? Value->Graphic() : nullptr);
    Update();
}

void TVevuzIzMView::SetWallPaperStyle(TIEWallPaperStyle Value)
{
    if (Value == FWallPaperStyle)
        return;
    FWallPaperStyle = Value;
    Update();
}

void TVevuzIzMView::SetEnableAlphaChannel(bool Value)
{
    FEnableAlphaChannel = Value;
    Update();
}

void TVevuzIzMView::SetDrawImageBackground(bool Value)
{
    FDrawImageBackground = Value;
    Update();
}

void TVevuzIzMView::SetEnableMultiSelect(bool Value)
{
    if (Value == FEnableMultiSelect)
        return;
    FEnableMultiSelect = Value;
    Update();
}

void TVevuzIzMView::SetFillThumbnail(bool Value)
{
    FFillThumbnail = Value;
    Update();
}

void TVevuzIzMView::SetShowText(bool Value)
{
    FShowText = Value;
    Update();
}

void TVevuzIzMView::SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle)
{
    // Both values are stored before the one Update, so the layout never runs with only one of them
    // changed.
    FChessboardSize = Size;
    FChessboardBrushStyle = BrushStyle;
    Update();
}

void TVevuzIzMView::SetGradientEndColor(TColor Value)
{
    FGradientEndColor = Value;
    Update();
}
