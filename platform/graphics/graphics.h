#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"
#include "platform/system/object.h"
#include "platform/system/sets.h"

class TBitmap;
class TCanvas;

// Character sets of a font (Windows values).
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SYMBOL_CHARSET = 2;
constexpr uint8_t GB2312_CHARSET = 134;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// A font description. Size is in points and Height in pixels (negative: the
// character height without internal leading, as the windowing library
// keeps it); at 96 pixels per inch Height = -Size * 96 / 72, rounded.
// Orientation turns the text counter-clockwise, in tenths of a degree.
// Every change fires OnChange (an unchanged value fires nothing).
class TFont : public TPersistent {
public:
    TFont();

    const std::string& Name() const { return name_; }
    void SetName(const std::string& value);
    int32_t Size() const;
    void SetSize(int32_t value);
    int32_t Height() const { return height_; }
    void SetHeight(int32_t value);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    uint8_t Charset() const { return charset_; }
    void SetCharset(uint8_t value);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch value);
    int32_t Orientation() const { return orientation_; }
    void SetOrientation(int32_t value);
    // The output quality of a logical font (0 default ... 6): 4, 5 and 6
    // (antialiased and the ClearType qualities) smooth the glyphs' edges;
    // the others draw them in whole pixels, as every font did so far.
    uint8_t Quality() const { return quality_; }
    void SetQuality(uint8_t value);
    int32_t PixelsPerInch() const { return 96; }

    // Copies every attribute, firing OnChange once when anything differs.
    void Assign(const TFont& source);
    bool SameAs(const TFont& other) const;

    TNotifyEvent OnChange;

private:
    void Changed();
    std::string name_;
    int32_t height_;
    TFontStyles style_;
    TColor color_;
    uint8_t charset_;
    TFontPitch pitch_;
    int32_t orientation_;
    uint8_t quality_ = 0;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TPenMode {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

// Line attributes: colour, width in pixels, dash style and how the line's
// colour combines with what is under it.
class TPen : public TPersistent {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    int32_t Width() const { return width_; }
    void SetWidth(int32_t value);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle value);
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode value);
    void Assign(const TPen& source);

    TNotifyEvent OnChange;

private:
    void Changed();
    TColor color_ = clBlack;
    int32_t width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// Fill attributes. A brush with a Bitmap fills with that picture tiled from
// the canvas origin (the bitmap is not owned and must outlive its use).
// With bsSolid, text is drawn on a background of the brush colour; with
// bsClear the background is left as it is.
class TBrush : public TPersistent {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle value);
    TBitmap* Bitmap() const { return bitmap_; }
    void SetBitmap(TBitmap* value);
    void Assign(const TBrush& source);

    TNotifyEvent OnChange;

private:
    void Changed();
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    TBitmap* bitmap_ = nullptr;
};

// A picture that can be drawn on a canvas (bitmaps, and the picture classes
// built on this layer).
class TGraphic : public TPersistent {
public:
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual void SetWidth(int32_t value) = 0;
    virtual void SetHeight(int32_t value) = 0;
    virtual bool Empty() const = 0;
    virtual bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value);
    // Draws the picture stretched into Rect.
    virtual void Draw(TCanvas& Canvas, const TRect& Rect) = 0;
    // A new picture of the same class and content (nullptr when the class
    // cannot copy itself).
    virtual std::unique_ptr<TGraphic> Clone() const { return nullptr; }

    TNotifyEvent OnChange;

protected:
    void Changed();
    bool transparent_ = false;
};
