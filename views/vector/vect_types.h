#pragma once

// The small names of the vector-object view (views/vector/ievect.h): the
// special handles, the object kinds and style bits, the units of length,
// the interaction items, a text path's point, the event signatures and the
// "IEV" block's versions. A file that only names these includes this
// header instead of the view's.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/sets.h"

class TBitmap;
class TObject;
struct TRect;

// ---- Special handles
constexpr int32_t hobjTemplate = -1;  // the defaults of the next object
constexpr int32_t hobjLast = -2;      // the object added last
constexpr int32_t hobjAll = -3;       // every object; "nothing found" of FindObjectAt
constexpr int32_t hobjNone = -4;      // no object; "no grip" of GripAt

// ---- Object kinds (one byte in the record; codes 13 ... 255 are kept as
// read, drawn as nothing and never hit).
enum TVectObjKind : uint8_t {
    vokNone = 0,  // only in old files: a group of further records
    vokLine = 1,
    vokBox = 2,
    vokEllipse = 3,
    vokArc = 4,
    vokBitmap = 5,
    vokText = 6,
    vokRuler = 7,
    vokPolyline = 8,
    vokAngle = 9,
    vokMemo = 10,
    vokLabelLine = 11,
    vokUser = 12,
};

// Bits of TVectObject::Style.
constexpr uint8_t ievsSelectable = 1;
constexpr uint8_t ievsMovable = 2;
constexpr uint8_t ievsSizeable = 4;
constexpr uint8_t ievsVisible = 8;
constexpr uint8_t ievsDefault = 15;

// x of an angle point not placed yet.
constexpr int32_t AnglePointUnset = -999999;

// ---- Units of length of the measures (codes 0 ... 10).
enum TIEUnits : uint8_t {
    ieuPIXELS,
    ieuINCHES,
    ieuKM,
    ieuMETERS,
    ieuCENTIMETERS,
    ieuMILLIMETERS,
    ieuMICRONS,
    ieuNANOMETERS,
    ieuFEET,
    ieuYARDS,
    ieuMILES,
};
constexpr int32_t IEUnitsCount = 11;
// The short name shown after measured values ("pixels", "inches", "km",
// "mt", "cm", "mm", "microns", "nanometers", "feet", "yards", "miles");
// a code outside the table reads as pixels.
const char* IEUnitName(uint8_t Unit);
// The size of one pixel in Unit at DpiX x DpiY dots per inch, times Scale.
// Only the low seven bits of Unit count; codes outside the table are
// pixels (1.0). A resolution of 0 or less counts as 1.
void IEUnitSizes(uint8_t Unit, int32_t DpiX, int32_t DpiY, double Scale, double& PerPixelX, double& PerPixelY);

enum TIEVValType { ievtAREA, ievtLENGTH };
enum TIEVUndoMode { ieumSeparated, ieumShared };

// What the mouse does (VectorInteract); the bit numbers are stored.
enum TVectInteractItem {
    vmiArea,             // 0 measure the area of the polygon selection
    vmiLength,           // 1 measure its perimeter
    vmiPutLine,          // 2
    vmiPutBox,           // 3
    vmiPutEllipse,       // 4
    vmiPutBitmap,        // 5
    vmiPutText,          // 6
    vmiEditObjects,      // 7 select, move, resize, rubber-band select
    vmiDragLen,          // 8 measure the length of a drag
    vmiPutRuler,         // 9
    vmiPutPolyline,      // 10
    vmiPutAngle,         // 11
    vmiPutMemo,          // 12
    vmiPutLineLabel,     // 13
    vmiEditPolyline,     // 14 move, add and delete points of one polyline
    vmiNoClickObject,    // 15 a click without drag creates nothing
    vmiPutUserObject,    // 16
};
using TVectInteract = TSet<TVectInteractItem>;

// A point of a text path, as fractions of the object's width and height.
struct TVectCurvePoint {
    double X = 0;
    double Y = 0;
    bool operator==(const TVectCurvePoint&) const = default;
};

// Events.
using TIEUserSelectObject = std::function<void(TObject* Sender, int32_t hobj)>;
using TIEVMeasureHintEvent = std::function<void(TObject* Sender, std::string& Text, double Value)>;
using TIEOnPresentMeasure = std::function<void(TObject* Sender, std::string& Text, double Value, TIEVValType ValType)>;
using TIEVDragLenEndEvent = std::function<void(TObject* Sender, double Value)>;
using TIEVNewObject = std::function<void(TObject* Sender, int32_t hobj)>;
using TIEVObjectMoveResizeEvent =
    std::function<void(TObject* Sender, int32_t hobj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY)>;
using TIEVObjectClickEvent = std::function<void(TObject* Sender, int32_t hobj)>;
using TIEDrawObjectEvent = std::function<void(TObject* Sender, int32_t hobj, TBitmap* Destination,
                                              const TRect& DestRect, bool DrawingAlpha, bool& Handled)>;

// The first version character writers put into an "IEV" block, and the
// range readers accept.
constexpr char VectBlockVersion = 'R';
constexpr char VectBlockOldestVersion = '1';
