#include "dialogs/previews/iopreviews.h"

bool IOPreviewsDialogAvailable()
{
    return false;
}

bool ExecuteIOPreviews(const TIOPreviewsRequest& Request)
{
    (void)Request;
    return false;
}
