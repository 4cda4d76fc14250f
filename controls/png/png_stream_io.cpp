/*
 * Compares wanted sizes with what the stream has left before reading. The CRC check reads through
 * PngReadExact, so a cut-off CRC raises EPngUnexpectedEnd, not EPngInvalidCRC.
 */
#include "controls/png/png_stream_io.h"

#include "controls/png/png_errors.h"
#include "controls/png/png_layout.h"
#include "platform/system/streams.h"

int64_t PngStreamRemaining(TStream& Stream)
{
    const int64_t Left = Stream.GetSize() - Stream.GetPosition();
    return Left > 0 ? Left : 0;
}

void PngReadExact(TStream& Stream, void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return;
    if (Count > PngStreamRemaining(Stream) || Stream.Read(Buffer, Count) != Count)
        throw EPngUnexpectedEnd();
}

void PngCheckChunkLength(TStream& Stream, uint32_t Length)
{
    // Widened to 64 bits so that adding the 4 CRC bytes cannot wrap.
    if (Length > 0x7FFFFFFFu || int64_t(Length) + 4 > PngStreamRemaining(Stream))
        throw EPngUnexpectedEnd();
}

void PngReadAndCheckCrc(TStream& Stream, uint32_t Crc)
{
    uint8_t Stored[4];
    PngReadExact(Stream, Stored, 4);
    if (PngReadBE32(Stored) != Crc)
        throw EPngInvalidCRC();
}
