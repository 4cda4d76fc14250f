#include "platform/graphics/image_strips.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/graphics/image_memory.h"

namespace {

// Qt 6 splits a conversion into (width * height) >> 16 pieces, at most one
// a row: below twice 65536 pixels, or one row, it is done where it is
// asked for.
constexpr int64_t PixelsConvertedHere = (int64_t(1) << 17) - 1;

// A fill or draw splits its spans into (spans + 32) / 64 pieces: up to 95
// spans are done where they are asked for. A strip of 16 rows stays below
// that with a clip of up to five rectangles across a row.
constexpr int RowsPaintedHere = 16;

bool IsIndexed(QImage::Format Format)
{
    return Format == QImage::Format_Mono || Format == QImage::Format_MonoLSB || Format == QImage::Format_Indexed8;
}

// Rows [Top, Top + Count) of Image as an image of their own over the same
// memory, nothing copied; never written through.
QImage RowsOf(const QImage& Image, int Top, int Count)
{
    QImage Rows(const_cast<uchar*>(Image.constScanLine(Top)), Image.width(), Count, Image.bytesPerLine(),
                Image.format());
    if (IsIndexed(Image.format()))
        Rows.setColorTable(Image.colorTable());
    return Rows;
}

// A painter whose transform moves by whole pixels only, so that strips
// drawn one after another meet as the whole would.
bool MovesByWholePixels(const QPainter& Painter)
{
    const QTransform& T = Painter.transform();
    return T.type() <= QTransform::TxTranslate && T.dx() == std::floor(T.dx()) && T.dy() == std::floor(T.dy());
}

}  // namespace

QImage ConvertHere(const QImage& Image, QImage::Format Format, Qt::ImageConversionFlags Flags)
{
    if (Image.isNull())
        return QImage();
    if (Image.format() == Format)
        return Image;
    const int Width = Image.width(), Height = Image.height();
    const int Rows = int(std::clamp<int64_t>(PixelsConvertedHere / Width, 1, Height));
    if (Rows >= Height || (IsIndexed(Format) && !IsIndexed(Image.format())))
        return Allocated(Image.convertToFormat(Format, Flags));
    QImage Out = Allocated(QImage(Width, Height, Format));
    Out.setDotsPerMeterX(Image.dotsPerMeterX());
    Out.setDotsPerMeterY(Image.dotsPerMeterY());
    Out.setDevicePixelRatio(Image.devicePixelRatio());
    for (int Top = 0; Top < Height; Top += Rows) {
        const int Count = std::min(Rows, Height - Top);
        const QImage Part = Allocated(RowsOf(Image, Top, Count).convertToFormat(Format, Flags));
        if (Top == 0 && IsIndexed(Format))
            Out.setColorTable(Part.colorTable());
        for (int Y = 0; Y < Count; ++Y)
            std::memcpy(Out.scanLine(Top + Y), Part.constScanLine(Y), size_t(Out.bytesPerLine()));
    }
    return Out;
}

QImage ScaleHere(const QImage& Image, const QSize& Size)
{
    if (Image.isNull())
        return QImage();
    // Opaque and premultiplied 32-bit pixels are scaled by a plain loop;
    // the other formats would be drawn through a painter.
    const QImage::Format Wide =
        Image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage Source = ConvertHere(Image, Wide);
    if (Source.size() == Size)
        return Source;
    return Allocated(Source.scaled(Size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void DrawImageHere(QPainter& Painter, const QPoint& At, const QImage& Image)
{
    if (Image.isNull())
        return;
    // A source of another format would be converted whole inside the draw.
    const QImage::Format Format = Image.format();
    const QImage Source = Format == QImage::Format_RGB32 || Format == QImage::Format_ARGB32_Premultiplied
                              ? Image
                              : ConvertHere(Image, Image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                           : QImage::Format_RGB32);
    if (!MovesByWholePixels(Painter)) {
        Painter.drawImage(At, Source);
        return;
    }
    for (int Top = 0; Top < Source.height(); Top += RowsPaintedHere)
        Painter.drawImage(At + QPoint(0, Top), RowsOf(Source, Top, std::min(RowsPaintedHere, Source.height() - Top)));
}

void FillRectHere(QPainter& Painter, const QRect& Rect, const QBrush& Brush)
{
    if (!MovesByWholePixels(Painter)) {
        Painter.fillRect(Rect, Brush);
        return;
    }
    for (int Top = Rect.top(); Top <= Rect.bottom(); Top += RowsPaintedHere)
        Painter.fillRect(QRect(Rect.left(), Top, Rect.width(), std::min(RowsPaintedHere, Rect.bottom() + 1 - Top)),
                         Brush);
}

QList<QRgb> ChosenColorTable(const QImage& Image)
{
    if (Image.isNull())
        return {};
    // Qt's choice looks at the distinct colours in the order they come and
    // gives up its own table past 256 of them.
    std::vector<QRgb> First;
    std::unordered_set<QRgb> Seen;
    const QImage Pixels =
        Image.depth() == 32 ? Image
                            : ConvertHere(Image, Image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int Y = 0; Y < Pixels.height() && First.size() <= 256; ++Y) {
        const auto* Row = reinterpret_cast<const QRgb*>(Pixels.constScanLine(Y));
        for (int X = 0; X < Pixels.width() && First.size() <= 256; ++X)
            if (Seen.insert(Row[X]).second)
                First.push_back(Row[X]);
    }
    QImage Few = Allocated(QImage(int(First.size()), 1, Pixels.format()));
    std::memcpy(Few.scanLine(0), First.data(), First.size() * sizeof(QRgb));
    return Allocated(Few.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)).colorTable();
}
