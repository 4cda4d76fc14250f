#include "core/params/lzw_slots.h"

// Empty until the I/O module's start-up installs the coders.
TTiffLzwDecompressProc DefTiffLzwDecompress = nullptr;
TTiffLzwCompressProc DefTiffLzwCompress = nullptr;
TGifLzwDecompressProc DefGifLzwDecompress = nullptr;
TGifLzwCompressProc DefGifLzwCompress = nullptr;
TGifLzwRowDecoder DefGifLzwRowDecoder;
