/*
 * Inflates zlib data held in memory on demand, so a caller can take the output row by row. The
 * constructor opens zlib's state, Next feeds it input and resumes where the last call stopped, and
 * the destructor closes it. FDone ends the output for good, while FBroken also records that zlib
 * refused the data.
 */
#include "codecs/zlib/row_inflater.h"

#include <zlib.h>

#include "codecs/zlib/zlib_internal.h"
#include "platform/system/exceptions.h"

#include <algorithm>
#include <climits>

struct TIERowInflater::TState {
    z_stream Z{};
    bool Open = false;
};

TIERowInflater::TIERowInflater(const uint8_t* Data, int64_t Size)
    : FState(std::make_unique<TState>()), FData(Data), FLeft(std::max<int64_t>(Size, 0))
{
    ZInitRecord(FState->Z);
    const int Opened = inflateInit(&FState->Z);
    // Open stays false when inflateInit fails, so the destructor skips inflateEnd.
    FState->Open = Opened == Z_OK;
    if (Opened == Z_MEM_ERROR)
        throw EOutOfMemory();
    if (!FState->Open) {
        FDone = true;
        FBroken = true;
    }
}

TIERowInflater::~TIERowInflater()
{
    if (FState->Open)
        inflateEnd(&FState->Z);
}

int64_t TIERowInflater::Next(uint8_t* Out, int64_t Count)
{
    z_stream& Z = FState->Z;
    int64_t Made = 0;
    while (!FDone && Made < Count) {
        // zlib counts in 32 bits: both sides go in pieces.
        if (Z.avail_in == 0) {
            if (FLeft == 0) {
                FDone = true;  // the data end before the stream does
                break;
            }
            const uInt Piece = uInt(std::min<int64_t>(FLeft, UINT_MAX));
            Z.next_in = const_cast<Bytef*>(FData);
            Z.avail_in = Piece;
            FData += Piece;
            FLeft -= Piece;
        }
        const uInt OutPiece = uInt(std::min<int64_t>(Count - Made, UINT_MAX));
        Z.next_out = Out + Made;
        Z.avail_out = OutPiece;
        const int Result = inflate(&Z, Z_NO_FLUSH);
        // Counted before Result is judged, so bytes made by the call that ends or breaks the
        // stream still reach the caller. With 250 bytes of output, calls for 100 return 100, 100,
        // 50 and then 0.
        Made += OutPiece - Z.avail_out;
        if (Result == Z_STREAM_END) {
            FDone = true;
        } else if (Result == Z_BUF_ERROR) {
            // No progress is possible: with input left, the output was
            // full, which the loop's condition rules out.
            FDone = true;
        } else if (Result == Z_MEM_ERROR) {
            FDone = true;
            throw EOutOfMemory();
        } else if (Result != Z_OK) {
            // Z_NEED_DICT lands here too: it is positive but not Z_OK, and no dictionary is
            // supplied.
            FDone = true;
            FBroken = true;
        }
    }
    return Made;
}
