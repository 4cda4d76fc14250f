// OpenJPEG's stream callbacks over the library's TStream and the library's
// message hooks.

#include <cstring>

#include "codecs/jpeg2000/jpeg2000_internal.h"
#include "core/util/untrusted_input.h"

namespace {

// The library's buffer between it and the callbacks.
constexpr OPJ_SIZE_T StreamBufferSize = 1 << 16;

// Every callback answers the library in its own terms and never lets a
// stream exception into its frames.
OPJ_SIZE_T WriteBytes(void* Buffer, OPJ_SIZE_T Count, void* User)
{
    auto& State = *static_cast<TJ2kStreamState*>(User);
    try {
        const int64_t Put = State.Stream->Write(Buffer, int64_t(Count));
        if (Put != int64_t(Count)) {
            State.Failed = true;
            return OPJ_SIZE_T(-1);
        }
        const int64_t End = State.Stream->GetPosition() - State.Start;
        if (End > State.Written)
            State.Written = End;
        return Count;
    } catch (...) {
        State.Failed = true;
        return OPJ_SIZE_T(-1);
    }
}

// Moves to Offset from the start, anywhere up to what was written; past
// it, the gap is written first.
bool MoveTo(TJ2kStreamState& State, int64_t Offset)
{
    if (Offset < 0)
        return false;
    try {
        const int64_t Target = State.Start + Offset;
        if (Offset > State.Written) {
            // The library reserves room it fills in later: the gap is
            // written as zeros, so no stream is asked to seek past its end.
            State.Stream->SetPosition(State.Start + State.Written);
            static const uint8_t Zeros[4096] = {};
            for (int64_t Left = Offset - State.Written; Left > 0;) {
                const int64_t Chunk = Left < int64_t(sizeof Zeros) ? Left : int64_t(sizeof Zeros);
                if (State.Stream->Write(Zeros, Chunk) != Chunk) {
                    State.Failed = true;
                    return false;
                }
                Left -= Chunk;
            }
            State.Written = Offset;
            return true;
        }
        State.Stream->SetPosition(Target);
        return true;
    } catch (...) {
        State.Failed = true;
        return false;
    }
}

OPJ_OFF_T SkipWrite(OPJ_OFF_T Count, void* User)
{
    auto& State = *static_cast<TJ2kStreamState*>(User);
    try {
        const int64_t Here = State.Stream->GetPosition() - State.Start;
        if (!MoveTo(State, Here + int64_t(Count)))
            return -1;
        return Count;
    } catch (...) {
        State.Failed = true;
        return -1;
    }
}

OPJ_BOOL SeekWrite(OPJ_OFF_T Offset, void* User)
{
    return MoveTo(*static_cast<TJ2kStreamState*>(User), int64_t(Offset)) ? OPJ_TRUE : OPJ_FALSE;
}

void Quiet(const char*, void*) {}

void RememberError(const char* Message, void* User)
{
    auto& Messages = *static_cast<TJ2kMessages*>(User);
    if (Messages.FirstError.empty() && Message != nullptr)
        Messages.FirstError = Message;
}

}  // namespace

opj_stream_t* J2kCreateWriteStream(TJ2kStreamState& State)
{
    opj_stream_t* Stream = opj_stream_create(StreamBufferSize, OPJ_FALSE);
    if (Stream == nullptr)
        return nullptr;
    State.Start = State.Stream->GetPosition();
    opj_stream_set_user_data(Stream, &State, nullptr);
    opj_stream_set_write_function(Stream, WriteBytes);
    opj_stream_set_skip_function(Stream, SkipWrite);
    opj_stream_set_seek_function(Stream, SeekWrite);
    return Stream;
}

void J2kInstallHandlers(opj_codec_t* Codec, TJ2kMessages& Messages)
{
    opj_set_info_handler(Codec, Quiet, nullptr);
    opj_set_warning_handler(Codec, Quiet, nullptr);
    opj_set_error_handler(Codec, RememberError, &Messages);
}
