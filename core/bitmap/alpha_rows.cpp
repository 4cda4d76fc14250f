#include "core/bitmap/alpha_rows.h"

#include "core/bitmap/iebitmap.h"

TIEAlphaRows::TIEAlphaRows(TIEBitmap* Bitmap) : FBitmap(Bitmap) {}

TIEAlphaRows::~TIEAlphaRows()
{
    if (FAlpha)
        FAlpha->AccessMode = FSavedMode;
}

uint8_t* TIEAlphaRows::WriteRow(int32_t Y)
{
    if (FFailed)
        return nullptr;
    if (!FAlpha) {
        const bool Had = FBitmap->HasAlphaChannel();
        TIEBitmap* Alpha = FBitmap->GetAlphaChannel();
        if (Alpha == nullptr || Alpha->GetWidth() != FBitmap->GetWidth() ||
            Alpha->GetHeight() != FBitmap->GetHeight() || Alpha->GetPixelFormat() != ie8g) {
            FFailed = true;
            if (!Had)
                FBitmap->RemoveAlphaChannel(false, 0);
            return nullptr;
        }
        if (Had)
            Alpha->Fill(255);
        Alpha->Full = false;
        FSavedMode = Alpha->AccessMode;
        // Each row given is written whole: reading it in from a temporary
        // file first would be wasted.
        Alpha->AccessMode = ieaWrite;
        FAlpha = Alpha;
    }
    return FAlpha->GetScanline(Y);
}

void TIEAlphaRows::Finish()
{
    if (FAlpha)
        FAlpha->UnmapAllRows();
}
