/*
 * Frames data whose length is known only after it is written. BeginStreamHeader reserves the
 * space, the caller writes the picture, and CompleteStreamHeader uses the returned position to go
 * back and fill in the header. ReadStreamHeader decodes the same layout.
 */
#include "core/params/stream_header.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/streams/iestreams.h"
#include "platform/system/streams.h"

int64_t BeginStreamHeader(TStream* Stream, bool& Failed)
{
    const int64_t Position = Stream->GetPosition();
    const uint8_t Placeholder[IEStreamHeaderSize] = {};
    StreamWriteFlagged(Stream, Failed, Placeholder, IEStreamHeaderSize);
    return Position;
}

void CompleteStreamHeader(TStream* Stream, int64_t HeaderPosition, const char* Tag, bool& Failed)
{
    const int64_t End = Stream->GetPosition();
    // Negative when the stream stands before the end of the placeholder, as after a short write.
    const int64_t Length = End - HeaderPosition - IEStreamHeaderSize;
    if (Length < 0 || Length > std::numeric_limits<int32_t>::max()) {
        Failed = true;
        return;
    }
    uint8_t Header[IEStreamHeaderSize] = {};
    std::memcpy(Header, Tag, std::min<size_t>(std::strlen(Tag), 4));
    // Shifting makes the byte order independent of the machine: 300 is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        Header[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(Length) >> (8 * i));
    Stream->SetPosition(HeaderPosition);
    StreamWriteFlagged(Stream, Failed, Header, IEStreamHeaderSize);
    Stream->SetPosition(End);
}

bool ReadStreamHeader(TStream* Stream, std::string& Tag, int32_t& Length)
{
    uint8_t Header[IEStreamHeaderSize];
    if (Stream->Read(Header, IEStreamHeaderSize) != IEStreamHeaderSize)
        return false;
    // Without a zero byte the tag is all five bytes, so the search never reaches the length.
    const auto* TagEnd = static_cast<const uint8_t*>(std::memchr(Header, 0, 5));
    Tag.assign(reinterpret_cast<const char*>(Header), TagEnd ? size_t(TagEnd - Header) : 5);
    uint32_t Value = 0;
    for (int i = 0; i < 4; ++i)
        Value |= uint32_t(Header[8 + i]) << (8 * i);
    Length = static_cast<int32_t>(Value);
    return true;
}
