#include "codecs/raw/raw_libraw_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// libjpeg's headers want the standard I/O types declared first.
#include <jpeglib.h>

#include "platform/system/exceptions.h"
#include "platform/system/streams.h"

TRawLibStream::TRawLibStream(TStream* Source) : FSource(Source)
{
    try {
        FBase = Source->GetPosition();
        FSize = Source->GetSize() - FBase;
        if (FSize < 0)
            FSize = 0;
    } catch (...) {
        NoteFailure();
        FSize = 0;
    }
}

void TRawLibStream::NoteFailure()
{
    FFailed = true;
    if (!FProgramFailure && IsProgramFailure(std::current_exception()))
        FProgramFailure = std::current_exception();
}

void TRawLibStream::RaiseProgramFailure()
{
    if (FProgramFailure)
        std::rethrow_exception(FProgramFailure);
}

int TRawLibStream::valid()
{
    return FSource != nullptr && !FFailed;
}

int TRawLibStream::read(void* Buffer, size_t Size, size_t Count)
{
    if (Size == 0 || Count == 0 || FFailed)
        return 0;
    const int64_t Left = FSize - tell();
    if (Left <= 0)
        return 0;
    // Only whole items are asked of the stream: a partial one would count
    // as nothing but still move the position.
    const uint64_t Items = std::min<uint64_t>(Count, uint64_t(Left) / Size);
    if (Items == 0)
        return 0;
    try {
        const int64_t Got = FSource->Read(Buffer, int64_t(Items * Size));
        return Got > 0 ? int(uint64_t(Got) / Size) : 0;
    } catch (...) {
        NoteFailure();
        return 0;
    }
}

int TRawLibStream::seek(INT64 Offset, int Whence)
{
    if (FFailed)
        return -1;
    int64_t Target;
    switch (Whence) {
    case SEEK_SET:
        Target = Offset;
        break;
    case SEEK_CUR:
        Target = tell() + Offset;
        break;
    case SEEK_END:
        Target = FSize + Offset;
        break;
    default:
        return -1;
    }
    // LibRaw's own streams clamp a seek past the end to the end; so do we,
    // so that the next read finds nothing rather than old data.
    if (Target < 0)
        return -1;
    if (Target > FSize)
        Target = FSize;
    try {
        FSource->SetPosition(FBase + Target);
        return 0;
    } catch (...) {
        NoteFailure();
        return -1;
    }
}

INT64 TRawLibStream::tell()
{
    if (FFailed)
        return FSize;
    try {
        return FSource->GetPosition() - FBase;
    } catch (...) {
        NoteFailure();
        return FSize;
    }
}

INT64 TRawLibStream::size()
{
    return FSize;
}

int TRawLibStream::get_char()
{
    uint8_t Byte;
    return read(&Byte, 1, 1) == 1 ? Byte : -1;
}

char* TRawLibStream::gets(char* Line, int Length)
{
    if (Line == nullptr || Length < 1)
        return nullptr;
    int Used = 0;
    while (Used < Length - 1) {
        const int C = get_char();
        if (C < 0)
            break;
        Line[Used++] = char(C);
        if (C == '\n')
            break;
    }
    Line[Used] = '\0';
    return Used > 0 ? Line : nullptr;
}

int TRawLibStream::scanf_one(const char* Format, void* Value)
{
    // A word: leading white space skipped, then up to the next white space
    // (which is left unread, as fscanf leaves it).
    std::string Word;
    int C = get_char();
    while (C == ' ' || C == '\t' || C == '\n' || C == '\r')
        C = get_char();
    while (C >= 0 && C != ' ' && C != '\t' && C != '\n' && C != '\r' && Word.size() < 64) {
        Word.push_back(char(C));
        C = get_char();
    }
    if (C >= 0)
        seek(-1, SEEK_CUR);
    if (Word.empty())
        return -1;
    return std::sscanf(Word.c_str(), Format, Value);
}

int TRawLibStream::eof()
{
    return tell() >= FSize;
}

void* TRawLibStream::make_jas_stream()
{
    return nullptr;
}

namespace {

// libjpeg's source manager over the stream, a buffer at a time. At the end
// of the data it hands libjpeg an end-of-image marker, as its own file
// source does, so a short picture ends rather than waits.
struct TRawJpegSource {
    jpeg_source_mgr Manager;
    TRawLibStream* Stream;
    JOCTET Buffer[16384];
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr Info)
{
    auto* Source = reinterpret_cast<TRawJpegSource*>(Info->src);
    int Got = Source->Stream->read(Source->Buffer, 1, sizeof Source->Buffer);
    if (Got <= 0) {
        Source->Buffer[0] = 0xFF;
        Source->Buffer[1] = JPEG_EOI;
        Got = 2;
    }
    Source->Manager.next_input_byte = Source->Buffer;
    Source->Manager.bytes_in_buffer = size_t(Got);
    return TRUE;
}

void SkipInputData(j_decompress_ptr Info, long Count)
{
    auto* Source = reinterpret_cast<TRawJpegSource*>(Info->src);
    while (Count > long(Source->Manager.bytes_in_buffer)) {
        Count -= long(Source->Manager.bytes_in_buffer);
        FillInputBuffer(Info);
    }
    if (Count > 0) {
        Source->Manager.next_input_byte += Count;
        Source->Manager.bytes_in_buffer -= size_t(Count);
    }
}

void TermSource(j_decompress_ptr) {}

}  // namespace

int TRawLibStream::jpeg_src(void* Decompress)
{
    auto* Info = static_cast<j_decompress_ptr>(Decompress);
    if (Info == nullptr)
        return -1;
    // Allocated in libjpeg's permanent pool: it lives as long as the
    // decompressor and is freed with it.
    if (Info->src == nullptr)
        Info->src = static_cast<jpeg_source_mgr*>(
            (*Info->mem->alloc_small)(j_common_ptr(Info), JPOOL_PERMANENT, sizeof(TRawJpegSource)));
    auto* Source = reinterpret_cast<TRawJpegSource*>(Info->src);
    Source->Stream = this;
    Source->Manager.init_source = InitSource;
    Source->Manager.fill_input_buffer = FillInputBuffer;
    Source->Manager.skip_input_data = SkipInputData;
    Source->Manager.resync_to_restart = jpeg_resync_to_restart;
    Source->Manager.term_source = TermSource;
    Source->Manager.bytes_in_buffer = 0;
    Source->Manager.next_input_byte = nullptr;
    return 0;
}
