#pragma once

// Internal to platform/: the widget behind every control. It forwards the
// platform's paint, mouse, key, focus, enter/leave and geometry events to
// the control's virtual methods.

#include <QWidget>

#include "platform/windowing/controls/controls_base.h"

class ControlWidget : public QWidget {
public:
    explicit ControlWidget(TControl* control);
    TControl* control() const { return control_; }
    void detach() { control_ = nullptr; }
    // Geometry changes made by the control itself, not by the platform.
    bool settingGeometry = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TControl* control_;
};

// Reaches the protected handlers of the controls on the platform's behalf.
struct TControlEvents {
    static void Paint(TControl* c, TCanvas& canvas) { c->PaintHandler(canvas); }
    static void MouseDown(TControl* c, TMouseButton b, TShiftState s, int x, int y) { c->MouseDown(b, s, x, y); }
    static void MouseUp(TControl* c, TMouseButton b, TShiftState s, int x, int y) { c->MouseUp(b, s, x, y); }
    static void MouseMove(TControl* c, TShiftState s, int x, int y) { c->MouseMove(s, x, y); }
    static void SetState(TControl* c, TControlStateFlag f, bool on) { c->SetControlStateFlag(f, on); }
    static void KeyDown(TWinControl* c, uint16_t& k, TShiftState s) { c->KeyDown(k, s); }
    static void KeyUp(TWinControl* c, uint16_t& k, TShiftState s) { c->KeyUp(k, s); }
    static void KeyPress(TWinControl* c, char32_t& k) { c->KeyPress(k); }
    static bool MouseWheel(TWinControl* c, TShiftState s, int32_t d, const TPoint& p)
    {
        return c->WMMouseWheel(s, d, p);
    }
    static bool IsTopLevel(const TControl* c) { return c->IsTopLevel(); }
};

struct TControl::Impl {
    ControlWidget* widget = nullptr;  // owned by the control
    // The window's own scroll bars, made when first used (a child of the
    // widget; scroll_bars_window.cpp).
    QObject* windowScrollBars = nullptr;
};

// The client rectangle less the window scroll bars that are shown.
void ShrinkByWindowScrollBars(const TControl& Control, TRect& Client);

// Platform key code to a virtual key code (0 when none).
uint16_t VirtualKeyOf(int qtKey);
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);

// Paints a widget's control into a painter (the paint event and PaintTo).
void PaintControlOn(TControl* control, QPainter& painter, const QSize& size);

// The Qt cursor of a cursor-table index.
QCursor QtCursorOf(TCursor cursor);
