#pragma once

// A TIFF file in memory for libtiff's client I/O, so that the peer side of
// the TIFF benchmarks reads and writes without touching the disk, as ours
// does.

#ifdef QUIRE_HAVE_LIBTIFF

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

struct TMemoryTiff {
    std::vector<uint8_t> Bytes;
    uint64_t Position = 0;
    uint64_t End = 0;  // the file's length (Bytes may hold more)
};

namespace libtiff_memory {

inline tmsize_t Read(thandle_t H, void* Buffer, tmsize_t Size)
{
    auto* M = static_cast<TMemoryTiff*>(H);
    const uint64_t N = std::min<uint64_t>(uint64_t(Size), M->End > M->Position ? M->End - M->Position : 0);
    std::memcpy(Buffer, M->Bytes.data() + M->Position, N);
    M->Position += N;
    return tmsize_t(N);
}

inline tmsize_t Write(thandle_t H, void* Buffer, tmsize_t Size)
{
    auto* M = static_cast<TMemoryTiff*>(H);
    if (M->Position + uint64_t(Size) > M->Bytes.size())
        M->Bytes.resize(M->Position + uint64_t(Size));
    std::memcpy(M->Bytes.data() + M->Position, Buffer, size_t(Size));
    M->Position += uint64_t(Size);
    M->End = std::max(M->End, M->Position);
    return Size;
}

inline toff_t Seek(thandle_t H, toff_t Offset, int Whence)
{
    auto* M = static_cast<TMemoryTiff*>(H);
    const uint64_t Base = Whence == SEEK_SET ? 0 : Whence == SEEK_CUR ? M->Position : M->End;
    M->Position = Base + Offset;
    return M->Position;
}

inline int Close(thandle_t)
{
    return 0;
}

inline toff_t Size(thandle_t H)
{
    return static_cast<TMemoryTiff*>(H)->End;
}

inline int Map(thandle_t, void**, toff_t*)
{
    return 0;
}

inline void Unmap(thandle_t, void*, toff_t) {}

}  // namespace libtiff_memory

// Opens M with libtiff: "r" reads the whole of Bytes, "w" starts an empty
// file (the buffer is kept for reuse).
inline TIFF* OpenMemoryTiff(TMemoryTiff& M, const char* Mode)
{
    M.Position = 0;
    M.End = Mode[0] == 'r' ? M.Bytes.size() : 0;
    using namespace libtiff_memory;
    return TIFFClientOpen("memory", Mode, &M, Read, Write, Seek, Close, Size, Map, Unmap);
}

}  // namespace bench

#endif
