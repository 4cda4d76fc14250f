#pragma once

// The bounds the PNG reader holds a file to before it trusts its header.

#include <cstdint>

#include <png.h>

// Largest width and height accepted (the library refuses larger headers).
// Far beyond any real picture, yet small enough that one row of the widest
// stays a sane allocation.
constexpr png_uint_32 PngMaxSide = 1u << 24;

// Ancillary chunks: at most this many are kept, none larger than this
// (texts, profiles and unknown chunks are read whole into memory).
constexpr png_uint_32 PngMaxAncillaryChunks = 1000;
constexpr png_alloc_size_t PngMaxChunkBytes = 8u << 20;

// Bytes of image data the library asks the stream for at a time. A file
// cut short loses the rows whose data lay in the last request, so the
// request is kept small; the library's own default is 8 KB.
constexpr size_t PngImageDataReadBytes = 1024;

// Deflate's largest ratio of inflated to deflated bytes, and the bytes of
// slack a zlib stream's header and ending may add.
constexpr int64_t PngMaxInflateRatio = 1032;
constexpr int64_t PngInflateSlackBytes = 1024;

// Installs the limits above on a read structure. Call inside a guarded
// call.
inline void PngSetReadLimits(png_structp Png)
{
    png_set_user_limits(Png, PngMaxSide, PngMaxSide);
    png_set_chunk_cache_max(Png, PngMaxAncillaryChunks);
    png_set_chunk_malloc_max(Png, PngMaxChunkBytes);
    png_set_compression_buffer_size(Png, PngImageDataReadBytes);
}
