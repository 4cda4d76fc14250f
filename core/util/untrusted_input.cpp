#include "core/util/untrusted_input.h"

#include <algorithm>
#include <exception>
#include <new>

#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "core/params/progress_record.h"
#include "core/util/program_failure.h"
#include "platform/system/exceptions.h"

bool IEBitmapFarBeyondData(int64_t BitmapBytes, int64_t DataBytes)
{
    constexpr int64_t Floor = int64_t(64) << 20;
    constexpr int64_t BitmapBytesPerDataByte = 2048;
    return DataBytes >= 0 && BitmapBytes > Floor && BitmapBytes / BitmapBytesPerDataByte > DataBytes;
}

void IEAbortUnlessProgramFailure(TIEProgressRecord& Progress)
{
    RethrowProgramFailure();
    IEProgressAbort(Progress);
}

int64_t IECheckedImageBytes(int64_t Width, int64_t Height, int64_t BitsPerPixel, int64_t Cap)
{
    if (Width < 1 || Height < 1 || BitsPerPixel < 1 || Cap < 1)
        return -1;
    // Each factor is bounded before it is multiplied, so nothing overflows.
    if (BitsPerPixel > 512 || Width > (INT64_MAX - 31) / BitsPerPixel)
        return -1;
    const int64_t RowBytes = (Width * BitsPerPixel + 31) / 32 * 4;
    if (RowBytes > Cap || Height > Cap / RowBytes)
        return -1;
    return RowBytes * Height;
}

namespace {

// Whether a picture of that size fits the bitmaps' own bounds: sides and
// rows that 32-bit counts hold, and at most Cap bytes.
bool StorableSize(int64_t Width, int64_t Height, int64_t BitsPerPixel, int64_t Cap)
{
    return Width <= INT32_MAX && Height <= INT32_MAX && IECheckedImageBytes(Width, Height, BitsPerPixel, Cap) >= 0 &&
           (Width * BitsPerPixel + 31) / 32 * 4 <= INT32_MAX;
}

}  // namespace

bool IEAllocateChecked(TIEBitmap* Bitmap, int64_t Width, int64_t Height, TIEPixelFormat PixelFormat,
                       TIEProgressRecord& Progress, int64_t Cap)
{
    // A size any bitmap may have: its storage refused is the program's want
    // of memory, not the file's fault.
    const bool SizeOk = StorableSize(Width, Height, BitCountOf(PixelFormat), std::min(Cap, IEMaxBitmapBytes));
    if (SizeOk && Bitmap->Allocate(int32_t(Width), int32_t(Height), PixelFormat))
        return true;
    Bitmap->FreeImage(true);
    IEProgressAbort(Progress);
    if (SizeOk && Bitmap->StorageRefused())
        throw std::bad_alloc();
    return false;
}

bool IEAllocateMaskChecked(TIEMask* Mask, int64_t Width, int64_t Height, int32_t BitsPerPixel,
                           TIEProgressRecord& Progress, int64_t Cap)
{
    if (StorableSize(Width, Height, BitsPerPixel, Cap)) {
        try {
            Mask->Allocate(int32_t(Width), int32_t(Height), BitsPerPixel);
            return true;
        } catch (const std::exception&) {
            // No memory for the mask: the program's own failure goes on.
            Mask->FreeBits();
            IEProgressAbort(Progress);
            if (IsProgramFailure(std::current_exception()))
                throw;
            return false;
        }
    }
    Mask->FreeBits();
    IEProgressAbort(Progress);
    return false;
}

int64_t IEStreamRemaining(TStream* Stream)
{
    // A deflate or inflate stream's size counts the bytes moved so far.
    if (dynamic_cast<TIEZStreamBase*>(Stream) != nullptr)
        return IEUnknownRemaining;
    try {
        const int64_t Size = Stream->GetSize();
        const int64_t Position = Stream->GetPosition();
        if (Size < 0 || Position < 0)
            return IEUnknownRemaining;
        return Size > Position ? Size - Position : 0;
    } catch (const std::exception&) {
        RethrowProgramFailure();
        return IEUnknownRemaining;
    }
}

bool IEStreamHolds(TStream* Stream, int64_t Count)
{
    return Count >= 0 && Count <= IEStreamRemaining(Stream);
}

bool IEReadChecked(TStream* Stream, void* Buffer, int64_t Count)
{
    if (!IEStreamHolds(Stream, Count))
        return false;
    try {
        return Stream->Read(Buffer, Count) == Count;
    } catch (const std::exception&) {
        RethrowProgramFailure();
        return false;
    }
}

bool IEReadBlockChecked(TStream* Stream, int64_t Count, std::vector<uint8_t>& Block)
{
    Block.clear();
    if (!IEStreamHolds(Stream, Count))
        return false;
    // Chunks, so that a stream that lied about its size costs no more memory
    // than the bytes it delivered.
    constexpr int64_t Chunk = int64_t(1) << 20;
    try {
        while (int64_t(Block.size()) < Count) {
            const int64_t Have = int64_t(Block.size());
            const int64_t Want = std::min(Chunk, Count - Have);
            Block.resize(size_t(Have + Want));
            const int64_t Got = Stream->Read(Block.data() + Have, Want);
            if (Got < Want) {
                Block.resize(size_t(Have + std::max<int64_t>(Got, 0)));
                return false;
            }
        }
    } catch (const std::exception&) {
        RethrowProgramFailure();
        return false;
    }
    return true;
}

bool IESeekChecked(TStream* Stream, int64_t Position)
{
    if (Position < 0)
        return false;
    try {
        const int64_t Current = Stream->GetPosition();
        if (Position > Current && !IEStreamHolds(Stream, Position - Current))
            return false;
        return Stream->Seek(Position, soFromBeginning) == Position;
    } catch (const std::exception&) {
        RethrowProgramFailure();
        return false;
    }
}
