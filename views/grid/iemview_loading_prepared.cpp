// Loading split in two: a file read and shrunk away from the GUI thread,
// then stored into its record on the GUI thread, with the same result as a
// synchronous load of the same file.

#include <exception>
#include <new>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "io/mio/vevuzizmio.h"
#include "platform/system/exceptions.h"
#include "views/grid/iemview.h"

TVevuzIzMView::TLoadSettings TVevuzIzMView::LoadSettings()
{
    TLoadSettings Settings;
    Settings.StoreType = FStoreType;
    Settings.ThumbWidth = FThumbWidth;
    Settings.ThumbHeight = FThumbHeight;
    Settings.AutoAdjustDPI = GetMIO()->AutoAdjustDPI;
    // What a new record's background is.
    Settings.Background = Background();
    return Settings;
}

void TVevuzIzMView::PrepareLoad(TPreparedLoad& Load)
{
    TVevuzIzIO& IO = *Load.IO;
    const TLoadSettings& Settings = Load.Settings;
    IO.Params->SetDefaultParams();
    IO.SetBackground(Settings.Background);
    IO.AutoAdjustDPI = Settings.AutoAdjustDPI;
    IO.Params->SetImageIndex(0);
    ApplyThumbnailParams(IO.Params, Settings.StoreType, Settings.ThumbWidth, Settings.ThumbHeight);
    bool Loaded = false;
    IO.ProgramFailure = nullptr;
    try {
        const TIESynchronousScope Synchronous(IO);
        Loaded = LoadPictureFile(IO, Load.FileName, Settings.StoreType, Settings.ThumbWidth, Settings.ThumbHeight);
    } catch (...) {
        if (IsProgramFailure(std::current_exception()))
            throw;
        Loaded = false;
    }
    // Not the file's fault (memory ran out, the decoding program could not
    // run): the caller tells it, no placeholder hides it.
    if (IO.ProgramFailure) {
        const std::exception_ptr Failure = IO.ProgramFailure;
        IO.ProgramFailure = nullptr;
        std::rethrow_exception(Failure);
    }
    TIEBitmap& Bitmap = *IO.IEBitmap;
    if (Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0)
        Loaded = false;
    Load.Loaded = Loaded;
    // The shrink, the other half of the work; a failed load's placeholder
    // is drawn on the GUI thread.
    Load.PictureWidth = Bitmap.GetWidth();
    Load.PictureHeight = Bitmap.GetHeight();
    if (Loaded && Settings.StoreType == ietThumb)
        Load.Thumb = MakeThumbnail(&Bitmap, Settings.ThumbWidth, Settings.ThumbHeight);
    // The record keeps the thumbnail and the parameters: the full picture
    // goes now, not when the GUI thread gets to it.
    if (Load.Thumb)
        Bitmap.FreeImage(true);
}

bool TVevuzIzMView::StorePreparedLoad(int32_t Index, TPreparedLoad& Load)
{
    if (Index < 0 || Index >= GetImageCount() || !Load.IO)
        return false;
    TVevuzIzIO& IO = *Load.IO;
    TIEBitmap& Bitmap = *IO.IEBitmap;
    TVevuzIzMViewImage& Record = *FImageList[size_t(Index)];
    // Settings changed since the file was read: shrunk again as a
    // synchronous load would have.
    const TLoadSettings Now = LoadSettings();
    const bool ThumbStands = Load.Loaded && Now.StoreType == ietThumb && Load.Settings.StoreType == ietThumb &&
                             Now.ThumbWidth == Load.Settings.ThumbWidth &&
                             Now.ThumbHeight == Load.Settings.ThumbHeight;
    Record.Unread.clear();
    if (!Load.Loaded)
        DrawPlaceholder(&Bitmap, Index, Load.FileName);
    if (TIOParamsVals* Params = GetMIO()->ParamsOfImage(Index))
        Params->Assign(IO.Params);
    Record.Background = IO.GetBackground();
    if (Load.Thumb && !ThumbStands) {
        // The settings changed since: the picture the thumbnail was made
        // from is gone, so it is read again.
        const bool Loaded = SetImageFromFile(Index, Load.FileName, 0);
        ClearCacheOf(Index);
        UpdateLayout();
        return Loaded;
    }
    if (ThumbStands) {
        StorePrepared(Record, Load.Thumb ? Load.Thumb.get() : &Bitmap, Load.PictureWidth, Load.PictureHeight);
        if (Index == FCurrentImage) {
            ReleaseSelectedBitmap(false);
            CallBitmapChangeHandlers();
        }
    } else {
        StoreImageBitmap(Index, &Bitmap);
    }
    SetImageOriginalWidth(Index, IO.Params->OriginalWidth);
    SetImageOriginalHeight(Index, IO.Params->OriginalHeight);
    ClearCacheOf(Index);
    UpdateLayout();
    return Load.Loaded;
}
