#pragma once

// A PNG file in memory for libpng's client I/O, so that the peer side of
// the PNG benchmarks reads and writes without touching the disk, as ours
// does.

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

struct TMemoryPng {
    const std::vector<uint8_t>* In = nullptr;  // the file read
    size_t At = 0;
    std::vector<uint8_t> Out;  // the file written
};

namespace libpng_memory {

inline void Read(png_structp Png, png_bytep Data, size_t Length)
{
    auto* M = static_cast<TMemoryPng*>(png_get_io_ptr(Png));
    if (Length > M->In->size() - M->At)
        png_error(Png, "short");
    std::memcpy(Data, M->In->data() + M->At, Length);
    M->At += Length;
}

inline void Write(png_structp Png, png_bytep Data, size_t Length)
{
    auto* M = static_cast<TMemoryPng*>(png_get_io_ptr(Png));
    M->Out.insert(M->Out.end(), Data, Data + Length);
}

inline void NoFlush(png_structp) {}

}  // namespace libpng_memory

}  // namespace bench
