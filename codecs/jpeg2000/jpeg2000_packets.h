#pragma once

// A JPEG 2000 packet header read as the library reads it, for the bytes
// its code blocks carry: the bits with their stuffing after 0xFF, the
// inclusion and zero-bit-plane tag trees, the passes, the length
// indicator's growth and the segments' lengths. Each precinct's state is
// made at its first packet and kept for its later layers, a few bytes a
// code block. Only the standard library.

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/jpeg2000/jpeg2000_coding.h"
#include "codecs/jpeg2000/jpeg2000_geometry.h"
#include "codecs/jpeg2000/jpeg2000_progression.h"

// Where a walk takes its bytes from.
class TJ2kByteSource {
public:
    virtual ~TJ2kByteSource() = default;
    // The next byte, or -1 once there is none.
    virtual int Next() = 0;
    // Whether the next two bytes are First and Second; they stay.
    virtual bool NextAre(uint8_t First, uint8_t Second) = 0;
    // Passes over at most Count bytes; the bytes passed.
    virtual int64_t Skip(int64_t Count) = 0;
};

enum class TJ2kHeaderEnd {
    Read,
    Cut,       // the bytes ended inside the header
    Malformed, // a value the library would not decode
    TooLarge,  // more code blocks than the state is kept for
    OutOfWork, // Steps ran out
    Unsupported, // a high-throughput block's passes beyond those read here
};

// Told each code block a packet header includes, for a walk that keeps
// where each block's data lie: Band and X, Y within the precinct's blocks
// of that band; ZeroPlanes at its first inclusion, else -1; its segments
// (the passes each takes and its bytes), in the order of the packet's body.
class TJ2kBlockSink {
public:
    virtual ~TJ2kBlockSink() = default;
    virtual void Block(const TJ2kPacketId& Id, int32_t Band, int64_t X, int64_t Y, int32_t ZeroPlanes,
                       const uint8_t* SegmentPasses, const uint32_t* SegmentBytes, int32_t Segments) = 0;
};

class TJ2kPacketHeaders {
public:
    // The tile's precincts, numbered as J2kVisitPackets numbers them; the
    // state of their code blocks takes at most about MostBytes.
    TJ2kPacketHeaders(const TJ2kTile& Tile, const TJ2kCodingStyle& Style, int64_t Precincts, int64_t MostBytes);
    ~TJ2kPacketHeaders();
    TJ2kPacketHeaders(const TJ2kPacketHeaders&) = delete;
    TJ2kPacketHeaders& operator=(const TJ2kPacketHeaders&) = delete;

    // Reads the header of packet Id from Bytes, up to its last byte (the
    // EPH marker is the caller's); Body receives the bytes the packet's
    // code blocks declare. A step of Steps for each code block passed.
    TJ2kHeaderEnd Read(const TJ2kPacketId& Id, TJ2kByteSource& Bytes, int64_t& Body, int64_t& Steps);

    // Where the code blocks a header includes are told (none: nowhere).
    void SetSink(TJ2kBlockSink* Sink) { FSink = Sink; }

private:
    struct TArena;
    // The state of the precinct of Id, made at its first packet; none
    // past MostBytes.
    uint8_t* PrecinctOf(const TJ2kPacketId& Id);
    // Its state not read again.
    void Release(const TJ2kPacketId& Id);

    const TJ2kTile& FTile;
    const TJ2kCodingStyle& FStyle;
    std::unique_ptr<TArena> FArena;
    std::vector<uint8_t*> FPrecincts;
    int64_t FBytesLeft;
    TJ2kBlockSink* FSink = nullptr;
};
