/*
 * Deflates written bytes through FBuffer into the destination stream. Write empties the buffer
 * only when it is full, so compressed data may wait there and inside zlib until Finish drains
 * both. The destination's position is restored before output and noted after it, so others may
 * move it between calls.
 */
#include <algorithm>
#include <climits>

#include "codecs/zlib/iezlib.h"

namespace {

// Level code 0..3 to zlib's level: none, fastest, default, best.
constexpr int ZLevels[4] = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};

}  // namespace

TZCompressionStream::TZCompressionStream(TStream* Dest, uint8_t Level) : TCustomZStream(Dest)
{
    FZRec.next_out = FBuffer;
    FZRec.avail_out = BufferSize;
    // ZLevels has four entries, so a code of 4 or more is refused before it can index past them.
    if (Level >= 4)
        CCheck(Z_STREAM_ERROR);
    CCheck(deflateInit(&FZRec, ZLevels[Level]));
}

TZCompressionStream::~TZCompressionStream()
{
    try {
        Finish();
    } catch (...) {
        // A destructor must not throw; writers that need to know call Finish.
    }
    // Comes last because Finish still deflates with this state.
    deflateEnd(&FZRec);
}

int64_t TZCompressionStream::Read(void*, int64_t)
{
    throw EZCompressionError(ZInvalidOperationText);
}

int64_t TZCompressionStream::Write(const void* Buffer, int64_t Count)
{
    if (FFinished)
        throw EZCompressionError(ZInvalidOperationText);
    if (Count <= 0)
        return 0;
    RestoreStreamPosition();
    auto* Next = static_cast<const uint8_t*>(Buffer);
    int64_t Left = Count;
    while (Left > 0) {
        // zlib counts input in 32 bits; feed larger writes in pieces.
        const uInt Piece = uInt(std::min<int64_t>(Left, UINT_MAX));
        FZRec.next_in = const_cast<Bytef*>(Next);
        FZRec.avail_in = Piece;
        while (FZRec.avail_in > 0) {
            CCheck(deflate(&FZRec, Z_NO_FLUSH));
            // deflate can take input without yielding any output yet, so nothing is written until
            // the buffer is full. It must then be emptied, as deflate cannot go on without output
            // room.
            if (FZRec.avail_out == 0) {
                FStream->WriteBuffer(FBuffer, BufferSize);
                FZRec.next_out = FBuffer;
                FZRec.avail_out = BufferSize;
                FStreamPos = FStream->GetPosition();
                DoProgress();
            }
        }
        Next += Piece;
        Left -= Piece;
    }
    return Count;
}

int64_t TZCompressionStream::Seek(int64_t, int)
{
    return int64_t(FZRec.total_in);
}

void TZCompressionStream::Finish()
{
    if (FFinished)
        return;
    // Whatever happens below, the data cannot be continued.
    FFinished = true;
    FZRec.next_in = Z_NULL;
    FZRec.avail_in = 0;
    RestoreStreamPosition();
    // Z_OK means the buffer filled before the end, so it is written and Z_FINISH repeated. With
    // 150000 bytes still to go out, buffered ones included, the loop writes 65536 twice and the
    // code after it the last 18928.
    while (CCheck(deflate(&FZRec, Z_FINISH)) != Z_STREAM_END) {
        FStream->WriteBuffer(FBuffer, BufferSize - FZRec.avail_out);
        FZRec.next_out = FBuffer;
        FZRec.avail_out = BufferSize;
    }
    if (FZRec.avail_out < uInt(BufferSize))
        FStream->WriteBuffer(FBuffer, BufferSize - FZRec.avail_out);
    FZRec.next_out = FBuffer;
    FZRec.avail_out = BufferSize;
    FStreamPos = FStream->GetPosition();
}
