// What an HD Photo file claims bounds nothing: small files made from a good
// one of our writer whose container and code stream agree on a huge size,
// one cut short, one that is little more than its headers. Each is read in
// full, as a thumbnail, for its parameters alone and for its frame count;
// each read ends within seconds with little memory taken (this process's
// shared memory, the decoding program's, the result files'), and nothing
// stays held once it has ended. A conversion of a list holding one gets
// the other pages.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codecs/common/decode_launch.h"
#include "io/batch/pdf_batch.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "tests/codecs/hdphoto/hdphoto_test_support.h"
#include "tests/process_list.h"

using namespace hdptest;

namespace {

constexpr int64_t MiB = int64_t(1) << 20;
// What one read may take at its peak, and what may stay after it.
constexpr int64_t PeakBound = 160 * MiB;
constexpr int64_t LeftBound = 16 * MiB;
// A read that costs seconds of processor time rather than minutes, under a
// sanitizer: this process's and the decoding programs' together, so that a
// busy machine, which stretches the time on the clock, does not count.
constexpr auto CpuBound = std::chrono::seconds(10);
// Only a read that never stops goes past this on the clock.
constexpr auto Watchdog = std::chrono::seconds(180);

uint32_t Le(const Bytes& B, size_t At, int N)
{
    uint32_t V = 0;
    for (int I = N - 1; I >= 0; --I)
        V = V << 8 | B[At + size_t(I)];
    return V;
}

void PutLe(Bytes& B, size_t At, int N, uint32_t V)
{
    for (int I = 0; I < N; ++I)
        B[At + size_t(I)] = uint8_t(V >> (8 * I));
}

void PutBe(Bytes& B, size_t At, int N, uint32_t V)
{
    for (int I = 0; I < N; ++I)
        B[At + size_t(I)] = uint8_t(V >> (8 * (N - 1 - I)));
}

// The value field of Tag's entry in the first directory (0: none).
size_t Field(const Bytes& File, uint16_t Tag)
{
    const size_t Directory = Le(File, 4, 4);
    const size_t Count = Le(File, Directory, 2);
    for (size_t I = 0; I < Count; ++I)
        if (Le(File, Directory + 2 + I * 12, 2) == Tag)
            return Directory + 2 + I * 12 + 8;
    return 0;
}

// Our writer's file of a noisy W x H picture.
Bytes GoodFile(int32_t W, int32_t H)
{
    TIEBitmap B(W, H, ie24RGB);
    uint32_t Seed = 12345;
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W * 3; ++X) {
            Seed = Seed * 1103515245u + 12345u;
            B.GetScanline(Y)[X] = uint8_t((X * 3 + Y * 5) ^ (Seed >> 24 & 0x3F));
        }
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    Bytes File = Encode(B, Params, Aborting);
    EXPECT_FALSE(Aborting);
    return File;
}

// File with its container and its code stream both claiming W x H. A code
// stream with a short header (sizes of 16 bits) gets a long one (32 bits)
// when the size needs it: four bytes more, the entries behind them moved.
Bytes Claiming(Bytes File, uint32_t W, uint32_t H)
{
    const size_t Image = Le(File, Field(File, 0xBCC0), 4);
    const bool Short = (File[Image + 10] & 0x80) != 0;
    if (Short && (W > 0x10000 || H > 0x10000)) {
        const size_t At = Image + 16;
        File.insert(File.begin() + ptrdiff_t(At), 4, 0);
        File[Image + 10] &= 0x7F;
        PutLe(File, Field(File, 0xBCC1), 4, Le(File, Field(File, 0xBCC1), 4) + 4);
        if (Le(File, 4, 4) >= At)
            PutLe(File, 4, 4, Le(File, 4, 4) + 4);
        if (const size_t Alpha = Field(File, 0xBCC2); Alpha != 0 && Le(File, Alpha, 4) >= At)
            PutLe(File, Alpha, 4, Le(File, Alpha, 4) + 4);
    }
    const bool NowShort = (File[Image + 10] & 0x80) != 0;
    PutBe(File, Image + 12, NowShort ? 2 : 4, W - 1);
    PutBe(File, Image + (NowShort ? 14 : 16), NowShort ? 2 : 4, H - 1);
    for (auto [Tag, Value] : {std::pair{uint16_t(0xBC80), W}, std::pair{uint16_t(0xBC81), H}}) {
        // A short entry becomes a long one when the value needs it.
        const size_t F = Field(File, Tag);
        if (Value > 0xFFFF)
            PutLe(File, F - 6, 2, 4);
        PutLe(File, F, Le(File, F - 6, 2) == 3 ? 2 : 4, Value);
    }
    return File;
}

// File cut Keep bytes into its code stream, the container told so.
Bytes Cut(Bytes File, size_t Keep)
{
    const size_t Image = Le(File, Field(File, 0xBCC0), 4);
    EXPECT_LT(Le(File, 4, 4), Image) << "the directory lies after the code stream";
    Keep = std::min(Keep, size_t(Le(File, Field(File, 0xBCC1), 4)));
    PutLe(File, Field(File, 0xBCC1), 4, uint32_t(Keep));
    EXPECT_EQ(Field(File, 0xBCC2), 0u) << "an alpha plane behind the cut";
    File.resize(Image + Keep);
    return File;
}

// A field of /proc/PID/status in bytes (0 when absent).
int64_t StatusBytes(pid_t Pid, const char* Name)
{
    std::ifstream File("/proc/" + std::to_string(Pid) + "/status");
    std::string Line;
    const size_t Length = std::strlen(Name);
    while (std::getline(File, Line))
        if (Line.compare(0, Length, Name) == 0 && Line.size() > Length && Line[Length] == ':')
            return std::stoll(Line.substr(Length + 1)) * 1024;
    return 0;
}

// Processor time of this process (all its threads) and of the children it
// has waited for.
std::chrono::milliseconds RusageCpu(int Who)
{
    rusage U {};
    getrusage(Who, &U);
    return std::chrono::milliseconds(int64_t(U.ru_utime.tv_sec + U.ru_stime.tv_sec) * 1000 +
                                     (U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1000);
}

// Processor time of process Pid so far; -1 when it is gone.
std::chrono::milliseconds ProcessCpu(pid_t Pid)
{
    std::ifstream File("/proc/" + std::to_string(Pid) + "/stat");
    std::string Stat;
    if (!std::getline(File, Stat))
        return std::chrono::milliseconds(-1);
    // The fields after the command's closing parenthesis: state is the
    // first, user and system time the 12th and 13th.
    std::istringstream Fields(Stat.substr(Stat.rfind(')') + 2));
    std::string Field;
    int64_t User = 0, System = 0;
    for (int I = 1; I <= 13 && Fields >> Field; ++I) {
        if (I == 12)
            User = std::stoll(Field);
        if (I == 13)
            System = std::stoll(Field);
    }
    return std::chrono::milliseconds((User + System) * 1000 / sysconf(_SC_CLK_TCK));
}

// The decoding programs this process started.
std::vector<pid_t> Decoders()
{
    std::vector<pid_t> Found;
    for (pid_t Pid : process_list::All()) {
        char State = 0;
        pid_t Parent = 0;
        if (process_list::Stat(Pid, State, Parent) && Parent == getpid() && State != 'Z' &&
            process_list::CommandLine(Pid).find("quirebind-decode") != std::string::npos)
            Found.push_back(Pid);
    }
    return Found;
}

// The memory files this process holds, by inode: their size and the
// bytes they have committed.
struct TMemoryFile {
    int64_t Size = 0, Committed = 0;
};

std::map<ino_t, TMemoryFile> MemoryFiles()
{
    std::map<ino_t, TMemoryFile> Files;
    DIR* Fds = opendir("/proc/self/fd");
    if (Fds == nullptr)
        return Files;
    while (dirent* Entry = readdir(Fds)) {
        char Target[256] = {};
        const std::string Path = std::string("/proc/self/fd/") + Entry->d_name;
        struct stat S {};
        if (readlink(Path.c_str(), Target, sizeof Target - 1) > 0 && std::strncmp(Target, "/memfd:", 7) == 0 &&
            stat(Path.c_str(), &S) == 0)
            Files[S.st_ino] = {S.st_size, int64_t(S.st_blocks) * 512};
    }
    closedir(Fds);
    return Files;
}

// What the memory files of Now have committed beyond what those of Before
// had, and the largest of Now's that Before did not hold or that grew
// since (an input area kept from an earlier read is not this read's).
int64_t CommittedSince(const std::map<ino_t, TMemoryFile>& Before, const std::map<ino_t, TMemoryFile>& Now)
{
    int64_t Grown = 0;
    for (const auto& [Inode, File] : Now) {
        const auto Was = Before.find(Inode);
        Grown += std::max<int64_t>(File.Committed - (Was != Before.end() ? Was->second.Committed : 0), 0);
    }
    return Grown;
}

int64_t LargestNew(const std::map<ino_t, TMemoryFile>& Before, const std::map<ino_t, TMemoryFile>& Now)
{
    int64_t Largest = 0;
    for (const auto& [Inode, File] : Now)
        if (const auto Was = Before.find(Inode); Was == Before.end() || File.Size > Was->second.Size)
            Largest = std::max(Largest, File.Size);
    return Largest;
}

// What a read took at its peak and what it left, sampled while it runs.
struct TCost {
    int64_t Peak = 0;       // shared memory of this process and the programs, resident memory growth
    int64_t LeftShared = 0; // this process's shared memory after, beyond before
    int64_t LeftFile = 0;   // the largest memory file made by the read still open after
    std::chrono::milliseconds Took{0};  // on the clock
    std::chrono::milliseconds Cpu{0};   // processor time of this process and the decoding programs
};

TCost Measure(const std::function<void()>& Read)
{
    const pid_t Self = getpid();
    // The high-water mark starts again from now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const int64_t SharedBefore = StatusBytes(Self, "RssShmem");
    const int64_t ResidentBefore = StatusBytes(Self, "VmRSS");
    // A program waiting from an earlier read counts by what it grows.
    auto ProgramBytes = [](pid_t Pid) { return StatusBytes(Pid, "RssShmem") + StatusBytes(Pid, "RssAnon"); };
    std::map<pid_t, int64_t> ProgramsBefore;
    std::map<pid_t, std::chrono::milliseconds> CpuBefore;
    for (pid_t Pid : Decoders()) {
        ProgramsBefore[Pid] = ProgramBytes(Pid);
        CpuBefore[Pid] = ProcessCpu(Pid);
    }
    const auto SelfCpuBefore = RusageCpu(RUSAGE_SELF), ChildrenCpuBefore = RusageCpu(RUSAGE_CHILDREN);
    std::map<pid_t, bool> Seen;
    const std::map<ino_t, TMemoryFile> FilesBefore = MemoryFiles();
    std::atomic<bool> Ended{false};
    TCost Cost;
    auto Sample = [&] {
        const int64_t Committed = CommittedSince(FilesBefore, MemoryFiles());
        int64_t Programs = 0;
        for (pid_t Pid : Decoders()) {
            Seen[Pid] = true;
            const auto Before = ProgramsBefore.find(Pid);
            Programs += std::max<int64_t>(ProgramBytes(Pid) - (Before != ProgramsBefore.end() ? Before->second : 0), 0);
        }
        const int64_t Shared = StatusBytes(Self, "RssShmem") - SharedBefore;
        Cost.Peak = std::max({Cost.Peak, Committed, Shared + Programs});
    };
    std::thread Sampler([&] {
        while (!Ended.load()) {
            Sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto Start = std::chrono::steady_clock::now();
    Read();
    Cost.Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
    Ended = true;
    Sampler.join();
    // A program still there counts by what it took since; one waited for
    // is in the children's time, its time before this read taken off.
    Cost.Cpu = (RusageCpu(RUSAGE_SELF) - SelfCpuBefore) + (RusageCpu(RUSAGE_CHILDREN) - ChildrenCpuBefore);
    for (const auto& [Pid, Before] : CpuBefore)
        Seen[Pid] = true;
    for (const auto& [Pid, Flag] : Seen) {
        const auto Now = ProcessCpu(Pid);
        const auto Before = CpuBefore.count(Pid) ? CpuBefore[Pid] : std::chrono::milliseconds(0);
        Cost.Cpu += Now.count() >= 0 ? Now - Before : -Before;
    }
    Cost.Peak = std::max(Cost.Peak, StatusBytes(Self, "VmHWM") - ResidentBefore);
    Cost.LeftFile = LargestNew(FilesBefore, MemoryFiles());
    Cost.LeftShared = StatusBytes(Self, "RssShmem") - SharedBefore;
    return Cost;
}

// The four reads of a file: what each gave.
enum class TRead { Full, Thumbnail, Params, Frames };

struct TOutcome {
    bool Aborting = false;
    int32_t Width = 0, Height = 0;
    int32_t Frames = 0;
};

TOutcome ReadAs(TRead How, const Bytes& File, const std::string& Path)
{
    TOutcome O;
    if (How == TRead::Frames) {
        O.Frames = HdPhotoFrameCount(Path);
        return O;
    }
    DecodeResult R;
    Decode(File, R, false, 0, How == TRead::Thumbnail, How == TRead::Params);
    O.Aborting = R.Aborting;
    O.Width = R.Bitmap.GetWidth();
    O.Height = R.Bitmap.GetHeight();
    return O;
}

struct HdPhotoClaims : testing::Test {
    void SetUp() override
    {
        Dir = std::filesystem::temp_directory_path() / ("quire-hdp-claims-" + std::to_string(getpid()));
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string Write(const std::string& Name, const Bytes& Data)
    {
        const std::string Path = (Dir / Name).string();
        std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
        return Path;
    }

    std::filesystem::path Dir;
};

}  // namespace

TEST_F(HdPhotoClaims, HugeClaimsAreReadOrRefusedQuicklyAndLeaveNothingHeld)
{
    const Bytes Small = GoodFile(64, 48);
    const Bytes Good = GoodFile(512, 96);
    const struct {
        const char* Name;
        Bytes File;
    } Files[] = {
        {"40000 x 40000", Claiming(Small, 40000, 40000)},
        {"65536 x 65536", Claiming(Small, 65536, 65536)},
        // The largest a bitmap may hold, then the widest and the tallest
        // the format's sizes allow.
        {"146000 x 146000", Claiming(Small, 146000, 146000)},
        {"widest", Claiming(Small, 0xFFFFFFFFu, 1)},
        {"tallest", Claiming(Small, 1, 0xFFFFFFFFu)},
        {"40000 x 40000, headers only", Cut(Claiming(Small, 40000, 40000), 40)},
        {"40000 x 40000, data cut", Cut(Claiming(Good, 40000, 40000), Good.size() / 3)},
    };
    for (const auto& F : Files) {
        ASSERT_LT(F.File.size(), size_t(1) << 20) << F.Name;
        const std::string Path = Write("claim.wdp", F.File);
        for (TRead How : {TRead::Full, TRead::Thumbnail, TRead::Params, TRead::Frames}) {
            SCOPED_TRACE(testing::Message() << F.Name << ", read " << int(How));
            TOutcome O;
            const TCost Cost = Measure([&] { O = ReadAs(How, F.File, Path); });
            EXPECT_LT(Cost.Cpu, CpuBound);
            EXPECT_LT(Cost.Took, Watchdog);
            EXPECT_LT(Cost.Peak, PeakBound);
            EXPECT_LT(Cost.LeftShared, LeftBound);
            EXPECT_LT(Cost.LeftFile, LeftBound);
            // None of them holds a picture: the pixels read or refused are
            // none, never the claimed size made of nothing.
            if (How == TRead::Full || How == TRead::Thumbnail) {
                EXPECT_TRUE(O.Aborting);
                EXPECT_LT(int64_t(O.Width) * O.Height, int64_t(1) << 24);
            }
        }
    }
}

TEST_F(HdPhotoClaims, ACutFileKeepsTheRowsItHoldsAndNoMore)
{
    const Bytes Good = GoodFile(512, 256);
    DecodeResult Whole;
    Decode(Good, Whole);
    ASSERT_FALSE(Whole.Aborting);
    const size_t Data = Le(Good, Field(Good, 0xBCC1), 4);
    DecodeResult Half;
    Decode(Cut(Good, Data / 2), Half);
    EXPECT_TRUE(Half.Aborting);
    // The rows decoded before the data ran out, the top ones whole, and
    // none below them: the last rows were never there.
    ASSERT_EQ(Half.Bitmap.GetWidth(), 512);
    const int32_t Rows = Half.Bitmap.GetHeight();
    EXPECT_LT(Rows, 256);
    EXPECT_EQ(Half.Height, Rows);
    int32_t Same = 0;
    while (Same < Rows && std::memcmp(Half.Bitmap.GetScanline(Same), Whole.Bitmap.GetScanline(Same), 512 * 3) == 0)
        ++Same;
    EXPECT_GE(Same, 16);
}

TEST_F(HdPhotoClaims, ARaisedHeightCostsWhatTheDataHoldOnTheLibrarysPageRoad)
{
    // A real picture 40000 pixels wide and 64 high, smooth enough for a
    // file of a few kilobytes, whose headers then claim 40000 rows.
    TIEBitmap Strip(40000, 64, ie24RGB);
    for (int32_t Y = 0; Y < 64; ++Y)
        for (int32_t X = 0; X < 40000 * 3; ++X)
            Strip.GetScanline(Y)[X] = uint8_t(X / 3 / 200 + Y);
    TIOParamsVals Params(nullptr);
    bool Failed = false;
    const Bytes File = Claiming(Encode(Strip, Params, Failed), 40000, 40000);
    ASSERT_FALSE(Failed);
    ASSERT_LT(File.size(), size_t(1) << 20);
    const std::string Path = Write("raised.wdp", File), Pdf = (Dir / "raised.pdf").string();

    bool Aborting = false;
    int32_t Width = 0, Height = 0;
    const TCost Cost = Measure([&] {
        TVevuzIzIO IO(nullptr);
        IO.LoadFromFile(Path);
        Aborting = IO.Aborting;
        Width = IO.IEBitmap->GetWidth();
        Height = IO.IEBitmap->GetHeight();
        IO.CreatePdfFile(Pdf);
        IO.AddPdfPage();
        IO.ClosePdfFile();
    });
    // A partial read: the rows the data hold, as a page of that size.
    EXPECT_TRUE(Aborting);
    EXPECT_EQ(Width, 40000);
    EXPECT_GE(Height, 16);
    EXPECT_LE(Height, 64);
    EXPECT_LT(Cost.Cpu, CpuBound);
    EXPECT_LT(Cost.Took, Watchdog);
    EXPECT_LT(Cost.Peak, 256 * MiB);
    EXPECT_LT(Cost.LeftShared, LeftBound);
    std::error_code Error;
    const auto PdfBytes = std::filesystem::file_size(Pdf, Error);
    ASSERT_FALSE(Error);
    EXPECT_LT(PdfBytes, uintmax_t(40000) * 64 * 3 + MiB);
}

TEST_F(HdPhotoClaims, AConversionWithAHugeClaimGivesTheOtherPages)
{
    const Bytes Small = GoodFile(64, 48);
    const std::vector<std::string> Files = {Write("a.wdp", Small),
                                            Write("huge.wdp", Claiming(Small, 40000, 40000)),
                                            Write("b.wdp", Small)};
    // What the conversion took stays within a budget of its own.
    constexpr int64_t Budget = 128 * MiB;
    const TCost Cost = Measure([&] {
        TVevuzIzIO IO(nullptr);
        TPdfPictureBatch Batch(*IO.Params, iepdfRunLength, Files, 2, Budget);
        TPdfBatchPicture Picture;
        std::vector<TPdfPictureOutcome> Outcomes;
        while (!Batch.Done())
            if (Batch.Next(Picture, 50))
                Outcomes.push_back(Picture.Outcome);
        EXPECT_EQ(Outcomes, (std::vector<TPdfPictureOutcome>{TPdfPictureOutcome::Page, TPdfPictureOutcome::Unreadable,
                                                               TPdfPictureOutcome::Page}));
    });
    EXPECT_LT(Cost.Cpu, CpuBound);
    EXPECT_LT(Cost.Took, Watchdog);
    EXPECT_LT(Cost.Peak, Budget);
    EXPECT_LT(Cost.LeftShared, LeftBound);
}
