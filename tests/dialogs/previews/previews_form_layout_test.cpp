// The parameters preview form's captions in a language, the simplified
// layout, and what the pages show right after loading: every title takes
// its word, a simplified page keeps nothing half-hidden, the simplified
// TIFF list shows the colours the copy holds, and the full and simplified
// page of a format show the same size.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/util/word_table.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/controls/dialog_inputs.h"
#include "dialogs/controls/dialog_pages.h"
#include "dialogs/previews/iopreviews_form.h"
#include "io/registry/format_registry.h"
#include "platform/windowing/controls/label.h"
#include "tests/dialogs/previews/previews_form_fixture.h"

namespace {

TEST(PreviewsLanguage, EveryCaptionTakesItsWord)
{
    // Words of the user's row that tell which word a caption took.
    const uint8_t Ids[] = {0,  1,  2,  3,  4,  5,  37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 48, 49, 50,
                           51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 120, 123};
    for (uint8_t Id : Ids)
        SetMsgWord(msUser, Id, "W" + std::to_string(Id));
    TfIOPreviews Form(nullptr);
    Form.ApplyLanguage(msUser);
    for (uint8_t Id : Ids)
        SetMsgWord(msUser, Id, "");

    std::map<std::string, int32_t> Labels;
    for (int32_t I = 0; I < Form.ComponentCount(); ++I)
        if (auto* Label = dynamic_cast<TLabel*>(Form.Components(I)))
            ++Labels[Label->Caption()];
    // Each title with the number of labels that carry it.
    const std::pair<const char*, int32_t> Titles[] = {
        {"W1:", 1},  {"W2:", 1},  {"W38:", 2}, {"W39:", 1},  {"W40:", 1}, {"W43:", 11}, {"W44:", 11},
        {"W47:", 5}, {"W48:", 2}, {"W49:", 3}, {"W51:", 2},  {"W52:", 2}, {"W53:", 1},  {"W54:", 1},
        {"W55", 1},  {"W56:", 1}, {"W57:", 1}, {"W58:", 8},  {"W60:", 1}, {"W62:", 3},  {"W63:", 1},
        {"W64:", 1}, {"W65:", 1}, {"W66:", 1}, {"W123:", 1}, {"1/100 s", 1}};
    for (const auto& [Caption, Count] : Titles)
        EXPECT_EQ(Labels[Caption], Count) << Caption;

    EXPECT_EQ(Form.Caption(), "W37");
    const std::pair<TControl*, const char*> Others[] = {
        {Form.Button3, "W0"},
        {Form.Button1, "W3"},
        {Form.Button2, "W4"},
        {Form.chkLockPreview, "W5"},
        {Form.Button4, "W120"},
        {Form.Pages[ppJPEG1].Optimal, "W42"},
        {Form.Pages[ppJPEG1].Progressive, "W46"},
        {Form.Pages[ppGIF1].Transparent, "W59"},
        {Form.Pages[ppGIF1].Interlaced, "W61:"},
        {Form.Pages[ppPNG].Interlaced, "W61"},
        {Form.Pages[ppTGA].Compressed, "W47"},
        {Form.Pages[ppJPEG1].Advanced, " W45 "},
        {Form.Pages[ppGIF1].Advanced, " W45 "},
        {Form.Pages[ppPNG].Advanced, " W45 "},
        {Form.Pages[ppTIFF1].Advanced, " W50 "},
    };
    for (const auto& [Control, Caption] : Others)
        EXPECT_EQ(Control->Caption(), Caption);
    EXPECT_EQ(Form.PaletteCancelCaption, "&W4");
}

TEST(PreviewsSimplified, EveryPageShowsWhollyWhatItKeeps)
{
    TOpenedForm F(ioTGA, PreviewsAll, true);
    EXPECT_EQ(F.Form.PageControl1->Height(), 122);
    int32_t Shown = 0;
    for (int32_t P = 0; P < PreviewsPageCount; ++P) {
        TTabSheet* Sheet = F.Form.Sheets[size_t(P)];
        if (!Sheet->TabVisible())
            continue;
        ++Shown;
        F.Form.PageControl1->SetActivePageIndex(P);
        for (int32_t I = 0; I < Sheet->ControlCount(); ++I) {
            TControl* Control = Sheet->Controls(I);
            if (Control->Visible()) {
                EXPECT_LE(Control->Top() + Control->Height(), Sheet->ClientHeight())
                    << "page " << P << ": " << Control->Caption();
            }
        }
    }
    EXPECT_EQ(Shown, 8);
    // What a simplified page drops goes with its title.
    const auto& Tga = F.Form.Pages[ppTGA];
    for (TControl* Gone : std::initializer_list<TControl*>{Tga.Name, Tga.NameLabel, Tga.Description,
                                                            Tga.DescriptionLabel, Tga.Background, Tga.BackgroundLabel,
                                                            F.Form.Pages[ppPNG].BackgroundLabel,
                                                            F.Form.Pages[ppJ2K].PhotometricLabel})
        EXPECT_FALSE(Gone->Visible()) << Gone->Caption();
    // The buttons stay inside the shorter form.
    EXPECT_LE(F.Form.Button1->Top() + F.Form.Button1->Height(), F.Form.ClientHeight());
    EXPECT_GE(F.Form.chkLockPreview->Top(), F.Form.PageControl1->Top() + F.Form.PageControl1->Height());
}

TEST(PreviewsSimplified, TheTiffListShowsTheColoursTheCompressionForces)
{
    struct TCase {
        uint8_t Compression;
        int32_t Samples, Bits;
        const char* Shown;
        int32_t CopySamples, CopyBits;
    };
    const TCase Cases[] = {
        {4, 3, 8, "2", 1, 1},          // G4 fax is bilevel
        {2, 1, 8, "2", 1, 1},          // so is G3
        {7, 1, 1, "16777216", 3, 8},   // JPEG is true colour
        {0, 1, 4, "16", 1, 4},         // others keep what they have
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Compression));
        TOpenedForm F(ioTIFF, PreviewsAuto, true, false, [&](TIOParamsVals& P) {
            P.TiffCompression = Case.Compression;
            P.SamplesPerPixel = Case.Samples;
            P.BitsPerSample = Case.Bits;
        });
        ASSERT_EQ(F.Form.ActivePage(), ppTIFF2);
        EXPECT_EQ(Chosen(F.Page().Colors), Case.Shown);
        EXPECT_EQ(F.Form.Copy().TiffSamples, Case.CopySamples);
        EXPECT_EQ(F.Form.Copy().TiffBits, Case.CopyBits);
    }
}

TEST(PreviewsForm, BothPagesOfAFormatShowTheTrialsSize)
{
    for (const auto& [FileType, Full, Simple] :
         {std::tuple{ioJPEG, ppJPEG1, ppJPEG2}, std::tuple{ioTIFF, ppTIFF1, ppTIFF2}, std::tuple{ioGIF, ppGIF1, ppGIF2}}) {
        TOpenedForm F(FileType, PreviewsAll, false);
        const std::string Size = F.Form.Pages[size_t(Full)].CompressedValue->Caption();
        EXPECT_NE(Size, "");
        EXPECT_EQ(F.Form.Pages[size_t(Simple)].CompressedValue->Caption(), Size);
    }
}

}  // namespace
