#include "platform/windowing/forms/layered_window.h"

#include <cstring>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/forms/forms.h"

namespace {

class ShadowWidget : public QWidget {
public:
    ShadowWidget()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_QuitOnClose, false);
        setFocusPolicy(Qt::NoFocus);
    }
    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, picture);
    }
};

}  // namespace

struct TLayeredWindow::Impl {
    std::unique_ptr<ShadowWidget> widget;
};

TLayeredWindow::TLayeredWindow() : d_(std::make_unique<Impl>())
{
    if (Available())
        d_->widget = std::make_unique<ShadowWidget>();
}

TLayeredWindow::~TLayeredWindow() = default;

bool TLayeredWindow::Available()
{
    // Wayland places every window itself: a shadow could not follow its form.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool TLayeredWindow::Update(const TBitmap& Picture, uint8_t ConstantAlpha)
{
    if (!d_->widget || Picture.GetPixelFormat() != pf32bit)
        return false;
    const int32_t w = Picture.Width();
    const int32_t h = Picture.Height();
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (w > 0 && h > 0 && image.isNull())
        return false;
    // Format_ARGB32_Premultiplied keeps each pixel as a native 32-bit word,
    // which on this little-endian machine is blue, green, red, alpha in
    // memory: the bitmap's rows copy as they are.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), Picture.ScanLine(y), static_cast<size_t>(w) * 4);
    ShadowWidget& widget = *d_->widget;
    widget.picture = std::move(image);
    widget.resize(w, h);
    widget.setWindowOpacity(ConstantAlpha / 255.0);
    widget.update();
    return true;
}

void TLayeredWindow::SetPosition(int32_t Left, int32_t Top)
{
    if (d_->widget)
        d_->widget->move(Left, Top);
}

TPoint TLayeredWindow::Position() const
{
    if (!d_->widget)
        return {};
    return {d_->widget->x(), d_->widget->y()};
}

int32_t TLayeredWindow::Width() const
{
    return d_->widget ? d_->widget->width() : 0;
}

int32_t TLayeredWindow::Height() const
{
    return d_->widget ? d_->widget->height() : 0;
}

void TLayeredWindow::SetShown(bool Shown)
{
    if (d_->widget)
        d_->widget->setVisible(Shown);
}

bool TLayeredWindow::Shown() const
{
    return d_->widget && d_->widget->isVisible();
}

void TLayeredWindow::PlaceBehind(TCustomForm& Form)
{
    if (!d_->widget || !d_->widget->isVisible())
        return;
    // Top-level windows have no common parent to stack in: raising the
    // shadow and then the form leaves the shadow directly under it.
    d_->widget->raise();
    Form.impl().widget->raise();
}

bool TLayeredWindow::ClickThrough() const
{
    return d_->widget && (d_->widget->windowFlags() & Qt::WindowTransparentForInput);
}
