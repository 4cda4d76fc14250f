#pragma once

// Qt converts, scales and paints a large image in pieces that it hands to
// its global thread pool, and waits for them: a conversion of more than
// some 130 000 pixels, a fill or draw of more than 95 rows of spans. When
// the pool's thread cannot be started (no thread left to the user, no room
// for its stack) its piece never runs and the caller waits for ever. These
// do the same work in strips small enough that Qt does each on the calling
// thread, so that no image work of ours waits on the pool.

#include <QBrush>
#include <QImage>
#include <QList>
#include <QPainter>

// Image in Format, converted strip by strip; raises std::bad_alloc when its
// memory cannot be had (as Allocated does), a null image stays null. Each
// pixel is converted alone: an indexed Format (one-bit or 8-bit) is made
// strip by strip only from an indexed image, whose colour table goes along
// (from any other, the table is chosen from the whole, which Qt does at
// once).
QImage ConvertHere(const QImage& Image, QImage::Format Format, Qt::ImageConversionFlags Flags = Qt::AutoColor);

// Image stretched to Size with Qt's nearest-pixel sampling
// (Qt::FastTransformation), in 32-bit pixels: opaque, or premultiplied
// alpha when Image has alpha. Raises std::bad_alloc as ConvertHere.
QImage ScaleHere(const QImage& Image, const QSize& Size);

// Painter.drawImage(At, Image) and Painter.fillRect(Rect, Brush), in
// strips of rows. The strips meet exactly where the painter's transform
// moves by whole pixels; under any other transform the work is done whole.
void DrawImageHere(QPainter& Painter, const QPoint& At, const QImage& Image);
void FillRectHere(QPainter& Painter, const QRect& Rect, const QBrush& Brush);

// The colour table Image.convertToFormat(QImage::Format_Indexed8,
// Qt::ThresholdDither | Qt::AvoidDither) chooses for a 32-bit Image: its
// colours as they first come while there are at most 256 of them, else
// Qt's fixed table, so that it is chosen from the first 257 colours alone.
QList<QRgb> ChosenColorTable(const QImage& Image);
