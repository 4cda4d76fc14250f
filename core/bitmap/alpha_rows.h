#pragma once

// Transparency that a reader learns row by row, written straight into the
// bitmap's alpha channel as the rows come. The channel is a bitmap like the
// picture, so a huge picture's transparency goes where its pixels go (a
// temporary file while a read runs, bounded_storage.h) and is never held as
// a whole plane in plain memory.
//
// The channel is made opaque, at the first row asked for or by Make: a
// reader that asks only for rows that are not wholly opaque gives a picture
// without transparent pixels no channel, and every row never written stays
// opaque. A channel the bitmap already had is made opaque first, so no
// earlier picture's transparency shows through.

#include <cstdint>

class TIEBitmap;

class TIEAlphaRows {
public:
    // WholeRows: every row asked for is written whole, so a row kept in a
    // temporary file is not read in first; otherwise a row comes with what
    // it holds, for a reader that writes rows in parts (tiles).
    explicit TIEAlphaRows(TIEBitmap* Bitmap, bool WholeRows = true);
    // Restores the channel's access mode; never raises.
    ~TIEAlphaRows();
    TIEAlphaRows(const TIEAlphaRows&) = delete;
    TIEAlphaRows& operator=(const TIEAlphaRows&) = delete;

    // Makes the channel now (opaque) when it is not yet made. False when it
    // cannot be had at the bitmap's size: then no row is ever given. Raises
    // what the bitmap's storage raises (EProgramFailure when a temporary
    // file cannot be had).
    bool Make();
    // Row Y of the alpha channel (made first when needed), for the caller
    // to write: with WholeRows its content on return is unspecified and the
    // caller writes it whole. Only the row of the last call stays valid.
    // nullptr when the channel cannot be had. Raises as Make does.
    uint8_t* WriteRow(int32_t Y);
    // Writes back the last row given. Raises what the storage raises.
    void Finish();
    // The channel is made.
    bool Made() const { return FAlpha != nullptr; }
    // Frees the channel made (for a reader whose alpha turned out to say
    // nothing).
    void Drop();

private:
    TIEBitmap* FBitmap;
    bool FWholeRows;
    TIEBitmap* FAlpha = nullptr;
    bool FFailed = false;
    uint8_t FSavedMode = 0;
};
