#pragma once

// Base64 output (standard alphabet, '=' padding).

#include <cstdint>
#include <ostream>

class TStream;

// Encodes Len (1 to 3) bytes of In into the 4 characters at Out; In's bytes
// beyond Len count as 0 and are not read. A Len outside 1 .. 3 is taken as
// the nearest of them.
void Base64EncodeGroup(const uint8_t* In, char* Out, int32_t Len);

// Encodes Stream from its position to its end and writes the text to
// TextFile in lines of LineLength / 4 groups (76 gives 19 groups, 10 gives
// 3), each line ended by '\n'; no empty line is written.
void WriteStreamBase64(TStream& Stream, std::ostream& TextFile, int32_t LineLength);
