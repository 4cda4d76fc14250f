#pragma once

// The machine's commit accounting. In strict-overcommit mode
// (vm.overcommit_memory = 2) the system refuses an allocation once what
// every process has committed would pass its commit limit, whatever this
// process's own limits allow: memory refused there is the machine's want,
// not a fault of the work asking for it, as under an address-space limit.
//
// Read without the heap (it is asked for just after an allocation was
// refused) from the proc tree under Root ("" for the real one), so that
// tests can point it at a tree of their own holding
// proc/sys/vm/overcommit_memory and proc/meminfo.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace commit_room_detail {

// Up to Size - 1 bytes of the file Root + Name into Text, ended by a zero;
// false when it cannot be read.
inline bool ReadSmallFile(const char* Root, const char* Name, char* Text, size_t Size)
{
    char Path[4096];
    const int Length = std::snprintf(Path, sizeof Path, "%s%s", Root != nullptr ? Root : "", Name);
    if (Length <= 0 || size_t(Length) >= sizeof Path)
        return false;
    const int Fd = open(Path, O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    size_t Got = 0;
    for (ssize_t Read; Got < Size - 1 && (Read = read(Fd, Text + Got, Size - 1 - Got)) != 0;) {
        if (Read < 0 && errno == EINTR)
            continue;
        if (Read < 0)
            break;
        Got += size_t(Read);
    }
    close(Fd);
    Text[Got] = 0;
    return Got > 0;
}

// The figure of a meminfo line ("CommitLimit:  123 kB") in bytes; -1 when
// the text has none.
inline int64_t MeminfoBytes(const char* Text, const char* Name)
{
    const size_t Length = std::strlen(Name);
    for (const char* Line = Text; *Line != 0;) {
        if (std::strncmp(Line, Name, Length) == 0 && Line[Length] == ':')
            return int64_t(std::strtoll(Line + Length + 1, nullptr, 10)) * 1024;
        const char* End = std::strchr(Line, '\n');
        if (End == nullptr)
            break;
        Line = End + 1;
    }
    return -1;
}

}  // namespace commit_room_detail

// Whether the system is in strict-overcommit mode; false when that cannot
// be read.
inline bool StrictOvercommit(const char* Root = "")
{
    char Text[32];
    return commit_room_detail::ReadSmallFile(Root, "/proc/sys/vm/overcommit_memory", Text, sizeof Text) &&
           std::strtol(Text, nullptr, 10) == 2;
}

// What the system may still commit before it refuses memory: in
// strict-overcommit mode its commit limit less what is committed (0 when
// that is passed already); INT64_MAX in any other mode, or when the
// figures cannot be read.
inline int64_t CommitRoom(const char* Root = "")
{
    if (!StrictOvercommit(Root))
        return INT64_MAX;
    char Text[8192];
    if (!commit_room_detail::ReadSmallFile(Root, "/proc/meminfo", Text, sizeof Text))
        return INT64_MAX;
    const int64_t Limit = commit_room_detail::MeminfoBytes(Text, "CommitLimit");
    const int64_t Committed = commit_room_detail::MeminfoBytes(Text, "Committed_AS");
    if (Limit < 0 || Committed < 0)
        return INT64_MAX;
    return Limit > Committed ? Limit - Committed : 0;
}
