/*
 * Keeps the stream position that both directions share, so a call resumes where the last one left
 * the underlying stream.
 */
#include "codecs/zlib/iezlib.h"
#include "codecs/zlib/zlib_internal.h"

TCustomZStream::TCustomZStream(TStream* Stream) : FStream(Stream), FStreamPos(Stream->GetPosition())
{
    ZInitRecord(FZRec);
}

void TCustomZStream::DoProgress()
{
    if (OnProgress)
        OnProgress(this);
}

void TCustomZStream::RestoreStreamPosition()
{
    if (FStream->GetPosition() != FStreamPos)
        FStream->SetPosition(FStreamPos);
}
