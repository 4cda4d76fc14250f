// OpenJPEG's stream callbacks over the library's TStream, the YCbCr tables
// and the library's message hooks.

#include <cmath>
#include <cstring>

#include "codecs/jpeg2000/jpeg2000_internal.h"
#include "core/util/untrusted_input.h"

namespace {

TJ2kYCbCrTables YCbCr;

int32_t RoundProduct(double Factor, int32_t D)
{
    return int32_t(std::nearbyint(Factor * D));
}

// The library's buffer between it and the callbacks.
constexpr OPJ_SIZE_T StreamBufferSize = 1 << 16;

// Every callback answers the library in its own terms and never lets a
// stream exception into its frames.
OPJ_SIZE_T ReadBytes(void* Buffer, OPJ_SIZE_T Count, void* User)
{
    auto& State = *static_cast<TJ2kStreamState*>(User);
    try {
        const int64_t Got = State.Stream->Read(Buffer, int64_t(Count));
        // The library's "end of stream" is (OPJ_SIZE_T)-1.
        if (Got <= 0) {
            State.HitEnd = true;
            return OPJ_SIZE_T(-1);
        }
        return OPJ_SIZE_T(Got);
    } catch (...) {
        State.Failed = true;
        return OPJ_SIZE_T(-1);
    }
}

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

// Moves to Offset from the start; false outside what the stream can take
// (reading: its end; writing: anywhere up to what was written).
bool MoveTo(TJ2kStreamState& State, int64_t Offset, bool Writing)
{
    if (Offset < 0)
        return false;
    try {
        const int64_t Target = State.Start + Offset;
        if (!Writing && Target > State.Stream->GetSize())
            return false;
        if (Writing && Offset > State.Written) {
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

OPJ_OFF_T SkipRead(OPJ_OFF_T Count, void* User)
{
    auto& State = *static_cast<TJ2kStreamState*>(User);
    try {
        const int64_t Here = State.Stream->GetPosition() - State.Start;
        int64_t Target = Here + int64_t(Count);
        const int64_t End = State.Stream->GetSize() - State.Start;
        if (Target > End) {
            State.HitEnd = true;
            Target = End;
        }
        if (Target < 0)
            return -1;
        State.Stream->SetPosition(State.Start + Target);
        return OPJ_OFF_T(Target - Here);
    } catch (...) {
        State.Failed = true;
        return -1;
    }
}

OPJ_OFF_T SkipWrite(OPJ_OFF_T Count, void* User)
{
    auto& State = *static_cast<TJ2kStreamState*>(User);
    try {
        const int64_t Here = State.Stream->GetPosition() - State.Start;
        if (!MoveTo(State, Here + int64_t(Count), true))
            return -1;
        return Count;
    } catch (...) {
        State.Failed = true;
        return -1;
    }
}

OPJ_BOOL SeekRead(OPJ_OFF_T Offset, void* User)
{
    return MoveTo(*static_cast<TJ2kStreamState*>(User), int64_t(Offset), false) ? OPJ_TRUE : OPJ_FALSE;
}

OPJ_BOOL SeekWrite(OPJ_OFF_T Offset, void* User)
{
    return MoveTo(*static_cast<TJ2kStreamState*>(User), int64_t(Offset), true) ? OPJ_TRUE : OPJ_FALSE;
}

void Quiet(const char*, void*) {}

void RememberError(const char* Message, void* User)
{
    auto& Messages = *static_cast<TJ2kMessages*>(User);
    if (Messages.FirstError.empty() && Message != nullptr)
        Messages.FirstError = Message;
}

}  // namespace

void J2kBuildYCbCrTables()
{
    // The factors of the BT.601 inverse, written out from the weights.
    const double Wr = 0.299, Wg = 0.587, Wb = 0.114;
    const double CrToRed = 2 - 2 * Wr;             // 1.402
    const double CbToBlue = 2 - 2 * Wb;            // 1.772
    const double CrToGreen = Wr * CrToRed / Wg;    // 0.71414
    const double CbToGreen = Wb * CbToBlue / Wg;   // 0.34414
    for (int32_t V = 0; V < 256; ++V) {
        const int32_t D = V - 128;
        YCbCr.RedFromCr[V] = RoundProduct(CrToRed, D);
        YCbCr.BlueFromCb[V] = RoundProduct(CbToBlue, D);
        YCbCr.GreenFromCr[V] = -RoundProduct(CrToGreen, D);
        YCbCr.GreenFromCb[V] = -RoundProduct(CbToGreen, D);
    }
}

const TJ2kYCbCrTables& J2kYCbCr()
{
    return YCbCr;
}

opj_stream_t* J2kCreateReadStream(TJ2kStreamState& State)
{
    opj_stream_t* Stream = opj_stream_create(StreamBufferSize, OPJ_TRUE);
    if (Stream == nullptr)
        return nullptr;
    State.Start = State.Stream->GetPosition();
    opj_stream_set_user_data(Stream, &State, nullptr);
    const int64_t Remaining = IEStreamRemaining(State.Stream);
    opj_stream_set_user_data_length(Stream, OPJ_UINT64(Remaining == IEUnknownRemaining ? 0 : Remaining));
    opj_stream_set_read_function(Stream, ReadBytes);
    opj_stream_set_skip_function(Stream, SkipRead);
    opj_stream_set_seek_function(Stream, SeekRead);
    return Stream;
}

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
