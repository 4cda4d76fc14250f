#pragma once

// LZW of GIF image data: codes packed least significant bit first, a clear
// code of 2 to the power of the minimum code size, the end code right after
// it, code widths from the minimum size + 1 up to 12 bits, each width change
// when the next free code passes the largest code of the width. The data
// travel in sub-blocks (a length byte and that many bytes, ended by a 0).
// Both coders work on an index buffer of Width x Height bytes, rows from the
// top, in the picture's scan order: plain, or GIF's four interlace passes
// (rows 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ..., then 1, 3 ...). The
// decoder also hands its rows over one at a time, in that order, so that a
// reader of a huge frame holds one row of indices rather than the frame's.
//
// Callers reach the coders through the procedure slots of
// core/params/lzw_slots.h, which the I/O start-up fills with GifLzwDecode
// and GifLzwEncode.

#include <cstdint>

#include "core/params/lzw_slots.h"

class TStream;

// Decodes the frame data at the stream position (the minimum-code-size byte,
// then the sub-blocks) into Pixels.
// - A minimum code size outside 2..9 decodes nothing and puts the position
//   back where the call began.
// - Otherwise the sub-blocks are gathered up to the 0 length or the end of
//   the stream, and the position stays after them. Codes are decoded until
//   the end code, the end of the data, or the last pixel; bytes for rows
//   past Height are dropped.
// - A code beyond the next free one (data no encoder makes) ends the call
//   with the position put back where it began: the caller sees that the data
//   were bad. The pixels decoded so far stay in Pixels.
// A full table (4096 codes) stays frozen until the next clear code, as GIF
// allows. Pixels never decoded keep their value. Nothing outside the
// Width x Height bytes of Pixels is written.
void GifLzwDecode(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Pixels);

// The same decoding into the rows Target gives, one at a time in scan order:
// every row of the frame is started and done once, those the data never
// reach too (left as the target gave them), unless the target's RowDone
// stops the decoding. The stream's position ends as GifLzwDecode leaves it.
void GifLzwDecodeRows(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, TGifLzwRowTarget& Target);

// Writes the minimum code size byte (BitsPerPixel held to 2..8), the data in
// sub-blocks of 254 bytes (the last one shorter) and the 0 terminator. An
// index that does not fit the code size is written as the largest that does.
// Short writes are not reported here (the caller watches its stream).
void GifLzwEncode(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Pixels,
                  int32_t BitsPerPixel);

// The row that follows Row in GIF's scan order for a picture of Height
// rows; Pass (0 plain, 1 to 4 interlace passes) advances with it. Height or
// more when the order is exhausted.
int32_t GifNextRow(int32_t Row, int32_t& Pass, int32_t Height);
