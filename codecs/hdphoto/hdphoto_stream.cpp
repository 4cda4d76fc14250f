// libjxr's WMPStream over a TStream. The library reads and writes exact
// byte counts and positions from its own start; every callback answers in
// the library's error codes and keeps stream exceptions out of its frames.

#include <cstdlib>
// libjxr last: its macros would upset the headers above.
#include "codecs/hdphoto/hdphoto_internal.h"


namespace {

TJxrStreamState& StateOf(WMPStream* Me)
{
    return *static_cast<TJxrStreamState*>(Me->state.pvObj);
}

// The library may ask the stream to close itself; the codec frees it.
ERR CloseNothing(WMPStream**)
{
    return WMP_errSuccess;
}

Bool AtEnd(WMPStream* Me)
{
    TJxrStreamState& S = StateOf(Me);
    try {
        return S.Stream->GetPosition() >= S.Stream->GetSize() ? TRUE : FALSE;
    } catch (...) {
        S.Failed = true;
        return TRUE;
    }
}

ERR ReadBytes(WMPStream* Me, void* Buffer, size_t Count)
{
    TJxrStreamState& S = StateOf(Me);
    try {
        if (Count > size_t(INT64_MAX) || S.Stream->Read(Buffer, int64_t(Count)) != int64_t(Count))
            return WMP_errFileIO;
        return WMP_errSuccess;
    } catch (...) {
        S.Failed = true;
        return WMP_errFileIO;
    }
}

ERR WriteBytes(WMPStream* Me, const void* Buffer, size_t Count)
{
    TJxrStreamState& S = StateOf(Me);
    try {
        if (!S.Writing || Count > size_t(INT64_MAX) || S.Stream->Write(Buffer, int64_t(Count)) != int64_t(Count)) {
            S.Failed = true;
            return WMP_errFileIO;
        }
        const int64_t End = S.Stream->GetPosition() - S.Start;
        if (End > S.Written)
            S.Written = End;
        return WMP_errSuccess;
    } catch (...) {
        S.Failed = true;
        return WMP_errFileIO;
    }
}

ERR SetPosition(WMPStream* Me, size_t Offset)
{
    TJxrStreamState& S = StateOf(Me);
    try {
        if (Offset > size_t(INT64_MAX) - size_t(S.Start))
            return WMP_errFileIO;
        const int64_t Target = S.Start + int64_t(Offset);
        if (S.Writing) {
            if (int64_t(Offset) > S.Written) {
                // Room the library fills in later: zeros, so that no stream
                // has to seek past its end.
                static const uint8_t Zeros[4096] = {};
                S.Stream->SetPosition(S.Start + S.Written);
                for (int64_t Left = int64_t(Offset) - S.Written; Left > 0;) {
                    const int64_t Chunk = Left < int64_t(sizeof Zeros) ? Left : int64_t(sizeof Zeros);
                    if (S.Stream->Write(Zeros, Chunk) != Chunk) {
                        S.Failed = true;
                        return WMP_errFileIO;
                    }
                    Left -= Chunk;
                }
                S.Written = int64_t(Offset);
                return WMP_errSuccess;
            }
        } else if (Target > S.Stream->GetSize()) {
            return WMP_errFileIO;
        }
        S.Stream->SetPosition(Target);
        return WMP_errSuccess;
    } catch (...) {
        S.Failed = true;
        return WMP_errFileIO;
    }
}

ERR GetPosition(WMPStream* Me, size_t* Offset)
{
    TJxrStreamState& S = StateOf(Me);
    try {
        const int64_t Here = S.Stream->GetPosition() - S.Start;
        if (Here < 0)
            return WMP_errFileIO;
        *Offset = size_t(Here);
        return WMP_errSuccess;
    } catch (...) {
        S.Failed = true;
        return WMP_errFileIO;
    }
}

}  // namespace

WMPStream* JxrCreateStream(TJxrStreamState& State, bool Writing)
{
    auto* Stream = static_cast<WMPStream*>(std::calloc(1, sizeof(WMPStream)));
    if (Stream == nullptr)
        return nullptr;
    State.Writing = Writing;
    State.Start = State.Stream->GetPosition();
    State.Written = 0;
    Stream->state.pvObj = &State;
    Stream->fMem = FALSE;
    Stream->Close = CloseNothing;
    Stream->EOS = AtEnd;
    Stream->Read = ReadBytes;
    Stream->Write = WriteBytes;
    Stream->SetPos = SetPosition;
    Stream->GetPos = GetPosition;
    return Stream;
}

void JxrFreeStream(WMPStream*& Stream)
{
    std::free(Stream);
    Stream = nullptr;
}
