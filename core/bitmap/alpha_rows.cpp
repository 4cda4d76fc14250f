/*
 * Hands a reader the rows of a bitmap's alpha channel to write, preparing the channel on first
 * use. Make remembers success in FAlpha and failure in FFailed, so later calls repeat neither, and
 * the destructor puts the saved AccessMode back.
 */
#include "core/bitmap/alpha_rows.h"

#include "core/bitmap/iebitmap.h"

TIEAlphaRows::TIEAlphaRows(TIEBitmap* Bitmap, bool WholeRows) : FBitmap(Bitmap), FWholeRows(WholeRows) {}

TIEAlphaRows::~TIEAlphaRows()
{
    if (FAlpha)
        FAlpha->AccessMode = FSavedMode;
}

bool TIEAlphaRows::Make()
{
    if (FAlpha)
        return true;
    if (FFailed)
        return false;
    const bool Had = FBitmap->HasAlphaChannel();
    TIEBitmap* Alpha = FBitmap->GetAlphaChannel();
    if (Alpha == nullptr || Alpha->GetWidth() != FBitmap->GetWidth() || Alpha->GetHeight() != FBitmap->GetHeight() ||
        Alpha->GetPixelFormat() != ie8g) {
        // Only a channel that was not there before this call is removed again.
        FFailed = true;
        if (!Had)
            FBitmap->RemoveAlphaChannel(false, 0);
        return false;
    }
    if (Had)
        Alpha->Fill(255);
    Alpha->Full = false;
    FSavedMode = Alpha->AccessMode;
    // A row written whole need not be read in from a temporary file first.
    Alpha->AccessMode = FWholeRows ? ieaWrite : uint8_t(ieaRead | ieaWrite);
    FAlpha = Alpha;
    return true;
}

uint8_t* TIEAlphaRows::WriteRow(int32_t Y)
{
    return Make() ? FAlpha->GetScanline(Y) : nullptr;
}

void TIEAlphaRows::Finish()
{
    if (FAlpha)
        FAlpha->UnmapAllRows();
}

void TIEAlphaRows::Drop()
{
    if (!FAlpha)
        return;
    // The mode is restored and the pointer cleared before the channel is freed, so the destructor
    // cannot touch it afterwards.
    FAlpha->AccessMode = FSavedMode;
    FAlpha = nullptr;
    FBitmap->RemoveAlphaChannel(false, 0);
}
