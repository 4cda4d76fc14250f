#pragma once

// Bi-level fax codecs: ITU-T T.4 (Group 3, one- and two-dimensional) and T.6
// (Group 4). Everything works one row at a time; the caller drives the loop
// over rows and keeps the state between rows.
//
// Pixel rows: pixel x lies in byte x / 8 under the mask 0x80 >> (x % 8).
// - Decoded rows are ceil(Width / 8) bytes with 1 = white, 0 = black.
// - Rows given to the encoders use 1 = black, 0 = white. The encoders read
//   ceil(Width / 8) bytes of a row and no more; bits past Width in its last
//   byte are ignored.
//
// FillOrder of the coded bytes: the decoders read most significant bit first
// when FillOrder is 1 and least significant bit first otherwise; the encoders
// write least significant bit first when FillOrder is 2 and most significant
// bit first otherwise.
//
// Bit positions are 64-bit: a strip may hold more than 2^31 bits.

#include <array>
#include <cstdint>
#include <vector>

class TStream;

// One code of the run tables: Length bits (1 to 32), right-aligned in Code.
// Value: the run length for terminating (entries 0-63) and make-up codes
// (64-103); -3 for an end of line (104, and 108-127 with 1 to 20 leading fill
// bits); -1 for the invalid codes 105-107 (eight to ten 0 bits and a 1),
// which the decoders skip.
struct TCcittRunCode {
    int32_t Length;
    uint32_t Code;
    int32_t Value;
};
// [0] white, [1] black. Each table is a complete prefix code for every bit
// string of up to 32 bits except 32 zero bits.
extern const std::array<std::array<TCcittRunCode, 128>, 2> CcittRunCodes;

// The thirteen two-dimensional mode codes, in this order: 0 twelve 0 bits,
// 1 pass, 2 horizontal, 3 VL3, 4 VL2, 5 VL1, 6 V0, 7 VR1, 8 VR2, 9 VR3,
// 10 two-dimensional extension into uncompressed mode, 11 one-dimensional
// extension into uncompressed mode, 12 end of line. For the vertical modes
// the offset of a1 from b1 is index - 6.
struct TCcittModeCode {
    int32_t Length;
    uint32_t Code;
};
extern const std::array<TCcittModeCode, 13> CcittModeCodes;

// Library start-up and shut-down steps. The decoders' lookup tables are
// built at compile time, so the decoders work at any time; these steps
// remain for the start-up list and do nothing else.
void CcittBuildTrees();
void CcittFreeTrees();

// ---- Decoders -------------------------------------------------------------
// None of them raises: bad or truncated data give a row that is partly
// white. Bits beyond DataSize bytes read as 0; nothing outside Data, Dest or
// RefLine is ever touched. Dest and RefLine are ceil(Width / 8) bytes.
// Bad: optional; set (never cleared) when the row is not one the codes
// describe: a bit string that is no code of its place, uncompressed mode
// (not decoded), or runs that do not end exactly at the row's width (an end
// of line or the end of the data before it, runs past it).

// One one-dimensional row (Group 3 1D, modified Huffman) from bit BitPos.
// An end of line before the row's first code is skipped (with any fill bits
// before it); a later one ends the row. Returns the bit position after the
// row.
int64_t CcittDecodeRow1D(uint8_t* Dest, const uint8_t* Data, int64_t DataSize, int32_t Width, int64_t BitPos,
                         int32_t FillOrder, bool* Bad = nullptr);

// One modified Huffman row (TIFF compression 2) from the start of Data.
// Returns the bytes it used (rows start on byte boundaries).
int64_t CcittDecodeRowMH(uint8_t* Dest, const uint8_t* Data, int64_t DataSize, int32_t Width, int32_t FillOrder,
                         bool* Bad = nullptr);

// One two-dimensional row against RefLine (all 0xFF before a strip's first
// row), which then receives the decoded row. G3Rows: Group 3 rows, each
// beginning with an end of line and a tag bit (1 = the row is coded
// one-dimensionally), fill bits allowed before an end of line. Returns the
// bit position after the row.
// Changes: optional; the changes of RefLine kept from the row that wrote it,
// so that the next row need not find them in RefLine's bits. Reset it (or
// give a new one) whenever RefLine is set by anything but this decoder.
struct TCcittRowChanges;
int64_t CcittDecode2D(uint8_t* Dest, const uint8_t* Data, int64_t DataSize, int32_t Width, uint8_t* RefLine,
                      int64_t BitPos, int32_t FillOrder, bool G3Rows, TCcittRowChanges* Changes = nullptr,
                      bool* Bad = nullptr);

// The pixel positions where a decoded row changes colour, carried from one
// call of CcittDecode2D to the next.
struct TCcittRowChanges {
    std::vector<int32_t> Reference;  // RefLine's changes, then three closing entries
    std::vector<int32_t> Current;    // the row being decoded
    int64_t Count = 0;               // changes in Reference
    int32_t Width = -1;              // the width they were found for; -1: none kept
    void Reset() { Width = -1; }
};

// ---- Encoders -------------------------------------------------------------
// All append whole bytes to Stream and carry the unfinished last byte in
// PendingByte / PendingBits (0 to 7 bits used, 0 = none). Set PendingBits to
// 0 and RefLine to nullptr before the first row of an image or strip.
// RefLine belongs to the encoder between calls: only the finishing call
// frees it, so always make that call.
// Aborting: the caller's abort flag (may be nullptr), set when Stream accepts
// fewer bytes than written; coding goes on regardless.

// The one-dimensional codes of the row padded to a byte boundary; no end of
// line. (TIFF compression 2.)
void CcittEncodeRowMH(const uint8_t* Row, int32_t Width, TStream* Stream, bool* Aborting, int32_t FillOrder);

// The one-dimensional codes of the row; no end of line, no byte alignment.
void CcittEncodeG3Row1D(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                        int32_t& PendingBits, bool* Aborting, int32_t FillOrder);

// Group 3 two-dimensional: each row is an end of line and a tag bit followed
// by its codes; the first row (RefLine nullptr) is coded one-dimensionally
// (tag 1), the others two-dimensionally against the row before (tag 0).
// Finish with Row nullptr and Width 0: writes one end of line and frees
// RefLine; up to 7 bits of it can stay pending for the caller to write.
void CcittEncodeG3Row2D(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                        int32_t& PendingBits, uint8_t*& RefLine, bool* Aborting, int32_t FillOrder);

// Group 4: every row two-dimensional against the row before (an all-white
// row before the first). Finish with Row nullptr and Width 0: writes the end
// of facsimile block, pads to a byte boundary and frees RefLine; nothing
// stays pending.
void CcittEncodeG4Row(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte, int32_t& PendingBits,
                      uint8_t*& RefLine, bool* Aborting, int32_t FillOrder);
