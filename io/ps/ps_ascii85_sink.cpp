/*
 * Codes binary data into ASCII85 text as it arrives. Write gathers groups of four bytes, Emit
 * breaks their text into lines in FOut, and FlushText passes it to the target. FGroup and FLine
 * carry over between writes, so the way the data are split does not change the text. Finish must
 * follow the last write, or what is still held never reaches the target.
 */
#include "io/ps/ps_ascii85_sink.h"

#include "io/pdf/rle_ascii85.h"
#include "platform/system/exceptions.h"

namespace {
// Must equal Ascii85LineLength in rle_ascii85.cpp for the text to match Ascii85Encode.
constexpr int32_t LineLength = 75;
constexpr size_t TextBuffer = size_t(1) << 16;
}  // namespace

TPsAscii85Sink::TPsAscii85Sink(TStream* Target) : FTarget(Target) { FOut.reserve(TextBuffer); }

int64_t TPsAscii85Sink::Read(void*, int64_t) { return 0; }

void TPsAscii85Sink::Emit(const char* Text, int32_t Count)
{
    FOut.insert(FOut.end(), Text, Text + Count);
    FLine += Count;
    if (FLine >= LineLength) {
        FOut.push_back('\r');
        FOut.push_back('\n');
        FLine = 0;
    }
    // One call adds at most 5 + 2 characters, so flushing 16 short of the reserve keeps FOut from
    // outgrowing it.
    if (FOut.size() >= TextBuffer - 16)
        FlushText();
}

void TPsAscii85Sink::FlushText()
{
    if (FOut.empty())
        return;
    FTarget->WriteBuffer(FOut.data(), int64_t(FOut.size()));
    FText += int64_t(FOut.size());
    FOut.clear();
}

int64_t TPsAscii85Sink::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    const auto* In = static_cast<const uint8_t*>(Buffer);
    const uint8_t* const End = In + Count;
    char Text[5];
    // A group begun by the last write is completed first.
    while (FGroupCount > 0 && FGroupCount < 4 && In < End)
        FGroup[FGroupCount++] = *In++;
    if (FGroupCount == 4) {
        const uint8_t* Source = FGroup;
        char* Dest = Text;
        Emit(Text, Ascii85Group(Source, 4, Dest));
        FGroupCount = 0;
    }
    while (End - In >= 4) {
        char* Dest = Text;
        Emit(Text, Ascii85Group(In, 4, Dest));
    }
    // At most three bytes are left, and FGroup is empty if there are any. With 3 bytes held, a
    // write of 6 completes one group, codes another and holds 1.
    while (In < End)
        FGroup[FGroupCount++] = *In++;
    FTaken += Count;
    return Count;
}

int64_t TPsAscii85Sink::Seek(int64_t Offset, int Origin)
{
    if ((Origin == soFromCurrent && Offset == 0) || (Origin == soFromBeginning && Offset == FTaken))
        return FTaken;
    throw EStreamError("ASCII85 text can only be written forward");
}

void TPsAscii85Sink::Finish()
{
    // A short group of n bytes gives n + 1 characters and is never shortened to z: a single zero
    // byte becomes "!!".
    if (FGroupCount > 0) {
        char Text[5];
        const uint8_t* Source = FGroup;
        char* Dest = Text;
        Emit(Text, Ascii85Group(Source, FGroupCount, Dest));
        FGroupCount = 0;
    }
    FOut.insert(FOut.end(), {'~', '>', '\r', '\n'});
    FLine = 0;
    FlushText();
}
