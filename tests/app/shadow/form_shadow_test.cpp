#include <gtest/gtest.h>

#include "app/shadow/form_shadow.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/messages.h"

namespace {

// A borderless form of the main window's size with its rounded shape.
std::unique_ptr<TForm> MakeForm(int32_t W = 782, int32_t H = 516)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 80, W, H);
    const TRegion shape = TRegion::RoundRect(Rect(1, 1, W, H), 9, 9);
    form->SetWindowRegion(&shape);
    return form;
}

uint8_t Alpha(const TBitmap& b, int32_t x, int32_t y)
{
    return b.ScanLine(y)[x * 4 + 3];
}

TEST(ShadowMulTable, PremultipliesByIntegerDivision)
{
    const uint8_t* t = ShadowMulTable();
    const struct { int i, j, want; } cases[] = {
        {255, 255, 255}, {128, 255, 128}, {255, 1, 1}, {1, 254, 0}, {0, 200, 0}, {200, 100, 78}};
    for (const auto& c : cases)
        EXPECT_EQ(t[c.i * 256 + c.j], c.want) << c.i << " x " << c.j;
}

TEST(BlurPass, ReadsNeighboursAlreadyBlurredInThisPass)
{
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                b.ScanLine(y)[x * 4 + c] = 0;
    b.ScanLine(1)[1 * 4 + 0] = 200;  // blue of the centre
    b.ScanLine(1)[1 * 4 + 3] = 77;   // alpha is left alone
    BlurPass(b, 1);
    // (0,0): neighbours clamp to (0,0),(1,0),(0,1),(1,1): (0+0+0+200)>>2.
    EXPECT_EQ(b.ScanLine(0)[0], 50);
    // (1,0) reads (0,0),(2,0),(0,1),(2,1), the first already blurred.
    EXPECT_EQ(b.ScanLine(0)[4], (50 + 0 + 0 + 0) >> 2);
    EXPECT_EQ(b.ScanLine(1)[1 * 4 + 3], 77);
}

TEST(FormShadow, FollowsTheFormWithAMarginOfSixteen)
{
    auto form = MakeForm();
    TFormShadow shadow(nullptr);
    shadow.AttachForm(form.get());
    shadow.SetShadowColor(RGB(74, 121, 161));
    shadow.SetShadowVisible(true);
    form->Show();
    Application->ProcessMessages();

    EXPECT_EQ(shadow.ShadowBitmap().Width(), 814);
    EXPECT_EQ(shadow.ShadowBitmap().Height(), 548);
    if (!TLayeredWindow::Available())
        GTEST_SKIP() << "no layered windows here";
    EXPECT_TRUE(shadow.ShadowWindow().Shown());
    EXPECT_TRUE(shadow.ShadowWindow().ClickThrough());
    EXPECT_EQ(shadow.ShadowWindow().Position().X, 100 - 16);
    EXPECT_EQ(shadow.ShadowWindow().Position().Y, 80 - 16);

    // Inside the form nothing shows; just outside its edge the shadow is
    // strongest; the far corner of the margin stays clear.
    const TBitmap& b = shadow.ShadowBitmap();
    EXPECT_EQ(Alpha(b, 400, 270), 0);
    EXPECT_GT(Alpha(b, 400, 15), 0);
    EXPECT_GT(Alpha(b, 400, 15), Alpha(b, 400, 10));
    EXPECT_EQ(Alpha(b, 0, 0), 0);
}

TEST(FormShadow, MoveRepositionsRecolourRecoloursSizeRebuilds)
{
    auto form = MakeForm(200, 100);
    TFormShadow shadow(nullptr);
    shadow.AttachForm(form.get());
    shadow.SetShadowVisible(true);
    form->Show();
    Application->ProcessMessages();
    const int32_t builds = shadow.MaskBuilds();
    ASSERT_GE(builds, 1);

    form->SetBounds(300, 250, 200, 100);
    EXPECT_EQ(shadow.MaskBuilds(), builds);
    if (TLayeredWindow::Available()) {
        EXPECT_EQ(shadow.ShadowWindow().Position().X, 300 - 16);
    }

    const uint8_t a = Alpha(shadow.ShadowBitmap(), 100, 15);
    ASSERT_GT(a, 0);
    shadow.SetShadowColor(RGB(255, 0, 0));
    const uint8_t* px = shadow.ShadowBitmap().ScanLine(15) + 100 * 4;
    EXPECT_EQ(px[2], ShadowMulTable()[255 * 256 + a]);  // red, premultiplied
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(shadow.MaskBuilds(), builds);

    form->SetBounds(300, 250, 260, 100);
    EXPECT_EQ(shadow.MaskBuilds(), builds + 1);
    EXPECT_EQ(shadow.ShadowBitmap().Width(), 292);
}

// A form with a transparent colour casts its shadow into its see-through
// parts too: the shadow of the opaque part falls just inside the hole's
// edge; the opaque part itself stays clear. A new transparent colour
// rebuilds the mask at the next move.
TEST(FormShadow, ShowsThroughTheFormsTransparentColour)
{
    const auto alphaInHole = [](bool keyed) {
        auto form = MakeForm(200, 100);
        form->SetColor(clWhite);
        TForm* f = form.get();
        form->OnPaint = [f](TObject*) {
            f->Canvas()->Brush()->SetColor(clFuchsia);
            f->Canvas()->FillRect(Rect(60, 30, 140, 70));
        };
        form->SetTransparentColorValue(clFuchsia);
        form->SetTransparentColor(keyed);
        TFormShadow shadow(nullptr);
        shadow.AttachForm(form.get());
        shadow.SetShadowVisible(true);
        form->Show();
        Application->ProcessMessages();
        const TBitmap& b = shadow.ShadowBitmap();
        EXPECT_EQ(Alpha(b, 16 + 30, 16 + 50), 0);  // the opaque part
        EXPECT_GT(Alpha(b, 16 + 100, 15), 0);      // outside, as ever
        const uint8_t inside = Alpha(b, 16 + 61, 16 + 50);
        // The shadow fades toward the hole's middle.
        EXPECT_LE(Alpha(b, 16 + 100, 16 + 50), inside / 8);

        if (keyed) {
            // The same colour leaves the mask; another rebuilds it.
            const int32_t builds = shadow.MaskBuilds();
            form->SetBounds(110, 80, 200, 100);
            EXPECT_EQ(shadow.MaskBuilds(), builds);
            form->SetTransparentColorValue(clLime);
            form->SetBounds(120, 80, 200, 100);
            EXPECT_EQ(shadow.MaskBuilds(), builds + 1);
            // Nothing of the form is lime: the hole is gone from the shadow.
            EXPECT_EQ(Alpha(shadow.ShadowBitmap(), 16 + 61, 16 + 50), 0);
        }
        return inside;
    };
    EXPECT_GT(alphaInHole(true), 0);
    EXPECT_EQ(alphaInHole(false), 0);
}

TEST(FormShadow, HidesWithTheFormAndDetachesCleanly)
{
    auto form = MakeForm(200, 100);
    int seen = 0;
    form->OnHide = [&](TObject*) { ++seen; };
    {
        TFormShadow shadow(nullptr);
        shadow.AttachForm(form.get());
        shadow.SetShadowVisible(true);
        form->Show();
        Application->ProcessMessages();
        form->Hide();
        Application->ProcessMessages();
        EXPECT_FALSE(shadow.ShadowWindow().Shown());
        EXPECT_EQ(seen, 1);  // the form still handles its own messages
        form->Show();
        Application->ProcessMessages();
        if (TLayeredWindow::Available()) {
            EXPECT_TRUE(shadow.ShadowWindow().Shown());
        }
    }
    // The form's own procedure is back: messages reach it without the
    // shadow that is gone.
    form->Hide();
    Application->ProcessMessages();
    EXPECT_EQ(seen, 2);
}

TEST(FormShadow, FormFreedFirstLeavesNoDanglingHook)
{
    auto form = MakeForm(200, 100);
    TFormShadow shadow(nullptr);
    shadow.AttachForm(form.get());
    shadow.SetShadowVisible(true);
    form.reset();
    EXPECT_EQ(shadow.AttachedForm(), nullptr);
}

// The main window lets its shadow go as it closes. A close the window
// manager asks for comes through the window procedure the shadow holds:
// nothing of the shadow may be touched once the form's close has freed it,
// and the form keeps handling its messages.
TEST(FormShadow, AShadowFreedByTheFormsCloseIsNotTouchedAfter)
{
    auto form = MakeForm(200, 100);
    auto* shadow = new TFormShadow(nullptr);
    shadow->AttachForm(form.get());
    shadow->SetShadowVisible(true);
    int closes = 0;
    form->OnClose = [&](TObject*, TCloseAction&) {
        ++closes;
        delete shadow;
        shadow = nullptr;
    };
    form->Show();
    Application->ProcessMessages();
    form->Perform(WM_CLOSE);
    EXPECT_EQ(shadow, nullptr);
    EXPECT_FALSE(form->Visible());
    form->Show();
    form->Perform(WM_CLOSE);
    EXPECT_EQ(closes, 2);
}

TEST(FormShadow, ShowsOnlyWhereTranslucentWindowsAreComposited)
{
    if (!TLayeredWindow::Available())
        GTEST_SKIP() << "no layered windows here";
    // Without a compositing manager the shadow's clear pixels would be an
    // opaque black frame around the window: no shadow then, and it comes
    // (or goes) with the next move once that changes.
    bool composited = false;
    SetCompositingSeam([&] { return composited; });
    auto form = MakeForm();
    TFormShadow shadow(nullptr);
    shadow.AttachForm(form.get());
    shadow.SetShadowVisible(true);
    form->Show();
    Application->ProcessMessages();
    EXPECT_FALSE(shadow.ShadowWindow().Shown());
    composited = true;
    form->SetBounds(120, 90, form->Width(), form->Height());
    EXPECT_TRUE(shadow.ShadowWindow().Shown());
    composited = false;
    form->SetBounds(130, 90, form->Width(), form->Height());
    EXPECT_FALSE(shadow.ShadowWindow().Shown());
    SetCompositingSeam(nullptr);
}

}  // namespace
