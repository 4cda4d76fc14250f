/*
 * Encodes a binary stream as Base64 text with line breaks. WriteStreamBase64 gathers input into
 * groups of three bytes and passes each to Base64EncodeGroup, which yields four characters.
 */
#include "core/util/base64.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system/streams.h"

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void Base64EncodeGroup(const uint8_t* In, char* Out, int32_t Len)
{
    // Missing bytes count as zero bits and their characters become '='. The single byte 0x4D gives
    // indexes 19 and 16, hence "TQ==".
    const int32_t len = std::clamp<int32_t>(Len, 1, 3);
    uint8_t b[3] = {0, 0, 0};
    std::memcpy(b, In, size_t(len));
    Out[0] = Alphabet[b[0] >> 2];
    Out[1] = Alphabet[((b[0] & 0x03) << 4) | (b[1] >> 4)];
    Out[2] = len < 2 ? '=' : Alphabet[((b[1] & 0x0F) << 2) | (b[2] >> 6)];
    Out[3] = len < 3 ? '=' : Alphabet[b[2] & 0x3F];
}

void WriteStreamBase64(TStream& Stream, std::ostream& TextFile, int32_t LineLength)
{
    // Kept fractional, so a length of 10 gives 2.5 and the line breaks after three groups, 12
    // characters. Zero or less puts each group on its own line.
    const double groupsPerLine = LineLength / 4.0;
    // Read in whole groups; a short read keeps its remainder for the next
    // round, so every byte is encoded exactly once and only the last group
    // may be short.
    std::vector<uint8_t> buffer(3 * 4096);
    size_t pending = 0;
    int32_t groupsInLine = 0;
    bool atEnd = false;
    while (!atEnd || pending > 0) {
        if (!atEnd && pending < 3) {
            const int64_t got = Stream.Read(buffer.data() + pending, int64_t(buffer.size() - pending));
            if (got <= 0)
                atEnd = true;
            else
                pending += size_t(got);
            continue;
        }
        size_t pos = 0;
        // Before the end only full groups are taken, since padding may appear only in the last
        // one.
        while (pending - pos >= 3 || (atEnd && pos < pending)) {
            char out[4];
            const int32_t len = int32_t(std::min<size_t>(3, pending - pos));
            Base64EncodeGroup(buffer.data() + pos, out, len);
            TextFile.write(out, 4);
            pos += size_t(len);
            if (++groupsInLine >= groupsPerLine) {
                TextFile.put('\n');
                groupsInLine = 0;
            }
        }
        // Moves the zero to two leftover bytes to the front, where the next read appends to them.
        std::memmove(buffer.data(), buffer.data() + pos, pending - pos);
        pending -= pos;
    }
    if (groupsInLine > 0)
        TextFile.put('\n');
}
