#include "codecs/jpeg/jpeg_stream_managers.h"

#include <cstring>
#include <new>

#include <jerror.h>

#include "core/streams/iestreams.h"
#include "platform/system/exceptions.h"

namespace {

JpegStreamSource* SourceOf(j_decompress_ptr Info)
{
    return reinterpret_cast<JpegStreamSource*>(Info->src);
}

JpegStreamDest* DestOf(j_compress_ptr Info)
{
    return reinterpret_cast<JpegStreamDest*>(Info->dest);
}

// ---- Source hooks

void SourceInit(j_decompress_ptr Info)
{
    SourceOf(Info)->StartOfFile = true;
}

// Reads what the stream has; at its end (or when it fails) hands the library
// a fake EOI. The library only asks for more once every byte it was given
// is used up, so a fake EOI on a picture's stream always means that the
// picture's data ended before the picture: the abort flag is set. Callers
// stop decoding there (see the reader); the library, left alone, would make
// up the rest of the picture from no data at all.
boolean SourceFill(j_decompress_ptr Info)
{
    JpegStreamSource* Source = SourceOf(Info);
    int64_t Got = 0;
    bool Failed = false;
    bool OwnFailure = false;
    try {
        Got = Source->Stream->Read(Source->Buffer, JpegStreamBufferSize);
    } catch (...) {
        Failed = true;
        if (Source->ProgramFailure && IsProgramFailure(std::current_exception())) {
            *Source->ProgramFailure = std::current_exception();
            OwnFailure = true;
        }
    }
    // Not the file's fault: the library call ends here (outside the handler,
    // which a jump must not leave), and the reader raises the failure.
    if (OwnFailure)
        ERREXIT(Info, JERR_FILE_READ);
    if (Got < 0 || Got > JpegStreamBufferSize)
        Got = 0;
    if (Got == 0) {
        const bool Loss = Source->StartOfFile || Failed || !Source->TablesOnly;
        if (Loss && Source->Aborting)
            *Source->Aborting = true;
        if (!Source->ServedFakeEoi) {
            Source->ServedFakeEoi = true;
            Source->FakeEoiImcuRow = Info->input_iMCU_row;
            Source->FakeEoiAfterBytes = Source->BytesServed;
            if (!Source->TablesOnly)
                WARNMS(Info, JWRN_JPEG_EOF);
        }
        Source->Buffer[0] = 0xFF;
        Source->Buffer[1] = JPEG_EOI;
        Got = 2;
    } else {
        Source->BytesServed += Got;
    }
    Source->Manager.next_input_byte = Source->Buffer;
    Source->Manager.bytes_in_buffer = size_t(Got);
    Source->StartOfFile = false;
    return TRUE;
}

void SourceSkip(j_decompress_ptr Info, long Count)
{
    JpegStreamSource* Source = SourceOf(Info);
    if (Count <= 0)
        return;
    while (Count > long(Source->Manager.bytes_in_buffer)) {
        Count -= long(Source->Manager.bytes_in_buffer);
        SourceFill(Info);  // never suspends; at the end it serves fake EOIs
    }
    Source->Manager.next_input_byte += Count;
    Source->Manager.bytes_in_buffer -= size_t(Count);
}

void SourceTerm(j_decompress_ptr) {}

// ---- Destination hooks

// A short or failed write sets the caller's flag, as every format writer's
// does; a failure of the program's own is kept and ends the library call
// (outside the handler, which a jump must not leave).
void DestWrite(j_compress_ptr Info, int64_t Count)
{
    JpegStreamDest* Dest = DestOf(Info);
    if (Count <= 0)
        return;
    bool Failed = false;
    bool OwnFailure = false;
    try {
        Failed = Dest->Stream->Write(Dest->Buffer, Count) < Count;
    } catch (...) {
        Failed = true;
        if (Dest->ProgramFailure && IsProgramFailure(std::current_exception())) {
            *Dest->ProgramFailure = std::current_exception();
            OwnFailure = true;
        }
    }
    if (Failed && Dest->Aborting)
        *Dest->Aborting = true;
    if (OwnFailure)
        ERREXIT(Info, JERR_FILE_WRITE);
}

void DestInit(j_compress_ptr Info)
{
    JpegStreamDest* Dest = DestOf(Info);
    if (!Dest->Buffer)
        Dest->Buffer = new (std::nothrow) uint8_t[JpegStreamBufferSize];
    if (!Dest->Buffer)
        ERREXIT1(Info, JERR_OUT_OF_MEMORY, 0);
    Dest->Manager.next_output_byte = Dest->Buffer;
    Dest->Manager.free_in_buffer = JpegStreamBufferSize;
}

// The whole buffer goes out and is reused, whether or not the stream took
// it all (a short write only sets the flag; the rows stop at the caller).
boolean DestEmpty(j_compress_ptr Info)
{
    JpegStreamDest* Dest = DestOf(Info);
    DestWrite(Info, JpegStreamBufferSize);
    Dest->Manager.next_output_byte = Dest->Buffer;
    Dest->Manager.free_in_buffer = JpegStreamBufferSize;
    return TRUE;
}

void DestTerm(j_compress_ptr Info)
{
    JpegStreamDest* Dest = DestOf(Info);
    DestWrite(Info, JpegStreamBufferSize - int64_t(Dest->Manager.free_in_buffer));
    Dest->Manager.next_output_byte = Dest->Buffer;
    Dest->Manager.free_in_buffer = JpegStreamBufferSize;
}

}  // namespace

JpegStreamSource* JpegNewSource(TStream* Stream, bool* Aborting, std::exception_ptr* ProgramFailure)
{
    JpegStreamSource* Source = new (std::nothrow) JpegStreamSource;
    if (!Source)
        return nullptr;
    std::memset(static_cast<void*>(Source), 0, sizeof(*Source));
    Source->Buffer = new (std::nothrow) uint8_t[JpegStreamBufferSize];
    if (!Source->Buffer) {
        delete Source;
        return nullptr;
    }
    Source->Manager.init_source = SourceInit;
    Source->Manager.fill_input_buffer = SourceFill;
    Source->Manager.skip_input_data = SourceSkip;
    Source->Manager.resync_to_restart = jpeg_resync_to_restart;
    Source->Manager.term_source = SourceTerm;
    Source->Aborting = Aborting;
    Source->ProgramFailure = ProgramFailure;
    JpegRestartSource(Source, Stream);
    return Source;
}

void JpegRestartSource(JpegStreamSource* Source, TStream* Stream, bool TablesOnly)
{
    Source->Stream = Stream;
    Source->StartOfFile = true;
    Source->TablesOnly = TablesOnly;
    Source->BytesServed = 0;
    Source->ServedFakeEoi = false;
    Source->FakeEoiImcuRow = 0;
    Source->FakeEoiAfterBytes = 0;
    Source->Manager.next_input_byte = nullptr;
    Source->Manager.bytes_in_buffer = 0;
}

void JpegFreeSource(JpegStreamSource*& Source)
{
    if (!Source)
        return;
    delete[] Source->Buffer;
    delete Source;
    Source = nullptr;
}

JpegStreamDest* JpegNewDest(TStream* Stream, bool* Aborting, std::exception_ptr* ProgramFailure)
{
    JpegStreamDest* Dest = new (std::nothrow) JpegStreamDest;
    if (!Dest)
        return nullptr;
    std::memset(static_cast<void*>(Dest), 0, sizeof(*Dest));
    Dest->Manager.init_destination = DestInit;
    Dest->Manager.empty_output_buffer = DestEmpty;
    Dest->Manager.term_destination = DestTerm;
    Dest->Stream = Stream;
    Dest->Aborting = Aborting;
    Dest->ProgramFailure = ProgramFailure;
    return Dest;
}

void JpegFreeDest(JpegStreamDest*& Dest)
{
    if (!Dest)
        return;
    delete[] Dest->Buffer;
    delete Dest;
    Dest = nullptr;
}
