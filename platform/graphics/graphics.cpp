/*
 * Keeps the state of fonts, pens, brushes and pictures and reports changes to it. Setters return
 * early when a value would change nothing; otherwise they store it and call Changed, which runs
 * OnChange if one is set. Each Assign copies the attributes first and reports once at the end.
 * OnChange itself is not copied, so a target keeps its own listener.
 */
#include "platform/graphics/graphics.h"

#include <cmath>

namespace {
// Points to pixels at 96 pixels per inch, rounded half away from zero as the
// windowing library's MulDiv does.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    const int64_t p = static_cast<int64_t>(a) * b;
    // Division truncates towards zero, so half of c is added on the side of p's sign; c must be
    // positive. For 10 * 96 / 72: (960 + 36) / 72 = 13.
    const int64_t q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int32_t>(q);
}
}  // namespace

// The starting height of -11 pixels reads back as Size 8. quality_ takes its 0 from the class
// definition.
TFont::TFont()
    : name_("MS Sans Serif"),
      height_(-11),
      color_(clWindowText),
      charset_(DEFAULT_CHARSET),
      pitch_(fpDefault),
      orientation_(0)
{
}

void TFont::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TFont::SetName(const std::string& value)
{
    // An empty name is ignored, so the font keeps the one it had.
    if (value.empty() || value == name_)
        return;
    name_ = value;
    Changed();
}

int32_t TFont::Size() const
{
    // Derived from the pixel height, so it is rounded and may not convert back: Height -14 gives
    // Size 11, but setting Size 11 gives Height -15. A positive Height gives a negative Size.
    return -MulDiv(height_, 72, PixelsPerInch());
}

void TFont::SetSize(int32_t value)
{
    // Only the height is stored; SetHeight decides whether anything changed and reports it.
    SetHeight(-MulDiv(value, PixelsPerInch(), 72));
}

void TFont::SetHeight(int32_t value)
{
    if (value == height_)
        return;
    height_ = value;
    Changed();
}

void TFont::SetStyle(TFontStyles value)
{
    if (value == style_)
        return;
    style_ = value;
    Changed();
}

void TFont::SetColor(TColor value)
{
    if (value == color_)
        return;
    color_ = value;
    Changed();
}

void TFont::SetCharset(uint8_t value)
{
    if (value == charset_)
        return;
    charset_ = value;
    Changed();
}

void TFont::SetPitch(TFontPitch value)
{
    if (value == pitch_)
        return;
    pitch_ = value;
    Changed();
}

void TFont::SetOrientation(int32_t value)
{
    if (value == orientation_)
        return;
    orientation_ = value;
    Changed();
}

void TFont::SetQuality(uint8_t value)
{
    if (value == quality_)
        return;
    quality_ = value;
    Changed();
}

bool TFont::SameAs(const TFont& o) const
{
    // Must cover the same fields that Assign copies: one left out here would make Assign skip a
    // font that differs only in that field.
    return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_ &&
           charset_ == o.charset_ && pitch_ == o.pitch_ && orientation_ == o.orientation_ &&
           quality_ == o.quality_;
}

void TFont::Assign(const TFont& source)
{
    if (&source == this || SameAs(source))
        return;
    name_ = source.name_;
    height_ = source.height_;
    style_ = source.style_;
    color_ = source.color_;
    charset_ = source.charset_;
    pitch_ = source.pitch_;
    orientation_ = source.orientation_;
    quality_ = source.quality_;
    // Comes after the last copy, so a listener sees the complete new font and not a mixture.
    Changed();
}

void TPen::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TPen::SetColor(TColor value)
{
    if (value == color_)
        return;
    color_ = value;
    Changed();
}

void TPen::SetWidth(int32_t value)
{
    // Clamped before the comparison, so setting -3 on a pen of width 0 reports nothing.
    if (value < 0)
        value = 0;
    if (value == width_)
        return;
    width_ = value;
    Changed();
}

void TPen::SetStyle(TPenStyle value)
{
    if (value == style_)
        return;
    style_ = value;
    Changed();
}

void TPen::SetMode(TPenMode value)
{
    if (value == mode_)
        return;
    mode_ = value;
    Changed();
}

void TPen::Assign(const TPen& source)
{
    if (&source == this)
        return;
    // Equal attributes return before anything is reported, as in the single setters.
    if (color_ == source.color_ && width_ == source.width_ && style_ == source.style_ && mode_ == source.mode_)
        return;
    color_ = source.color_;
    width_ = source.width_;
    style_ = source.style_;
    mode_ = source.mode_;
    Changed();
}

void TBrush::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TBrush::SetColor(TColor value)
{
    // Choosing a colour makes a clear brush solid again, as the windowing
    // library does.
    if (value == color_ && style_ != bsClear)
        return;
    color_ = value;
    // Reached even with an unchanged colour if the brush was clear, since its style still changes.
    // One report covers both.
    if (style_ == bsClear)
        style_ = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle value)
{
    if (value == style_)
        return;
    style_ = value;
    Changed();
}

void TBrush::SetBitmap(TBitmap* value)
{
    // Compares pointers, not pictures: setting the same bitmap again after drawing on it reports
    // nothing.
    if (value == bitmap_)
        return;
    bitmap_ = value;
    Changed();
}

void TBrush::Assign(const TBrush& source)
{
    if (&source == this)
        return;
    if (color_ == source.color_ && style_ == source.style_ && bitmap_ == source.bitmap_)
        return;
    color_ = source.color_;
    style_ = source.style_;
    // Both brushes now point at the same bitmap; the picture is not copied.
    bitmap_ = source.bitmap_;
    Changed();
}

void TGraphic::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    Changed();
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(this);
}
