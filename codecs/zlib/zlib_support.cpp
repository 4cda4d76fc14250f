/*
 * Gives zlib its allocator, its error texts and the checks that turn result codes into exceptions.
 * ZInitRecord puts ZAlloc and ZFree into a record and must run before inflateInit or deflateInit,
 * which already allocate through them. A thread-local count lets TZAllocationLimit make those
 * allocations fail on its own thread.
 */
#include "codecs/zlib/iezlib.h"
#include "codecs/zlib/zlib_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

// Allocations of zlib's this thread may still have; negative: any.
thread_local int64_t AllocationsLeft = -1;

voidpf ZAlloc(voidpf, uInt Items, uInt Size)
{
    size_t Bytes;
    if (__builtin_mul_overflow(size_t(Items), size_t(Size), &Bytes))
        return Z_NULL;
    // A count of 2 lets two requests through and refuses the third; a negative count is not
    // lowered and so never runs out.
    if (AllocationsLeft == 0)
        return Z_NULL;
    if (AllocationsLeft > 0)
        --AllocationsLeft;
    return std::malloc(Bytes);
}

void ZFree(voidpf, voidpf Block)
{
    std::free(Block);
}

}  // namespace

const char* ZErrorText(int Code)
{
    switch (Code) {
    case Z_OK: return "";
    case Z_STREAM_END: return "stream end";
    case Z_NEED_DICT: return "need dictionary";
    case Z_ERRNO: return "file error";
    case Z_STREAM_ERROR: return "stream error";
    case Z_DATA_ERROR: return "data error";
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_BUF_ERROR: return "buffer error";
    case Z_VERSION_ERROR: return "incompatible version";
    default: return "unknown zlib error";
    }
}

int CCheck(int Code)
{
    if (Code == Z_MEM_ERROR)
        throw EOutOfMemory();
    if (Code < 0)
        throw EZCompressionError(ZErrorText(Code));
    return Code;
}

int DCheck(int Code)
{
    if (Code == Z_MEM_ERROR)
        throw EOutOfMemory();
    if (Code < 0)
        throw EZDecompressionError(ZErrorText(Code));
    return Code;
}

TZAllocationLimit::TZAllocationLimit(int64_t Allowed)
{
    // A negative count would mean no limit, so it is taken as 0.
    AllocationsLeft = Allowed < 0 ? 0 : Allowed;
}

TZAllocationLimit::~TZAllocationLimit()
{
    // Goes back to no limit, not to an earlier count, which is why scopes cannot nest.
    AllocationsLeft = -1;
}

void ZInitRecord(z_stream& Z)
{
    std::memset(&Z, 0, sizeof Z);
    Z.zalloc = ZAlloc;
    Z.zfree = ZFree;
    Z.opaque = Z_NULL;
}

int ZInflateStep(z_stream& Z)
{
    const int Result = DCheck(inflate(&Z, Z_NO_FLUSH));
    // DCheck raises for negative codes only, and Z_NEED_DICT is positive.
    if (Result == Z_NEED_DICT)
        throw EZDecompressionError(ZErrorText(Z_NEED_DICT));
    return Result;
}
