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

// Where a GIF decoder that works row by row puts the indices: one row at a
// time, in the frame's scan order, so that its reader need not hold the
// whole frame's indices at once.
class TGifLzwRowTarget {
public:
    virtual ~TGifLzwRowTarget() = default;
    // The Width bytes that receive row Row's indices; the decoder writes
    // there only what the data give.
    virtual uint8_t* RowStart(int32_t Row) = 0;
    // Row Row is done (also the rows the data never reach). False stops the
    // decoding at once.
    virtual bool RowDone(int32_t Row) = 0;
};
// Decodes one GIF frame from Stream as the whole-frame procedure does, the
// rows handed to Target: every row of the frame once, in scan order.
using TGifLzwDecompressRowsProc = void (*)(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced,
                                           TGifLzwRowTarget& Target);
// A whole-frame decoder together with its row-by-row form: a reader whose
// slot holds Whole may call Rows instead. A slot holding any other
// procedure (a caller's own) is called as it is, with a whole frame.
struct TGifLzwRowDecoder {
    TGifLzwDecompressProc Whole = nullptr;
    TGifLzwDecompressRowsProc Rows = nullptr;
};

extern TTiffLzwDecompressProc DefTiffLzwDecompress;
extern TTiffLzwCompressProc DefTiffLzwCompress;
extern TGifLzwDecompressProc DefGifLzwDecompress;
extern TGifLzwCompressProc DefGifLzwCompress;
extern TGifLzwRowDecoder DefGifLzwRowDecoder;
