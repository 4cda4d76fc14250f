#pragma once

// The views' drawing surface: lines, shapes and frames drawn antialiased
// and translucent through the platform's antialiasing layer while "GDI+
// usable" holds, and with the plain canvas otherwise, behind one set of
// operations. A TIECanvas wraps a TCanvas for one drawing; its pen and
// brush keep the canvas's own pen and brush in step with what they draw.
//
// Rules of the antialiased path: coordinates name pixel centres; a filled
// rectangle (Left, Top, Right, Bottom) reaches the centre of Right - 1 and
// Bottom - 1 (its antialiased edges half covering those pixels); outlines
// run on the centres with flat ends; pen mode is not used. The plain path
// has the canvas's rules (Rectangle(0, 0, 10, 10) covers pixels 0 to 9).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/blend_shapes.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics.h"

// The process's "GDI+ usable" flag: on from start-up until turned off.
// While off, every TIECanvas draws with the plain canvas.
bool GdiPlusUsable();
void SetGdiPlusUsable(bool Value);
// Users of antialiased drawing (each single-image view holds one while it
// exists); a load is counted even while the flag is off.
void LoadGdiPlus();
void UnloadGdiPlus();
int32_t GdiPlusLoadCount();

// Start-up of the unit (flag on, no users) and its shut-down (nothing);
// run by the library start-up.
void InitGdiPlusCanvas();
void DoneGdiPlusCanvas();

// Smoothing modes, in the order of their codes; the antialiasing layer
// takes a mode's ordinal minus one. High quality and the antialias modes
// smooth edges, the others do not; iesmInvalid is refused.
enum TIESmoothingMode {
    iesmInvalid,
    iesmDefault,
    iesmHighSpeed,
    iesmHighQuality,
    iesmNone,
    iesmAntiAlias,
    iesmAntiAlias8x8
};

// Line join codes of a TIEPen.
constexpr uint8_t ieljMiter = 0;
constexpr uint8_t ieljBevel = 1;
constexpr uint8_t ieljRound = 2;
constexpr uint8_t ieljMiterClipped = 3;

// A pen over a canvas pen (not owned). While "GDI+ usable" held when it
// was made it also holds the antialiasing layer's pen: colour with alpha
// Transparency (0 under psClear), Width, a dash for psDash to
// psDashDotDot (solid otherwise) and the line join.
class TIEPen {
public:
    explicit TIEPen(TPen* Pen);
    TIEPen(const TIEPen&) = delete;
    TIEPen& operator=(const TIEPen&) = delete;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // 0 transparent .. 255 opaque.
    uint8_t Transparency() const { return FTransparency; }
    void SetTransparency(uint8_t Value);
    // The canvas pen takes the width cut to a whole number. The
    // antialiasing layer keeps the last width that is a finite number not
    // below 0 (it draws widths below 1 one pixel wide).
    float Width() const { return FWidth; }
    void SetWidth(float Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    // Used by the plain canvas only.
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value);
    uint8_t LineJoin() const { return FLineJoin; }
    void SetLineJoin(uint8_t Value);

    // The antialiasing layer's pen; nullptr when the pen was made while
    // "GDI+ usable" was off.
    const TBlendPen* Smooth() const { return FSmooth ? &*FSmooth : nullptr; }

private:
    void SyncSmoothColor();
    std::optional<TBlendPen> FSmooth;
    TPen* FPen;
    TColor FColor;
    uint8_t FTransparency = 255;
    float FWidth;
    TPenStyle FStyle;
    TPenMode FMode;
    uint8_t FLineJoin = ieljRound;
};

// A brush over a canvas brush (not owned). While "GDI+ usable" held when it
// was made it also holds the antialiasing layer's brush: solid (alpha 0
// under bsClear) or, for bsHorizontal to bsDiagCross, hatched in Color
// over the hatch background (transparent).
class TIEBrush {
public:
    explicit TIEBrush(TBrush* Brush);
    TIEBrush(const TIEBrush&) = delete;
    TIEBrush& operator=(const TIEBrush&) = delete;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    uint8_t Transparency() const { return FTransparency; }
    void SetTransparency(uint8_t Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    TColor HatchBackColor() const { return FHatchBackColor; }
    uint8_t HatchBackTransparency() const { return FHatchBackTransparency; }

    const TBlendBrush* Smooth() const { return FSmooth ? &*FSmooth : nullptr; }

private:
    void Recreate();
    std::optional<TBlendBrush> FSmooth;
    TBrush* FBrush;
    TColor FColor;
    uint8_t FTransparency = 255;
    TColor FHatchBackColor = 0;
    uint8_t FHatchBackTransparency = 0;
    TBrushStyle FStyle;
};

class TIECanvas {
public:
    // Draws antialiased when UseGdiPlus is set and "GDI+ usable" holds,
    // smoothing edges when Antialias is set. Raises Exception "Cannot create
    // TIECanvas. GdipCreateFromHDC failed." when it would draw antialiased
    // on a canvas with no surface.
    TIECanvas(TCanvas& Canvas, bool UseGdiPlus = true, bool Antialias = true);
    TIECanvas(const TIECanvas&) = delete;
    TIECanvas& operator=(const TIECanvas&) = delete;

    TIEPen& Pen() { return FPen; }
    TIEBrush& Brush() { return FBrush; }
    TFont* Font() { return FCanvas.Font(); }
    // The canvas drawn on.
    TCanvas& Handle() const { return FCanvas; }
    bool UsesGdiPlus() const { return FUseGdiPlus; }

    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(const TPoint& Value);
    void MoveTo(int32_t X, int32_t Y);
    // Antialiased: both ends drawn. Plain: the canvas line, end left out.
    void LineTo(int32_t X, int32_t Y);
    // Antialiased: a line. Plain: the canvas polygon of the two points
    // (both ends drawn). The pen position stays.
    void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void FillRect(const TRect& Rect);
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    // Antialiased, the corners are taken as given (not ordered); a pen
    // wider than the ellipse widens it round its left or top edge.
    void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Ellipse(const TRect& Rect) { Ellipse(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    // Antialiased, the outline first, then the fill (alternate rule) over
    // its inner half.
    void Polygon(const std::vector<TPoint>& Points);
    void Polyline(const std::vector<TPoint>& Points);
    // The arc of the ellipse in (X1, Y1, X2, Y2) between the rays from its
    // centre towards (X3, Y3) and (X4, Y4).
    void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
    // Corners of an X3 by Y3 ellipse, held to the rectangle's size.
    void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);

    // Text is always the canvas's.
    int32_t TextWidth(const std::string& Text) { return FCanvas.TextWidth(Text); }
    int32_t TextHeight(const std::string& Text) { return FCanvas.TextHeight(Text); }
    void TextOut(int32_t X, int32_t Y, const std::string& Text) { FCanvas.TextOut(X, Y, Text); }
    void TextRect(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text)
    {
        FCanvas.TextRect(Rect, X, Y, Text);
    }
    // Text at (X, Y) clipped to Rect, Rect itself not filled; on a
    // right-to-left canvas whose text flags read right to left, X moves
    // right by the text's width + 1.
    void ClippedTextOut(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text);

    // Antialiased path only; iesmInvalid changes nothing.
    void SetSmoothingMode(TIESmoothingMode Mode);
    bool Smoothing() const { return FAntialias; }

private:
    bool NearClip(const std::vector<TPoint>& Points) const;
    void StrokePath(const TBlendPath& Path);
    void FillPath(const TBlendPath& Path);
    void SmoothLine(double X1, double Y1, double X2, double Y2);

    TCanvas& FCanvas;
    TIEPen FPen;
    TPoint FPenPos;
    TIEBrush FBrush;
    bool FUseGdiPlus;
    bool FAntialias = false;
};
