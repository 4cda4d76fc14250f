#pragma once

// A memory stream that takes only the first Room bytes written to it and
// refuses the rest, like a full disk: what the writers' failure tests write
// into.

#include <algorithm>
#include <cstdint>

#include "platform/system/streams.h"

class TFullStream : public TMemoryStream {
public:
    explicit TFullStream(int64_t Room) : FRoom(Room) {}
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        const int64_t Take = std::max<int64_t>(0, std::min(Count, FRoom - GetPosition()));
        return Take > 0 ? TMemoryStream::Write(Buffer, Take) : 0;
    }

private:
    int64_t FRoom;
};
