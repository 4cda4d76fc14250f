/*
 * Recognises an XMP payload by its identifier, copies the packet after the first zero byte into
 * XmpInfo, and builds the reverse.
 */
#include "core/metadata/iexmp.h"

#include <cstring>

#include "core/params/ioparams.h"

const uint8_t* FindXmpPacket(const void* Data, int64_t Length)
{
    // The identifier up to its version number, so that later versions of
    // the namespace are recognised too.
    constexpr size_t Stem = 24;
    // The length test comes first so that memcmp has its 24 bytes to read.
    if (!Data || Length < 30 || std::memcmp(Data, IEXmpNamespace, Stem) != 0)
        return nullptr;
    const uint8_t* P = static_cast<const uint8_t*>(Data);
    const void* Zero = std::memchr(P, 0, size_t(Length));
    if (!Zero)
        return nullptr;
    // With the zero in the last byte this points one past the payload, and LoadXmpBlock stores an
    // empty packet and returns true.
    return static_cast<const uint8_t*>(Zero) + 1;
}

bool LoadXmpBlock(const void* Data, int64_t Length, TIOParamsVals& Params)
{
    const uint8_t* Packet = FindXmpPacket(Data, Length);
    if (!Packet)
        return false;
    const uint8_t* End = static_cast<const uint8_t*>(Data) + Length;
    Params.XmpInfo.assign(reinterpret_cast<const char*>(Packet), size_t(End - Packet));
    return true;
}

std::vector<uint8_t> BuildXmpBlock(const TIOParamsVals& Params)
{
    // The 29 bytes include the literal's own terminating zero, which separates identifier and
    // packet.
    std::vector<uint8_t> Block(IEXmpNamespace, IEXmpNamespace + IEXmpHeaderSize);
    Block.insert(Block.end(), Params.XmpInfo.begin(), Params.XmpInfo.end());
    return Block;
}
