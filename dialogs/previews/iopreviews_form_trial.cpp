// The parameters preview form's trial: the source picture saved with the
// active page's values, its size, and the result view showing what the
// file would hold (the decoded JPEG or JPEG 2000 itself; for the other
// formats the source reduced to the colours the file would keep). Also the
// colour panels' pickers.

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/controls/dialog_inputs.h"
#include "dialogs/palette/iepaldlg.h"
#include "dialogs/previews/iopreviews_form.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/forms/color_dialog.h"
#include "platform/windowing/input/cursors.h"
#include "platform/windowing/loop/application.h"
#include "processing/component/vevuzizproc.h"
#include "views/imageview/vevuzizview.h"

namespace {

constexpr const char* CannotShow = "Result can not be shown but parameters may be entered";

// (2^bits)^samples, held to what an int32 can tell (more than 256 is all
// that matters here).
int64_t TrialColorCount(int32_t Samples, int32_t Bits)
{
    const int64_t TotalBits = int64_t(std::max(Samples, 1)) * std::max(Bits, 1);
    return TotalBits >= 31 ? INT64_MAX : int64_t(1) << TotalBits;
}

}  // namespace

void TfIOPreviews::SyncResultView()
{
    VevuzIz2->LockPaint();
    VevuzIz2->SetZoom(VevuzIz1->Zoom());
    VevuzIz2->SetViewXY(VevuzIz1->ViewOriginX(), VevuzIz1->ViewOriginY());
    VevuzIz2->UnlockPaint();
}

void TfIOPreviews::ReduceResult(TPreviewsPage Page)
{
    TIOParamsVals& Params = *VevuzIz2->GetIO()->Params;
    TVevuzIzProc& Proc = *VevuzIz2->GetProc();
    const bool Threshold = MonochromeConversion != 0;
    const int32_t Samples = Params.SamplesPerPixel, Bits = Params.BitsPerSample;
    const int64_t Colors = TrialColorCount(Samples, Bits);
    switch (Page) {
    case ppTIFF1:
    case ppTIFF2:
        if (Params.TiffPhotometric <= 1 && Bits == 8 && Samples == 1) {
            Proc.ConvertToGray();
            Params.FreeColorMap();
        } else if (Params.TiffPhotometric < 5) {
            if (Colors > 256)
                Params.FreeColorMap();
            else
                Proc.ConvertToPalette(int32_t(Colors), Params.AllocColorMap(int32_t(Colors)), Threshold);
        }
        break;
    case ppBMP:
    case ppPCX:
        if (Colors <= 256)
            Proc.ConvertTo(int32_t(Colors), Threshold);
        break;
    case ppGIF1:
    case ppGIF2:
    case ppPNG:
    case ppTGA:
        if (Colors > 256)
            Params.FreeColorMap();
        else
            Proc.ConvertToPalette(int32_t(Colors), Params.AllocColorMap(int32_t(Colors)), Threshold);
        break;
    default:
        break;
    }
}

void TfIOPreviews::UpdatePreview()
{
    if (!FActivated)
        return;
    ++FTrialCount;
    const TCursor Saved = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    const TPreviewsPage Page = ActivePage();
    const bool Decodes = Page == ppJPEG1 || Page == ppJPEG2 || Page == ppJ2K;
    FPhases = Decodes ? 2 : 1;
    FProgressBase = 0;
    TIEBitmap* Source = VevuzIz1->GetIEBitmap();
    // The trial starts from the caller's parameters, so that it writes the
    // bytes a real save with the chosen values writes.
    auto IO = TVevuzIzIO::CreateForBitmap(Source);
    if (IOParams)
        IO->Params->Assign(IOParams);
    IO->SetMonochromeConversion(MonochromeConversion);
    IO->OnProgress = VevuzIz1->GetOnProgress();
    TMemoryStream Memory;
    TNulStream Counter;
    TStream& Stream = Decodes ? static_cast<TStream&>(Memory) : static_cast<TStream&>(Counter);
    bool Shown = true;
    try {
        SavePreviewsTrial(Page, FCopy, *IO, Stream);
        // The full and the simplified page of a format show the same size.
        const std::string Size = std::to_string(Stream.GetSize()) + " bytes";
        for (int32_t Other = 0; Other < PreviewsPageCount; ++Other) {
            TLabel* Value = Pages[size_t(Other)].CompressedValue;
            if (Value && PreviewsPageFileType(TPreviewsPage(Other)) == PreviewsPageFileType(Page))
                Value->SetCaption(Size);
        }
        if (Decodes) {
            FProgressBase = 50;
            Memory.SetPosition(0);
            TVevuzIzIO& ResultIO = *VevuzIz2->GetIO();
            if (Page == ppJ2K)
                ResultIO.LoadJ2kFromStream(&Memory);
            else
                ResultIO.LoadJpegFromStream(&Memory);
            Shown = !ResultIO.Aborting;
        } else {
            VevuzIz2->Assign(VevuzIz1);
            VevuzIz2->GetIO()->Params->Assign(IO->Params);
            ReduceResult(Page);
        }
        VevuzIz2->Update();
    } catch (...) {
        Shown = false;
    }
    if (!Shown)
        SetCaption(CannotShow);
    ProgressBar1->SetPosition(0);
    SyncResultView();
    Screen->SetCursor(Saved);
}

void TfIOPreviews::PickColor(TColorPanel* Panel)
{
    const TPreviewsPage Page = ActivePage();
    const bool Gif = Page == ppGIF1 || Page == ppGIF2;
    TIOParamsVals* Result = VevuzIz2->GetIO()->Params;
    // The GIF panels pick among the colours of the reduced picture.
    if (Gif && (!Result->ColorMap || Result->ColorMapCount <= 0))
        UpdatePreview();
    TColor Chosen = Panel->Color();
    bool Picked = false;
    if (Result->ColorMap && Result->ColorMapCount > 0) {
        TVevuzIzPaletteDialog Dialog(this);
        // The palette's own entries (the dialog shows at most 256).
        Dialog.SetPalette(Result->ColorMap, Result->ColorMapCount);
        Dialog.CancelButton()->SetCaption(PaletteCancelCaption);
        Picked = Dialog.Execute();
        if (Picked)
            Chosen = Dialog.SelectedColor();
    } else {
        Picked = ExecuteColorDialog(Chosen);
    }
    if (!Picked)
        return;
    Panel->SetColor(Chosen);
    ControlChanged(Panel, false);
}
