#include "platform/metafile/svg_raster.h"

#include <QtCore/QByteArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRectF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <algorithm>
#include <mutex>

namespace {

// A band holds at most this many bytes of pixels.
constexpr int64_t BandBytes = int64_t(16) << 20;

// The SVG renderer reports every element it does not know; those reports
// say nothing to the user of a picture program.
void QuietSvgWarnings()
{
    static std::once_flag Once;
    std::call_once(Once, [] { QLoggingCategory::setFilterRules(QStringLiteral("qt.svg*=false")); });
}

}  // namespace

bool RenderSvgBands(const char* Svg, size_t Size, double ViewX, double ViewY, double ViewW, double ViewH,
                    int32_t Width, int32_t Height, const TSvgBandSink& Sink)
{
    if (Svg == nullptr || Size == 0 || Size > size_t(INT32_MAX) || Width < 1 || Height < 1 || !(ViewW > 0) ||
        !(ViewH > 0))
        return false;
    QuietSvgWarnings();
    QSvgRenderer Renderer;
    if (!Renderer.load(QByteArray::fromRawData(Svg, qsizetype(Size))) || !Renderer.isValid())
        return false;
    Renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    Renderer.setViewBox(QRectF(ViewX, ViewY, ViewW, ViewH));

    const int64_t Stride = int64_t(Width) * 4;
    const int32_t BandRows = int32_t(std::clamp<int64_t>(BandBytes / Stride, 1, Height));
    QImage Band(Width, BandRows, QImage::Format_ARGB32_Premultiplied);
    if (Band.isNull())
        return false;
    for (int32_t Y = 0; Y < Height; Y += BandRows) {
        const int32_t Rows = std::min(BandRows, Height - Y);
        Band.fill(Qt::transparent);
        {
            QPainter Painter(&Band);
            Painter.setRenderHint(QPainter::Antialiasing, true);
            Painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            Painter.translate(0, -Y);
            Renderer.render(&Painter, QRectF(0, 0, Width, Height));
        }
        Sink(Y, Rows, Band.constBits(), Band.bytesPerLine());
    }
    return true;
}

bool SvgViewBox(const char* Svg, size_t Size, double& ViewX, double& ViewY, double& ViewW, double& ViewH)
{
    if (Svg == nullptr || Size == 0 || Size > size_t(INT32_MAX))
        return false;
    QuietSvgWarnings();
    QSvgRenderer Renderer;
    if (!Renderer.load(QByteArray::fromRawData(Svg, qsizetype(Size))) || !Renderer.isValid())
        return false;
    const QRectF Box = Renderer.viewBoxF();
    ViewX = Box.x();
    ViewY = Box.y();
    ViewW = Box.width();
    ViewH = Box.height();
    return ViewW > 0 && ViewH > 0;
}
