// A JPEG 2000 file's claimed size against the data that carry it: a small
// file claiming a huge picture is refused on every road before any decode
// is asked of the decoding program (the library would first build its
// structures for the whole claimed area, at a reduced resolution too),
// whatever the file pads its code stream with or puts before it, while
// real pictures, large and highly compressed, are still read; and reading
// the header alone costs a header's time, whatever size it claims. A tile
// whose decode needs more memory than a decode may use is the program's
// failure.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "codecs/jpeg2000/jpeg2000_isolated.h"
#include "platform/system/exceptions.h"
#include "platform/system/sysinfo.h"
#include "tests/codecs/jpeg2000/jpeg2000_large_picture.h"
#include "tests/codecs/jpeg2000/jpeg2000_made_codestream.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace j2ktest;

namespace j2k_claim {

void PutBe32(Bytes& B, size_t At, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B[At + size_t(I)] = uint8_t(V >> (24 - 8 * I));
}

void AppendBe(Bytes& B, uint32_t V, int Count)
{
    for (int I = Count - 1; I >= 0; --I)
        B.push_back(uint8_t(V >> (8 * I)));
}

uint32_t Be32At(const Bytes& B, size_t At)
{
    return uint32_t(B[At]) << 24 | uint32_t(B[At + 1]) << 16 | uint32_t(B[At + 2]) << 8 | B[At + 3];
}

size_t Find(const Bytes& B, std::initializer_list<uint8_t> Mark)
{
    return size_t(std::search(B.begin(), B.end(), Mark.begin(), Mark.end()) - B.begin());
}

// File with its picture and its one tile claiming Width x Height (and a
// JP2's header box the same).
Bytes Claiming(Bytes File, uint32_t Width, uint32_t Height)
{
    const size_t Siz = Find(File, {0xFF, 0x51});
    // Marker, length, capabilities, then Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz.
    PutBe32(File, Siz + 6, Width);
    PutBe32(File, Siz + 10, Height);
    PutBe32(File, Siz + 22, Width);
    PutBe32(File, Siz + 26, Height);
    const size_t Ihdr = Find(File, {'i', 'h', 'd', 'r'});
    if (Ihdr < File.size()) {
        PutBe32(File, Ihdr + 4, Height);
        PutBe32(File, Ihdr + 8, Width);
    }
    return File;
}

// Zeros after the file's end, up to Total bytes.
Bytes PaddedTo(Bytes File, size_t Total)
{
    File.resize(std::max(Total, File.size()), 0);
    return File;
}

// A JP2 file padded so, its code-stream box (the last) grown over the zeros.
Bytes BoxPaddedTo(const Bytes& File, size_t Total)
{
    Bytes Out = PaddedTo(File, Total);
    const size_t Box = Find(Out, {'j', 'p', '2', 'c'}) - 4;
    PutBe32(Out, Box, uint32_t(Out.size() - Box));
    return Out;
}

// The one tile-part's length left unknown (it then runs to the code
// stream's end), and the file padded.
Bytes UnknownLengthPaddedTo(Bytes File, size_t Total)
{
    const size_t Sot = Find(File, {0xFF, 0x90, 0x00, 0x0A});
    PutBe32(File, Sot + 6, 0);
    return PaddedTo(std::move(File), Total);
}

// The zeros inside the one tile-part, before the end marker, its declared
// length (and a JP2's code-stream box) grown over them, up to Total bytes.
Bytes TilePartPaddedTo(Bytes File, size_t Total)
{
    if (File.size() >= Total)
        return File;
    const size_t Added = Total - File.size();
    const size_t Sot = Find(File, {0xFF, 0x90, 0x00, 0x0A});
    PutBe32(File, Sot + 6, uint32_t(Be32At(File, Sot + 6) + Added));
    File.insert(File.end() - 2, Added, 0);
    const size_t Box = Find(File, {'j', 'p', '2', 'c'});
    if (Box < File.size() && Be32At(File, Box - 4) != 0)
        PutBe32(File, Box - 4, uint32_t(Be32At(File, Box - 4) + Added));
    return File;
}

// A JP2 file with an XML box of Bytes bytes before its header and code
// stream.
Bytes WithXmlBox(const Bytes& File, size_t Bytes_)
{
    const size_t Header = Find(File, {'j', 'p', '2', 'h'}) - 4;
    Bytes Box;
    AppendBe(Box, uint32_t(8 + Bytes_), 4);
    for (char C : std::string("xml "))
        Box.push_back(uint8_t(C));
    const std::string Text = "<note>a description of the picture</note>\n";
    for (size_t I = 0; I < Bytes_; ++I)
        Box.push_back(uint8_t(Text[I % Text.size()]));
    Bytes Out(File.begin(), File.begin() + std::ptrdiff_t(Header));
    Out.insert(Out.end(), Box.begin(), Box.end());
    Out.insert(Out.end(), File.begin() + std::ptrdiff_t(Header), File.end());
    return Out;
}

// QUIRE_DECODE_PROGRAM set to Value while it lives.
class TDecodeProgram {
public:
    explicit TDecodeProgram(const std::string& Value)
    {
        if (const char* Old = std::getenv("QUIRE_DECODE_PROGRAM"))
            FSaved = Old;
        setenv("QUIRE_DECODE_PROGRAM", Value.c_str(), 1);
    }
    ~TDecodeProgram()
    {
        if (FSaved)
            setenv("QUIRE_DECODE_PROGRAM", FSaved->c_str(), 1);
        else
            unsetenv("QUIRE_DECODE_PROGRAM");
    }
    TDecodeProgram(const TDecodeProgram&) = delete;
    TDecodeProgram& operator=(const TDecodeProgram&) = delete;

private:
    std::optional<std::string> FSaved;
};

enum class TRoad { Full, Thumbnail, Parameters };

struct TRead {
    TIEBitmap Bitmap;
    bool Aborting = false;
    // The decoding program could not be run (EDecoderUnavailable).
    bool Unavailable = false;
    // The picture needs more memory than a decode may use
    // (EDecodeBeyondMemory, the program's own failure).
    bool BeyondMemory = false;
    TIsolatedEnd End = TIsolatedEnd::NotRun;
    int32_t Width = 0, Height = 0;
};

// A file's bytes as a stream that counts the bytes read from it: the
// work of a walk over them, whatever the processor.
class TCountingStream final : public TStream {
public:
    explicit TCountingStream(const Bytes& File) : FFile(File.data(), int64_t(File.size())) {}
    int64_t Read(void* Buffer, int64_t Count) override
    {
        const int64_t Got = FFile.Read(Buffer, Count);
        BytesRead += std::max<int64_t>(Got, 0);
        return Got;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, int Origin) override { return FFile.Seek(Offset, Origin); }
    int64_t GetSize() override { return FFile.GetSize(); }
    int64_t BytesRead = 0;

private:
    TIEMemStream FFile;
};

// Our reader along a road: the whole picture, the smallest reduction that
// covers a grid's 80 x 80 thumbnail, or the parameters alone.
void ReadFrom(TStream& Stream, TRoad Road, TRead& R, const std::atomic<bool>* Cancel = nullptr)
{
    TIOParamsVals Params(nullptr);
    if (Road == TRoad::Thumbnail) {
        Params.JpegScale = 0;
        Params.Width = 80;
        Params.Height = 80;
    }
    TIEProgressRecord Progress;
    Progress.Aborting = &R.Aborting;
    Progress.Cancel = Cancel;
    try {
        R.End = Jpeg2000DecodeStream(&Stream, &R.Bitmap, Params, Progress, Road == TRoad::Parameters);
    } catch (const EDecoderUnavailable&) {
        R.Unavailable = true;
    } catch (const EDecodeBeyondMemory&) {
        R.BeyondMemory = IsProgramFailure(std::current_exception());
    }
    R.Width = Params.Width;
    R.Height = Params.Height;
}

void ReadAlong(const Bytes& File, TRoad Road, TRead& R, const std::atomic<bool>* Cancel = nullptr)
{
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    ReadFrom(Stream, Road, R, Cancel);
}

// The same over a stream that counts what the reader read: its bytes.
int64_t ReadCounted(const Bytes& File, TRoad Road, TRead& R)
{
    TCountingStream Stream(File);
    ReadFrom(Stream, Road, R);
    return Stream.BytesRead;
}

const std::pair<TRoad, const char*> Roads[] = {
    {TRoad::Full, "full"}, {TRoad::Thumbnail, "thumbnail"}, {TRoad::Parameters, "parameters"}};

// A file whose code stream claims 9000 x 9000 from a few hundred bytes is
// padded to this: as many bytes as that claim would need of real data.
constexpr size_t PaddedSize = 136 << 10;

TEST(Jpeg2000Claim, ClaimsBeyondTheirDataAreRefusedBeforeAnyDecode)
{
    REQUIRE_PEER_TOOL("opj_compress");
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    const int32_t W = 61, H = 47;
    const std::vector<Plane> Planes = {
        MakePlane(W, H, 8, [](int32_t X, int32_t Y) { return X * 4 ^ Y; }),
        MakePlane(W, H, 8, [](int32_t X, int32_t Y) { return Y * 5 + X; }),
        MakePlane(W, H, 8, [](int32_t X, int32_t Y) { return (X + Y) * 2; }),
    };
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "in.raw", RawFile(Planes, 8)));
    Bytes Made[2];
    for (const int Jp2 : {0, 1}) {
        const std::string Out = Dir / (Jp2 ? "x.jp2" : "x.j2k");
        int Status = -1;
        const std::string Said = peer::RunTool("opj_compress -i '" + (Dir / "in.raw") + "' -o '" + Out + "' -F " +
                                                   std::to_string(W) + "," + std::to_string(H) + ",3,8,u@1x1:1x1:1x1",
                                               &Status);
        ASSERT_EQ(Status, 0) << Said;
        Made[Jp2] = peer::ReadFileBytes(Out);
    }
    const std::function<Bytes(const Bytes&)> AsIs = [](const Bytes& B) { return B; };
    struct {
        const char* Name;
        int Jp2;
        uint32_t Width, Height;
        std::function<Bytes(const Bytes&)> Shape;
    } Cases[] = {
        {"code stream, 40000 x 40000", 0, 40000, 40000, AsIs},
        {"JP2, 40000 x 40000", 1, 40000, 40000, AsIs},
        {"code stream, 12000 x 9000", 0, 12000, 9000, AsIs},
        {"code stream, 65000 x 2000", 0, 65000, 2000, AsIs},
        {"code stream, 9000 x 9000, zeros after its end", 0, 9000, 9000,
         [](const Bytes& B) { return PaddedTo(B, PaddedSize); }},
        {"code stream, 9000 x 9000, its tile-part's length unknown, zeros after its end", 0, 9000, 9000,
         [](const Bytes& B) { return UnknownLengthPaddedTo(B, PaddedSize); }},
        {"JP2, 9000 x 9000, zeros after its boxes", 1, 9000, 9000,
         [](const Bytes& B) { return PaddedTo(B, PaddedSize); }},
        {"JP2, 9000 x 9000, zeros in its code-stream box", 1, 9000, 9000,
         [](const Bytes& B) { return BoxPaddedTo(B, PaddedSize); }},
        {"code stream, 9000 x 9000, zeros inside its tile-part's length", 0, 9000, 9000,
         [](const Bytes& B) { return TilePartPaddedTo(B, PaddedSize); }},
        {"JP2, 9000 x 9000, zeros inside its tile-part's length", 1, 9000, 9000,
         [](const Bytes& B) { return TilePartPaddedTo(B, PaddedSize); }},
        {"JP2, 40000 x 40000, a 66 KB XML box before its code stream", 1, 40000, 40000,
         [](const Bytes& B) { return WithXmlBox(B, 66 << 10); }},
    };
    const std::string Missing = Dir / "nowhere/quirebind-decode";
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Bytes Truth = C.Shape(Made[C.Jp2]);
        const Bytes Liar = C.Shape(Claiming(Made[C.Jp2], C.Width, C.Height));
        // The file as made reads, so the refusal below is the claim's.
        TRead Read;
        ReadAlong(Truth, TRoad::Full, Read);
        EXPECT_FALSE(Read.Aborting);
        EXPECT_EQ(Read.Bitmap.GetWidth(), W);
        EXPECT_EQ(Read.Bitmap.GetHeight(), H);
        // Without a decoding program, a file whose claim passes our checks
        // goes to ask for it and finds none; a liar is refused before.
        TDecodeProgram None(Missing);
        TRead Asked;
        ReadAlong(Truth, TRoad::Parameters, Asked);
        EXPECT_TRUE(Asked.Unavailable);
        for (const auto& [Road, RoadName] : Roads) {
            SCOPED_TRACE(RoadName);
            TRead R;
            ReadAlong(Liar, Road, R);
            EXPECT_FALSE(R.Unavailable);
            EXPECT_EQ(R.End, TIsolatedEnd::Failed);
            EXPECT_TRUE(R.Aborting);
            EXPECT_TRUE(R.Bitmap.IsEmpty());
        }
    }
}

TEST(Jpeg2000Claim, PaddingAfterTheLastPacketCarriesNothing)
{
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    // One grey tile of 46000 x 46000, a byte of data for 2048 samples
    // needs some 1.03 MB: a stream of its few empty packets padded past
    // that, and one whose packets carry that much.
    MadeCodestream Claim;
    Claim.Width = Claim.Height = 46000;
    Claim.Empty = true;
    Claim.Padding = size_t(1) << 20;
    MadeCodestream Truth = Claim;
    Truth.Empty = false;
    Truth.Every = 6;
    const Bytes Carrying = MakeCodestream(Truth);
    struct {
        const char* Name;
        uint8_t Fill;
        bool RunsToEnd;
    } Cases[] = {
        {"zeros inside the tile-part's length", 0x00, false},
        {"0x01 inside the tile-part's length", 0x01, false},
        {"0xAA inside the tile-part's length", 0xAA, false},
        {"zeros in a last tile-part of unknown length", 0x00, true},
        {"0x01 in a last tile-part of unknown length", 0x01, true},
        {"0xAA in a last tile-part of unknown length", 0xAA, true},
    };
    const std::string Missing = Dir / "nowhere/quirebind-decode";
    TDecodeProgram None(Missing);
    // The stream whose packets carry its data passes the checks and goes on
    // to ask for a decode.
    {
        ASSERT_GT(Carrying.size(), size_t(1100000));
        TRead R;
        ReadAlong(Carrying, TRoad::Parameters, R);
        EXPECT_TRUE(R.Unavailable);
    }
    // Each padded stream is refused having read no more than a small part
    // of its padding (the checks read the headers and a first block of the
    // stream, some 64 kB): a walk of the padding's bytes as packets, or a
    // decode, would read all of it. Bytes read, not processor time: the
    // measure is the same on any machine.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        MadeCodestream Padded = Claim;
        Padded.Fill = C.Fill;
        Padded.RunsToEnd = C.RunsToEnd;
        const Bytes File = MakeCodestream(Padded);
        ASSERT_GT(File.size(), size_t(1) << 20);
        for (const auto& [Road, RoadName] : Roads) {
            SCOPED_TRACE(RoadName);
            TRead R;
            EXPECT_LT(ReadCounted(File, Road, R), int64_t(Claim.Padding / 4)) << "bytes read";
            EXPECT_FALSE(R.Unavailable);
            EXPECT_EQ(R.End, TIsolatedEnd::Failed);
            EXPECT_TRUE(R.Aborting);
            EXPECT_TRUE(R.Bitmap.IsEmpty());
        }
    }
}

// The library builds its state for every code block of a tile whatever
// area it decodes, unless the tile is cut into areas of their own, whose
// state is theirs: a tile that cannot be cut and whose state alone leaves
// no room (8000 x 8000 grey samples in code blocks of 4 x 4, 4 million of
// them, whose index alone passes the cutter's share) is refused at once on
// the roads that decode, for its size, as the program's own failure, and
// its size is still told; tiles of 4 x 4 code blocks claiming 60000 x
// 60000 and 24000 x 24000 whose packets are all empty are broken files
// that claim more than their data hold, on every road (their claims are
// weighed before their size); the same 12000 x 12000 picture in code
// blocks of 16 x 16 (562,500, some 270 MB of state for the whole tile) or
// 64 x 64 goes on to its decode, cut into areas.
TEST(Jpeg2000Claim, ATileNoCutBringsWithinTheBoundIsRefusedForItsSize)
{
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    const auto Made = [](uint32_t Side, int32_t BlockSize, int64_t Every, bool Empty) {
        MadeCodestream M;
        M.Width = M.Height = Side;
        M.BlockSize = BlockSize;
        M.Every = Every;
        M.Empty = Empty;
        return MakeCodestream(M);
    };
    // Refused for its size, refused as broken, or on to the decoding
    // program (here none: unavailable).
    enum class TEnd { TooLarge, Broken, Decoded };
    const struct {
        const char* Name;
        Bytes File;
        TEnd End;
    } Cases[] = {
        {"8000 x 8000 in 4 x 4 code blocks", Made(8000, 2, 100, false), TEnd::TooLarge},
        {"60000 x 60000 in 4 x 4 code blocks, every packet empty", Made(60000, 2, 1, true), TEnd::Broken},
        {"24000 x 24000 in 4 x 4 code blocks, every packet empty", Made(24000, 2, 1, true), TEnd::Broken},
        {"12000 x 12000 in 16 x 16 code blocks", Made(12000, 4, 100, false), TEnd::Decoded},
        {"12000 x 12000 in 64 x 64 code blocks", Made(12000, 6, 4, false), TEnd::Decoded},
    };
    TDecodeProgram None(Dir / "nowhere/quirebind-decode");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const auto& [Road, RoadName] : Roads) {
            SCOPED_TRACE(RoadName);
            TRead R;
            ReadAlong(C.File, Road, R);
            const bool Decodes = Road != TRoad::Parameters;
            EXPECT_EQ(R.BeyondMemory, C.End == TEnd::TooLarge && Decodes);
            EXPECT_EQ(R.Unavailable, C.End == TEnd::Decoded || (C.End == TEnd::TooLarge && !Decodes));
            EXPECT_EQ(R.End == TIsolatedEnd::Failed && R.Aborting, C.End == TEnd::Broken);
            EXPECT_TRUE(R.Bitmap.IsEmpty());
        }
    }
}

// A code stream of one grey tile of Width x Height whose packets carry a
// byte and more for every thousand samples (which nobody decodes here).
Bytes GreyCodestream(uint32_t Width, uint32_t Height)
{
    MadeCodestream M;
    M.Width = Width;
    M.Height = Height;
    M.Every = 4;
    M.BlockBytes = 16;
    return MakeCodestream(M);
}

// A picture whose claim its data bear out but whose planes the machine
// has no free memory for is refused before any decode, for want of
// memory: the program's failure, not a broken file.
TEST(Jpeg2000Claim, PlanesTheMachineCannotHoldAreThePictureRefusedForWantOfMemory)
{
    // 150000 x 100000 in grey: 60 GB of planes, a bitmap within the
    // largest picture's bound, borne out by the 15 MB its packets carry.
    const int64_t Planes = int64_t(150000) * 100000 * 4;
    if (AvailablePhysicalMemoryBytes() >= uint64_t(Planes))
        GTEST_SKIP() << "this machine has more memory free than the planes of the picture";
    const Bytes File = GreyCodestream(150000, 100000);
    // All the planes held at once, as a whole decode holds them, and room
    // for the library's state of the tile's 3.7 million code blocks, which
    // would otherwise refuse the picture first for a decode's bound.
    const TJpeg2000PlaneBudget Saved = Jpeg2000PlaneBudget();
    TJpeg2000PlaneBudget Whole = Saved;
    Whole.Whole = IEMaxBitmapBytes;
    Whole.Room = int64_t(1) << 40;
    SetJpeg2000PlaneBudget(Whole);
    TRead Read;
    std::exception_ptr Raised;
    try {
        ReadAlong(File, TRoad::Full, Read);
    } catch (...) {
        Raised = std::current_exception();
    }
    SetJpeg2000PlaneBudget(Saved);
    EXPECT_TRUE(IsProgramFailure(Raised)) << "taken for a broken file";
    EXPECT_TRUE(Read.Bitmap.IsEmpty());
}

TEST(Jpeg2000Claim, TheHeaderAloneIsGivenAHeadersTimeWhateverItClaims)
{
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    // A decoding program that never answers; the residents are the real
    // program's, asked for by a read first.
    TRead First;
    ReadAlong(GreyCodestream(64, 64), TRoad::Parameters, First);
    ASSERT_FALSE(First.Aborting);
    const std::string Silent = Dir / "silent-decode";
    ASSERT_TRUE(peer::WriteFileBytes(Silent, std::string("#!/bin/sh\nexec sleep 600\n")));
    ASSERT_EQ(chmod(Silent.c_str(), 0755), 0);
    // 20000 x 20000 with the data such a claim needs: a decode's limit
    // would be many minutes.
    const Bytes File = GreyCodestream(20000, 20000);
    const int64_t Before = IsolatedHeaderLimitMs();
    SetIsolatedHeaderLimitMs(300);
    std::atomic<bool> Stop{false};
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
    // A watchdog only: a read still waiting after this is waiting for a
    // decode's limit.
    std::thread Watchdog([&] {
        std::unique_lock<std::mutex> Hold(Lock);
        if (!Ended.wait_for(Hold, std::chrono::seconds(120), [&] { return Done; }))
            Stop = true;
    });
    TRead R;
    {
        TDecodeProgram Program(Silent);
        ReadAlong(File, TRoad::Parameters, R, &Stop);
    }
    {
        std::lock_guard<std::mutex> Hold(Lock);
        Done = true;
    }
    Ended.notify_all();
    Watchdog.join();
    SetIsolatedHeaderLimitMs(Before);
    EXPECT_EQ(R.End, TIsolatedEnd::TimedOut);
    EXPECT_TRUE(R.Aborting);
}

TEST(Jpeg2000Claim, LargeHighlyCompressedPicturesAreStillRead)
{
    REQUIRE_PEER_TOOL("opj_compress");
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    // A grey scan of some 36 million samples with texture in every code
    // block, at 1:1000 (and at 1:800 in layers, with precincts and
    // markers); and the shared large colour picture at 1:20.
    const int32_t W = 6000, H = 6000;
    Bytes Raw(size_t(W) * H);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            Raw[size_t(Y) * W + X] = uint8_t(((X * 7) ^ (Y * 13)) + (X * Y >> 11));
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "scan.raw", Raw));
    for (const auto& [Name, Options] : {std::pair<std::string, std::string>{"scan.j2k", "-r 1000"},
                                               {"layered.j2k", "-r 1500,800 -p RPCL -c [1024,1024] -SOP -EPH"}}) {
        int Status = -1;
        const std::string Said =
            peer::RunTool("opj_compress -i '" + (Dir / "scan.raw") + "' -o '" + (Dir / Name) + "' -F " +
                              std::to_string(W) + "," + std::to_string(H) + ",1,8,u " + Options,
                          &Status);
        ASSERT_EQ(Status, 0) << Said;
    }
    const std::string Large = LargeOneTilePicture();
    ASSERT_FALSE(Large.empty());
    struct {
        const char* Name;
        Bytes File;
        int32_t Width, Height;
    } Cases[] = {
        {"grey scan at 1:1000", peer::ReadFileBytes(Dir / "scan.j2k"), W, H},
        {"grey scan at 1:800 in two layers, precincts, SOP and EPH", peer::ReadFileBytes(Dir / "layered.j2k"), W, H},
        {"colour picture at 1:20", peer::ReadFileBytes(Large), LargeWidth, LargeHeight},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The whole decode of such pictures is the stop test's; the claim
        // is weighed the same on every road.
        for (const auto& [Road, RoadName] : {Roads[1], Roads[2]}) {
            SCOPED_TRACE(RoadName);
            TRead R;
            ReadAlong(C.File, Road, R);
            EXPECT_FALSE(R.Aborting);
            const int32_t Factor = Road == TRoad::Thumbnail ? 5 : 0;
            EXPECT_EQ(R.Width, (C.Width + (1 << Factor) - 1) >> Factor);
            EXPECT_EQ(R.Height, (C.Height + (1 << Factor) - 1) >> Factor);
            if (Road != TRoad::Parameters) {
                EXPECT_EQ(R.Bitmap.GetWidth(), R.Width);
            }
        }
    }
}

}  // namespace j2k_claim
