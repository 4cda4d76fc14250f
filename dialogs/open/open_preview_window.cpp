// The full-size preview window of the open dialog: the picture previewed
// (or the grid's current frame) in a view of its own, with mouse zoom and
// scrolling, as large as the picture and the screen allow.

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/open/open_preview_panel.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/loop/application.h"
#include "views/grid/iemview.h"
#include "views/imageview/vevuzizview.h"
#include "views/vector/ievect.h"

void TOpenPreviewPanel::ShowPreviewWindow()
{
    if (!PreviewButton->Enabled())
        return;
    TIEBitmap* Picture = Grid->Visible() ? Grid->GetIEBitmap() : View->GetIEBitmap();
    if (!Picture || Picture->GetWidth() <= 0 || Picture->GetHeight() <= 0)
        return;
    if (OnShowPreviewWindow) {
        OnShowPreviewWindow(Picture);
        return;
    }
    TForm Form(nullptr);
    Form.SetName("PreviewForm");
    Form.SetBorderStyle(bsSizeToolWin);
    Form.SetPosition(poScreenCenter);
    Form.SetCaption(FFile);
    auto* Preview = new TVevuzIzVect(&Form);
    Preview->SetParent(&Form);
    Preview->SetAlign(alClient);
    Preview->SetMouseInteract(TIEMouseInteract{miZoom, miScroll});
    Preview->SetBackground(View->Background());
    Preview->SetBackgroundStyle(View->BackgroundStyle());
    Preview->SetChessboardStyle(12, bsSolid);
    Preview->SetEnableAlphaChannel(true);
    Preview->SetCenter(true);
    Preview->SetScrollBars(ssBoth);
    Preview->GetIEBitmap()->Assign(Picture);
    // Escape closes the window.
    auto* Closer = new TButton(&Form);
    Closer->SetParent(&Form);
    Closer->SetBounds(-100, -100, 10, 10);
    Closer->SetCancel(true);
    Closer->SetModalResult(mrCancel);
    Form.SetClientWidth(std::clamp(Picture->GetWidth(), 100, std::max(Screen->Width(), 100)));
    Form.SetClientHeight(std::clamp(Picture->GetHeight(), 100, std::max(Screen->Height(), 100)));
    Preview->Update();
    Form.ShowModal();
}
