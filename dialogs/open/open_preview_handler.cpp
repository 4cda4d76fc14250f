// The preview done by the application's OnPreviewFile instead of the
// panel's own reads: the panel prepares the view the file goes to (the
// single view, or the grid for the frames of a multi-frame file), the
// handler fills it, and the panel tells the facts of what it holds. The
// handler runs on the GUI thread, so the hourglass shows meanwhile.

#include <algorithm>
#include <exception>

#include "core/bitmap/iebitmap.h"
#include "core/util/platform_helpers.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/open/ieopensavedlg.h"
#include "dialogs/open/open_preview_panel.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"
#include "platform/windowing/input/cursors.h"
#include "platform/windowing/loop/application.h"
#include "views/grid/iemview.h"
#include "views/imageview/vevuzizview.h"
#include "views/vector/ievect.h"
#include "platform/system/exceptions.h"

namespace {
constexpr char FailedText[] = "The file could not be previewed";
}  // namespace

void TOpenPreviewPanel::PreviewThroughHandler(const std::string& File, bool ParamsOnly)
{
    FFileSize = std::max<int64_t>(FileSizeByName(File), 0);
    FFrameCount = 1;
    FFrameIndex = 0;
    if (ParamsOnly) {
        try {
            FDialog.OnPreviewFile(&FDialog, View, File, true);
            const TIOParamsVals* Params = View->GetIO()->Params;
            if (Params->FileType != ioUnknown)
                ShowFacts(Params, FFrameCount);
            else
                ClearFacts();
        } catch (const std::exception& E) {
            ClearFacts();
            ShowError(E.what(), FFileSize);
        } catch (...) {
            ClearFacts();
            ShowError(FailedText, FFileSize);
        }
        return;
    }

    const TCursor Saved = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    ClearPreview();
    ProgressBar->SetPosition(0);
    ProgressBar->SetVisible(true);
    ProgressBar->BringToFront();
    try {
        const TFileFrames Frames = FileFramesOf(File, DetectFileFormat(File, false));
        if (Frames.MultiFrame && FDialog.ShowAllFrames) {
            ShowGrid();
            FDialog.OnPreviewFile(&FDialog, Grid, File, false);
            GridFilled(File);
            FrameSelected(0);
        } else {
            ShowSingleView();
            // A picture of its own: nothing of an earlier one stays over it.
            View->RemoveAllObjects();
            View->ClearLayers();
            TVevuzIzIO* IO = View->GetIO();
            IO->AutoAdjustDPI = FDialog.AutoAdjustDPI;
            IO->FilteredAdjustDPI = FDialog.FilteredAdjustDPI;
            AskForPreviewSize(*IO->Params, std::max(View->Width() - 4, 16), std::max(View->Height() - 4, 16));
            FDialog.OnPreviewFile(&FDialog, View, File, false);
            View->Update();
            const TIOParamsVals* Params = IO->Params;
            if (Params->FileType != ioUnknown) {
                FFrameCount = FileFramesOf(File, Params->FileType).Count;
                ShowFacts(Params, FFrameCount);
            }
            PreviewButton->SetEnabled(true);
        }
    } catch (const std::exception& E) {
        // The handler failed: nothing half-shown stays, the dialog goes on.
        // The program's own failure (memory run out while the format was
        // tested) is told in its words.
        ClearPreview();
        ShowError(IsProgramFailure(std::current_exception()) ? FailureReason(std::current_exception()) : E.what(),
                  FFileSize);
    } catch (...) {
        ClearPreview();
        ShowError(FailedText, FFileSize);
    }
    ProgressBar->SetVisible(false);
    ApplyZoom();
    Screen->SetCursor(Saved);
}
