#pragma once

// libjpeg reports a fatal error by calling an error hook that must not
// return. Every library call therefore runs inside JpegGuardedCall, the
// codecs' C-library frame (codecs/common/c_library_frame.h): the hook jumps
// back to it, which turns the error into a false result; the caller, back
// in ordinary C++, sets its flag or raises EIEJpegException. Warnings are
// only counted; nothing is printed.

#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <string>
#include <type_traits>

#include <jpeglib.h>

#include "codecs/common/c_library_frame.h"

// The library's error manager as the codec fills it.
struct JpegErrorRecord {
    jpeg_error_mgr Manager;  // first: the library sees only this part
    // The caller's abort flag, set on a fatal error; nullptr for none.
    bool* Aborting;
    // Library code of the last warning, of the last fatal error.
    int32_t LastWarningCode;
    int32_t ErrorCode;
    // The last fatal error was an allocation of the library's memory
    // manager that failed (JpegIsOutOfMemory): memory ran out in this
    // process, which is no fault of the file. The codec, back from the
    // library, raises std::bad_alloc.
    bool OutOfMemory;
    // The entropy-coded data of a scan ran into a marker (or the end)
    // before the scan had all its bits: the rest of the picture is filler.
    bool ScanDataEndedEarly;
    // The scan's data are lost from the iMCU row LostImcuRow on, whatever
    // the library still makes of the rows below: the arithmetic decoder met
    // a code no encoder writes (and, in a scan without restarts, reads no
    // more of its data), or a marker other than a restart marker stood
    // where one was due (the data ended before the scan's intervals did;
    // an encoder writes every restart marker, however little data its
    // interval holds).
    bool ScanDataLost;
    uint32_t LostImcuRow;
    // The library warned that a scan's data are corrupt: a code no encoder
    // writes, a restart marker out of its turn, or bytes left over after a
    // scan's data once its blocks were decoded (the decoder read them other
    // than they were coded). Bytes between the header's segments spoil no
    // data and do not count.
    bool DataCorrupt;
    // Text of the last fatal error (see JpegMessageText).
    char Text[JMSG_LENGTH_MAX];
    // The landing place of the guarded call that is running, if any.
    TCLibraryFrame Frame;
};
static_assert(std::is_standard_layout_v<JpegErrorRecord> && offsetof(JpegErrorRecord, Manager) == 0,
              "the library's error manager must be the record's first member");

// Fills Record from the codec's template (hooks, trace level 0, no
// warnings) and returns the manager to hang on a library object's err.
jpeg_error_mgr* JpegInitErrorRecord(JpegErrorRecord& Record, bool* Aborting);

// Runs Body(Context); true when it returned, false when the library raised
// a fatal error (the abort flag is then set and Record holds the code and
// text). Body may only call the library and store plain values: it must not
// own anything with a destructor, since a fatal error leaves its frame by
// longjmp.
bool JpegGuardedCall(JpegErrorRecord& Record, void (*Body)(void*), void* Context);

// JpegGuardedCall over a lambda; the same rule holds for the lambda's body.
template <class TBody>
bool JpegGuarded(JpegErrorRecord& Record, TBody&& Body)
{
    using TPlain = std::remove_reference_t<TBody>;
    return JpegGuardedCall(Record, [](void* Context) { (*static_cast<TPlain*>(Context))(); },
                           static_cast<void*>(&Body));
}

// Whether the fatal error Manager holds is memory the library could not
// have: JERR_OUT_OF_MEMORY for an allocation that failed (the memory
// manager's own, a small pool, a large block). Its other cases are single
// requests beyond what the library ever asks of the system, which only the
// sizes a file claims make: those are the file's.
bool JpegIsOutOfMemory(const jpeg_error_mgr& Manager);

// Ends the guarded call that is running as a fatal library error does, with
// the codec's own Text (for limits the codec sets beyond the library's). For
// hooks the library calls (its progress monitor, say): it never returns.
[[noreturn]] void JpegFailFromHook(j_common_ptr Info, const char* Text);

// The text of a library message code: the library's wording with its
// placeholders filled from Manager.msg_parm as the library fills them
// ("Maximum supported image dimension is 65500 pixels"); the library's
// identification texts give an empty text, a code outside the table
// "Corrupted".
std::string JpegMessageText(const jpeg_error_mgr& Manager, int32_t Code);

// The number of a library message code in the classic (IJG 6b) numbering
// that callers see in TIOParamsVals.JpegWarningCode. Codes the classic
// library did not have continue the numbering after its last one, in the
// library's order; an unknown code gives -1.
int32_t JpegClassicMessageNumber(int32_t Code);
