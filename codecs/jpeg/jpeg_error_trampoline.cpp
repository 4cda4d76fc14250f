#include "codecs/jpeg/jpeg_error_trampoline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>

namespace {

// The text of one placeholder (Spec: '%', flags, width, precision and the
// conversion letter, no length modifier) with its parameter: the string
// parameter for "%s", else the integer parameter Index. A conversion the
// library's messages never use gives "?".
void FormatParameter(const jpeg_error_mgr& Manager, const char* Spec, char Conversion, int32_t Index, char* Piece,
                     size_t Room)
{
    if (Conversion == 's') {
        // The library copies the string with strncpy: it may fill the
        // parameter without a terminating zero.
        char String[JMSG_STR_PARM_MAX + 1];
        std::memcpy(String, Manager.msg_parm.s, JMSG_STR_PARM_MAX);
        String[JMSG_STR_PARM_MAX] = 0;
        std::snprintf(Piece, Room, Spec, String);
    } else if (Index >= int32_t(sizeof(Manager.msg_parm.i) / sizeof(Manager.msg_parm.i[0]))) {
        std::snprintf(Piece, Room, "?");
    } else if (std::strchr("dic", Conversion)) {
        std::snprintf(Piece, Room, Spec, Manager.msg_parm.i[Index]);
    } else if (std::strchr("ouxX", Conversion)) {
        std::snprintf(Piece, Room, Spec, unsigned(Manager.msg_parm.i[Index]));
    } else {
        std::snprintf(Piece, Room, "?");
    }
}

// Writes the message of Code into Text (JMSG_LENGTH_MAX bytes, always
// terminated), its placeholders filled with the parameters the library
// stored with it in Manager.msg_parm, in order, as the library's own
// formatter fills them. Plain C work on fixed buffers: it runs inside the
// error hook, where nothing may allocate or throw.
void FormatMessage(const jpeg_error_mgr& Manager, int32_t Code, char* Text)
{
    size_t N = 0;
    const auto Put = [&](char C) {
        if (N + 1 < JMSG_LENGTH_MAX)
            Text[N++] = C;
    };
    Text[0] = 0;
    if (Code == JMSG_COPYRIGHT || Code == JMSG_VERSION)
        return;
    const char* Format = nullptr;
    if (Code >= 0 && Code <= Manager.last_jpeg_message && Manager.jpeg_message_table)
        Format = Manager.jpeg_message_table[Code];
    if (!Format)
        Format = "Corrupted";
    int32_t Index = 0;
    for (const char* P = Format; *P; ++P) {
        if (*P != '%') {
            Put(*P);
            continue;
        }
        if (P[1] == '%') {
            Put('%');
            ++P;
            continue;
        }
        // Flags, width and precision are kept; length modifiers go, since
        // every parameter is handed on as an int or the string.
        char Spec[16];
        size_t S = 0;
        Spec[S++] = '%';
        ++P;
        for (; *P && std::strchr("-+ #0123456789.hlLzjt", *P); ++P)
            if (!std::strchr("hlLzjt", *P) && S + 2 < sizeof(Spec))
                Spec[S++] = *P;
        if (!*P)
            break;
        Spec[S++] = *P;
        Spec[S] = 0;
        char Piece[JMSG_LENGTH_MAX];
        FormatParameter(Manager, Spec, *P, *P == 's' ? 0 : Index++, Piece, sizeof(Piece));
        for (const char* C = Piece; *C; ++C)
            Put(*C);
    }
    Text[N] = 0;
}

// Back to the setjmp of the guarded call that is running. Called from
// library hooks, so it holds nothing with a destructor when it jumps.
[[noreturn]] void LeaveGuardedCall(JpegErrorRecord* Record)
{
    LeaveCLibraryFrame(Record->Frame, "JPEG");
}

// The library's fatal-error hook.
void JpegErrorExit(j_common_ptr Info)
{
    JpegErrorRecord* Record = reinterpret_cast<JpegErrorRecord*>(Info->err);
    if (Record->Aborting)
        *Record->Aborting = true;
    Record->ErrorCode = Info->err->msg_code;
    Record->OutOfMemory = JpegIsOutOfMemory(Info->err[0]);
    FormatMessage(Info->err[0], Record->ErrorCode, Record->Text);
    // Too few rows at the finish is reported through the flag only; the
    // library copes with the hook returning here.
    if (Record->ErrorCode == JERR_TOO_LITTLE_DATA)
        return;
    LeaveGuardedCall(Record);
}

// Whether the warning the decompressor holds tells of corrupt scan data.
// Bytes before a marker are the scan's when a scan was started (before
// the first, they lie between the header's segments). A progressive scan
// that refines bits no earlier scan gave, or gives bits already given, is
// decoded all the same, into coefficients no encoder meant.
bool IsCorruptDataWarning(j_decompress_ptr Info)
{
    switch (Info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
        return Info->input_scan_number > 0;
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

// Warnings (level -1) are counted; trace messages are ignored.
void JpegEmitMessage(j_common_ptr Info, int Level)
{
    if (Level >= 0)
        return;
    JpegErrorRecord* Record = reinterpret_cast<JpegErrorRecord*>(Info->err);
    ++Info->err->num_warnings;
    Record->LastWarningCode = Info->err->msg_code;
    if (Info->err->msg_code == JWRN_HIT_MARKER)
        Record->ScanDataEndedEarly = true;
    if (Info->is_decompressor && IsCorruptDataWarning(reinterpret_cast<j_decompress_ptr>(Info)))
        Record->DataCorrupt = true;
    if (Info->is_decompressor && !Record->ScanDataLost) {
        const j_decompress_ptr Decompress = reinterpret_cast<j_decompress_ptr>(Info);
        const int Found = Info->err->msg_parm.i[0];
        const bool BadCode = Info->err->msg_code == JWRN_ARITH_BAD_CODE && Decompress->restart_interval == 0;
        const bool RestartMissing =
            Info->err->msg_code == JWRN_MUST_RESYNC && (Found < JPEG_RST0 || Found > JPEG_RST0 + 7);
        if (BadCode || RestartMissing) {
            Record->ScanDataLost = true;
            Record->LostImcuRow = Decompress->input_iMCU_row;
        }
    }
}

void JpegOutputMessage(j_common_ptr) {}

void JpegFormatMessage(j_common_ptr, char* Buffer)
{
    if (Buffer)
        Buffer[0] = 0;
}

void JpegResetErrorMgr(j_common_ptr Info)
{
    Info->err->num_warnings = 0;
    Info->err->msg_code = 0;
}

// The message codes of the classic library, in its numbering.
constexpr int32_t ClassicCodes[] = {
    JMSG_NOMESSAGE,
#if JPEG_LIB_VERSION < 70
    JERR_ARITH_NOTIMPL,
#else
    -1,
#endif
    JERR_BAD_ALIGN_TYPE, JERR_BAD_ALLOC_CHUNK, JERR_BAD_BUFFER_MODE, JERR_BAD_COMPONENT_ID, JERR_BAD_DCT_COEF,
    JERR_BAD_DCTSIZE, JERR_BAD_HUFF_TABLE, JERR_BAD_IN_COLORSPACE, JERR_BAD_J_COLORSPACE, JERR_BAD_LENGTH,
    JERR_BAD_LIB_VERSION, JERR_BAD_MCU_SIZE, JERR_BAD_POOL_ID, JERR_BAD_PRECISION, JERR_BAD_PROGRESSION,
    JERR_BAD_PROG_SCRIPT, JERR_BAD_SAMPLING, JERR_BAD_SCAN_SCRIPT, JERR_BAD_STATE, JERR_BAD_STRUCT_SIZE,
    JERR_BAD_VIRTUAL_ACCESS, JERR_BUFFER_SIZE, JERR_CANT_SUSPEND, JERR_CCIR601_NOTIMPL, JERR_COMPONENT_COUNT,
    JERR_CONVERSION_NOTIMPL, JERR_DAC_INDEX, JERR_DAC_VALUE, JERR_DHT_INDEX, JERR_DQT_INDEX, JERR_EMPTY_IMAGE,
    JERR_EMS_READ, JERR_EMS_WRITE, JERR_EOI_EXPECTED, JERR_FILE_READ, JERR_FILE_WRITE, JERR_FRACT_SAMPLE_NOTIMPL,
    JERR_HUFF_CLEN_OVERFLOW, JERR_HUFF_MISSING_CODE, JERR_IMAGE_TOO_BIG, JERR_INPUT_EMPTY, JERR_INPUT_EOF,
    JERR_MISMATCHED_QUANT_TABLE, JERR_MISSING_DATA, JERR_MODE_CHANGE, JERR_NOTIMPL, JERR_NOT_COMPILED,
    JERR_NO_BACKING_STORE, JERR_NO_HUFF_TABLE, JERR_NO_IMAGE, JERR_NO_QUANT_TABLE, JERR_NO_SOI, JERR_OUT_OF_MEMORY,
    JERR_QUANT_COMPONENTS, JERR_QUANT_FEW_COLORS, JERR_QUANT_MANY_COLORS, JERR_SOF_DUPLICATE, JERR_SOF_NO_SOS,
    JERR_SOF_UNSUPPORTED, JERR_SOI_DUPLICATE, JERR_SOS_NO_SOF, JERR_TFILE_CREATE, JERR_TFILE_READ, JERR_TFILE_SEEK,
    JERR_TFILE_WRITE, JERR_TOO_LITTLE_DATA, JERR_UNKNOWN_MARKER, JERR_VIRTUAL_BUG, JERR_WIDTH_OVERFLOW,
    JERR_XMS_READ, JERR_XMS_WRITE, JMSG_COPYRIGHT, JMSG_VERSION, JTRC_16BIT_TABLES, JTRC_ADOBE, JTRC_APP0,
    JTRC_APP14, JTRC_DAC, JTRC_DHT, JTRC_DQT, JTRC_DRI, JTRC_EMS_CLOSE, JTRC_EMS_OPEN, JTRC_EOI, JTRC_HUFFBITS,
    JTRC_JFIF, JTRC_JFIF_BADTHUMBNAILSIZE, JTRC_JFIF_EXTENSION, JTRC_JFIF_THUMBNAIL, JTRC_MISC_MARKER,
    JTRC_PARMLESS_MARKER, JTRC_QUANTVALS, JTRC_QUANT_3_NCOLORS, JTRC_QUANT_NCOLORS, JTRC_QUANT_SELECTED,
    JTRC_RECOVERY_ACTION, JTRC_RST, JTRC_SMOOTH_NOTIMPL, JTRC_SOF, JTRC_SOF_COMPONENT, JTRC_SOI, JTRC_SOS,
    JTRC_SOS_COMPONENT, JTRC_SOS_PARAMS, JTRC_TFILE_CLOSE, JTRC_TFILE_OPEN, JTRC_THUMB_JPEG, JTRC_THUMB_PALETTE,
    JTRC_THUMB_RGB, JTRC_UNKNOWN_IDS, JTRC_XMS_CLOSE, JTRC_XMS_OPEN, JWRN_ADOBE_XFORM, JWRN_BOGUS_PROGRESSION,
    JWRN_EXTRANEOUS_DATA, JWRN_HIT_MARKER, JWRN_HUFF_BAD_CODE, JWRN_JFIF_MAJOR, JWRN_JPEG_EOF, JWRN_MUST_RESYNC,
    JWRN_NOT_SEQUENTIAL, JWRN_TOO_MUCH_DATA,
};
constexpr int32_t ClassicCount = int32_t(sizeof(ClassicCodes) / sizeof(ClassicCodes[0]));
static_assert(ClassicCount == 124, "the classic library had 124 message codes");

// Library code -> classic number, built once.
struct ClassicNumbering {
    int32_t Numbers[JMSG_LASTMSGCODE];
    ClassicNumbering()
    {
        for (int32_t& N : Numbers)
            N = -1;
        for (int32_t i = 0; i < ClassicCount; ++i)
            if (ClassicCodes[i] >= 0)
                Numbers[ClassicCodes[i]] = i;
        int32_t Next = ClassicCount;
        for (int32_t& N : Numbers)
            if (N < 0)
                N = Next++;
    }
};

}  // namespace

jpeg_error_mgr* JpegInitErrorRecord(JpegErrorRecord& Record, bool* Aborting)
{
    std::memset(static_cast<void*>(&Record), 0, sizeof(Record));
    jpeg_std_error(&Record.Manager);  // the message table
    Record.Manager.error_exit = JpegErrorExit;
    Record.Manager.emit_message = JpegEmitMessage;
    Record.Manager.output_message = JpegOutputMessage;
    Record.Manager.format_message = JpegFormatMessage;
    Record.Manager.reset_error_mgr = JpegResetErrorMgr;
    Record.Manager.trace_level = 0;
    Record.Manager.num_warnings = 0;
    Record.Aborting = Aborting;
    return &Record.Manager;
}

bool JpegGuardedCall(JpegErrorRecord& Record, void (*Body)(void*), void* Context)
{
    return CLibraryFrameCall(Record.Frame, Body, Context);
}

bool JpegIsOutOfMemory(const jpeg_error_mgr& Manager)
{
    if (Manager.msg_code != JERR_OUT_OF_MEMORY)
        return false;
    // The memory manager's cases: 0 its own record, 2 a small pool, 4 a
    // large block not had from the system; 1 and 3 a request larger than
    // the library's largest allocation.
    const int Case = Manager.msg_parm.i[0];
    return Case == 0 || Case == 2 || Case == 4;
}

void JpegFailFromHook(j_common_ptr Info, const char* Text)
{
    JpegErrorRecord* Record = reinterpret_cast<JpegErrorRecord*>(Info->err);
    if (Record->Aborting)
        *Record->Aborting = true;
    Record->ErrorCode = JMSG_NOMESSAGE;
    std::snprintf(Record->Text, sizeof(Record->Text), "%s", Text);
    LeaveGuardedCall(Record);
}

std::string JpegMessageText(const jpeg_error_mgr& Manager, int32_t Code)
{
    char Text[JMSG_LENGTH_MAX];
    FormatMessage(Manager, Code, Text);
    return Text;
}

int32_t JpegClassicMessageNumber(int32_t Code)
{
    static const ClassicNumbering Table;
    if (Code < 0 || Code >= JMSG_LASTMSGCODE)
        return -1;
    return Table.Numbers[Code];
}
