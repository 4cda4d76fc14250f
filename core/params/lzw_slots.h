#pragma once

// Procedure slots of the LZW codecs. The TIFF and GIF codecs never call an
// LZW coder by name: they call whatever procedure the image parameters hold,
// and every new parameter object copies these four library-wide slots. The
// I/O module's start-up installs the library's own coders here; a slot that
// stays empty makes that compression unreadable or unwritable.

#include <cstdint>

class TStream;

// Decodes the next OutSize bytes of the TIFF LZW data at Data (the strip's
// DataSize bytes, never read beyond); the caller keeps State between calls
// and ends with the finishing call.
using TTiffLzwDecompressProc = uint8_t* (*)(const uint8_t* Data, int64_t DataSize, int32_t OutSize, void*& State,
                                            int32_t FillOrder);
// Encodes Size bytes at Data into Stream; a call with (nullptr, 0, Stream,
// State) ends the data.
using TTiffLzwCompressProc = void (*)(uint8_t* Data, int32_t Size, TStream* Stream, void*& State);

// Decodes one GIF frame from Stream into Width x Height palette indices.
using TGifLzwDecompressProc = void (*)(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced,
                                       uint8_t* Pixels);
// Encodes Width x Height palette indices of BitsPerPixel bits into Stream.
using TGifLzwCompressProc = void (*)(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced,
                                     uint8_t* Pixels, int32_t BitsPerPixel);

extern TTiffLzwDecompressProc DefTiffLzwDecompress;
extern TTiffLzwCompressProc DefTiffLzwCompress;
extern TGifLzwDecompressProc DefGifLzwDecompress;
extern TGifLzwCompressProc DefGifLzwCompress;
