#pragma once

// The record of one vector object (TVectObject), as the vector-object view
// keeps, draws, stores and copies it, and the polyline geometry over it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/logfont.h"
#include "processing/filters/filters.h"
#include "views/vector/vect_types.h"
#include "views/vector/vect_user_object.h"

struct TIECharFormat;

// ---- The object record. Copying a record copies everything it holds
// (the view's AddObjectFrom then drops what a new object must not share).
// Fields in the order of the record's description; defaults are those of
// a fresh template.
struct TVectObject {
    TVectObject();
    // Defined where the memo formats are complete, so that a file using
    // records needs no text-control header.
    TVectObject(const TVectObject&);
    TVectObject(TVectObject&&) noexcept;
    TVectObject& operator=(const TVectObject&);
    TVectObject& operator=(TVectObject&&) noexcept;
    ~TVectObject();

    int32_t X1 = 0, Y1 = 0, X2 = 63, Y2 = 63;
    uint8_t Kind = vokNone;
    int32_t Transparency = 255;  // 0 invisible ... 255 opaque
    // The caller's data block: the pointer and the length as the caller
    // set them (not owned). A block read from a stream is owned by
    // UserDataBlock and UserData points into it.
    void* UserData = nullptr;
    int32_t UserDataLen = 0;
    std::shared_ptr<std::vector<uint8_t>> UserDataBlock;
    uint8_t KeepAspect = 0;
    uint8_t BlendOp = 0;  // TIERenderOperation; 0 plain copy
    uint8_t StartShape = 0, EndShape = 0;  // 0 none, 1 inverted, 2 arrow
    int32_t ShapeWidth = 10, ShapeLength = 20;
    TColor LabelBrushColor = clWhite;
    uint8_t LabelBrushStyle = bsSolid;
    uint8_t LabelPosition = 1;  // 1 beyond the end point, else beyond the start
    uint8_t LabelBorder = 1;    // 0 no outline, 2 rounded, 3 ellipse, else rectangle
    TRect LabelBox{};           // bitmap pixels, recorded by the drawing
    TColor PenColor = clBlack;
    uint8_t PenStyle = psSolid;
    int32_t PenWidth = 1;
    TColor BrushColor = clWhite;
    uint8_t BrushStyle = bsClear;
    uint8_t Highlight = 0;
    double ArcStart = 0;
    double ArcEnd;  // 2 pi
    int32_t BitmapIndex = -1;
    uint8_t BitmapBorder = 0;
    // Text of texts, memos, labelled lines and user objects (Unicode;
    // empty is "no text").
    std::u32string Text;
    std::optional<LOGFONTA> Font;
    uint8_t TextQuality = 0;  // index 0 ... 6 into the font-quality table
    uint8_t TextAlign = 0;    // 0 left, 1 right, 2 and 3 centred
    uint8_t AutoSize = 0;
    uint8_t MemoFixedFont = 1;
    // A text with at least one point is drawn along the path.
    std::vector<TVectCurvePoint> CurvePoints;
    int32_t CurveCharAngle = -10;  // tenths of a degree; -10 follow the path
    uint8_t TextEditable = 1;
    // Memo: the format index of each character of Text (empty: none) and
    // the formats they point into.
    std::vector<int32_t> MemoCharFormat;
    std::vector<TIECharFormat> MemoFormats;
    int32_t MemoLineSpacing = 0;
    TColor MemoBorderColor = clWhite;
    uint8_t MemoBorderStyle = psSolid;
    int32_t MemoLineHeight = 0;
    uint8_t MemoHasBitmap = 0;
    double MemoMargins[4] = {0, 0, 0, 0};
    uint8_t MemoBackStyle = bsSolid;
    std::string Name;  // UTF-8
    int32_t Tag = 0;
    uint8_t Style = ievsDefault;
    uint8_t RulerUnit = ieuPIXELS;
    uint8_t RulerType = 2;  // 0 graduated, 1 label at the start, 2 middle, 3 end
    // Polyline points in their own coordinates; PolyBase is their bounding
    // box (Left = minimum x, Top = minimum y, Right = maximum x, Bottom =
    // maximum y), mapped onto the object's rectangle.
    std::vector<TPoint> PolyPoints;
    TRect PolyBase{};
    uint8_t PolyClosed = 0;
    // Polyline points on the destination as last drawn (for picking).
    std::vector<TPoint> ScreenPoints;
    // First arm end, vertex, second arm end (x = AnglePointUnset: not placed).
    TPoint AnglePoints[3];
    TRect DownRect{};   // corners at the start of a grip drag
    TRect DrawnRect{};  // what the last drawing touched (destination pixels)
    int32_t DrawnMargin = 0;
    TIEVSoftShadow SoftShadow;
    std::shared_ptr<TIEVUserObject> UserObject;

    int32_t PolyCount() const { return static_cast<int32_t>(PolyPoints.size()); }
    int32_t CurveCount() const { return static_cast<int32_t>(CurvePoints.size()); }
    bool IsVisible() const { return (Style & ievsVisible) != 0; }
    bool IsSelectable() const { return (Style & ievsSelectable) != 0; }
    bool IsMovable() const { return (Style & ievsMovable) != 0; }
    bool IsSizeable() const { return (Style & ievsSizeable) != 0; }
    // Lines, rulers, polylines and labelled lines keep their corners as
    // given; every other kind keeps them ordered.
    bool KeepsCornerOrder() const;
};

// Polyline geometry: the factors that map PolyBase onto the object's
// rectangle (1.0 along an axis where the base has no extent) and a stored
// point mapped into bitmap pixels.
void PolylineScale(const TVectObject& Obj, double& SX, double& SY);
TPoint PolylinePointToBitmap(const TVectObject& Obj, const TPoint& P, double SX, double SY);
