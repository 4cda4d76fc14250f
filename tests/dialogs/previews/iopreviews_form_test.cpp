// The parameters preview form as a user drives it: the pages a request
// shows, the couplings of the TIFF page, numbers that are not numbers, the
// lock that runs trials, the slider whose trials wait for it to rest, the
// sizes shown against a real save, OK writing the active page, the colour
// panels, and the whole dialog opened by the I/O component.

#include <gtest/gtest.h>

#include <functional>

#include "core/bitmap/iebitmap.h"
#include "core/defaults/library_defaults.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/controls/dialog_inputs.h"
#include "dialogs/controls/dialog_pages.h"
#include "dialogs/previews/iopreviews.h"
#include "dialogs/previews/iopreviews_form.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"
#include "platform/windowing/controls/combo_box.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/forms/color_dialog.h"
#include "platform/windowing/loop/queued_calls.h"
#include "tests/dialogs/previews/previews_form_fixture.h"
#include "views/imageview/vevuzizview.h"

namespace {

TEST(PreviewsForm, AnAutomaticRequestShowsThePageOfTheFileAlone)
{
    TOpenedForm Bmp(ioBMP, PreviewsAuto, true);
    ASSERT_TRUE(Bmp.Any);
    EXPECT_EQ(Bmp.Form.ActivePage(), ppBMP);
    for (int32_t P = 0; P < PreviewsPageCount; ++P)
        EXPECT_EQ(Bmp.Form.Sheets[size_t(P)]->TabVisible(), P == ppBMP) << P;
    TOpenedForm Pnm(ioPXM, PreviewsAuto, true);
    EXPECT_FALSE(Pnm.Any);
}

TEST(PreviewsForm, FullTiffPageCouplesColoursAndPhotometric)
{
    TOpenedForm F(ioTIFF, PreviewsAll, false);
    ASSERT_EQ(F.Form.ActivePage(), ppTIFF1);
    auto& C = F.Page();
    C.Colors->SetItemIndex(1);  // "16"
    C.Colors->OnChange(C.Colors);
    EXPECT_EQ(C.Photometric->Items()->Strings(C.Photometric->ItemIndex()), "RGBPALETTE");
    EXPECT_EQ(F.Form.Copy().TiffBits, 4);
    C.Photometric->SetItemIndex(2);  // "RGB"
    C.Photometric->OnChange(C.Photometric);
    EXPECT_EQ(C.Colors->Items()->Strings(C.Colors->ItemIndex()), "16M");
    EXPECT_EQ(F.Form.Copy().TiffSamples, 3);
    // OK writes the TIFF page's values.
    F.Form.Button1Click();
    EXPECT_EQ(F.Params.TiffPhotometric, 2);
    EXPECT_EQ(F.Params.FileType, ioTIFF);
    EXPECT_EQ(F.Form.ModalResult(), mrOk);
}

TEST(PreviewsForm, SimplifiedTiffPageKeepsCompressionAndColoursTogether)
{
    TOpenedForm F(ioTIFF, PreviewsAuto, true);
    ASSERT_EQ(F.Form.ActivePage(), ppTIFF2);
    auto& C = F.Page();
    // Fax compressions are bilevel.
    Choose(C.Compression, "G4FAX");
    EXPECT_EQ(C.Colors->Items()->Strings(C.Colors->ItemIndex()), "2");
    EXPECT_EQ(F.Form.Copy().TiffBits, 1);
    EXPECT_EQ(F.Form.Copy().TiffCompression, 4);
    // More than one bit leaves the fax compression.
    Choose(C.Colors, "256");
    EXPECT_EQ(C.Compression->Items()->Strings(C.Compression->ItemIndex()), "UNCOMPRESSED");
    // JPEG is true colour, and leaves with any other choice.
    Choose(C.Compression, "JPEG");
    EXPECT_EQ(C.Colors->Items()->Strings(C.Colors->ItemIndex()), "16777216");
    EXPECT_EQ(F.Form.Copy().TiffPhotometric, 6);
    Choose(C.Colors, "16");
    EXPECT_EQ(F.Form.Copy().TiffCompression, 0);
    EXPECT_EQ(F.Form.Copy().TiffBits, 4);
}

TEST(PreviewsForm, TextThatIsNoNumberAndOkOnAnotherFormatsPage)
{
    TOpenedForm F(ioTIFF, PreviewsAll, false);
    F.Form.PageControl1->SetActivePageIndex(ppJPEG1);
    auto& C = F.Page();
    C.Quality->SetText("abc");
    EXPECT_EQ(C.QualityBar->Position(), 50);
    EXPECT_EQ(F.Form.Copy().JpegQuality, 50);
    C.Quality->SetText("72");
    EXPECT_EQ(F.Form.Copy().JpegQuality, 72);

    F.Form.PageControl1->SetActivePageIndex(ppGIF1);
    F.Form.Button1Click();
    EXPECT_EQ(F.Params.FileType, ioGIF);
    // The JPEG value was not applied before the page changed: dropped.
    EXPECT_EQ(F.Params.JpegQuality, 80);
}

TEST(PreviewsForm, TheLockRunsTrialsAndASliderTriesOnceItRests)
{
    TOpenedForm Unlocked(ioJPEG, PreviewsAll, false, false);
    EXPECT_TRUE(Unlocked.Form.Button3->Enabled());
    const int32_t Before = Unlocked.Form.TrialCount();
    Unlocked.Page().Quality->SetText("20");
    EXPECT_EQ(Unlocked.Form.TrialCount(), Before);
    Unlocked.Form.Button3->Click();
    EXPECT_EQ(Unlocked.Form.TrialCount(), Before + 1);

    TOpenedForm Locked(ioJPEG, PreviewsAll, false, true);
    EXPECT_FALSE(Locked.Form.Button3->Enabled());
    const int32_t Start = Locked.Form.TrialCount();
    for (int32_t Q = 30; Q <= 60; Q += 3)
        Locked.Page().QualityBar->SetPosition(Q);
    EXPECT_EQ(Locked.Form.TrialCount(), Start);
    Locked.Form.FlushPendingTrial();
    EXPECT_EQ(Locked.Form.TrialCount(), Start + 1);
    EXPECT_EQ(Locked.Form.Copy().JpegQuality, 60);
    // A list choice tries at once.
    Locked.Page().Progressive->SetChecked(true);
    EXPECT_EQ(Locked.Form.TrialCount(), Start + 2);
}

TEST(PreviewsForm, TheSizesShownAreThoseOfARealSave)
{
    TOpenedForm F(ioJPEG, PreviewsAll, false);
    F.Page().QualityBar->SetPosition(40);
    F.Form.FlushPendingTrial();
    F.Form.Button1Click();
    TIEBitmap Source;
    FillPreviewsPicture(Source);
    auto IO = TVevuzIzIO::CreateForBitmap(&Source);
    IO->Params->Assign(&F.Params);
    TMemoryStream Stream;
    IO->SaveJpegToStream(&Stream);
    EXPECT_EQ(F.Form.CompressedSizeText(), std::to_string(Stream.GetSize()) + " bytes");
    EXPECT_EQ(F.Form.OriginalSizeText(), std::to_string(80 * 3 * 60) + " bytes");
    // The result view shows the decoded trial.
    EXPECT_EQ(F.Form.VevuzIz2->GetIEBitmap()->GetWidth(), 80);

    // A GIF trial reduces the result to the palette the file would hold.
    F.Form.PageControl1->SetActivePageIndex(ppGIF1);
    F.Page().Colors->SetItemIndex(2);  // 8 colours
    F.Page().Colors->OnChange(F.Page().Colors);
    EXPECT_EQ(F.Form.VevuzIz2->GetIO()->Params->ColorMapCount, 8);
}

TEST(PreviewsForm, TextsAndTagsCountInTheSizeShown)
{
    struct TCase {
        int32_t FileType;
        std::function<void(TfIOPreviews::TPageControls&)> Change;
        void (TVevuzIzIO::*Save)(TStream*);
        // GIF writes its control block whatever the delay and transparency
        // hold, so only the TIFF texts change the size; both must match a
        // real save with the changed values.
        bool SizeChanges;
    };
    const TCase Cases[] = {
        {ioTIFF,
         [](auto& C) {
             C.Name->SetText("A document with a rather long name");
             C.PageName->SetText("first");
             C.XPos->SetText("3");
         },
         &TVevuzIzIO::SaveTiffToStream, true},
        {ioGIF,
         [](auto& C) {
             C.Delay->SetText("50");
             C.Transparent->SetChecked(true);
         },
         &TVevuzIzIO::SaveGifToStream, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.FileType);
        TOpenedForm F(Case.FileType, PreviewsAll, false);
        const std::string Loaded = F.Form.CompressedSizeText();
        Case.Change(F.Page());
        F.Form.FlushPendingTrial();
        if (Case.SizeChanges) {
            EXPECT_NE(F.Form.CompressedSizeText(), Loaded);
        }
        F.Form.Button1Click();
        EXPECT_EQ(F.Form.CompressedSizeText(), RealSaveSize(F.Params, Case.Save));
    }
}

TEST(PreviewsForm, ColourPanelsTakeTheColourChooserWithoutAPalette)
{
    TOpenedForm F(ioPNG, PreviewsAll, false);
    ASSERT_EQ(F.Form.ActivePage(), ppPNG);
    SetColorDialogSeam([](TColor& Color) {
        Color = RGB(200, 10, 20);
        return true;
    });
    F.Form.PickColor(F.Page().Background);
    SetColorDialogSeam(nullptr);
    EXPECT_EQ(F.Form.Copy().PngBackground.r, 200);
    EXPECT_EQ(F.Form.Copy().PngBackground.b, 20);
    EXPECT_TRUE(F.Form.Button4->Enabled());
    F.Form.Button4Click();
    EXPECT_EQ(F.Params.PngBackground.g, 10);
}

TEST(PreviewsForm, TheIOComponentOpensItAndOkKeepsTheChoice)
{
    TIEBitmap Bitmap;
    FillPreviewsPicture(Bitmap);
    auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
    IO->Params->FileType = ioJPEG;
    IO->SimplifiedParamsDialogs = true;
    IO->MsgLanguage = msEnglish;
    bool Shown = false;
    IO->OnIOPreview = [&](TObject*, TObject* PreviewForm) {
        auto* Form = static_cast<TfIOPreviews*>(PreviewForm);
        Shown = true;
        EXPECT_EQ(Form->Caption(), "Parameters Preview");
        // The user sets a quality and presses OK once the form runs.
        QueueCall(Form->Button1, [Form] {
            Form->Pages[ppJPEG2].Quality->SetText("33");
            Form->Button1->Click();
        });
    };
    EXPECT_TRUE(IO->DoPreviews(PreviewsAuto));
    EXPECT_TRUE(Shown);
    EXPECT_EQ(IO->Params->JpegQuality, 33);
    EXPECT_EQ(IO->Params->FileType, ioJPEG);
}

}  // namespace
