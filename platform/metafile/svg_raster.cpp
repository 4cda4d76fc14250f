#include "platform/metafile/svg_raster.h"

#include <QtCore/QByteArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/image_memory.h"
#include "platform/metafile/svg_pieces.h"

namespace {

// A band holds at most this many bytes of pixels.
constexpr int64_t BandBytes = int64_t(16) << 20;

// The SVG renderer reports every element it does not know; those reports
// say nothing to the user of a picture program. Only its own categories are
// silenced, by a category filter chained behind whatever filter was in
// place (the rules the user or the program set stay in force for every
// other category), and not at all when the user's logging rules name them.
std::atomic<QLoggingCategory::CategoryFilter> EarlierFilter{nullptr};

void QuietSvgCategories(QLoggingCategory* Category)
{
    // Null only while the filter is being installed: the categories that
    // exist then keep the settings they have.
    if (const QLoggingCategory::CategoryFilter Earlier = EarlierFilter.load())
        Earlier(Category);
    if (std::strncmp(Category->categoryName(), "qt.svg", 6) == 0) {
        for (const QtMsgType Type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            Category->setEnabled(Type, false);
    }
}

void QuietSvgWarnings()
{
    static std::once_flag Once;
    std::call_once(Once, [] {
        if (qEnvironmentVariable("QT_LOGGING_RULES").contains(QLatin1String("qt.svg")))
            return;
        EarlierFilter.store(QLoggingCategory::installFilter(QuietSvgCategories));
        // Once more, now that the earlier filter is known: a category made
        // by another thread in between gets the user's rules too.
        QLoggingCategory::installFilter(QuietSvgCategories);
    });
}

bool Stopped(const std::atomic<bool>* Stop)
{
    return Stop != nullptr && Stop->load(std::memory_order_relaxed);
}

}  // namespace

bool RenderSvgBands(const char* Svg, size_t Size, double ViewX, double ViewY, double ViewW, double ViewH,
                    int32_t Width, int32_t Height, const TSvgBandSink& Sink, const std::atomic<bool>* Stop)
{
    if (Svg == nullptr || Size == 0 || Size > size_t(INT32_MAX) || Width < 1 || Height < 1 || !(ViewW > 0) ||
        !(ViewH > 0))
        return false;
    QuietSvgWarnings();
    // The document in pieces of a few elements, parsed one by one and drawn
    // one after another on each band: a stop is seen between any two.
    std::vector<std::unique_ptr<QSvgRenderer>> Pieces;
    const bool Parsed = SplitSvgDocument(Svg, Size, Stop, [&](const std::string& Piece) {
        auto Renderer = std::make_unique<QSvgRenderer>();
        if (!Renderer->load(QByteArray::fromRawData(Piece.data(), qsizetype(Piece.size()))) || !Renderer->isValid())
            return false;
        Renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
        Renderer->setViewBox(QRectF(ViewX, ViewY, ViewW, ViewH));
        Pieces.push_back(std::move(Renderer));
        return !Stopped(Stop);
    });
    if (!Parsed || Pieces.empty())
        return false;

    const int64_t Stride = int64_t(Width) * 4;
    const int32_t BandRows = int32_t(std::clamp<int64_t>(BandBytes / Stride, 1, Height));
    // A band the system cannot give is the program's failure, not the file's.
    QImage Band = Allocated(QImage(Width, BandRows, QImage::Format_ARGB32_Premultiplied));
    for (int32_t Y = 0; Y < Height; Y += BandRows) {
        const int32_t Rows = std::min(BandRows, Height - Y);
        Band.fill(Qt::transparent);
        {
            QPainter Painter(&Band);
            Painter.setRenderHint(QPainter::Antialiasing, true);
            Painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Only the band's rows are drawn: the clip lets the paint
            // engine drop what lies outside them before it rasterises.
            Painter.setClipRect(QRect(0, 0, Width, Rows));
            Painter.translate(0, -Y);
            for (const std::unique_ptr<QSvgRenderer>& Renderer : Pieces) {
                if (Stopped(Stop))
                    return false;
                Renderer->render(&Painter, QRectF(0, 0, Width, Height));
            }
        }
        Sink(Y, Rows, Band.constBits(), Band.bytesPerLine());
    }
    return true;
}

bool SvgViewBox(const char* Svg, size_t Size, double& ViewX, double& ViewY, double& ViewW, double& ViewH)
{
    // The root alone tells the box: the rest is not parsed for it.
    std::string Root;
    if (!SvgRootAlone(Svg, Size, Root))
        return false;
    QuietSvgWarnings();
    QSvgRenderer Renderer;
    if (!Renderer.load(QByteArray::fromRawData(Root.data(), qsizetype(Root.size()))) || !Renderer.isValid())
        return false;
    const QRectF Box = Renderer.viewBoxF();
    ViewX = Box.x();
    ViewY = Box.y();
    ViewW = Box.width();
    ViewH = Box.height();
    return ViewW > 0 && ViewH > 0;
}
