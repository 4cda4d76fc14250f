// A form's transparent colour: the window leaves out the pixels the form
// paints in that colour, within its window region, and follows what the
// form paints.

#include <gtest/gtest.h>

#include "platform/graphics/canvas.h"
#include "platform/graphics/region.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/loop/application.h"

namespace {

TEST(FormColorKey, PixelsOfTheTransparentColourAreNotPartOfTheWindow)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetColor(clWhite);
    form.SetBounds(0, 0, 60, 40);
    TRect hole = Rect(10, 10, 30, 20);
    form.OnPaint = [&](TObject*) {
        form.Canvas()->Brush()->SetColor(clFuchsia);
        form.Canvas()->FillRect(hole);
    };
    form.SetTransparentColorValue(clFuchsia);
    form.Show();
    Application->ProcessMessages();
    // Off: the whole rectangle is the window.
    EXPECT_TRUE(form.WindowShapeContains({15, 15}));

    form.SetTransparentColor(true);
    Application->ProcessMessages();
    EXPECT_FALSE(form.WindowShapeContains({15, 15}));
    EXPECT_FALSE(form.WindowShapeContains({29, 19}));
    EXPECT_TRUE(form.WindowShapeContains({30, 15}));
    EXPECT_TRUE(form.WindowShapeContains({5, 5}));
    EXPECT_FALSE(form.WindowShapeContains({60, 5}));

    // The shape follows the next paint.
    hole = Rect(40, 20, 50, 30);
    form.Repaint();
    Application->ProcessMessages();
    EXPECT_TRUE(form.WindowShapeContains({15, 15}));
    EXPECT_FALSE(form.WindowShapeContains({45, 25}));

    // Within the window region only.
    const TRegion left(Rect(0, 0, 30, 40));
    form.SetWindowRegion(&left);
    EXPECT_FALSE(form.WindowShapeContains({35, 5}));
    EXPECT_TRUE(form.WindowShapeContains({5, 5}));

    form.SetTransparentColor(false);
    EXPECT_FALSE(form.WindowShapeContains({45, 25}));  // outside the region
    form.SetWindowRegion(nullptr);
    EXPECT_TRUE(form.WindowShapeContains({45, 25}));
}

}  // namespace
