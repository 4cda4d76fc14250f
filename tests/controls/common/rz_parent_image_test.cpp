/*
 * Checks that the part of a parent lying behind a child can be painted in the child's place, both
 * by a direct call and through a transparent panel. The parent carries a grid of dots three pixels
 * apart, so an image shifted by one pixel no longer matches.
 */
#include <gtest/gtest.h>

#include "controls/common/RzGrafx.h"
#include "controls/panels/RzPanel.h"
#include "tests/controls/common/control_fixture.h"

namespace {

class RzParentImageTest : public ControlFixture {
protected:
    // A 60 x 40 panel with a dotted grid on an aqua face and a 20 x 10 child
    // at (10, 5).
    void SetUp() override
    {
        // The base creates the form that Make needs, so it has to run first.
        ControlFixture::SetUp();
        Parent = Make<TRzPanel>();
        Parent->SetBounds(0, 0, 60, 40);
        Parent->SetBorderOuter(fsNone);
        Parent->SetColor(clAqua);
        Parent->SetShowGrid(true);
        Parent->SetGridColor(clBlack);
        Parent->SetGridXSize(3);
        Parent->SetGridYSize(3);
        Child = new TRzPanel(Form);
        Child->SetParent(Parent);
        Child->SetBounds(10, 5, 20, 10);
        Child->SetBorderOuter(fsNone);
        Child->SetColor(clRed);
    }
    TRzPanel* Parent = nullptr;
    TRzPanel* Child = nullptr;
};

}  // namespace

TEST_F(RzParentImageTest, PaintsWhatTheParentShowsBehind)
{
    TSurface Whole(60, 40);
    // The background is erased before the paint, and the result is the reference for the
    // comparison below.
    Parent->Perform(WM_ERASEBKGND, reinterpret_cast<intptr_t>(&Whole.Canvas()), 0);
    Parent->Perform(WM_PAINT, reinterpret_cast<intptr_t>(&Whole.Canvas()), 0);

    TSurface Behind(20, 10);
    PaintParentImage(Child, Behind.Canvas());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(Behind.At(x, y), Whole.At(x + 10, y + 5)) << x << "," << y;
    EXPECT_EQ(Behind.At(1, 0), clBlack);  // parent pixel (11, 5) is a grid dot
    EXPECT_EQ(Behind.At(0, 0), clAqua);

    // The canvas comes back as it was: origin and clipping restored.
    Behind.Canvas().Brush()->SetColor(clLime);
    // If the origin were still shifted by the child's position, this fill would miss pixel (0, 0),
    // which would stay aqua.
    Behind.Canvas().FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(Behind.At(0, 0), clLime);
}

TEST_F(RzParentImageTest, NothingWithoutAParent)
{
    TRzPanel Orphan(nullptr);
    TSurface S(10, 10);
    PaintParentImage(&Orphan, S.Canvas());
    EXPECT_EQ(S.At(5, 5), kTestBackground);
}

TEST_F(RzParentImageTest, TransparentPanelShowsItsParent)
{
    Child->SetTransparent(true);
    auto S = Render(*Child);
    EXPECT_EQ(S->At(0, 0), clAqua);
    EXPECT_EQ(S->At(1, 0), clBlack);
    // This is parent pixel (20, 10), nine columns and five rows from the dot at (11, 5). Five is
    // not a multiple of 3, so it falls between rows of dots.
    EXPECT_EQ(S->At(10, 5), clAqua);
}
