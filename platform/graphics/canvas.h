#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/region.h"

// Raster operations of BitBlt/StretchBlt/PatBlt and CopyMode (Windows values).
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t SRCERASE = 0x00440328;
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t NOTSRCERASE = 0x001100A6;
constexpr uint32_t MERGECOPY = 0x00C000CA;
constexpr uint32_t MERGEPAINT = 0x00BB0226;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t PATPAINT = 0x00FB0A09;
constexpr uint32_t PATINVERT = 0x005A0049;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;

using TCopyMode = uint32_t;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmWhiteness = WHITENESS;

// DrawText flags (Windows values).
constexpr uint32_t DT_TOP = 0x0;
constexpr uint32_t DT_LEFT = 0x0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_EXPANDTABS = 0x40;
constexpr uint32_t DT_TABSTOP = 0x80;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_EXTERNALLEADING = 0x200;
constexpr uint32_t DT_CALCRECT = 0x400;
constexpr uint32_t DT_NOPREFIX = 0x800;
constexpr uint32_t DT_INTERNAL = 0x1000;
constexpr uint32_t DT_EDITCONTROL = 0x2000;
constexpr uint32_t DT_PATH_ELLIPSIS = 0x4000;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;
constexpr uint32_t DT_MODIFYSTRING = 0x10000;
constexpr uint32_t DT_RTLREADING = 0x20000;
constexpr uint32_t DT_WORD_ELLIPSIS = 0x40000;
constexpr uint32_t DT_HIDEPREFIX = 0x100000;

// Text alignment of TextOut (SetTextAlign values).
constexpr uint32_t TA_LEFT = 0;
constexpr uint32_t TA_RIGHT = 2;
constexpr uint32_t TA_CENTER = 6;
constexpr uint32_t TA_TOP = 0;
constexpr uint32_t TA_BOTTOM = 8;
constexpr uint32_t TA_BASELINE = 24;
// The device context reads text right to left.
constexpr uint32_t TA_RTLREADING = 0x100;

// Text output options of the canvas (ExtTextOut values).
constexpr uint32_t ETO_OPAQUE = 0x2;
constexpr uint32_t ETO_CLIPPED = 0x4;
constexpr uint32_t ETO_RTLREADING = 0x80;

enum TCanvasOrientation { coLeftToRight, coRightToLeft };

// DrawEdge edges and flags (Windows values).
constexpr uint32_t BDR_RAISEDOUTER = 0x1;
constexpr uint32_t BDR_SUNKENOUTER = 0x2;
constexpr uint32_t BDR_RAISEDINNER = 0x4;
constexpr uint32_t BDR_SUNKENINNER = 0x8;
constexpr uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr uint32_t EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr uint32_t EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr uint32_t EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr uint32_t BF_LEFT = 0x1;
constexpr uint32_t BF_TOP = 0x2;
constexpr uint32_t BF_RIGHT = 0x4;
constexpr uint32_t BF_BOTTOM = 0x8;
constexpr uint32_t BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr uint32_t BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr uint32_t BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr uint32_t BF_MIDDLE = 0x800;
constexpr uint32_t BF_SOFT = 0x1000;
constexpr uint32_t BF_ADJUST = 0x2000;
constexpr uint32_t BF_FLAT = 0x4000;
constexpr uint32_t BF_MONO = 0x8000;

// Text metrics of the canvas font (TEXTMETRIC fields the callers read).
// tmPitchAndFamily bits: TMPF_FIXED_PITCH set means a VARIABLE-pitch font
// (the Windows convention), TMPF_TRUETYPE an outline font.
constexpr uint8_t TMPF_FIXED_PITCH = 0x1;
constexpr uint8_t TMPF_VECTOR = 0x2;
constexpr uint8_t TMPF_TRUETYPE = 0x4;
constexpr uint8_t TMPF_DEVICE = 0x8;
struct TTextMetric {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    uint8_t tmPitchAndFamily = 0;
};

// A drawing surface with the windowing library's conventions: integer pixel
// coordinates, rectangles right/bottom exclusive, lines that leave out their
// end point, no antialiasing. A canvas draws on a TBitmap (its pixels), on a
// control while the control paints, or on nothing at all (then it only
// measures text; drawing does nothing).
//
// Device state, as a device context keeps it: a viewport origin, an optional
// world transform, a clipping region in device coordinates, saved and
// restored as a whole by SaveDC/RestoreDC.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont* Font();
    TPen* Pen();
    TBrush* Brush();
    void SetFont(const TFont& value) { Font()->Assign(value); }

    TPoint PenPos() const;
    void SetPenPos(const TPoint& value);
    TCopyMode CopyMode() const;
    void SetCopyMode(TCopyMode value);
    uint32_t TextAlign() const;
    void SetTextAlign(uint32_t flags);
    // The options of extended text output (ETO_ values), 0 at first.
    uint32_t TextFlags() const;
    void SetTextFlags(uint32_t flags);
    // Right to left when the text flags ask for right-to-left reading and
    // the text alignment reads right to left (TA_RTLREADING).
    TCanvasOrientation CanvasOrientation() const;

    // True while the canvas has a surface to draw on.
    bool HandleAllocated() const;

    // Shapes. Rectangle, Ellipse and RoundRect outline with the pen and fill
    // with the brush inside the outline; a one-pixel outline covers the
    // columns x1..x2-1 and rows y1..y2-1 exactly, corners in either order.
    // With a clear pen the filled area ends one pixel before right and
    // bottom, as on Windows. RoundRect's corners are ellipses cx by cy.
    void FillRect(const TRect& rect);        // brush only
    void FrameRect(const TRect& rect);       // one-pixel frame in the brush colour
    void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cx, int32_t cy);
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void Polygon(const std::vector<TPoint>& points);     // alternate fill, closed outline
    void Polyline(const std::vector<TPoint>& points);    // last point left out
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);                   // end point left out
    TColor Pixels(int32_t x, int32_t y);                 // -1 (no colour) outside or unreadable
    void SetPixels(int32_t x, int32_t y, TColor color);

    // Text. TextOut places the text by TextAlign() (default left/top) and
    // turns it by the font's Orientation; with a solid brush the text cells
    // are filled with the brush colour first. TextRect clips to Rect and,
    // with a solid brush, fills Rect first.
    void TextOut(int32_t x, int32_t y, const std::string& text);
    void TextRect(const TRect& rect, int32_t x, int32_t y, const std::string& text);
    int32_t TextWidth(const std::string& text);
    int32_t TextHeight(const std::string& text);
    TSize TextExtent(const std::string& text);
    TTextMetric TextMetrics();
    // Windows DrawText: returns the text height; with DT_CALCRECT only
    // measures and sets Rect's right and bottom.
    int32_t DrawText(const std::string& text, TRect& rect, uint32_t flags);

    // Pictures.
    void Draw(int32_t x, int32_t y, TGraphic& graphic);
    void StretchDraw(const TRect& rect, TGraphic& graphic);
    // Copies Source's rectangle of Canvas into Dest with CopyMode().
    void CopyRect(const TRect& dest, TCanvas& canvas, const TRect& source);

    // Clipping (rectangles in logical coordinates).
    TRect ClipRect();
    void IntersectClipRect(const TRect& rect);
    void ExcludeClipRect(const TRect& rect);
    // nullptr removes the clipping region; a region is in device coordinates.
    void SelectClipRegion(const TRegion* region);

    // Device state.
    int32_t SaveDC();
    void RestoreDC(int32_t saved);   // -1: the last saved state
    TPoint ViewportOrg() const;
    void SetViewportOrg(int32_t x, int32_t y);
    void OffsetViewportOrg(int32_t dx, int32_t dy);
    // Advanced-mode world transform (x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy).
    void SetWorldTransform(double m11, double m12, double m21, double m22, double dx, double dy);
    void ResetWorldTransform();

    struct Impl;
    Impl& impl() const { return *d_; }

private:
    std::unique_ptr<Impl> d_;
};

// Raster-operation copies between canvases (Source may be null for the
// operations that do not read a source). A one-bit source is coloured with
// the destination's font colour (0) and brush colour (1); a colour source
// copied to a one-bit destination gives 1 where it has the source canvas's
// brush colour and 0 elsewhere. Negative widths or heights mirror. Returns
// false when a surface is missing or the source cannot be read.
bool BitBlt(TCanvas& Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, TCanvas* Source, int32_t XSrc,
            int32_t YSrc, uint32_t Rop);
bool StretchBlt(TCanvas& Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, TCanvas* Source, int32_t XSrc,
                int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, uint32_t Rop);
bool PatBlt(TCanvas& Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Rop);
// Draws Source stretched into the destination leaving out the pixels where
// the one-bit Mask (same size as the source rectangle) is 1.
bool TransparentStretchBlt(TCanvas& Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, TCanvas& Source,
                           int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, TCanvas& Mask,
                           int32_t XMask, int32_t YMask);

// Windows DrawEdge: 3-D edges in the system colours; with BF_ADJUST Rect
// shrinks by what was drawn.
bool DrawEdge(TCanvas& Canvas, TRect& Rect, uint32_t Edge, uint32_t Flags);
// The dotted focus rectangle (inverts every second pixel of the frame; a
// second call restores the pixels).
void DrawFocusRect(TCanvas& Canvas, const TRect& Rect);
