#include "core/streams/iestreams.h"

TIEMemStream::TIEMemStream(const void* Buffer, int64_t Size)
{
    // The block is only ever read through this stream.
    SetPointer(const_cast<void*>(Buffer), Size < 0 ? 0 : Size);
}

int64_t TIEMemStream::Write(const void* /*Buffer*/, int64_t /*Count*/)
{
    return 0;
}

void TIEMemStream::SetSize(int64_t /*NewSize*/) {}
