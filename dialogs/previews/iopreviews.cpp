/*
 * Runs the previews dialog for one request: the settings and picture go into a local form, the
 * pages are selected, and the form is shown modally, with true returned only for mrOk.
 */
#include "dialogs/previews/iopreviews.h"

#include "core/bitmap/iebitmap.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/previews/iopreviews_form.h"
#include "platform/graphics/graphics.h"
#include "views/imageview/vevuzizview.h"

bool IOPreviewsDialogAvailable()
{
    return true;
}

bool ExecuteIOPreviews(const TIOPreviewsRequest& Request)
{
    if (!Request.IOParams || !Request.Bitmap)
        return false;
    // No owner: the form lives exactly as long as this call.
    TfIOPreviews Form(nullptr);
    Form.DefaultLockPreview = Request.DefaultLockPreview;
    Form.Button4->SetVisible(Request.ApplyButton);
    Form.IOParams = Request.IOParams;
    Form.Simplified = Request.Simplified;
    Form.MonochromeConversion = Request.MonochromeConversion;
    Form.ApplyLanguage(Request.Language);
    if (Request.Font)
        Form.Font()->Assign(*Request.Font);
    Form.VevuzIz1->GetIEBitmap()->Assign(Request.Bitmap);
    Form.VevuzIz1->Update();
    Form.VevuzIz2->Blank();
    if (!Form.SelectPages(Request.Pages))
        return false;
    // The callback gets the form filled and its pages selected, but not yet shown. The pointer is
    // valid only during this call and must not be kept.
    if (Request.OnIOPreview)
        Request.OnIOPreview(&Form);
    Form.FormActivate();
    return Form.ShowModal() == mrOk;
}
