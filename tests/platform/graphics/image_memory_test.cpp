#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/painter_peer.h"

namespace {

// Wider than any 32-bit row Qt will make (its bytes per line must fit an
// int): Qt answers such an image as it answers memory the system refused,
// with a null image, without trying to allocate anything.
constexpr int32_t RefusedWidth = int32_t(1) << 27;

TBitmap& Opaque(TBitmap& b, int32_t w, int32_t h)
{
    b.SetPixelFormat(pf32bit);
    b.SetSize(w, h);
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(Rect(0, 0, w, h));
    return b;
}

}  // namespace

// An image the system cannot give is the program's own failure, raised where
// it is made; before, each of these went on with a null image and drew
// nothing, wrote through a null scan line or painted with an inactive
// painter.
TEST(ImageMemory, AnImageThatCannotBeHadRaisesBadAllocAndLeavesTheBitmapAsItWas)
{
    struct Case {
        std::string what;
        std::function<void(TBitmap&)> act;
    };
    const Case cases[] = {
        {"a bitmap sized past what can be had", [](TBitmap& b) { b.SetSize(RefusedWidth, 1); }},
        {"a bitmap with alpha stretched onto a canvas",
         [](TBitmap& b) {
             TBitmap source;
             Opaque(source, 2, 1);
             source.SetAlphaFormat(afDefined);
             b.Canvas()->StretchDraw(Rect(0, 0, RefusedWidth, 1), source);
         }},
        {"a picture drawn by the painter", [](TBitmap&) { TPainterPeer peer(RefusedWidth, 1, false); }},
        {"the painter's target", [](TBitmap&) {
             TPainterPeer peer(2, 2, true);
             peer.SetTarget(RefusedWidth, 1, TPainterPeer::ptRGB32, 0, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap b;
        Opaque(b, 4, 3);
        EXPECT_THROW(c.act(b), std::bad_alloc);
        EXPECT_EQ(b.Width(), 4);
        EXPECT_EQ(b.Height(), 3);
        EXPECT_NE(b.ScanLine(2), nullptr);
        // Still a bitmap to draw on and read.
        b.Canvas()->Brush()->SetColor(clBlue);
        b.Canvas()->FillRect(Rect(0, 0, 1, 1));
        EXPECT_EQ(b.Canvas()->Pixels(0, 0), clBlue);
        EXPECT_EQ(b.Canvas()->Pixels(3, 2), clRed);
    }
}
