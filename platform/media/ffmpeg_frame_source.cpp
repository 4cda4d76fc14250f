// TVideoFrameSource over FFmpeg: libavformat reads the file, libavcodec
// decodes, libswscale turns every picture into blue, green, red rows. The
// only file of the program that calls FFmpeg.

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/media/video_frame_source.h"
#include "platform/system/files.h"
#include "platform/system/sysinfo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

using TClock = std::chrono::steady_clock;

// More frames than any real file holds (46 hours at 60 a second); an
// index beyond it is a hostile file's invention and only costs memory.
constexpr size_t MaxFrames = 10'000'000;

struct TPacketEntry {
    int64_t Ts;   // presentation time (decode time when the file gives none)
    int64_t Dts;  // decode time, AV_NOPTS_VALUE when unknown
    bool Key;
};

// What one indexed packet costs: its entry, and its places in the time
// order and among the key frames.
constexpr int64_t IndexBytesPerPacket = sizeof(TPacketEntry) + 2 * sizeof(std::pair<int64_t, size_t>);
// What one frame costs a pixel: the decoder's pictures (the one decoded
// and those it refers to) and the 24-bit copy handed out.
constexpr int64_t FrameBytesPerPixel = 12;

int64_t FrameBytes(int64_t Width, int64_t Height)
{
    return Width * Height * FrameBytesPerPixel;
}

std::string Megabytes(int64_t Bytes)
{
    return std::to_string((Bytes + (1 << 20) - 1) >> 20) + " MB";
}

// The demuxers a video file may be read with.
constexpr const char* VideoDemuxers =
    "avi,mpeg,mpegts,mpegvideo,m4v,asf,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,flv,ogg,h261,h263,h264,hevc,"
    "mjpeg,mpjpeg,dv,nut,rm,swf,ivf";

// The errors the library reports while a frame read runs on this thread
// are counted here (the decoder runs on the caller's thread): a decoder
// that conceals damaged blocks says so only in its log.
thread_local int64_t* CountedErrors = nullptr;

void CountErrors(void*, int Level, const char*, va_list)
{
    if (Level <= AV_LOG_ERROR && CountedErrors != nullptr)
        ++*CountedErrors;
}

// Nothing of the library's log is printed.
void SilenceLibraryLog()
{
    static std::once_flag Once;
    std::call_once(Once, [] { av_log_set_callback(CountErrors); });
}

class TErrorCount {
public:
    explicit TErrorCount(int64_t* Counter) { CountedErrors = Counter; }
    ~TErrorCount() { CountedErrors = nullptr; }
    TErrorCount(const TErrorCount&) = delete;
    TErrorCount& operator=(const TErrorCount&) = delete;
};

void PutLe32(uint8_t* P, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        P[i] = uint8_t(V >> (8 * i));
}

}  // namespace

struct TVideoFrameSource::TState {
    std::string Url;
    bool AviOnly = false;
    // Bytes the index and one frame may take.
    int64_t Budget = 0;
    // Why the open failed, when it was a limit of ours.
    std::string Error;
    // Errors the library reported since the last seek.
    int64_t RunErrors = 0;
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    SwsContext* Scaler = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    int StreamIndex = -1;

    // Every packet of the stream in decode order, and (timestamp, decode
    // position) in presentation order.
    std::vector<TPacketEntry> Packets;
    std::vector<std::pair<int64_t, size_t>> ByTime;
    // False when timestamps are missing or repeat (frames that began in one
    // block of a program stream share its time). Frames are then counted in
    // decode order (ByCount: the times the file gives never fall, so frames
    // are not reordered) from a key frame whose time is its own, found by a
    // seek to that time; or else from the start of the file.
    bool TimestampsUsable = false;
    bool ByCount = false;
    // Key frames whose time no other packet has: (time, decode position).
    std::vector<std::pair<int64_t, size_t>> UniqueKeys;
    // AVI files seek by their index's timestamps; the others by the byte
    // position of the key frame's packet, which a timestamp search of an
    // unindexed file (a program stream) only approaches a few GOPs early.
    bool Avi = false;

    int64_t Rate = 0;
    int64_t Scale = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 24;
    std::string CodecName;
    // The colour table a paletted stream starts with (AVPALETTE_SIZE bytes),
    // given to the decoder with every packet: after a seek the demuxer no
    // longer sends it.
    std::vector<uint8_t> Palette;

    TClock::time_point Deadline;

    // Where decoding stands since the last seek.
    bool Decoding = false;      // packets have been sent since the last seek
    bool Drained = false;       // the end of the file was reached
    bool WaitKey = false;       // packets before the first key frame are skipped
    size_t WantKey = 0;         // the key frame a counting run starts from
    bool FromStart = false;     // this run began at the first frame
    bool Fresh = false;         // nothing read since the file was opened
    int64_t LastTs = AV_NOPTS_VALUE;
    int64_t Output = 0;         // frames delivered in this run
    // Decode position of the run's first packet (-1 when unknown): frame
    // Base + n is the run's n-th frame in the counting modes.
    int64_t Base = -1;

    ~TState() { CloseAll(); }

    static int Interrupt(void* Opaque)
    {
        return TClock::now() > static_cast<TState*>(Opaque)->Deadline ? 1 : 0;
    }

    void StartClock() { Deadline = TClock::now() + std::chrono::milliseconds(TimeLimitMs); }
    bool OutOfTime() const { return TClock::now() > Deadline; }

    void CloseDemuxer()
    {
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
        Decoding = Drained = WaitKey = FromStart = false;
        LastTs = AV_NOPTS_VALUE;
        Output = 0;
    }

    void CloseAll()
    {
        CloseDemuxer();
        sws_freeContext(Scaler);
        Scaler = nullptr;
        av_packet_free(&Packet);
        av_frame_free(&Frame);
    }

    bool OpenDemuxer();
    bool BuildIndex();
    bool SeekTo(size_t KeyPos);
    bool SendPacket();
    bool ToDib(bool AllowPalette, std::vector<uint8_t>& Dib);
};

bool TVideoFrameSource::TState::OpenDemuxer()
{
    Format = avformat_alloc_context();
    if (Format == nullptr)
        return false;
    Format->interrupt_callback.callback = Interrupt;
    Format->interrupt_callback.opaque = this;
    AVDictionary* Options = nullptr;
    // Local files only: a name must never reach a network protocol. And
    // video containers only: no playlist or concatenation demuxer that
    // would go on to read other files.
    av_dict_set(&Options, "protocol_whitelist", "file", 0);
    av_dict_set(&Options, "format_whitelist", VideoDemuxers, 0);
    const AVInputFormat* Forced = AviOnly ? av_find_input_format("avi") : nullptr;
    const int Opened = avformat_open_input(&Format, Url.c_str(), Forced, &Options);
    av_dict_free(&Options);
    if (Opened < 0) {
        Format = nullptr;  // freed by the failed open
        return false;
    }
    if (avformat_find_stream_info(Format, nullptr) < 0)
        return false;
    StreamIndex = -1;
    for (unsigned I = 0; I < Format->nb_streams; ++I) {
        AVStream* Stream = Format->streams[I];
        const bool Video = Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                           !(Stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if (Video && StreamIndex < 0)
            StreamIndex = int(I);
        else
            Stream->discard = AVDISCARD_ALL;
    }
    if (StreamIndex < 0)
        return false;
    AVStream* Stream = Format->streams[StreamIndex];
    const int64_t Width = Stream->codecpar->width, Height = Stream->codecpar->height;
    if (Width > 0 && Height > 0 && FrameBytes(Width, Height) > Budget) {
        Error = "a frame of " + std::to_string(Width) + " x " + std::to_string(Height) +
                " pixels needs more memory than the budget of " + Megabytes(Budget);
        return false;
    }
    const AVCodec* Decoder = avcodec_find_decoder(Stream->codecpar->codec_id);
    if (Decoder == nullptr)
        return false;
    Codec = avcodec_alloc_context3(Decoder);
    if (Codec == nullptr || avcodec_parameters_to_context(Codec, Stream->codecpar) < 0)
        return false;
    Codec->thread_count = 1;
    // Nor may a frame grow beyond it later in the stream.
    Codec->max_pixels = std::max<int64_t>(1, Budget / FrameBytesPerPixel);
    Codec->pkt_timebase = Stream->time_base;
    if (avcodec_open2(Codec, Decoder, nullptr) < 0)
        return false;
    Decoding = Drained = WaitKey = FromStart = false;
    LastTs = AV_NOPTS_VALUE;
    Output = 0;
    Fresh = true;
    return true;
}

bool TVideoFrameSource::TState::BuildIndex()
{
    AVStream* Stream = Format->streams[StreamIndex];
    Packets.clear();
    // The packets the budget leaves room for beside one frame.
    const int64_t Room = (Budget - FrameBytes(Width, Height)) / IndexBytesPerPacket;
    const size_t Limit = size_t(std::clamp<int64_t>(Room, 0, int64_t(MaxFrames)));
    const auto TooMany = [&] {
        Error = "the file holds more than " + std::to_string(Limit) + " packets, " +
                (Limit == MaxFrames ? std::string("more than any video") : "beyond the memory budget of " + Megabytes(Budget));
        return false;
    };
    const int Indexed = avformat_index_get_entries_count(Stream);
    Avi = std::strcmp(Format->iformat->name, "avi") == 0;
    if (Avi && Stream->nb_frames > 0 && Indexed == Stream->nb_frames) {
        if (size_t(Indexed) > Limit)
            return TooMany();
        // The AVI index has one entry per frame: no need to read the file.
        for (int I = 0; I < Indexed; ++I) {
            const AVIndexEntry* E = avformat_index_get_entry(Stream, I);
            if (E == nullptr)
                return false;
            Packets.push_back({E->timestamp, E->timestamp, (E->flags & AVINDEX_KEYFRAME) != 0});
        }
    } else {
        Fresh = false;
        for (;;) {
            const int Read = av_read_frame(Format, Packet);
            if (Read == AVERROR_EXIT)
                return false;  // out of time
            if (Read < 0)
                break;  // the end, or data that cannot be read further
            if (Packet->stream_index == StreamIndex) {
                const int64_t Ts = Packet->pts != AV_NOPTS_VALUE ? Packet->pts : Packet->dts;
                Packets.push_back({Ts, Packet->dts, (Packet->flags & AV_PKT_FLAG_KEY) != 0});
            }
            av_packet_unref(Packet);
            if (Packets.size() > Limit)
                return TooMany();
        }
        Decoding = true;  // the demuxer stands at the end: the next read seeks
        Drained = true;
    }
    if (Packets.empty())
        return false;
    ByTime.clear();
    TimestampsUsable = true;
    for (size_t I = 0; I < Packets.size(); ++I) {
        if (Packets[I].Ts == AV_NOPTS_VALUE)
            TimestampsUsable = false;
        ByTime.emplace_back(Packets[I].Ts, I);
    }
    std::sort(ByTime.begin(), ByTime.end());
    for (size_t I = 1; I < ByTime.size() && TimestampsUsable; ++I)
        if (ByTime[I].first == ByTime[I - 1].first)
            TimestampsUsable = false;
    // Counting in decode order needs frames that are not reordered: the
    // times the file does give never fall in decode order.
    ByCount = !TimestampsUsable && !Avi;
    int64_t LastKnown = AV_NOPTS_VALUE;
    for (size_t I = 0; I < Packets.size() && ByCount; ++I) {
        if (Packets[I].Ts == AV_NOPTS_VALUE)
            continue;
        if (LastKnown != AV_NOPTS_VALUE && Packets[I].Ts < LastKnown)
            ByCount = false;
        LastKnown = Packets[I].Ts;
    }
    UniqueKeys.clear();
    for (size_t I = 0; I < ByTime.size() && ByCount; ++I) {
        const bool Alone = ByTime[I].first != AV_NOPTS_VALUE && (I == 0 || ByTime[I - 1].first != ByTime[I].first) &&
                           (I + 1 == ByTime.size() || ByTime[I + 1].first != ByTime[I].first);
        if (Alone && Packets[ByTime[I].second].Key)
            UniqueKeys.push_back(ByTime[I]);
    }
    return true;
}

// Positions the demuxer at or before the key frame at decode position
// KeyPos and resets the decoder; packets before the next key frame are then
// skipped. Position 0 starts the file anew.
bool TVideoFrameSource::TState::SeekTo(size_t KeyPos)
{
    bool Seeked = false;
    if (KeyPos == 0 && Fresh) {
        // Just opened: the demuxer stands at the first packet already.
        Seeked = true;
    } else if (KeyPos > 0 && TimestampsUsable) {
        const int64_t Target = Packets[KeyPos].Dts != AV_NOPTS_VALUE ? Packets[KeyPos].Dts : Packets[KeyPos].Ts;
        Seeked = av_seek_frame(Format, StreamIndex, Target, AVSEEK_FLAG_BACKWARD) >= 0;
    } else if (KeyPos > 0 && ByCount) {
        // A time search of a program stream lands near, not at, the time
        // asked: aim at the key frame before, then pass over the packets up
        // to the one wanted without decoding them.
        const auto At = std::lower_bound(UniqueKeys.begin(), UniqueKeys.end(), std::make_pair(Packets[KeyPos].Ts, size_t(0)));
        if (At != UniqueKeys.begin()) {
            const size_t Before = std::prev(At)->second;
            const int64_t Target = Packets[Before].Dts != AV_NOPTS_VALUE ? Packets[Before].Dts : Packets[Before].Ts;
            Seeked = av_seek_frame(Format, StreamIndex, Target, AVSEEK_FLAG_BACKWARD) >= 0;
        }
    }
    if (Seeked) {
        avcodec_flush_buffers(Codec);
        FromStart = KeyPos == 0;
    } else {
        // From the very start: open the file again, the one way to get there
        // that every demuxer honours.
        CloseDemuxer();
        if (!OpenDemuxer())
            return false;
        FromStart = true;
    }
    Decoding = true;
    Drained = false;
    WaitKey = true;
    WantKey = KeyPos;
    LastTs = AV_NOPTS_VALUE;
    Output = 0;
    Base = -1;
    RunErrors = 0;
    return true;
}

// Reads the next packet of the stream and gives it to the decoder; at the
// end of the file the decoder is told to deliver what it holds. False when
// nothing more can be sent.
bool TVideoFrameSource::TState::SendPacket()
{
    for (;;) {
        if (Drained || OutOfTime())
            return false;
        Fresh = false;
        const int Read = av_read_frame(Format, Packet);
        if (Read < 0) {
            Drained = true;
            return avcodec_send_packet(Codec, nullptr) >= 0;
        }
        if (Packet->stream_index != StreamIndex || (WaitKey && !(Packet->flags & AV_PKT_FLAG_KEY))) {
            av_packet_unref(Packet);
            continue;
        }
        if (WaitKey && ByCount) {
            // Counting starts at a key frame known by its own time; from the
            // start of the file, at the first key frame.
            const auto At = std::lower_bound(UniqueKeys.begin(), UniqueKeys.end(), std::make_pair(Packet->pts, size_t(0)));
            if (Packet->pts != AV_NOPTS_VALUE && At != UniqueKeys.end() && At->first == Packet->pts) {
                if (At->second < WantKey) {
                    av_packet_unref(Packet);
                    continue;
                }
                Base = int64_t(At->second);
            } else if (FromStart) {
                Base = 0;
                while (Base < int64_t(Packets.size()) && !Packets[size_t(Base)].Key)
                    ++Base;
            } else {
                av_packet_unref(Packet);
                continue;
            }
        } else if (WaitKey) {
            Base = FromStart ? 0 : -1;
        }
        WaitKey = false;
        if (!Palette.empty() && av_packet_get_side_data(Packet, AV_PKT_DATA_PALETTE, nullptr) == nullptr) {
            if (uint8_t* Side = av_packet_new_side_data(Packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE))
                std::memcpy(Side, Palette.data(), AVPALETTE_SIZE);
        }
        // A packet the decoder refuses is left out; the frame it held is then
        // missing and its read fails.
        avcodec_send_packet(Codec, Packet);
        av_packet_unref(Packet);
        return true;
    }
}

bool TVideoFrameSource::TState::ToDib(bool AllowPalette, std::vector<uint8_t>& Dib)
{
    const int W = Frame->width, H = Frame->height;
    if (W <= 0 || H <= 0 || av_image_check_size(unsigned(W), unsigned(H), 0, nullptr) < 0 ||
        FrameBytes(W, H) > Budget)
        return false;
    const bool Paletted = AllowPalette && Frame->format == AV_PIX_FMT_PAL8 && Frame->data[1] != nullptr;
    const int32_t Bits = Paletted ? 8 : 24;
    const int64_t RowBytes = (int64_t(W) * Bits + 31) / 32 * 4;
    const int64_t TableBytes = Paletted ? 1024 : 0;
    Dib.assign(size_t(40 + TableBytes + RowBytes * H), 0);
    uint8_t* P = Dib.data();
    PutLe32(P, 40);
    PutLe32(P + 4, uint32_t(W));
    PutLe32(P + 8, uint32_t(H));
    P[12] = 1;
    P[14] = uint8_t(Bits);
    uint8_t* Rows = P + 40 + TableBytes;
    if (Paletted) {
        const auto* Entries = reinterpret_cast<const uint32_t*>(Frame->data[1]);
        for (int I = 0; I < 256; ++I) {
            P[40 + 4 * I] = uint8_t(Entries[I]);
            P[41 + 4 * I] = uint8_t(Entries[I] >> 8);
            P[42 + 4 * I] = uint8_t(Entries[I] >> 16);
        }
        for (int Y = 0; Y < H; ++Y)
            std::memcpy(Rows + (H - 1 - Y) * RowBytes, Frame->data[0] + int64_t(Y) * Frame->linesize[0], size_t(W));
        return true;
    }
    // Bicubic, as the ffmpeg tool converts by default, so that its pictures
    // and ours agree.
    Scaler = sws_getCachedContext(Scaler, W, H, AVPixelFormat(Frame->format), W, H, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                  nullptr, nullptr, nullptr);
    if (Scaler == nullptr)
        return false;
    // Straight into the rows, last row first (a negative stride), with no
    // second copy of the picture.
    uint8_t* Planes[4] = {Rows + (H - 1) * RowBytes, nullptr, nullptr, nullptr};
    int Strides[4] = {-int(RowBytes), 0, 0, 0};
    return sws_scale(Scaler, Frame->data, Frame->linesize, 0, H, Planes, Strides) == H;
}

TVideoFrameSource::TVideoFrameSource() = default;

TVideoFrameSource::~TVideoFrameSource() = default;

void TVideoFrameSource::SetMemoryBudget(int64_t Bytes)
{
    std::lock_guard<std::mutex> Guard(FLock);
    FBudget = Bytes;
}

int64_t TVideoFrameSource::DefaultMemoryBudget()
{
    const uint64_t Memory = PhysicalMemoryBytes();
    return Memory > 0 ? int64_t(Memory / 4) : int64_t(1) << 30;
}

std::string TVideoFrameSource::LastError() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FError;
}

bool TVideoFrameSource::Open(const std::string& FileName, TContainer Container)
{
    SilenceLibraryLog();
    std::lock_guard<std::mutex> Guard(FLock);
    F.reset();
    FError = "not a video that can be read";
    // FFmpeg's open() of a FIFO or a device would wait beyond any time
    // limit: only regular files reach it.
    if (FileName.empty() || !IsRegularFile(FileName))
        return false;
    auto S = std::make_unique<TState>();
    S->Url = "file:" + FileName;
    S->AviOnly = Container == TContainer::Avi;
    S->Budget = FBudget > 0 ? FBudget : DefaultMemoryBudget();
    S->Packet = av_packet_alloc();
    S->Frame = av_frame_alloc();
    S->StartClock();
    const auto Failed = [&] {
        if (!S->Error.empty())
            FError = S->Error;
        else if (S->OutOfTime())
            FError = "not read within the time limit";
        return false;
    };
    if (S->Packet == nullptr || S->Frame == nullptr || !S->OpenDemuxer())
        return Failed();
    AVStream* Stream = S->Format->streams[S->StreamIndex];
    const AVCodecParameters* Par = Stream->codecpar;
    S->Width = Par->width;
    S->Height = Par->height;
    if (S->Width <= 0 || S->Height <= 0 || av_image_check_size(unsigned(S->Width), unsigned(S->Height), 0, nullptr) < 0)
        return Failed();
    if (!S->BuildIndex())
        return Failed();
    AVRational Fps = Stream->avg_frame_rate;
    if (Fps.num <= 0 || Fps.den <= 0)
        Fps = Stream->r_frame_rate;
    if (Fps.num > 0 && Fps.den > 0)
        S->Rate = Fps.num, S->Scale = Fps.den;
    const int Declared = Par->bits_per_coded_sample;
    const bool Raw = Par->codec_id == AV_CODEC_ID_RAWVIDEO;
    S->BitCount = (Raw || (Declared > 0 && Declared <= 8)) && Declared > 0 && Declared <= 32 ? Declared : 24;
    S->CodecName = avcodec_get_name(Par->codec_id);
    // A paletted stream's colour table sits at the end of the header's
    // extra bytes (as the AVI and QuickTime demuxers leave it).
    if (Declared > 0 && Declared <= 8 && Par->extradata_size >= 4) {
        const int Entries = std::min(1 << Declared, Par->extradata_size / 4);
        const uint8_t* Source = Par->extradata + Par->extradata_size - 4 * Entries;
        S->Palette.assign(AVPALETTE_SIZE, 0);
        for (int I = 0; I < Entries; ++I) {
            std::memcpy(&S->Palette[size_t(4 * I)], Source + 4 * I, 3);
            S->Palette[size_t(4 * I + 3)] = 0xFF;
        }
    }
    F = std::move(S);
    FError.clear();
    return true;
}

void TVideoFrameSource::Close()
{
    std::lock_guard<std::mutex> Guard(FLock);
    F.reset();
}

bool TVideoFrameSource::IsOpen() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return F != nullptr;
}

int64_t TVideoFrameSource::FrameCount() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return F ? int64_t(F->Packets.size()) : 0;
}

int64_t TVideoFrameSource::Rate() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return F ? F->Rate : 0;
}

int64_t TVideoFrameSource::Scale() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return F ? F->Scale : 0;
}

int32_t TVideoFrameSource::Width() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return F ? F->Width : 0;
}

int32_t TVideoFrameSource::Height() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return F ? F->Height : 0;
}

int32_t TVideoFrameSource::SourceBitCount() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return F ? F->BitCount : 0;
}

std::string TVideoFrameSource::CodecName() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return F ? F->CodecName : std::string();
}

bool TVideoFrameSource::ReadFrame(int64_t Index, bool AllowPalette, std::vector<uint8_t>& Dib, bool* Damaged)
{
    std::lock_guard<std::mutex> Guard(FLock);
    Dib.clear();
    if (Damaged != nullptr)
        *Damaged = false;
    FError = "frame " + std::to_string(Index) + " cannot be read";
    if (!F || Index < 0 || Index >= int64_t(F->Packets.size()))
        return false;
    TState& S = *F;
    S.StartClock();
    const TErrorCount Counting(&S.RunErrors);
    if (S.Format == nullptr && !S.SeekTo(0))
        return false;  // a failed start-over earlier left no demuxer

    // The frame wanted, and the run that reaches it.
    int64_t Target = AV_NOPTS_VALUE;
    size_t KeyPos = 0;
    bool Continue = false;
    if (S.TimestampsUsable) {
        Target = S.ByTime[size_t(Index)].first;
        const size_t Pos = S.ByTime[size_t(Index)].second;
        KeyPos = Pos;
        while (KeyPos > 0 && !(S.Packets[KeyPos].Key && S.Packets[KeyPos].Ts <= Target))
            --KeyPos;
        // Decoding on is right when the run already passed that key frame
        // and has not passed the frame.
        Continue = S.Decoding && !S.Drained && S.LastTs != AV_NOPTS_VALUE && S.LastTs < Target &&
                   S.Packets[KeyPos].Ts <= S.LastTs;
    } else {
        if (S.ByCount) {
            // The last key frame at or before the frame with a time of its own.
            const auto After = std::upper_bound(S.UniqueKeys.begin(), S.UniqueKeys.end(), Index,
                                                [](int64_t I, const std::pair<int64_t, size_t>& K) {
                                                    return I < int64_t(K.second);
                                                });
            KeyPos = After == S.UniqueKeys.begin() ? 0 : std::prev(After)->second;
        }
        // Counting on is right from where the run stands when that is not
        // past the frame and (with a key frame to seek to) not before it.
        const int64_t Next = S.Base >= 0 ? S.Base + S.Output : -1;
        Continue = S.Decoding && !S.Drained && Next >= 0 && Next <= Index && Next >= int64_t(KeyPos);
        if (!S.ByCount)
            Continue = S.Decoding && !S.Drained && S.FromStart && Next >= 0 && Next <= Index;
    }
    if (!Continue && !S.SeekTo(S.TimestampsUsable || S.ByCount ? KeyPos : 0))
        return false;

    bool Retried = false;
    for (;;) {
        const int Received = avcodec_receive_frame(S.Codec, S.Frame);
        if (Received == 0) {
            int64_t Ts = S.Frame->best_effort_timestamp;
            if (Ts == AV_NOPTS_VALUE)
                Ts = S.Frame->pts;
            const int64_t Number = S.Output++;
            if (Ts != AV_NOPTS_VALUE)
                S.LastTs = Ts;
            bool Found = false;
            if (S.TimestampsUsable) {
                if (Ts != AV_NOPTS_VALUE && Ts > Target && !Retried && S.Output == 1 && !S.FromStart) {
                    // The seek landed past the key frame: start over from
                    // the beginning of the file.
                    av_frame_unref(S.Frame);
                    Retried = true;
                    if (!S.SeekTo(0))
                        return false;
                    continue;
                }
                if (Ts != AV_NOPTS_VALUE && Ts > Target) {
                    av_frame_unref(S.Frame);
                    return false;  // the frame never came out of the decoder
                }
                Found = Ts == Target;
            } else {
                if (S.Base < 0 && !Retried) {
                    // The run's start is not known: count from the start.
                    av_frame_unref(S.Frame);
                    Retried = true;
                    if (!S.SeekTo(0))
                        return false;
                    continue;
                }
                if (S.Base + Number > Index && !Retried && !S.FromStart) {
                    // The search landed past the key frame: from the start.
                    av_frame_unref(S.Frame);
                    Retried = true;
                    if (!S.SeekTo(0))
                        return false;
                    continue;
                }
                if (S.Base < 0 || S.Base + Number > Index) {
                    av_frame_unref(S.Frame);
                    return false;
                }
                Found = S.Base + Number == Index;
            }
            bool Done = false;
            if (Found) {
                Done = S.ToDib(AllowPalette, Dib);
                // Damage on the way to the frame (its references included)
                // shows in it, concealed as well as the decoder could.
                if (Damaged != nullptr)
                    *Damaged = S.RunErrors > 0 || S.Frame->decode_error_flags != 0 ||
                               (S.Frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
            }
            av_frame_unref(S.Frame);
            if (Found) {
                if (!Done)
                    Dib.clear();
                else
                    FError.clear();
                return Done;
            }
            if (S.OutOfTime())
                return false;
            continue;
        }
        if (Received != AVERROR(EAGAIN) || !S.SendPacket()) {
            // The end of the decoder's output, or no more input: the frame
            // is not in the file as read, unless a search went astray.
            S.Drained = true;
            if (!Retried && !S.FromStart && !S.OutOfTime()) {
                Retried = true;
                if (!S.SeekTo(0))
                    return false;
                continue;
            }
            return false;
        }
    }
}
