#pragma once

// Single frames of video files (AVI, MPEG, WMV and whatever else the
// platform's demuxers and decoders read), in place of Video for Windows'
// AVI file interface and of a DirectShow graph with a sample grabber. The
// one service both need: open a file, tell its frame count and frame rate,
// and hand out frame N exactly, as a packed device-independent bitmap
// (header, colour table, rows padded to 32 bits, last row first).
//
// Frame N is the N-th frame in presentation order, the same frame a
// decoder run from the start would show N-th; a read seeks to the key frame
// before it and decodes forward, and a read just after the previous one
// decodes on from where that one stopped. Frame counts come from the file's
// own index (AVI) or from one pass over its packets at open, never from a
// header's claim alone.
//
// A file whose data cannot be read, decoded or that takes too long (a
// hostile file that makes the demuxer spin) fails the open or the read,
// never ends or hangs the program. Memory is bounded as well: the packet
// index and one frame together stay within the source's memory budget, so
// a file claiming millions of packets or a giant frame is refused at open
// (LastError says why). A frame the decoder reports damaged (a cut or
// corrupt file whose missing blocks it concealed) is still delivered, and
// marked as damaged. Only local files are opened: no network
// protocol, whatever the name looks like. The library's own log output is
// silenced.
//
// Threads: every member may be called from any thread; calls on one source
// are served one at a time.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TVideoFrameSource {
public:
    // Which files Open accepts: any video the platform reads, or AVI only.
    enum class TContainer { Any, Avi };

    TVideoFrameSource();
    ~TVideoFrameSource();
    TVideoFrameSource(const TVideoFrameSource&) = delete;
    TVideoFrameSource& operator=(const TVideoFrameSource&) = delete;

    // Opens FileName (UTF-8) and its first video stream; closes what was
    // open before. False when the file cannot be read, has no video stream,
    // no decoder for it, no frame, or a frame size or packet index beyond
    // the memory budget.
    bool Open(const std::string& FileName, TContainer Container = TContainer::Any);
    // Bytes the index and one frame of a file opened later may take;
    // DefaultMemoryBudget() until set.
    void SetMemoryBudget(int64_t Bytes);
    // A quarter of the machine's memory, as the conversion's budget.
    static int64_t DefaultMemoryBudget();
    // Why the last Open or ReadFrame failed, in one line; empty after a
    // success.
    std::string LastError() const;
    void Close();
    bool IsOpen() const;

    int64_t FrameCount() const;
    // Frames per second as Rate / Scale (the AVI stream header's pair);
    // both 0 when the file tells no usable rate.
    int64_t Rate() const;
    int64_t Scale() const;
    int32_t Width() const;
    int32_t Height() const;
    // The stream's bits per pixel as the file declares them for raw and
    // paletted codings (1, 4, 8, 16, 24, 32), 24 for decoded pictures.
    int32_t SourceBitCount() const;
    // The coding's short name ("rawvideo", "mjpeg", "mpeg4"...); empty when
    // nothing is open.
    std::string CodecName() const;

    // Frame Index into Dib: 8 bits with its 256-entry colour table when the
    // frame is paletted and AllowPalette is set, else 24 bits (blue, green,
    // red). False, Dib empty, for an index outside 0..FrameCount-1, no open
    // file, or a frame that cannot be read or decoded. Damaged (when given)
    // tells whether the decoder reported errors on the way to the frame:
    // its picture is then partly concealed guesswork.
    bool ReadFrame(int64_t Index, bool AllowPalette, std::vector<uint8_t>& Dib, bool* Damaged = nullptr);

    // Time allowed to one open or one frame read before it is given up.
    static constexpr int64_t TimeLimitMs = 30000;

private:
    struct TState;
    mutable std::mutex FLock;
    std::unique_ptr<TState> F;
    int64_t FBudget = 0;  // 0: the default
    std::string FError;
};
