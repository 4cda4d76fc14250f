#pragma once

// LibRaw's input over one of our streams. LibRaw reads through this object
// only; its offsets count from the position the stream had when the object
// was made, so a raw file that sits inside a larger stream reads as a file
// of its own. No stream exception ever enters LibRaw's frames: a failed read
// or seek answers as the end of the data would, and is remembered; a
// failure of the program's own among them (memory run out, a temporary
// store that fails) is kept for the reader to raise once LibRaw returns.

#include <libraw/libraw.h>

#include <cstdint>
#include <exception>

class TStream;

class TRawLibStream final : public LibRaw_abstract_datastream {
public:
    // Source is read from its current position on; not owned.
    explicit TRawLibStream(TStream* Source);

    int valid() override;
    // Whole items of Size bytes, as fread counts them.
    int read(void* Buffer, size_t Size, size_t Count) override;
    // 0, or -1 for a position outside the data (the position then stays).
    int seek(INT64 Offset, int Whence) override;
    INT64 tell() override;
    INT64 size() override;
    // The next byte, or -1 at the end.
    int get_char() override;
    // A line of at most Length - 1 bytes with its newline, as fgets reads it.
    char* gets(char* Line, int Length) override;
    // One word read with the format, as fscanf would take it; 1 when read.
    int scanf_one(const char* Format, void* Value) override;
    int eof() override;
    // LibRaw's JPEG 2000 path (Redcode) is not taken.
    void* make_jas_stream() override;
    // A libjpeg source over the data from the current position on (lossy
    // DNG, Kodak and other JPEG-compressed raw data).
    int jpeg_src(void* Decompress) override;

    // True once a read or seek of the underlying stream raised.
    bool Failed() const { return FFailed; }
    // Raises the first failure of the program's own the stream met, if
    // any: for the reader, back from LibRaw.
    void RaiseProgramFailure();

private:
    // In a catch block: the stream failed; a failure of the program's own
    // is kept.
    void NoteFailure();

    TStream* FSource;
    int64_t FBase = 0;
    int64_t FSize = 0;
    bool FFailed = false;
    std::exception_ptr FProgramFailure;
};
