// The borderless window's own frame: moving it by its top band, the logo
// that opens the product page, and the skin painted from its template.

#include "app/texts/product_info.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/controls/label.h"
#include "tests/app/mainwindow/main_window_fixture.h"

namespace mainwindow {
namespace {

TEST_F(MainWindowTest, AnyButtonOnTheTopBandMovesTheWindow)
{
    const struct {
        TMouseButton Button;
        TShiftState Held;
    } cases[] = {{mbLeft, TShiftState{ssLeft}}, {mbRight, TShiftState{ssRight}}, {mbMiddle, TShiftState{ssMiddle}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Button));
        Form->SetBounds(100, 80, Form->Width(), Form->Height());
        Application->ProcessMessages();
        // Right of the logo and the action buttons, inside the band.
        SimulateMouseDown(*Form->LabelMove, c.Button, 600, 50);
        SimulateMouseMove(*Form, 630, 70, c.Held);
        EXPECT_EQ(Form->Left(), 130);
        EXPECT_EQ(Form->Top(), 100);
        SimulateMouseUp(*Form, c.Button, 630, 70);
        Application->ProcessMessages();
        // Released: the window stays where it was left.
        SimulateMouseMove(*Form, 700, 90, c.Held);
        EXPECT_EQ(Form->Left(), 130);
        EXPECT_EQ(Form->Top(), 100);
    }
}

TEST_F(MainWindowTest, TheLogoOpensTheProductPageThroughTheShell)
{
    EXPECT_EQ(Form->Label13->Hint(), ProductWebPage);
    SimulateClick(*Form->Label13, 100, 50);
    Application->ProcessMessages();
    EXPECT_EQ(Opened, (std::vector<std::string>{ProductWebPage}));

    // A desktop that cannot open it: nothing else happens, nothing is
    // reported.
    SetShellOpenHandler([this](const std::string& P) {
        Opened.push_back(P);
        return false;
    });
    SimulateClick(*Form->Label13, 100, 50);
    Application->ProcessMessages();
    EXPECT_EQ(Opened.size(), 2u);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Exceptions.empty());
}

TEST_F(MainWindowTest, SkinIsANinePatchOfItsTemplate)
{
    // A 300 x 200 template with one colour per piece, a marker pixel in two
    // corners, and column 265 (which no piece uses) in a colour of its own.
    const TColor TopLeft = RGB(200, 0, 0), TopRight = RGB(0, 200, 0), TopEdge = RGB(0, 0, 200),
                 Unused = RGB(255, 0, 255), LeftEdge = RGB(200, 200, 0), RightEdge = RGB(0, 200, 200),
                 Centre = RGB(90, 90, 90), BottomLeft = RGB(120, 40, 0), BottomRight = RGB(0, 40, 120),
                 BottomEdge = RGB(40, 120, 40), Marker = RGB(255, 255, 255);
    TBitmap Template;
    Template.SetPixelFormat(pf24bit);
    Template.SetSize(300, 200);
    TCanvas& t = *Template.Canvas();
    auto fill = [&](TRect R, TColor C) {
        t.Brush()->SetColor(C);
        t.FillRect(R);
    };
    fill({0, 0, 265, 130}, TopLeft);
    fill({265, 0, 266, 130}, Unused);
    fill({266, 0, 280, 130}, TopEdge);
    fill({280, 0, 300, 130}, TopRight);
    fill({0, 130, 20, 170}, LeftEdge);
    fill({20, 130, 280, 170}, Centre);
    fill({280, 130, 300, 170}, RightEdge);
    fill({0, 170, 20, 200}, BottomLeft);
    fill({20, 170, 280, 200}, BottomEdge);
    fill({280, 170, 300, 200}, BottomRight);
    t.SetPixels(5, 5, Marker);
    t.SetPixels(299, 199, Marker);

    const int32_t W = 500, H = 400;
    TBitmap Skin;
    Skin.SetPixelFormat(pf24bit);
    Skin.SetSize(W, H);
    Form->PaintSkin(Skin.Canvas(), &Template, W, H);
    TCanvas& s = *Skin.Canvas();

    const struct {
        const char* Piece;
        int32_t X, Y;
        TColor Want;
    } cases[] = {
        // Corners one to one: the markers land on the same pixel.
        {"top left", 5, 5, Marker},
        {"top left", 6, 6, TopLeft},
        {"top left", 264, 129, TopLeft},
        {"top right", W - 10, 60, TopRight},
        {"bottom left", 10, H - 10, BottomLeft},
        {"bottom right", W - 1, H - 1, Marker},
        {"bottom right", W - 2, H - 2, BottomRight},
        // The top edge starts one column past the corner's end.
        {"top edge", 266, 60, TopEdge},
        {"top edge", 350, 0, TopEdge},
        {"left edge", 10, 131, LeftEdge},
        {"left edge", 10, H - 31, LeftEdge},
        {"right edge", W - 10, 250, RightEdge},
        {"bottom edge", 21, H - 15, BottomEdge},
        {"bottom edge", W - 21, H - 15, BottomEdge},
        {"centre", 21, 131, Centre},
        {"centre", W / 2, H / 2, Centre},
        {"centre", W - 21, H - 31, Centre},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.Pixels(c.X, c.Y), c.Want) << c.Piece << " at " << c.X << "," << c.Y;
    // No stretched piece shows the column between the corner and the edge.
    for (int32_t X = 0; X < W; ++X)
        ASSERT_NE(s.Pixels(X, 60), Unused) << X;
}

}  // namespace
}  // namespace mainwindow
