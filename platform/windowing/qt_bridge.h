#pragma once

// Internal to platform/: how the windowing classes sit on Qt. Never include
// this header outside platform/ (it brings in Qt).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/region.h"

// Colours.
inline QColor ToQColor(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
inline QRgb ToQRgb(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
inline TColor FromQRgb(QRgb c)
{
    return RGB(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c)));
}

inline QRect ToQRect(const TRect& r)
{
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}
inline TRect FromQRect(const QRect& r)
{
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The Qt font for a font description: Windows face names mapped to the
// pinned Linux faces, Height to a pixel size, no antialiasing (classic
// Windows text), Orientation left to the caller.
QFont ToQFont(const TFont& font);

struct TRegion::Impl {
    QRegion region;
};

// The bitmap's pixels and the painter session of its canvas. Formats that
// QPainter cannot draw on exactly (one-bit, indexed, 24-bit, 16-bit, 32-bit
// with straight alpha) are drawn on a 32-bit working copy that is written
// back when the pixels are next needed.
struct TBitmap::Impl {
    TBitmap* owner = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    TPixelFormat format = pfDevice;
    TAlphaFormat alpha = afIgnored;
    TColor transparentColor = clDefault;
    std::vector<QRgb> palette;  // 2 or 256 entries for the indexed formats
    QImage image;               // null while width or height is 0
    std::unique_ptr<TCanvas> canvas;

    std::unique_ptr<QPainter> painter;
    bool session = false;  // drawing started and not yet written back
    bool direct = false;
    QImage work;
    QImage before;  // indexed and alpha formats: the working copy as it started
    // 24-bit: the working copy holds the picture only in columns
    // workLeft..workRight - 1 of rows workTop..workBottom - 1 (one box,
    // grown as drawing reaches further); the other pixels are never drawn
    // on nor written back.
    int workLeft = 0;
    int workTop = 0;
    int workRight = 0;
    int workBottom = 0;

    QImage::Format StorageFormat() const;
    int BitsPerPixel() const;
    void Rebuild(int32_t w, int32_t h);  // resize keeping the common area
    // Ends drawing: the pixels in `image` are current afterwards.
    void Flush();
    // Painter on the pixels (nullptr for an empty bitmap).
    QPainter* BeginPaint();
    // The 32-bit surface drawing goes to, with the painter ended so the
    // caller may change pixels directly (nullptr for an empty bitmap).
    QImage* DrawingSurface();
    // Before drawing that can reach rows top..bottom - 1 and no others (the
    // clip's rows): those rows of the working copy hold the picture.
    void PrepareRows(int top, int bottom);
    // The same for drawing held to columns left..right - 1 of those rows.
    void PrepareArea(int left, int top, int right, int bottom);
    // The pixels as 32-bit colour (flushes first).
    QImage ToRgb32();
    // The same for the part of `part` inside the picture: only that part is
    // converted.
    QImage ToRgb32(const QRect& part);
    void Changed();
};

// The canvas state. `painter` is the surface being drawn on: the bitmap's
// session, a control's paint painter, or another canvas's borrowed surface.
struct TCanvas::Impl {
    TCanvas* owner = nullptr;
    TFont font;
    TPen pen;
    TBrush brush;
    TPoint penPos;
    TCopyMode copyMode = SRCCOPY;
    uint32_t textAlign = 0;
    uint32_t textFlags = 0;

    struct DCState {
        QPoint viewportOrg;
        std::optional<QRegion> clip;  // device coordinates
        std::optional<QTransform> world;
    };
    DCState state;
    std::vector<DCState> saved;

    // The Qt font of `font`, made again only when the font changed.
    const QFont& QtFont();
    QFont qtFont;
    TFont qtFontOf;
    bool qtFontValid = false;

    TBitmap::Impl* bitmap = nullptr;  // bitmap surface
    QPainter* external = nullptr;     // control paint surface
    QSize externalSize;
    TCanvas* borrowed = nullptr;      // drawing on another canvas's surface

    // The active painter, prepared with transform and clip; nullptr when
    // there is nothing to draw on.
    QPainter* Begin();
    QPainter* RawPainter();
    QTransform DeviceTransform() const;
    QSize DeviceSize();
    // The surface's pixels when readable (bitmap surfaces).
    TBitmap::Impl* SurfaceBitmap();
    void ApplyPen(QPainter* p, bool forLines) const;
    void ApplyBrushMode(QPainter* p) const;
    QBrush MakeBrush() const;
    QColor BackgroundColor() const { return ToQColor(brush.Color()); }
    QColor TextColor() const { return ToQColor(font.Color()); }
};
