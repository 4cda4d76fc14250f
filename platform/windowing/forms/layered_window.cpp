#include "platform/windowing/forms/layered_window.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/graphics/image_strips.h"
#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/forms/forms.h"

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace {

TCompositingSeam CompositingSeam;

#if QT_CONFIG(xcb)
// The screen number of the X display name ("host:display.screen").
int X11ScreenNumber()
{
    const char* name = std::getenv("DISPLAY");
    const std::string display = name ? name : "";
    const size_t colon = display.rfind(':');
    const size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? 0 : std::atoi(display.c_str() + dot + 1);
}

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it
// runs (the freedesktop window-manager hints' rule).
bool X11CompositingManagerRuns(xcb_connection_t* Connection)
{
    const std::string atomName = "_NET_WM_CM_S" + std::to_string(X11ScreenNumber());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        Connection, xcb_intern_atom(Connection, 1, static_cast<uint16_t>(atomName.size()), atomName.c_str()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(Connection, xcb_get_selection_owner(Connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}
#endif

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
        DrawImageHere(p, QPoint(0, 0), picture);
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

bool TLayeredWindow::Composited()
{
    if (CompositingSeam)
        return CompositingSeam();
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        return X11CompositingManagerRuns(x11->connection());
#endif
    // Other platforms compose their windows themselves.
    return true;
}

void SetCompositingSeam(TCompositingSeam Seam)
{
    CompositingSeam = std::move(Seam);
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
    // Uncomposited, the transparent pixels would cover what lies behind
    // with opaque black: no window then.
    if (d_->widget)
        d_->widget->setVisible(Shown && Composited());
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
