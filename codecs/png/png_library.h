#pragma once

// What the PNG reader and writer share about libpng: the record the
// library's hooks find through its error and I/O pointers, the hooks
// themselves, and the guarded call every library call runs in.
//
// libpng reports a fatal error through an error hook that must not return,
// and its frames are C: the hook leaves through the codecs' C-library frame
// (codecs/common/c_library_frame.h), so the library call answers false and
// the codec, back in ordinary C++, sets its flag or raises. The stream hooks
// catch whatever the stream raises before they let the library go on; a
// failure of the program's own among it is kept for the codec to raise
// again once it is back from the library.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>

#include <png.h>

#include "codecs/common/c_library_frame.h"

class TStream;

struct TPngLibraryRecord {
    // The landing place of the guarded call that is running.
    TCLibraryFrame Frame;
    TStream* Stream;
    // The caller's abort flag: set by a fatal library error, a short read
    // and a short write.
    bool* Aborting;
    // The stream delivered or accepted fewer bytes than asked, or raised.
    bool StreamFailed;
    // Reading: bytes handed to the library so far, and where the next
    // chunk's length field starts (the library reads the file in order).
    int64_t Delivered;
    int64_t NextChunk;
    // An allocation of the library's failed: memory ran out in this
    // process, which is no fault of the file.
    bool OutOfMemory;
    // A failure of the program's own (IsProgramFailure: memory run out, a
    // temporary store that fails) that the stream raised inside a hook: the
    // hook ended the library call as a failed read or write does, and the
    // codec raises it again (PngRaiseProgramFailure). Points at the
    // codec's own holder; nullptr: such a failure counts as a failed read
    // or write like any other.
    std::exception_ptr* ProgramFailure;
    // The message of the last fatal error.
    char Text[160];
};
static_assert(std::is_standard_layout_v<TPngLibraryRecord>, "the record is handed to C code");

// Clears Record for Stream, the caller's abort flag and the holder of a
// failure of the program's own.
void PngInitRecord(TPngLibraryRecord& Record, TStream* Stream, bool* Aborting,
                   std::exception_ptr* ProgramFailure);

// Back from a library call, in ordinary C++: raises what the library's
// allocations or the stream hooks met of the program's own failures
// (std::bad_alloc for an allocation of the library's that failed), with the
// abort flag set; nothing when there was none.
void PngRaiseProgramFailure(TPngLibraryRecord& Record);

// The library's hooks. The error hook sets the abort flag, keeps the
// message and leaves the guarded call; warnings are ignored.
void PngErrorHook(png_structp Png, png_const_charp Message);
// The library's memory (its memory pointer the record): a failed
// allocation is marked in the record before the library hears of it.
png_voidp PngMallocHook(png_structp Png, png_alloc_size_t Size);
void PngFreeHook(png_structp Png, png_voidp Block);
void PngWarningHook(png_structp Png, png_const_charp Message);
// Reading: exactly the bytes asked for, or a fatal error ("Read Error").
// A failure of the program's own that the stream raises is kept in the
// record and ends the call the same way.
// A chunk other than image data whose length runs past the end of the
// stream is a fatal error as soon as its length is read: the library would
// allocate that length for a text or profile chunk before finding out.
void PngReadHook(png_structp Png, png_bytep Data, size_t Length);
// Writing: a short or failed write sets the abort flag and the later
// blocks are dropped; the library is not stopped, the writer stops after
// the current row. A failure of the program's own that the stream raises
// is kept in the record and ends the library call.
void PngWriteHook(png_structp Png, png_bytep Data, size_t Length);
void PngFlushHook(png_structp Png);

// Runs Body inside the record's frame; false when the library raised. The
// body may only call the library and store plain values (see
// CLibraryGuarded).
template <class TBody>
bool PngGuarded(TPngLibraryRecord& Record, TBody&& Body)
{
    return CLibraryGuarded(Record.Frame, static_cast<TBody&&>(Body));
}
