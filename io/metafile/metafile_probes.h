#pragma once

// Recognising Windows metafiles by their first bytes: enhanced
// metafiles (EMF, file type 10) and Windows metafiles (WMF, file type 9),
// also behind the 22-byte placeable header. Drawing a metafile is the
// metafile loader's work, which the library does not have
// yet; the probes only let detection name the format.

class TStream;

// True when the first 32-bit value is 1 (the header record) and the 32-bit
// value at byte 40 is the signature " EMF" (0x464D4520). Only bytes that
// were read are compared: a stream shorter than 44 bytes is no EMF. The
// position is restored.
bool EmfIsFormat(TStream* Stream);

// True when the metafile header (at the start, or 22 bytes further when
// the first 32-bit value is the placeable key 0x9AC6CDD7) has type 1,
// header size 9 words and a parameter count of 0 at byte 16; all 18 header
// bytes must have been read. The position is restored.
bool WmfIsFormat(TStream* Stream);
