#include "platform/windowing/input/clipboard_bitmap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_strips.h"
#include "platform/system/exceptions.h"
#include "platform/windowing/input/clipboard.h"
#include "platform/windowing/input/clipboard_put.h"
#include "platform/windowing/qt_bridge.h"

namespace {

const char* const UnsupportedFormat = "Unsupported clipboard format";

// The Qt image format whose rows have the same bytes as the bitmap's, so
// pixels cross the clipboard by plain row copies.
QImage::Format ImageFormatOf(const TBitmap& Bitmap)
{
    switch (Bitmap.PixelFormat()) {
    case pf1bit:
        return QImage::Format_Mono;
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf15bit:
        return QImage::Format_RGB555;
    case pf16bit:
        return QImage::Format_RGB16;
    case pf24bit:
        return QImage::Format_BGR888;
    case pf32bit:
        if (Bitmap.AlphaFormat() == afDefined)
            return QImage::Format_ARGB32;
        if (Bitmap.AlphaFormat() == afPremultiplied)
            return QImage::Format_ARGB32_Premultiplied;
        return QImage::Format_RGB32;
    default:  // the device and custom formats are held as 32-bit pixels
        return QImage::Format_RGB32;
    }
}

struct TBitmapLayout {
    TPixelFormat Pixels;
    TAlphaFormat Alpha;
};

// The bitmap layout a picture's rows are copied into, after converting the
// picture to a format that has one where needed.
TBitmapLayout LayoutFor(QImage& Picture)
{
    switch (Picture.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        // A colour table with transparency has no palette bitmap to go to.
        if (!Picture.hasAlphaChannel()) {
            if (Picture.format() == QImage::Format_Indexed8)
                return {pf8bit, afIgnored};
            Picture = ConvertHere(Picture, QImage::Format_Mono);
            return {pf1bit, afIgnored};
        }
        break;
    case QImage::Format_RGB555:
        return {pf15bit, afIgnored};
    case QImage::Format_RGB16:
        return {pf16bit, afIgnored};
    case QImage::Format_RGB888:
        Picture = ConvertHere(Picture, QImage::Format_BGR888);
        return {pf24bit, afIgnored};
    case QImage::Format_BGR888:
        return {pf24bit, afIgnored};
    case QImage::Format_RGB32:
        return {pf32bit, afIgnored};
    case QImage::Format_ARGB32:
        return {pf32bit, afDefined};
    case QImage::Format_ARGB32_Premultiplied:
        return {pf32bit, afPremultiplied};
    default:
        break;
    }
    if (Picture.hasAlphaChannel()) {
        Picture = ConvertHere(Picture, QImage::Format_ARGB32);
        return {pf32bit, afDefined};
    }
    Picture = ConvertHere(Picture, QImage::Format_RGB32);
    return {pf32bit, afIgnored};
}

// Copies the used bytes of each row; the unused low bits of a one-bit row
// stay zero so no stale bits reach the other side.
template <typename SourceRow, typename DestRow>
void CopyRows(SourceRow Source, DestRow Dest, int Width, int Height, int Depth)
{
    const int64_t Bits = static_cast<int64_t>(Width) * Depth;
    const size_t Bytes = static_cast<size_t>((Bits + 7) / 8);
    const int Rest = static_cast<int>(Bits % 8);
    for (int y = 0; y < Height; ++y) {
        uint8_t* Out = Dest(y);
        std::memcpy(Out, Source(y), Bytes);
        if (Rest)
            Out[Bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - Rest));
    }
}

QImage PictureOf(const TBitmap& Bitmap)
{
    const int W = Bitmap.Width(), H = Bitmap.Height();
    QImage Picture(W, H, ImageFormatOf(Bitmap));
    if (Picture.isNull())
        throw EOutOfMemory();
    if (Bitmap.PaletteSize() > 0) {
        std::vector<TPaletteEntry> Entries(static_cast<size_t>(Bitmap.PaletteSize()));
        const int32_t Count = Bitmap.GetPaletteEntries(0, Bitmap.PaletteSize(), Entries.data());
        QList<QRgb> Table;
        for (int32_t i = 0; i < Count; ++i)
            Table.push_back(qRgb(Entries[size_t(i)].peRed, Entries[size_t(i)].peGreen, Entries[size_t(i)].peBlue));
        Picture.setColorTable(Table);
    }
    // The 32-bit formats keep their fourth byte as it is: Qt's writers
    // ignore it for pictures without alpha, and this program reads it back.
    CopyRows([&](int y) { return Bitmap.ScanLine(y); }, [&](int y) { return Picture.scanLine(y); }, W, H,
             Picture.depth());
    return Picture;
}

}  // namespace

bool IsClipboardBitmapAvailable()
{
    if (!OpenClipboard())
        return false;
    const QMimeData* Mime = QGuiApplication::clipboard()->mimeData();
    return Mime != nullptr && Mime->hasImage();
}

void SaveBitmapToClipboardFormat(const TBitmap& Bitmap, uint32_t& Format)
{
    if (Bitmap.Empty())
        throw EInvalidGraphic("Cannot put an empty bitmap on the clipboard");
    if (!OpenClipboard())
        throw EInvalidOperation("Cannot open clipboard");
    const QImage Picture = PictureOf(Bitmap);
    const bool Put = PutOnClipboard([&Picture] {
        auto* Mime = new QMimeData;
        Mime->setImageData(Picture);
        return Mime;
    });
    if (!Put)
        throw EInvalidOperation("Cannot put the picture on the clipboard");
    Format = CF_BITMAP;
}

void LoadBitmapFromClipboardFormat(TBitmap& Bitmap, uint32_t Format)
{
    if (Format != CF_BITMAP || !IsClipboardBitmapAvailable())
        throw EInvalidGraphic(UnsupportedFormat);
    QImage Picture = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    if (Picture.isNull())
        throw EInvalidGraphic(UnsupportedFormat);
    TBitmapLayout Layout{};
    try {
        Layout = LayoutFor(Picture);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }

    // Built aside, so a failure leaves the caller's bitmap as it was.
    TBitmap Loaded;
    Loaded.SetPixelFormat(Layout.Pixels);
    Loaded.SetAlphaFormat(Layout.Alpha);
    Loaded.SetSize(Picture.width(), Picture.height());
    if (Loaded.Width() != Picture.width() || Loaded.Height() != Picture.height())
        throw EOutOfMemory();
    if (Loaded.PaletteSize() > 0) {
        const QList<QRgb> Table = Picture.colorTable();
        std::vector<TPaletteEntry> Entries;
        for (qsizetype i = 0; i < std::min<qsizetype>(Table.size(), Loaded.PaletteSize()); ++i)
            Entries.push_back({uint8_t(qRed(Table[i])), uint8_t(qGreen(Table[i])), uint8_t(qBlue(Table[i])), 0});
        Loaded.SetPaletteEntries(0, int32_t(Entries.size()), Entries.data());
    }
    CopyRows([&](int y) { return Picture.constScanLine(y); }, [&](int y) { return Loaded.ScanLine(y); },
             Picture.width(), Picture.height(), Picture.depth());

    // The clipboard carries pixels only: the bitmap's transparency settings
    // are its own and stay.
    Loaded.impl().transparentColor = Bitmap.impl().transparentColor;
    Loaded.SetTransparent(Bitmap.Transparent());
    Bitmap.Assign(Loaded);
}
