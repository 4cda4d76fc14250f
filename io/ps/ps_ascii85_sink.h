#pragma once

// A stream that turns what is written to it into ASCII85 text on another
// stream, as it comes: the page coders write their binary data here and the
// document receives the text, with no page held whole in memory. The text
// is byte for byte what Ascii85Encode makes of all the data at once: groups
// of four bytes, a CR LF after the group that brings a line to 75
// characters or more, and at Finish the last short group, "~>" and CR LF.

#include <cstdint>
#include <vector>

#include "platform/system/streams.h"

class TPsAscii85Sink : public TStream {
public:
    explicit TPsAscii85Sink(TStream* Target);

    // Nothing can be read back.
    int64_t Read(void* Buffer, int64_t Count) override;
    // Takes all Count bytes; the text goes to the target in large writes
    // (a short write there raises EWriteError).
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Answers the number of bytes taken so far; any other seek raises
    // EStreamError.
    int64_t Seek(int64_t Offset, int Origin) override;

    // Codes the bytes of a last short group, writes the end marker and hands
    // the text still gathered to the target. Call once, at the end.
    void Finish();
    // Characters written to the target, line ends and end marker included
    // (after Finish: all of them).
    int64_t TextSize() const { return FText; }

private:
    void Emit(const char* Text, int32_t Count);
    void FlushText();

    TStream* FTarget;
    uint8_t FGroup[4] = {};
    int32_t FGroupCount = 0;
    int32_t FLine = 0;
    int64_t FTaken = 0;
    int64_t FText = 0;
    std::vector<char> FOut;
};
