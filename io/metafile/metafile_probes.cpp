// The EMF and WMF probes.

#include "io/metafile/metafile_probes.h"

#include <cstdint>
#include <exception>

#include "core/util/program_failure.h"
#include "io/bmp/bmp_layout.h"
#include "platform/system/streams.h"

namespace {

constexpr uint32_t EmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr int32_t PlaceableHeaderSize = 22;
constexpr int32_t WmfHeaderBytes = 18;

// Runs Probe on the stream and puts the position back; false when the
// stream raises for its data. A failure of the program's own (memory, a
// descriptor) goes on, the position put back first: a metafile is never
// called no picture for want of the machine's room.
template <typename TProbe>
bool Probing(TStream* Stream, TProbe Probe)
{
    int64_t Position = 0;
    bool Result = false;
    const auto PutBack = [&] {
        try {
            Stream->SetPosition(Position);
        } catch (const std::exception&) {
        }
    };
    try {
        Position = Stream->GetPosition();
        Result = Probe(Position);
    } catch (const std::exception&) {
        PutBack();
        RethrowProgramFailure();
        return false;
    }
    PutBack();
    return Result;
}

}  // namespace

bool EmfIsFormat(TStream* Stream)
{
    return Probing(Stream, [Stream](int64_t) {
        uint8_t Head[100] = {};
        const int64_t Got = Stream->Read(Head, sizeof Head);
        return Got >= 44 && BmpGet32(Head) == 1 && BmpGet32(Head + 40) == EmfSignature;
    });
}

bool WmfIsFormat(TStream* Stream)
{
    return Probing(Stream, [Stream](int64_t Start) {
        uint8_t Head[20] = {};
        const int64_t Got = Stream->Read(Head, sizeof Head);
        int64_t HeaderAt = Start;
        if (Got >= 4 && BmpGet32(Head) == PlaceableKey)
            HeaderAt = Start + PlaceableHeaderSize;
        Stream->SetPosition(HeaderAt);
        uint8_t Header[WmfHeaderBytes] = {};
        if (Stream->Read(Header, WmfHeaderBytes) < WmfHeaderBytes)
            return false;
        return BmpGet16(Header) == 1 && BmpGet16(Header + 2) == 9 && BmpGet16(Header + 16) == 0;
    });
}
