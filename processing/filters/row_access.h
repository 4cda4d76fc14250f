#pragma once

// One row of a bitmap held for a while, in any storage: in a temporary file
// the row is a view of its own (MapRow), read in only when the access asks
// for it and written back only when it asks for that, so that a filter
// crosses the disk once per row and direction. In memory it is the row
// itself.

#include <cstdint>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"

class TRowView {
public:
    TRowView(TIEBitmap* Bitmap, int32_t Row, uint8_t Access) : FBitmap(Bitmap), FRow(Row)
    {
        TAccessModeScope Mode(Bitmap, Access);
        FData = Bitmap->MapRow(Row);
    }
    // Writes the row back (when its access says so). A failing write-back
    // raises here, not in the destructor.
    void Release()
    {
        if (FData == nullptr)
            return;
        FData = nullptr;
        FBitmap->UnmapRow(FRow);
    }
    ~TRowView()
    {
        try {
            Release();
        } catch (...) {
            // Only reached while another exception is already on its way.
        }
    }
    TRowView(const TRowView&) = delete;
    TRowView& operator=(const TRowView&) = delete;

    uint8_t* Data() const { return FData; }

private:
    TIEBitmap* FBitmap;
    int32_t FRow;
    uint8_t* FData;
};
