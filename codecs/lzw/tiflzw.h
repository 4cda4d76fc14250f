#pragma once

// LZW of TIFF compression 5 (the TIFF 6.0 variant: codes packed most
// significant bit first, Clear 256, end of information 257, code widths 9 to
// 12 bits, each width change one code early). Callers reach the coders
// through the procedure slots of io/lzw_slots.h, which the I/O start-up fills
// with TiffLzwDecode and TiffLzwEncode. Both work incrementally: the data come
// in pieces (one row at a time) and the caller keeps an opaque State between
// calls.

#include <cstdint>

#include "core/params/lzw_slots.h"

class TStream;

// Decodes the next OutSize bytes of the LZW data at Data (DataSize bytes).
// - State nullptr: creates a decoder over the DataSize bytes at Data (with
//   this OutSize and FillOrder; FillOrder 2 = the bits of every byte are
//   reversed), stores it in State and decodes the first OutSize bytes.
// - State set and Data not nullptr: decodes the next OutSize bytes of the
//   data the decoder was created with (the arguments are not looked at).
// - Data nullptr: frees the decoder and returns nullptr; the caller then
//   forgets State.
// Returns a pointer to OutSize bytes inside the decoder, valid until the next
// call, or nullptr when the data are bad (the caller fails the strip). Data
// that end early (end of information, a code not yet defined, or no bytes
// left for a whole code) leave the rest of the buffer as it was. Nothing at or
// past Data + DataSize is ever read.
uint8_t* TiffLzwDecode(const uint8_t* Data, int64_t DataSize, int32_t OutSize, void*& State, int32_t FillOrder);

// Whether a call of TiffLzwDecode on State (a decoder it made) has ended
// before its OutSize bytes since the decoder was made: the data ended early.
bool TiffLzwEndedEarly(const void* State);

// Encodes Size bytes at Data into Stream.
// - State nullptr: creates the encoder, writes Clear and encodes the bytes.
// - State set and Data not nullptr: encodes them as a continuation of the
//   same code stream.
// - Data nullptr: writes the pending code and end of information, flushes
//   everything to Stream and frees the encoder (the caller then forgets State).
// Output reaches Stream in blocks of up to 254 bytes; write errors are not
// reported.
void TiffLzwEncode(uint8_t* Data, int32_t Size, TStream* Stream, void*& State);
