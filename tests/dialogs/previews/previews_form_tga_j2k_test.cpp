// The TGA and JPEG 2000 pages of the parameters preview form as a user
// drives them: the controls show the parameters, changes go into the copy,
// OK writes the page's format and values, and the size the trial shows is
// the size of a real save with those values.

#include <gtest/gtest.h>

#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/controls/dialog_inputs.h"
#include "dialogs/controls/dialog_pages.h"
#include "dialogs/previews/iopreviews_form.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"
#include "platform/graphics/colors.h"
#include "tests/dialogs/previews/previews_form_fixture.h"

namespace {

TEST(PreviewsTgaPage, ShowsTheParametersAndOkWritesTheChoice)
{
    TOpenedForm F(ioTGA, PreviewsAll, false, true, [](TIOParamsVals& P) {
        P.SamplesPerPixel = 1;
        P.BitsPerSample = 8;
        P.TgaCompressed = false;
        P.TgaJobName = "job";
        P.TgaImageId = "id";
        P.TgaKeyColor.r = 200;
        P.TgaKeyColor.g = 100;
        P.TgaKeyColor.b = 50;
    });
    ASSERT_EQ(F.Form.ActivePage(), ppTGA);
    auto& C = F.Page();
    EXPECT_EQ(Chosen(C.Colors), "256");
    EXPECT_FALSE(C.Compressed->Checked());
    EXPECT_EQ(C.Name->Text(), "job");
    EXPECT_EQ(C.Description->Text(), "id");
    EXPECT_EQ(ColorToRGB(C.Background->Color()), RGB(200, 100, 50));
    const std::string Loaded = F.Form.CompressedSizeText();
    EXPECT_EQ(Loaded, RealSaveSize(F.Params, &TVevuzIzIO::SaveTgaToStream));

    // Colours and compression shape the picture: tried at once. The texts
    // only make the file longer: tried once typing rests.
    const int32_t Before = F.Form.TrialCount();
    Choose(C.Colors, "16M");
    C.Compressed->SetChecked(true);
    EXPECT_EQ(F.Form.TrialCount(), Before + 2);
    C.Name->SetText("Quire");
    C.Description->SetText("page one");
    EXPECT_EQ(F.Form.TrialCount(), Before + 2);
    F.Form.FlushPendingTrial();
    EXPECT_EQ(F.Form.TrialCount(), Before + 3);
    const TPreviewsCopy& Copy = F.Form.Copy();
    EXPECT_EQ(Copy.Samples, 3);
    EXPECT_EQ(Copy.Bits, 8);
    EXPECT_TRUE(Copy.TgaCompressed);
    EXPECT_EQ(Copy.TgaJobName, "Quire");
    EXPECT_EQ(Copy.TgaImageId, "page one");
    EXPECT_NE(F.Form.CompressedSizeText(), Loaded);

    F.Params.FileType = ioBMP;
    F.Form.Button1Click();
    EXPECT_EQ(F.Params.FileType, 11);
    EXPECT_EQ(F.Params.SamplesPerPixel, 3);
    EXPECT_EQ(F.Params.BitsPerSample, 8);
    EXPECT_TRUE(F.Params.TgaCompressed);
    EXPECT_EQ(F.Params.TgaJobName, "Quire");
    EXPECT_EQ(F.Params.TgaImageId, "page one");
    EXPECT_EQ(F.Params.TgaKeyColor.r, 200);
    EXPECT_EQ(F.Form.CompressedSizeText(), RealSaveSize(F.Params, &TVevuzIzIO::SaveTgaToStream));
}

TEST(PreviewsJ2kPage, RateEditAndSliderFollowEachOther)
{
    TOpenedForm F(ioJ2K, PreviewsAll, false, false, [](TIOParamsVals& P) {
        P.J2kRate = 0.25;
        P.J2kColorSpace = 2;
    });
    ASSERT_EQ(F.Form.ActivePage(), ppJ2K);
    auto& C = F.Page();
    EXPECT_EQ(C.Quality->Text(), "250");
    EXPECT_EQ(C.QualityBar->Position(), 250);
    EXPECT_EQ(Chosen(C.Photometric), "YCbCr");

    struct TStep {
        const char* Typed;  // typed into the edit, or null for the slider
        int32_t Slider;
        const char* Shown;
        int32_t Position;
    };
    const TStep Steps[] = {
        {"120", 0, "120", 120},
        {nullptr, 300, "300", 300},
        {"x", 0, "1000", 1000},  // no number: the whole rate, written back
        {"0", 0, "0", 0},
    };
    for (const TStep& Step : Steps) {
        if (Step.Typed)
            C.Quality->SetText(Step.Typed);
        else
            C.QualityBar->SetPosition(Step.Slider);
        EXPECT_EQ(C.Quality->Text(), Step.Shown);
        EXPECT_EQ(C.QualityBar->Position(), Step.Position);
        EXPECT_DOUBLE_EQ(F.Form.Copy().J2kRate, Step.Position / 1000.0);
    }
}

TEST(PreviewsJ2kPage, OkWritesFileType14AndTheTrialSizeIsARealSaves)
{
    struct TCase {
        const char* Photometric;
        uint8_t ColorSpace;
        int32_t Samples;
    };
    for (const TCase& Case : {TCase{"GrayScale", 0, 1}, TCase{"RGB", 1, 3}, TCase{"YCbCr", 2, 3}}) {
        SCOPED_TRACE(Case.Photometric);
        TOpenedForm F(ioTIFF, PreviewsAll, false, false);
        F.Form.PageControl1->SetActivePageIndex(ppJ2K);
        auto& C = F.Page();
        C.Quality->SetText("150");
        Choose(C.Photometric, Case.Photometric);
        EXPECT_EQ(F.Form.Copy().J2kColorSpace, Case.ColorSpace);
        F.Form.Button3->Click();
        F.Form.Button1Click();
        EXPECT_EQ(F.Params.FileType, 14);
        EXPECT_DOUBLE_EQ(F.Params.J2kRate, 0.15);
        EXPECT_EQ(F.Params.J2kColorSpace, Case.ColorSpace);
        EXPECT_EQ(F.Params.SamplesPerPixel, Case.Samples);
        EXPECT_EQ(F.Form.CompressedSizeText(), RealSaveSize(F.Params, &TVevuzIzIO::SaveJ2kToStream));
        // The result view shows the decoded trial.
        EXPECT_EQ(F.Form.VevuzIz2->GetIEBitmap()->GetWidth(), 80);
    }
}

}  // namespace
