/*
 * Shows a piece of text in a small top-level Qt tool-tip window. ActivateHint stores the rectangle
 * and text and creates the widget on first use; the widget keeps only a pointer to its owner and
 * reads the text and colours afresh at each paint. ReleaseHandle merely hides the widget, so the
 * next ActivateHint reuses it.
 */
#include "platform/windowing/controls/hint_window.h"

#include <QPainter>
#include <QWidget>

#include "platform/graphics/canvas.h"
#include "platform/windowing/qt_bridge.h"

namespace {
class HintWidget : public QWidget {
public:
    explicit HintWidget(THintWindow* Owner)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), Owner(Owner)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter P(this);
        TCanvas C;
        C.impl().external = &P;
        C.impl().externalSize = size();
        TRect R = Rect(0, 0, width(), height());
        C.Brush()->SetColor(Owner->Color());
        C.FillRect(R);
        C.Brush()->SetColor(clWindowFrame);
        C.FrameRect(R);
        InflateRect(R, -2, -2);
        C.Brush()->SetStyle(bsClear);
        C.Font()->SetColor(clInfoText);
        C.DrawText(Owner->Caption(), R, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
    }

private:
    THintWindow* Owner;
};
}  // namespace

struct THintWindow::Impl {
    std::unique_ptr<HintWidget> Widget;
};

THintWindow::THintWindow(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {}

THintWindow::~THintWindow() = default;

TRect THintWindow::CalcHintRect(int32_t MaxWidth, const std::string& Hint) const
{
    TCanvas Measure;
    TRect R = Rect(0, 0, MaxWidth, 0);
    Measure.DrawText(Hint, R, DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
    // A text measuring 50 by 13 gives 56 by 17. Painting insets 2 pixels on each side, leaving 52
    // by 13, so the text breaks into the same lines as measured here.
    return Rect(0, 0, R.Right + 6, R.Bottom + 4);
}

void THintWindow::ActivateHint(const TRect& Rect, const std::string& Hint)
{
    FBounds = Rect;
    FCaption = Hint;
    if (!FImpl->Widget)
        FImpl->Widget = std::make_unique<HintWidget>(this);
    FImpl->Widget->setGeometry(ToQRect(Rect));
    FImpl->Widget->show();
    // A widget already on screen gets no repaint from show, so a new text in an unchanged
    // rectangle needs this.
    FImpl->Widget->update();
}

void THintWindow::ReleaseHandle()
{
    if (FImpl->Widget)
        FImpl->Widget->hide();
}

bool THintWindow::Visible() const
{
    return FImpl->Widget && FImpl->Widget->isVisible();
}
