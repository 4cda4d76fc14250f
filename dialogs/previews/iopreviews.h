#pragma once

// The I/O parameters preview dialog, as the I/O component opens it.

#include <cstdint>
#include <functional>

#include "core/util/word_table.h"

class TComponent;
class TFont;
class TIEBitmap;
class TIOParamsVals;
class TObject;

// Everything the I/O component hands the dialog before showing it.
struct TIOPreviewsRequest {
    TComponent* Owner = nullptr;      // the I/O component
    TIOParamsVals* IOParams = nullptr; // edited; OK writes the chosen options into it
    TIEBitmap* Bitmap = nullptr;       // shown in the first preview view
    uint16_t Pages = 0;                // 2 automatic, 4 JPEG, 8 TIFF, 16 GIF, 32 BMP, 64 PCX, 128 PNG, 256 TGA, 512 JPEG 2000
    bool DefaultLockPreview = false;
    bool ApplyButton = false;
    bool Simplified = true;
    int32_t PageControlHeight = 0;     // simplified layout only
    int32_t FormHeight = 0;            // simplified layout only
    uint8_t MonochromeConversion = 1;
    TMsgLanguage Language = msSystem;
    const TFont* Font = nullptr;
    // Called with the dialog just before it is shown.
    std::function<void(TObject* PreviewForm)> OnIOPreview;
};

// False while the library has no parameters dialog (it comes with the
// imaging dialogs).
bool IOPreviewsDialogAvailable();

// Shows the dialog modally for Request.Pages; True when it closed with OK.
// False when none of the pages can be shown, and always while the dialog is
// not available (see IOPreviewsDialogAvailable): then nothing is shown and
// Request.IOParams is left as it was.
bool ExecuteIOPreviews(const TIOPreviewsRequest& Request);
