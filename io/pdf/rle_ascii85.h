#pragma once

// The run-length and ASCII85 encoders shared by the PDF and PostScript
// writers, and the CR LF line writer of the PostScript writer. The encoders
// write into buffers the caller sizes with the bound functions below; they
// allocate nothing.

#include <cstdint>
#include <string>

class TStream;

// Writes Text followed by CR LF. A short write raises EWriteError.
void PsWriteLine(TStream* Stream, const std::string& Text);

// Room PackBitsEncode needs for Length input bytes (the closing byte included).
int64_t PackBitsEncodeBound(int64_t Length);
// PackBits run-length coding of Length bytes (runs of 2 to 128 equal bytes,
// literals of up to 128 bytes), then the end-of-data byte 128. Returns the
// bytes written to Dest.
int64_t PackBitsEncode(const uint8_t* Source, int64_t Length, uint8_t* Dest);

// Encodes one group of 1 to 4 bytes (missing bytes count as 0): "z" for four
// zero bytes, else the first Count + 1 base-85 digits plus '!'. Advances
// Source by Count and Dest by what was written; returns the characters
// written. Count 0 writes nothing.
int32_t Ascii85Group(const uint8_t*& Source, int32_t Count, char*& Dest);

// Room Ascii85Encode needs for Length input bytes.
int64_t Ascii85EncodeBound(int64_t Length);
// ASCII85 of Length bytes: groups of 4, a CR LF after the group that brings
// the line to 75 characters or more, then "~>" CR LF. Advances Source and
// Dest; returns every character written; DataCount grows by the group
// characters alone. An empty input gives only the end marker and CR LF.
int64_t Ascii85Encode(const uint8_t*& Source, int64_t Length, char*& Dest, int64_t& DataCount);
