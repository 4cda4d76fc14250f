#pragma once

// Helpers every picture reader calls before it trusts a number from a file.
//
// Checked image size: a width, height and depth from a header become a byte
// count only in 64 bits and only below a cap; a size out of range is the
// progress record's abort flag with an empty bitmap, and memory refused for
// a size in range the program's own failure, raised.
//
// Bounded reads: a count or length from a file is compared with what the
// stream still holds before anything is allocated or read, and a block read
// from the stream grows only with the bytes that actually arrive.

#include <cstdint>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/hyiedefs.h"

class TStream;
class TIEMask;
struct TIEProgressRecord;

// ---------------------------------------------------------------------------
// Checked image size

// Bytes of Height rows of Width pixels at BitsPerPixel, each row padded to
// whole 32-bit words; -1 when a dimension or the depth is below 1, or when
// the count passes Cap. Computed so that no product can overflow.
int64_t IECheckedImageBytes(int64_t Width, int64_t Height, int64_t BitsPerPixel,
                            int64_t Cap = IEMaxBitmapBytes);

// Allocates Bitmap at Width x Height in PixelFormat. A size out of range
// (see IECheckedImageBytes) leaves the bitmap empty, sets the abort flag and
// returns false, and so does a format the bitmap's place cannot hold;
// storage that cannot be had for a size in range (memory, a temporary file,
// a platform bitmap) leaves it empty, sets the flag and raises the
// program's own failure (std::bad_alloc, or the storage's EProgramFailure).
bool IEAllocateChecked(TIEBitmap* Bitmap, int64_t Width, int64_t Height, TIEPixelFormat PixelFormat,
                       TIEProgressRecord& Progress, int64_t Cap = IEMaxBitmapBytes);

// Called inside a reader's catch block. The program's own failure (memory
// run out, no temporary file for a large picture: IsProgramFailure) goes on
// to the caller, who must not take a good file for a bad one; any other
// failure is bad data and sets the abort flag.
void IEAbortUnlessProgramFailure(TIEProgressRecord& Progress);

// Whether a picture of BitmapBytes is both large and far beyond what
// DataBytes of a file can describe (a small file claiming a huge picture):
// its reader then keeps it in a temporary file, where the rows the data
// never reach cost nothing, rather than taking memory on the header's word.
// A genuinely plain big picture is still read whole, from the file.
// DataBytes below 0: not known, never far beyond.
bool IEBitmapFarBeyondData(int64_t BitmapBytes, int64_t DataBytes);

// The same for a mask of 1 or 8 bits per pixel (zero-filled); memory
// refused for a size in range is raised as std::bad_alloc.
bool IEAllocateMaskChecked(TIEMask* Mask, int64_t Width, int64_t Height, int32_t BitsPerPixel,
                           TIEProgressRecord& Progress, int64_t Cap = IEMaxBitmapBytes);

// ---------------------------------------------------------------------------
// Bounded reads

// Marks "the stream cannot tell how much it holds" (a deflate stream).
constexpr int64_t IEUnknownRemaining = INT64_MAX;

// Bytes between the stream's position and its end (0 at or past the end);
// IEUnknownRemaining for streams whose size says nothing about what is left.
int64_t IEStreamRemaining(TStream* Stream);

// True when Count is not negative and the stream still holds that many bytes.
bool IEStreamHolds(TStream* Stream, int64_t Count);

// Reads exactly Count bytes into Buffer. False when Count is negative or the
// stream does not hold them (then nothing is read and the position stays)
// or delivers fewer (the bytes that came are in Buffer). The stream's own
// failure is false too; the program's own (IsProgramFailure: memory run
// out, a temporary store that fails) is raised, here and in the helpers
// below, so that no reader takes it for the data's.
bool IEReadChecked(TStream* Stream, void* Buffer, int64_t Count);

// Reads Count bytes into Block. False, with nothing read, when Count is
// negative or the stream is known to hold fewer; false, with the bytes that
// came, when the stream delivers fewer. Memory grows with the bytes that
// arrive, never ahead of them by more than one chunk.
bool IEReadBlockChecked(TStream* Stream, int64_t Count, std::vector<uint8_t>& Block);

// Moves the position to Position (from the beginning) when that lies inside
// the stream (the end included); false, position unchanged, otherwise.
bool IESeekChecked(TStream* Stream, int64_t Position);

// A read cursor over a block in memory that never reads past its end: the
// byte-wise decoders (run-length data) walk their input through it.
class TIEBoundedBytes {
public:
    TIEBoundedBytes(const uint8_t* Data, int64_t Size) : FPos(Data), FEnd(Data + (Size > 0 ? Size : 0)) {}

    int64_t Remaining() const { return FEnd - FPos; }
    // The next byte; false (and Value unchanged) at the end.
    bool Take(uint8_t& Value)
    {
        if (FPos >= FEnd)
            return false;
        Value = *FPos++;
        return true;
    }
    // The next Count bytes, or nullptr (nothing taken) when fewer remain.
    const uint8_t* TakeBlock(int64_t Count)
    {
        if (Count < 0 || Count > Remaining())
            return nullptr;
        const uint8_t* Block = FPos;
        FPos += Count;
        return Block;
    }

private:
    const uint8_t* FPos;
    const uint8_t* FEnd;
};
