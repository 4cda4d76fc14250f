// TVevuzIzView: the view origin and the scroll bars. The bars run over
// 0 ... 65535 whatever the image size; HorizontalScale and VerticalScale
// are the zoomed pixels per bar unit.

#include "views/imageview/vevuzizview.h"

#include <algorithm>

#include "platform/system/rounding.h"
#include "views/geometry/scroll_bar_calls.h"

namespace {

// Scroll codes of the bar notices.
constexpr int32_t CodeLineUp = 0;
constexpr int32_t CodeLineDown = 1;
constexpr int32_t CodePageUp = 2;
constexpr int32_t CodePageDown = 3;
constexpr int32_t CodeThumbPosition = 4;
constexpr int32_t CodeThumbTrack = 5;
constexpr int32_t CodeTop = 6;
// The highest code with a meaning of its own; ScrollBarMessage treats anything above it as a
// scroll to the present origin.
constexpr int32_t CodeBottom = 7;

// The number of units, so bar positions run up to BarUnits - 1.
constexpr int32_t BarUnits = 65536;

int32_t ClampToInt32(int64_t V)
{
    return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

bool AllowsHorizontal(TScrollStyle S)
{
    return S == ssHorizontal || S == ssBoth;
}

bool AllowsVertical(TScrollStyle S)
{
    return S == ssVertical || S == ssBoth;
}

}  // namespace

// Moves both axes in one step, with one repaint and one change notice where two separate calls
// could give two.
void TVevuzIzView::SetViewXY(int32_t X, int32_t Y)
{
    MoveViewOrigin(X, Y, true, true);
}

// The other axis passes its present origin and is left out of the notices, the limits and the bar
// update.
void TVevuzIzView::SetViewOriginX(int32_t X)
{
    MoveViewOrigin(X, FViewOriginY, true, false);
}

void TVevuzIzView::SetViewOriginY(int32_t Y)
{
    MoveViewOrigin(FViewOriginX, Y, false, true);
}

// The one road of every origin change: the change notices of the axes
// asked, the origin held to the scroll limits, the tables and the bars.
void TVevuzIzView::MoveViewOrigin(int32_t X, int32_t Y, bool AlongX, bool AlongY)
{
    // The notice carries the position asked for, before it is held to the limits, and comes even
    // when the origin ends up unmoved.
    if (AlongX)
        DoViewChanging(0, X);
    if (AlongY)
        DoViewChanging(1, Y);
    if (X == FViewOriginX && Y == FViewOriginY)
        return;
    int32_t MaxX = 0, MaxY = 0;
    GetScrollLimits(MaxX, MaxY);
    // The inner max keeps the bounds in order, as std::clamp is undefined when the upper one is
    // below the lower. With a MaxX of 300, a request for 450 gives 300.
    if (AlongX)
        X = std::clamp(X, 0, std::max(MaxX, 0));
    if (AlongY)
        Y = std::clamp(Y, 0, std::max(MaxY, 0));
    // Tested again because the limits may have brought the request back to the present origin.
    // AutoScrollWhileDragging and SmoothScrollStep take an unmoved origin as their sign to stop.
    if (X == FViewOriginX && Y == FViewOriginY)
        return;
    StartDelayCounts(FZoomPercentX != 100.0 || FZoomPercentY != 100.0);
    FViewOriginX = X;
    FViewOriginY = Y;
    // The whole picture shifts, so the layers must be composed again and the next paint must
    // ignore the clip.
    FBackBufferDirty = true;
    FRepaintAll = true;
    // Extents and tables follow the new origin before DoViewChange, so a handler that converts
    // coordinates there gets current values.
    ComputeViewExtents();
    BuildCoordTables();
    Invalidate();
    DoViewChange(0);
    // Bars exist only on a view in a window.
    if (!HasParentWindow())
        return;
    if (AlongX && AllowsHorizontal(FScrollBars))
        SetScrollBarPosition(this, SB_HORZ, Trunc(FViewOriginX / FHorizontalScale), true, FFlatScrollBars);
    if (AlongY && AllowsVertical(FScrollBars))
        SetScrollBarPosition(this, SB_VERT, Trunc(FViewOriginY / FVerticalScale), true, FFlatScrollBars);
}

void TVevuzIzView::SetScrollBars(TScrollStyle Value)
{
    FScrollBars = Value;
    // Only hiding is done here; bars that are now allowed appear when SetupScrollBars finds
    // something to scroll.
    if (!AllowsVertical(Value)) {
        ShowScrollBarFlat(this, SB_VERT, false, FFlatScrollBars);
        FVerticalBarShown = false;
    }
    if (!AllowsHorizontal(Value)) {
        ShowScrollBarFlat(this, SB_HORZ, false, FFlatScrollBars);
        FHorizontalBarShown = false;
    }
    FChangeKind = 4;
    Update();
}

void TVevuzIzView::SetFlatScrollBars(bool Value)
{
    if (Value == FFlatScrollBars)
        return;
    FFlatScrollBars = Value;
    if (!Value)
        return;
    // Flat bars do not exist here: the calls reach the window's own bars,
    // which the next layout pass shows as needed.
    SetScrollBarRange(this, SB_HORZ, 0, BarUnits - 1, true, true);
    SetScrollBarRange(this, SB_VERT, 0, BarUnits - 1, true, true);
    ShowScrollBarFlat(this, SB_HORZ, false, true);
    ShowScrollBarFlat(this, SB_VERT, false, true);
    // Keeps the flags in step with the hidden bars, since SetupScrollBars hides only a bar it
    // believes to be shown.
    FHorizontalBarShown = false;
    FVerticalBarShown = false;
}

// Sets range, thumb and visibility of each allowed bar from how far the view can scroll. A
// disallowed bar is not touched.
void TVevuzIzView::SetupScrollBars(int32_t MaxX, int32_t MaxY)
{
    const auto OneBar = [this](int32_t Bar, int32_t Max, int32_t Display, int32_t Origin, double& Scale,
                               bool& Shown) {
        // Nothing to scroll along this axis: the bar is either kept visible but disabled, or
        // hidden. Scale keeps its former value.
        if (Max < 1) {
            if (KeepDisabledScrollBars) {
                Shown = true;
                EnableScrollBarFlat(this, Bar, ESB_DISABLE_BOTH, FFlatScrollBars);
                ShowScrollBarFlat(this, Bar, true, FFlatScrollBars);
            } else if (Shown) {
                ShowScrollBarFlat(this, Bar, false, FFlatScrollBars);
                Shown = false;
            }
            return;
        }
        Shown = true;
        // Display 800 and Max 7392 give 8192 / 65536 = 0.125 pixels per unit. The thumb is then
        // 6400 units long, and an origin of 1000 stands at 8000. At the far end, 59136 + 6400
        // fills the bar exactly.
        Scale = (double(Display) + Max) / BarUnits;
        SetScrollBarState(this, Bar, 0, BarUnits - 1, Trunc(Display / Scale), Trunc(Origin / Scale), true,
                          FFlatScrollBars);
        EnableScrollBarFlat(this, Bar, ESB_ENABLE_BOTH, FFlatScrollBars);
        ShowScrollBarFlat(this, Bar, true, FFlatScrollBars);
    };
    if (AllowsHorizontal(FScrollBars))
        OneBar(SB_HORZ, MaxX, GetDisplayWidth(), FViewOriginX, FHorizontalScale, FHorizontalBarShown);
    if (AllowsVertical(FScrollBars))
        OneBar(SB_VERT, MaxY, GetDisplayHeight(), FViewOriginY, FVerticalScale, FVerticalBarShown);
}

void TVevuzIzView::ScrollVertical(int32_t Kind, int32_t Pos)
{
    SetViewOriginY(ScrollTarget(true, Kind, Pos));
}

void TVevuzIzView::ScrollHorizontal(int32_t Kind, int32_t Pos)
{
    SetViewOriginX(ScrollTarget(false, Kind, Pos));
}

// Where a scroll code takes the origin along one axis: lines and pages are
// the bar's amounts times the whole zoom factor (a page of -1 is the
// display's extent, a line of -1 one zoom step).
int32_t TVevuzIzView::ScrollTarget(bool Vertical, int32_t Kind, int32_t Pos)
{
    // The zoom factor is cut to a whole number and is at least 1: 250 percent gives 2, and 50
    // percent gives 1. A LineAmount of 10 at 250 percent thus moves 20 pixels.
    const int64_t L = std::max<int64_t>(1, Trunc((Vertical ? FZoomPercentY : FZoomPercentX) / 100.0));
    const TIEScrollBarParams& Bar = Vertical ? FVerticalBarParams : FHorizontalBarParams;
    const int64_t Line = Bar.LineAmount;
    const int64_t Page = Bar.PageAmount;
    const int64_t O = Vertical ? FViewOriginY : FViewOriginX;
    const int64_t Display = Vertical ? GetDisplayHeight() : GetDisplayWidth();
    int64_t V = 0;
    // These kinds are not the bar's codes; ScrollBarMessage translates. 0 is a position in zoomed
    // pixels, 1 the far end, 3 and 4 a line forward and back, 5 and 6 a page forward and back.
    switch (Kind) {
    case 0: V = Pos; break;
    case 1: {
        int32_t MaxX = 0, MaxY = 0;
        GetScrollLimits(MaxX, MaxY);
        V = Vertical ? MaxY : MaxX;
        break;
    }
    case 3: V = O + (Line == -1 ? L : L * Line); break;
    case 4: V = O - (Line == -1 ? L : L * Line); break;
    case 5: V = O + (Page == -1 ? Display : L * Page); break;
    case 6: V = O - (Page == -1 ? Display : L * Page); break;
    // Kind 2, the start, lands here together with unknown kinds.
    default: V = 0; break;
    }
    // Guards only the narrowing to 32 bits. A target below 0 or past the end is fine, as
    // MoveViewOrigin holds it to the scroll limits.
    return ClampToInt32(V);
}

void TVevuzIzView::ScrollBarMessage(bool Vertical, int32_t Code, int32_t Pos)
{
    const TIEScrollBarParams& Params = Vertical ? FVerticalBarParams : FHorizontalBarParams;
    const double Scale = Vertical ? FVerticalScale : FHorizontalScale;
    const auto Scroll = [&](int32_t Kind, int32_t P) {
        if (Vertical)
            ScrollVertical(Kind, P);
        else
            ScrollHorizontal(Kind, P);
    };
    switch (Code) {
    case CodeLineUp: Scroll(4, 0); break;
    case CodeLineDown: Scroll(3, 0); break;
    case CodePageUp: Scroll(6, 0); break;
    case CodePageDown: Scroll(5, 0); break;
    case CodeTop: Scroll(2, 0); break;
    case CodeBottom: Scroll(1, 0); break;
    // Pos comes in bar units and Scale turns it into pixels: 8000 at 0.125 gives 1000.
    case CodeThumbPosition: Scroll(0, Round(Pos * Scale)); break;
    case CodeThumbTrack:
        // With TrackThumb off the view stays put during the drag and moves only at the thumb
        // position notice.
        if (Params.TrackThumb)
            Scroll(0, Round(Pos * Scale));
        break;
    default:
        // Scrolling to the present origin moves nothing, but the axis still gets its
        // DoViewChanging notice. Negative codes are ignored.
        if (Code > CodeBottom)
            Scroll(0, Vertical ? FViewOriginY : FViewOriginX);
        break;
    }
}
