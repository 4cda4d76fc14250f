#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"

class TCustomForm;

// A borderless, click-through window that shows a picture with per-pixel
// alpha: the soft shadow standing behind a borderless form. It never takes
// the focus and stays out of the task bar. Where the window system does not
// let a program place its own windows (Wayland), it is absent: Available()
// answers false and the calls do nothing.
class TLayeredWindow {
public:
    TLayeredWindow();
    ~TLayeredWindow();
    TLayeredWindow(const TLayeredWindow&) = delete;
    TLayeredWindow& operator=(const TLayeredWindow&) = delete;

    static bool Available();
    // Whether the display composes translucent windows (on X11: whether a
    // compositing manager runs). Where it does not, the window stays hidden:
    // its transparent pixels would cover what lies behind with black.
    static bool Composited();

    // Puts a pf32bit picture (blue, green, red, alpha; colour premultiplied
    // by alpha) on the window, which takes its size; ConstantAlpha scales
    // the whole window. The position is not changed. False when absent or
    // when the picture is not 32-bit.
    bool Update(const TBitmap& Picture, uint8_t ConstantAlpha);

    void SetPosition(int32_t Left, int32_t Top);
    TPoint Position() const;
    int32_t Width() const;
    int32_t Height() const;

    // Shows (without activating; only where Composited) or hides the window.
    void SetShown(bool Shown);
    bool Shown() const;
    // Stacks the window directly under Form's window.
    void PlaceBehind(TCustomForm& Form);
    // Mouse input passes through to the windows below.
    bool ClickThrough() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The test seam: while set, TLayeredWindow::Composited answers what it says.
using TCompositingSeam = std::function<bool()>;
void SetCompositingSeam(TCompositingSeam Seam);
