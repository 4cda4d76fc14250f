#include <algorithm>
#include <climits>

#include "codecs/zlib/iezlib.h"
#include "codecs/zlib/zlib_internal.h"

namespace {

// Forward seeks inflate and discard through a scratch area of this size.
constexpr int SkipChunk = 8192;

}  // namespace

TZDecompressionStream::TZDecompressionStream(TStream* Source) : TCustomZStream(Source), FStartPos(FStreamPos)
{
    FZRec.next_in = FBuffer;
    FZRec.avail_in = 0;
    DCheck(inflateInit(&FZRec));
}

TZDecompressionStream::~TZDecompressionStream()
{
    inflateEnd(&FZRec);
}

int64_t TZDecompressionStream::Write(const void*, int64_t)
{
    throw EZDecompressionError(ZInvalidOperationText);
}

int64_t TZDecompressionStream::Read(void* Buffer, int64_t Count)
{
    auto* Next = static_cast<uint8_t*>(Buffer);
    int64_t Done = 0;
    // zlib counts output in 32 bits; serve larger reads in pieces.
    while (Done < Count) {
        const uint32_t Piece = uint32_t(std::min<int64_t>(Count - Done, UINT_MAX));
        const int64_t Got = ReadChunk(Next + Done, Piece);
        Done += Got;
        if (Got < Piece)
            break;
    }
    return Done;
}

int64_t TZDecompressionStream::ReadChunk(uint8_t* Buffer, uint32_t Count)
{
    FZRec.next_out = Buffer;
    FZRec.avail_out = Count;
    RestoreStreamPosition();
    int Result = Z_OK;
    while (FZRec.avail_out > 0 && Result != Z_STREAM_END) {
        if (FZRec.avail_in == 0) {
            const int64_t Got = FStream->Read(FBuffer, BufferSize);
            if (Got <= 0)
                return int64_t(Count) - FZRec.avail_out;
            FZRec.next_in = FBuffer;
            FZRec.avail_in = uInt(Got);
            FStreamPos = FStream->GetPosition();
            DoProgress();
        }
        Result = ZInflateStep(FZRec);
    }
    // Give back what lies behind the compressed data, so that the caller may
    // go on reading the underlying stream there.
    if (Result == Z_STREAM_END && FZRec.avail_in > 0) {
        FStream->Seek(-int64_t(FZRec.avail_in), soFromCurrent);
        FStreamPos = FStream->GetPosition();
        FZRec.avail_in = 0;
    }
    return int64_t(Count) - FZRec.avail_out;
}

void TZDecompressionStream::Skip(int64_t Distance)
{
    uint8_t Scratch[SkipChunk];
    while (Distance > 0) {
        const int64_t Piece = std::min<int64_t>(Distance, SkipChunk);
        ReadBuffer(Scratch, Piece);
        Distance -= Piece;
    }
}

int64_t TZDecompressionStream::Seek(int64_t Offset, int Origin)
{
    const int64_t Delivered = int64_t(FZRec.total_out);
    if (Offset == 0 && Origin == soFromBeginning) {
        // Back to where the compressed data begin (the construction
        // position, so that data stored behind other data rewind correctly).
        DCheck(inflateReset(&FZRec));
        FZRec.next_in = FBuffer;
        FZRec.avail_in = 0;
        FStream->SetPosition(FStartPos);
        FStreamPos = FStartPos;
    } else if (Offset >= 0 && Origin == soFromCurrent) {
        Skip(Offset);
    } else if (Origin == soFromBeginning && Offset > Delivered) {
        Skip(Offset - Delivered);
    } else if (Offset == 0 && Origin == soFromEnd) {
        uint8_t Scratch[SkipChunk];
        while (Read(Scratch, SkipChunk) > 0) {
        }
    } else {
        throw EZDecompressionError(ZInvalidOperationText);
    }
    return int64_t(FZRec.total_out);
}
