// The parameters preview form's up-down arrows, pressed through the
// platform's input as a user presses them, and its background picture in
// the library's three background styles.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/defaults/library_defaults.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/controls/dialog_inputs.h"
#include "dialogs/controls/dialog_pages.h"
#include "dialogs/palette/iepaldlg.h"
#include "dialogs/previews/iopreviews_form.h"
#include "io/registry/format_registry.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/input/input_simulation.h"
#include "tests/dialogs/previews/previews_form_fixture.h"

namespace {

// Clicks two pixels below the top edge at half width, so the press lands on the upper arrow
// whatever the control's size.
void PressUp(TUpDown& Arrows)
{
    SimulateClick(Arrows, Arrows.Width() / 2, 2);
}

// The row Height - 3 lies just inside the bottom edge, which puts the press on the lower arrow.
void PressDown(TUpDown& Arrows)
{
    SimulateClick(Arrows, Arrows.Width() / 2, Arrows.Height() - 3);
}

TEST(PreviewsUpDown, ArrowsStepTheEditsNumberWithinItsRange)
{
    // Ups are pressed before Downs, so the order matters at a limit. Shown serves twice: as the
    // edit's expected text and, converted to a number, as the value expected in the form's copy.
    struct TCase {
        TPreviewsPage Page;
        const char* Typed;
        int32_t Ups, Downs;
        const char* Shown;
    };
    // JPEG smoothing runs 0..100, the TIFF and GIF image index 0..1000.
    const TCase Cases[] = {
        {ppJPEG1, "7", 3, 1, "9"},
        {ppJPEG1, "1", 0, 4, "0"},
        {ppJPEG1, "98", 5, 0, "100"},
        {ppTIFF1, "998", 5, 0, "1000"},
        {ppTIFF1, "12", 0, 2, "10"},
        // No number: the arrows go on from their own position (0).
        {ppGIF1, "abc", 2, 0, "2"},
        {ppGIF1, " 40 ", 0, 1, "39"},
    };
    // For "7" with three ups and one down the edit goes 8, 9, 10, 9. For "98" with five ups it
    // reaches 100 after two, and the other three must change nothing.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Typed) + " on page " + std::to_string(Case.Page));
        // The last argument leaves the preview unlocked, so this test is about the stored numbers
        // and not about trials.
        TOpenedForm F(PreviewsPageFileType(Case.Page), PreviewsAll, false, false);
        ASSERT_EQ(F.Form.ActivePage(), Case.Page);
        F.Form.Show();
        auto& C = F.Page();
        const bool Jpeg = Case.Page == ppJPEG1;
        TEdit* Edit = Jpeg ? C.Smooth : C.ImageIndex;
        TUpDown* Arrows = Jpeg ? C.SmoothUpDown : C.ImageIndexUpDown;
        ASSERT_NE(Arrows, nullptr);
        // The arrows sit at the edit's right edge, as tall as the edit.
        EXPECT_EQ(Arrows->Parent(), Edit->Parent());
        EXPECT_EQ(Arrows->Left(), Edit->Left() + Edit->Width());
        EXPECT_EQ(Arrows->Top(), Edit->Top());
        EXPECT_EQ(Arrows->Height(), Edit->Height());
        // The text is set without touching the arrows, so a press has to start from the number in
        // the edit. The " 40 " case shows that blanks around it are accepted.
        Edit->SetText(Case.Typed);
        for (int32_t I = 0; I < Case.Ups; ++I)
            PressUp(*Arrows);
        for (int32_t I = 0; I < Case.Downs; ++I)
            PressDown(*Arrows);
        EXPECT_EQ(Edit->Text(), Case.Shown);
        // The edit's change handler took the number into the copy.
        const TPreviewsCopy& Copy = F.Form.Copy();
        const int32_t Stored = Jpeg ? Copy.JpegSmooth : Case.Page == ppTIFF1 ? Copy.TiffImageIndex : Copy.GifImageIndex;
        EXPECT_EQ(Stored, std::stoi(Case.Shown));
        F.Form.Hide();
    }
}

// Both forms are opened locked, where a change may run a trial. The smoothing press must raise the
// count without FlushPendingTrial, while the index press must leave it alone; either one enables
// Button4.
TEST(PreviewsUpDown, ASmoothingStepIsTriedAtOnceAnIndexStepOnlyStored)
{
    TOpenedForm Jpeg(ioJPEG, PreviewsAll, false, true);
    Jpeg.Form.Show();
    // Counted after opening and showing, so only trials caused by the press make a difference.
    const int32_t Before = Jpeg.Form.TrialCount();
    EXPECT_FALSE(Jpeg.Form.Button4->Enabled());
    PressUp(*Jpeg.Page().SmoothUpDown);
    EXPECT_EQ(Jpeg.Form.TrialCount(), Before + 1);
    EXPECT_TRUE(Jpeg.Form.Button4->Enabled());
    Jpeg.Form.Hide();

    TOpenedForm Tiff(ioTIFF, PreviewsAll, false, true);
    Tiff.Form.Show();
    const int32_t Start = Tiff.Form.TrialCount();
    PressUp(*Tiff.Page().ImageIndexUpDown);
    EXPECT_EQ(Tiff.Form.TrialCount(), Start);
    EXPECT_EQ(Tiff.Form.Copy().TiffImageIndex, 1);
    EXPECT_TRUE(Tiff.Form.Button4->Enabled());
    // The up and down keys in the edit step too.
    TEdit& Index = *Tiff.Page().ImageIndex;
    // The press above left the index at 1, so the keys take it through 2 and 3 back to 2.
    SimulateKeyDown(Index, VK_UP);
    SimulateKeyDown(Index, VK_UP);
    SimulateKeyDown(Index, VK_DOWN);
    EXPECT_EQ(Index.Text(), "2");
    EXPECT_EQ(Tiff.Form.Copy().TiffImageIndex, 2);
    // OK hands the index on.
    Tiff.Form.Button1Click();
    EXPECT_EQ(Tiff.Params.TiffImageIndex, 2);
    Tiff.Form.Hide();
}

// Restores the library's background style when a test ends.
struct TBackgroundStyle {
    explicit TBackgroundStyle(uint8_t Style) { PreviewsBackgroundStyle = Style; }
    // Resets to 0 and not to the earlier value, so two of these must not be nested: the end of the
    // inner one would also end the outer one's style.
    ~TBackgroundStyle() { PreviewsBackgroundStyle = 0; }
};

// Size and format are compared first, so that the row loop stays within both bitmaps. Each row is
// compared over Width * 3 bytes, the pf24bit layout; a width of 527 gives 1581 bytes.
bool SamePixels(TBitmap& A, TBitmap& B)
{
    if (A.Width() != B.Width() || A.Height() != B.Height() || A.PixelFormat() != B.PixelFormat())
        return false;
    for (int32_t Y = 0; Y < A.Height(); ++Y)
        if (std::memcmp(A.ScanLine(Y), B.ScanLine(Y), size_t(A.Width()) * 3) != 0)
            return false;
    return true;
}

TEST(PreviewsBackground, ResizingRepaintsTheStyleAtTheFormsSize)
{
    struct TCase {
        uint8_t Style;
        void (*Painter)(TBitmap&, int32_t, int32_t);
    };
    for (const TCase& Case : {TCase{1, PaintStripedBackground}, TCase{2, PaintBrushedBackground}}) {
        SCOPED_TRACE(int(Case.Style));
        // Declared before the form, so the style is set when the form is built and is reset only
        // after the form is destroyed.
        TBackgroundStyle Style(Case.Style);
        TfIOPreviews Form(nullptr);
        // The second size is smaller in both directions, so a picture kept from the first would
        // fail the size checks.
        for (const auto& [Width, Height] : {std::pair{527, 425}, std::pair{431, 377}}) {
            Form.SetClientWidth(Width);
            Form.SetClientHeight(Height);
            TGraphic* Shown = Form.Image1->Picture()->Graphic();
            ASSERT_NE(Shown, nullptr);
            TBitmap* Background = Form.Image1->Picture()->Bitmap();
            EXPECT_EQ(Background->Width(), Width);
            EXPECT_EQ(Background->Height(), Height);
            TBitmap Expected;
            // An exact comparison works only while a painter gives the same pixels each time for
            // the same size, which includes the brushed one.
            Case.Painter(Expected, Width, Height);
            EXPECT_TRUE(SamePixels(*Background, Expected));
            // The picture covers the whole form.
            EXPECT_EQ(Form.Image1->Width(), Form.ClientWidth());
            EXPECT_EQ(Form.Image1->Height(), Form.ClientHeight());
        }
    }
    // The styles set in the loop have ended, so this form is built with style 0 and must have no
    // picture even after a resize.
    TfIOPreviews Plain(nullptr);
    Plain.SetClientWidth(400);
    EXPECT_EQ(Plain.Image1->Picture()->Graphic(), nullptr);
}

TEST(PreviewsBackground, TheOtherControlsShowAboveTheStripes)
{
    TBackgroundStyle Style(1);
    TOpenedForm F(ioBMP, PreviewsAll, false, false);
    F.Form.Show();
    TBitmap Shot;
    Shot.SetPixelFormat(pf24bit);
    Shot.SetSize(F.Form.ClientWidth(), F.Form.ClientHeight());
    // Painted at 0, 0 into a bitmap of the client size, so a control's Left and Top can be used
    // directly as pixel positions in the shot.
    F.Form.PaintTo(*Shot.Canvas(), 0, 0);
    TCanvas& C = *Shot.Canvas();
    // The margin left of the views shows the bands (240, 251, 255, 251).
    const uint8_t Bands[4] = {240, 251, 255, 251};
    // Row 100 is a multiple of 4, so these four rows go through the bands once from the first.
    for (int32_t Y = 100; Y < 104; ++Y)
        EXPECT_EQ(C.Pixels(2, Y), RGB(Bands[Y % 4], Bands[Y % 4], Bands[Y % 4])) << Y;
    // The source view, the page control and the buttons cover it.
    auto Striped = [&](TControl* Control) {
        // Two rows are needed because a plain control can match one band by chance: white equals
        // the 255 band, but the next row would have to be 251. Neighbouring bands always differ,
        // so a single flat colour never counts as striped.
        const int32_t X = Control->Left() + Control->Width() / 2, Y = Control->Top() + Control->Height() / 2;
        const TColor Band = RGB(Bands[Y % 4], Bands[Y % 4], Bands[Y % 4]);
        return C.Pixels(X, Y) == Band && C.Pixels(X, Y + 1) == RGB(Bands[(Y + 1) % 4], Bands[(Y + 1) % 4],
                                                                      Bands[(Y + 1) % 4]);
    };
    // The list's type is spelled out because the pointers are of different control classes and no
    // common type would be deduced.
    for (TControl* Control : std::initializer_list<TControl*>{F.Form.VevuzIz1, F.Form.PageControl1, F.Form.Button1,
                                                               F.Form.chkLockPreview})
        EXPECT_FALSE(Striped(Control)) << Control->Name();
    // The title shows its text over the bands.
    int32_t Dark = 0, Band = 0;
    for (int32_t Y = F.Form.Label1->Top(); Y < F.Form.Label1->Top() + F.Form.Label1->Height(); ++Y)
        for (int32_t X = F.Form.Label1->Left(); X < F.Form.Label1->Left() + F.Form.Label1->Width(); ++X) {
            const TColor P = C.Pixels(X, Y);
            // The darkest band is 240, so a red value below 120 can't come from the stripes and
            // must be text. Exact band matches in the same rectangle show that the label leaves
            // its background unfilled.
            Dark += GetRValue(P) < 120;
            Band += P == RGB(Bands[Y % 4], Bands[Y % 4], Bands[Y % 4]);
        }
    EXPECT_GT(Dark, 10);
    EXPECT_GT(Band, 10);
    F.Form.Hide();
}

}  // namespace
