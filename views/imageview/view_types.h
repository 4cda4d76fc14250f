#pragma once

// The settings and event types of the single-image view (TVevuzIzView,
// vevuzizview.h), apart from the view itself: what a press and drag does,
// how the selection behaves and which coordinates its calls take, and the
// view's change and zoom events. A file that sets these on a view it only
// points to, or keeps handlers for them, needs no more than this.

#include <cstdint>
#include <functional>

#include "platform/system/sets.h"
#include "views/base/view_change_event.h"

class TObject;

// Mouse modes (what a press and drag does).
enum TIEMouseInteractItem {
    miZoom,
    miScroll,
    miSelect,
    miSelectPolygon,
    miSelectCircle,
    miSelectZoom,
    miSelectMagicWand,
    miSelectLasso,
    miMoveLayers,
    miResizeLayers,
    miRotateLayers,
    miMovingScroll,
};
using TIEMouseInteract = TSet<TIEMouseInteractItem>;

// Selection behaviour.
enum TIESelectionOption {
    iesoAnimated,
    iesoSizeable,
    iesoMoveable,
    iesoFilled,
    iesoCutBorders,
    iesoMarkOuter,
    iesoCanScroll,
    iesoSelectTranspLayers,
    iesoRightButtonSelectLayers,
    iesoRightButtonTerminatePolySelect,
};
using TIESelectionOptions = TSet<TIESelectionOption>;

// Coordinates of the selection calls: client pixels or bitmap pixels.
enum TIESelectionBase { iesbClientArea, iesbBitmap };

// Change: 0 origin X, 1 origin Y, 2 zoom; NewValue the value about to be set.
using TViewChangingEvent = std::function<void(TObject* Sender, int32_t Change, double NewValue)>;
// A zoom step the user asked for; the handler may change it.
using TIEZoomEvent = std::function<void(TObject* Sender, double& Zoom)>;
