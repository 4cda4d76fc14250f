#pragma once

// Transparency that a reader learns row by row, written straight into the
// bitmap's alpha channel as the rows come. The channel is a bitmap like the
// picture, so a huge picture's transparency goes where its pixels go (a
// temporary file while a read runs, bounded_storage.h) and is never held as
// a whole plane in plain memory.
//
// The channel is made (opaque) only when the first row that is not wholly
// opaque comes: a picture without transparent pixels gets none, and every
// row never written stays opaque. A channel the bitmap already had is made
// opaque first, so no earlier picture's transparency shows through.

#include <cstdint>

class TIEBitmap;

class TIEAlphaRows {
public:
    explicit TIEAlphaRows(TIEBitmap* Bitmap);
    // Restores the channel's access mode; never raises.
    ~TIEAlphaRows();
    TIEAlphaRows(const TIEAlphaRows&) = delete;
    TIEAlphaRows& operator=(const TIEAlphaRows&) = delete;

    // Row Y of the alpha channel (made at the first call), for the caller
    // to write whole: its content on return is unspecified. Only the row of
    // the last call stays valid. nullptr when the channel cannot be had at
    // the bitmap's size (then no row is ever given). Raises what the
    // bitmap's storage raises (EProgramFailure when a temporary file cannot
    // be had).
    uint8_t* WriteRow(int32_t Y);
    // Writes back the last row given. Raises what the storage raises.
    void Finish();
    // A row was given: the channel holds transparency.
    bool Made() const { return FAlpha != nullptr; }

private:
    TIEBitmap* FBitmap;
    TIEBitmap* FAlpha = nullptr;
    bool FFailed = false;
    uint8_t FSavedMode = 0;
};
