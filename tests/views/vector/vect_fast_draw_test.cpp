// Drawing while the mouse button is held: repaints during a drag take the
// quick way (no smoothing, no compositing, no shadows), and once the button
// is up the timer brings full quality back and stops itself. A burn-in into
// the picture is never drawn the quick way.

#include <chrono>
#include <set>
#include <thread>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/input/mouse_buttons.h"
#include "tests/views/vector/vect_mouse_fixture.h"

namespace {

// The primary button as the test says, for as long as the guard lives.
class THeldButton {
public:
    THeldButton()
    {
        SetMouseButtonsSeam([this](TMouseButton B) { return B == mbLeft && Held; });
    }
    ~THeldButton() { SetMouseButtonsSeam(nullptr); }
    THeldButton(const THeldButton&) = delete;
    THeldButton& operator=(const THeldButton&) = delete;
    bool Held = false;
};

// What the view shows after a repaint.
struct TFastShot {
    explicit TFastShot(TVevuzIzVect& V)
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(V.Width(), V.Height());
        V.PaintTo(*Bmp.Canvas(), 0, 0);
    }
    uint8_t Green(int32_t X, int32_t Y) { return GetGValue(Bmp.Canvas()->Pixels(X, Y)); }
    std::set<uint8_t> Levels(TRect R)
    {
        std::set<uint8_t> L;
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            for (int32_t X = R.Left; X < R.Right; ++X)
                L.insert(Green(X, Y));
        return L;
    }
    TBitmap Bmp;
};

// A black box casting a shadow down and right, and a diagonal line well
// away from both.
class VectFastDraw : public VectMouseTest {
protected:
    static constexpr TRect LineArea{116, 12, 198, 128};

    void SetUp() override
    {
        VectMouseTest::SetUp();
        View->SetOffscreenRendering(true);
        View->SetVectorInteract(Modes({vmiEditObjects}));
        View->SetObjAntialias(true);
        TVectObject Box = *View->GetObjRecord(hobjTemplate);
        Box.Kind = vokBox;
        Box.X1 = 30;
        Box.Y1 = 30;
        Box.X2 = 90;
        Box.Y2 = 90;
        Box.PenColor = clBlack;
        Box.BrushColor = clBlack;
        Box.BrushStyle = bsSolid;
        Box.SoftShadow.Enabled = true;
        Box.SoftShadow.OffsetX = 8;
        Box.SoftShadow.OffsetY = 8;
        Box.SoftShadow.Radius = 2;
        BoxHandle = View->AddObjectFrom(Box);
        TVectObject Line = *View->GetObjRecord(hobjTemplate);
        Line.Kind = vokLine;
        Line.X1 = 120;
        Line.Y1 = 20;
        Line.X2 = 190;
        Line.Y2 = 120;
        Line.PenColor = clBlack;
        Line.PenWidth = 2;
        View->AddObjectFrom(Line);
        View->OnBeforeDrawObject = [this](TObject*, int32_t, TBitmap*, const TRect&, bool DrawingAlpha, bool&) {
            Composited = Composited || DrawingAlpha;
        };
    }

    // Runs the event loop until the timer has stopped (or a generous while
    // has passed, which the expectations then report).
    void WaitForTimerToStop()
    {
        const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (View->FastDrawTimerRunning() && std::chrono::steady_clock::now() < Until) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Full quality: the line smoothed, the box composited with its shadow
    // beside it (right of the box, where the shadow lies).
    void ExpectFullQuality(TFastShot& Shot, int32_t ShadowX, int32_t ShadowY)
    {
        EXPECT_GT(Shot.Levels(LineArea).size(), 4u) << "the line is smoothed";
        EXPECT_TRUE(Composited) << "the shadowed box is composited";
        EXPECT_LT(Shot.Green(ShadowX, ShadowY), 200) << "the shadow is drawn";
    }
    void ExpectQuickDrawing(TFastShot& Shot, int32_t ShadowX, int32_t ShadowY)
    {
        EXPECT_EQ(Shot.Levels(LineArea), (std::set<uint8_t>{0, 255})) << "the line is drawn in whole pixels";
        EXPECT_FALSE(Composited) << "nothing is composited";
        EXPECT_EQ(Shot.Green(ShadowX, ShadowY), 255) << "no shadow";
    }

    int32_t BoxHandle = -1;
    bool Composited = false;
};

}  // namespace

TEST_F(VectFastDraw, DragRepaintsQuicklyUntilTheTimerSeesTheButtonUp)
{
    THeldButton Button;
    {
        TFastShot Idle(*View);
        ExpectFullQuality(Idle, 95, 60);
        EXPECT_FALSE(View->FastDrawTimerRunning()) << "no button, no timer";
    }

    // The box is dragged 10 pixels down and right with the button held.
    Button.Held = true;
    SimulateMouseDown(*View, mbLeft, 60, 60);
    SimulateMouseMove(*View, 70, 70, {ssLeft});
    EXPECT_EQ(Corners(BoxHandle), TRect(40, 40, 100, 100));
    Composited = false;
    TFastShot Dragging(*View);
    ExpectQuickDrawing(Dragging, 105, 70);
    EXPECT_EQ(Dragging.Green(60, 60), 0) << "the box is drawn where it was moved to";
    EXPECT_EQ(Dragging.Green(33, 60), 255) << "and no longer where it was";
    EXPECT_TRUE(View->FastDrawActive());
    EXPECT_TRUE(View->FastDrawTimerRunning());

    // A tick while the button is still down changes nothing.
    View->FastDrawTimer(nullptr);
    EXPECT_TRUE(View->FastDrawActive());
    EXPECT_TRUE(View->FastDrawTimerRunning());

    // Released: the next tick stops the timer and the view is drawn at full
    // quality once more.
    Button.Held = false;
    SimulateMouseUp(*View, mbLeft, 70, 70);
    WaitForTimerToStop();
    EXPECT_FALSE(View->FastDrawTimerRunning()) << "the timer stops itself";
    EXPECT_FALSE(View->FastDrawActive());
    Composited = false;
    TFastShot After(*View);
    ExpectFullQuality(After, 105, 70);
    EXPECT_EQ(After.Green(60, 60), 0);
    EXPECT_EQ(After.Green(33, 60), 255);
}

TEST_F(VectFastDraw, HeldButtonKeepsFullQualityWhenQuickDrawingIsOff)
{
    THeldButton Button;
    Button.Held = true;
    View->FastDrawWhileDragging = false;
    TFastShot Shot(*View);
    ExpectFullQuality(Shot, 95, 60);
    EXPECT_FALSE(View->FastDrawActive());
}

TEST_F(VectFastDraw, BurnInDuringADragIsDrawnAtFullQuality)
{
    THeldButton Button;
    Button.Held = true;
    TFastShot Dragging(*View);
    ASSERT_TRUE(View->FastDrawActive());
    Composited = false;
    TIEBitmap Picture(Side, Side, ie24RGB);
    Picture.Fill(double(clWhite));
    View->RenderObjectsTo(&Picture, true, hobjAll);
    std::set<uint8_t> Levels;
    for (int32_t Y = LineArea.Top; Y < LineArea.Bottom; ++Y)
        for (int32_t X = LineArea.Left; X < LineArea.Right; ++X)
            Levels.insert(Picture.GetPixelAsRGB(X, Y).g);
    EXPECT_GT(Levels.size(), 4u) << "the line is smoothed";
    EXPECT_TRUE(Composited);
    EXPECT_LT(Picture.GetPixelAsRGB(95, 60).g, 200) << "the shadow is burnt in";
    EXPECT_TRUE(View->FastDrawActive()) << "the drag's quick drawing goes on after the burn-in";
}
