/*
 * Holds one bitmap per button slot and funnels any change of a picture or of the transparent
 * colour into a single OnChange event.
 */
#include "controls/buttons/RzBmpBtn.h"

TRzButtonBitmaps::TRzButtonBitmaps()
{
    for (auto& Bitmap : FBitmaps) {
        Bitmap = std::make_unique<TBitmap>();
        // Any change of a picture, also one made through the bitmap itself.
        Bitmap->OnChange = [this](TObject*) { Changed(); };
    }
}

TRzButtonBitmaps::~TRzButtonBitmaps()
{
    // Unhooked first, so no bitmap can call back into an object being destroyed.
    for (auto& Bitmap : FBitmaps)
        Bitmap->OnChange = nullptr;
}

void TRzButtonBitmaps::Put(Slot S, const TBitmap& Value)
{
    FBitmaps[S]->Assign(Value);
}

void TRzButtonBitmaps::SetTransparentColor(TColor Value)
{
    if (FTransparentColor == Value)
        return;
    FTransparentColor = Value;
    Changed();
}

void TRzButtonBitmaps::Changed()
{
    if (OnChange)
        OnChange(this);
}
