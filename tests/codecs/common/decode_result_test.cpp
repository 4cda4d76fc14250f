// A decode whose result is larger than its bitmap keeps in memory hands it
// back through a file of the temporary folder, written by the decoding
// program in bands and copied by the reader in bands into the bitmap's own
// temporary file, or (JPEG 2000) taken over as that file, not copied: the
// result never sits in shared memory, and the pixels are those of the road
// through memory. A temporary folder that cannot
// take the result is the program's own failure, not the file's. The
// threshold is lowered so that small pictures take that road.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "codecs/common/decode_launch.h"
#include "codecs/common/isolated_decode.h"
#include "core/storage/tempfile_storage.h"
#include "platform/system/exceptions.h"
#include "tests/codecs/common/fresh_decoders.h"
#include "tests/codecs/hdphoto/hdphoto_test_support.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/io/claims/claim_probe.h"
#include "tests/platform/system/scratch_dir.h"

namespace decode_result_test {

using peer::Bytes;

constexpr int32_t Width = 1600, Height = 1200;

uint8_t Sample(int32_t X, int32_t Y, int32_t C)
{
    return uint8_t((X * (C + 1) + Y * (3 - C)) / 7 + ((X ^ (Y * (C + 2))) & 15));
}

// A JPEG 2000 picture with an alpha component, made by opj_compress.
Bytes Jpeg2000WithAlpha(const ScratchDir& Dir)
{
    std::vector<j2ktest::Plane> Planes;
    for (int32_t C = 0; C < 4; ++C)
        Planes.push_back(j2ktest::MakePlane(Width, Height, 8, [C](int32_t X, int32_t Y) {
            return C == 3 ? int32_t((X + Y) & 0xFF) : int32_t(Sample(X, Y, C));
        }));
    const std::string Raw = Dir / "picture.raw", Out = Dir / "picture.j2k";
    peer::WriteFileBytes(Raw, j2ktest::RawFile(Planes, 8));
    int Status = -1;
    peer::RunTool("opj_compress -i '" + Raw + "' -o '" + Out + "' -r 10 -F " + std::to_string(Width) + "," +
                      std::to_string(Height) + ",4,8,u",
                  &Status);
    EXPECT_EQ(Status, 0) << "opj_compress";
    return peer::ReadFileBytes(Out);
}

// An HD Photo picture of our writer.
Bytes HdPhotoPicture()
{
    TIEBitmap B(Width, Height, ie24RGB);
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X)
            for (int32_t C = 0; C < 3; ++C)
                B.GetScanline(Y)[X * 3 + C] = Sample(X, Y, C);
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    Bytes File = hdptest::Encode(B, Params, Aborting);
    EXPECT_FALSE(Aborting);
    return File;
}

// A read into Bitmap (the abort flag back).
using TRead = std::function<bool(const Bytes& File, TIEBitmap& Bitmap)>;

bool ReadJpeg2000(const Bytes& File, TIEBitmap& Bitmap)
{
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    Jpeg2000DecodeStream(&Stream, &Bitmap, Params, Progress, false);
    return Aborting;
}

bool ReadHdPhoto(const Bytes& File, TIEBitmap& Bitmap)
{
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    HdPhotoDecodeStream(&Stream, &Bitmap, Params, Progress, false);
    return Aborting;
}

struct TCase {
    const char* Name;
    const char* Tool;
    std::function<Bytes(const ScratchDir&)> Make;
    TRead Read;
    bool Alpha;
};

std::vector<TCase> Cases()
{
    return {
        {"JPEG 2000 with alpha", "opj_compress", Jpeg2000WithAlpha, ReadJpeg2000, true},
        {"HD Photo", nullptr, [](const ScratchDir&) { return HdPhotoPicture(); }, ReadHdPhoto, false},
    };
}

// While it lives, results of any size go to the temporary folder Folder.
class ResultsOnDisk {
public:
    explicit ResultsOnDisk(const std::string& Folder)
        : FSavedFolder(IETempDirectory), FSavedBytes(DecodeResultOnDiskBytes())
    {
        IETempDirectory = Folder;
        SetDecodeResultOnDiskBytes(0);
    }
    ~ResultsOnDisk()
    {
        SetDecodeResultOnDiskBytes(FSavedBytes);
        IETempDirectory = FSavedFolder;
    }
    ResultsOnDisk(const ResultsOnDisk&) = delete;
    ResultsOnDisk& operator=(const ResultsOnDisk&) = delete;

private:
    std::string FSavedFolder;
    int64_t FSavedBytes;
};

// Row Y's first Bytes bytes (a row of a bitmap in a temporary file is
// valid only until the next one is asked for).
std::vector<uint8_t> RowOf(TIEBitmap& Bitmap, int32_t Y, size_t Bytes)
{
    const uint8_t* Row = Bitmap.GetScanline(Y);
    return std::vector<uint8_t>(Row, Row + Bytes);
}

void ExpectSamePixels(TIEBitmap& A, TIEBitmap& B, bool Alpha)
{
    ASSERT_EQ(A.GetWidth(), B.GetWidth());
    ASSERT_EQ(A.GetHeight(), B.GetHeight());
    ASSERT_EQ(A.GetPixelFormat(), B.GetPixelFormat());
    ASSERT_EQ(A.HasAlphaChannel(), Alpha);
    ASSERT_EQ(B.HasAlphaChannel(), Alpha);
    const size_t Row = size_t(A.GetWidth()) * 3;
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y) {
        ASSERT_EQ(RowOf(A, Y, Row), RowOf(B, Y, Row)) << "row " << Y;
        if (Alpha) {
            ASSERT_EQ(RowOf(*A.GetAlphaChannel(), Y, size_t(A.GetWidth())),
                      RowOf(*B.GetAlphaChannel(), Y, size_t(B.GetWidth())))
                << "alpha row " << Y;
        }
    }
}


}  // namespace decode_result_test

using namespace decode_result_test;

// The files this process holds open in Folder: each one's size and first
// eight bytes.
struct TOpenFile {
    int64_t Size = 0;
    uint64_t Head = 0;
};
std::vector<TOpenFile> OpenFilesIn(const std::string& Folder)
{
    std::vector<TOpenFile> Files;
    DIR* Fds = opendir("/proc/self/fd");
    for (dirent* Fd = Fds != nullptr ? readdir(Fds) : nullptr; Fd != nullptr; Fd = readdir(Fds)) {
        const std::string Path = std::string("/proc/self/fd/") + Fd->d_name;
        char Target[4096] = {};
        const ssize_t N = readlink(Path.c_str(), Target, sizeof Target - 1);
        if (N <= 0 || std::string(Target, size_t(N)).rfind(Folder, 0) != 0)
            continue;
        TOpenFile F;
        struct stat Info {};
        const int Handle = std::atoi(Fd->d_name);
        if (fstat(Handle, &Info) == 0)
            F.Size = Info.st_size;
        if (pread(Handle, &F.Head, sizeof F.Head, 0) != ssize_t(sizeof F.Head))
            F.Head = 0;
        Files.push_back(F);
    }
    if (Fds != nullptr)
        closedir(Fds);
    return Files;
}

TEST(DecodeResult, AJpeg2000ResultInTheTemporaryFolderBecomesTheBitmapsOwnFile)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const ScratchDir Dir;
    const Bytes File = Jpeg2000WithAlpha(Dir);
    ASSERT_FALSE(File.empty());
    const ResultsOnDisk OnDisk(Dir.Path());
    TIEBitmap Bitmap;
    Bitmap.MinFileSize = 0;
    ASSERT_FALSE(ReadJpeg2000(File, Bitmap));
    ASSERT_EQ(Bitmap.GetLocation(), ieFile);
    // The bitmap's file is the decoding program's result (its head still
    // there before the rows), cut to the rows: nothing in the folder holds
    // the rows a second time.
    const int64_t Rows = int64_t(Bitmap.GetRowLen()) * Height;
    int64_t Results = 0, Copies = 0;
    for (const TOpenFile& F : OpenFilesIn(Dir.Path())) {
        if (F.Head == DecodeDoneMark) {
            ++Results;
            EXPECT_EQ(F.Size, int64_t(DecodeHeadBytes) + Rows);
        } else if (F.Size >= Rows) {
            ++Copies;
        }
    }
    EXPECT_EQ(Results, 1);
    EXPECT_EQ(Copies, 0);
}

TEST(DecodeResult, ALargeResultGoesThroughTheTemporaryFolderInBandsWithTheSamePixels)
{
    for (const TCase& C : Cases()) {
        SCOPED_TRACE(C.Name);
        if (C.Tool != nullptr) {
            REQUIRE_PEER_TOOL(C.Tool);
        }
        const ScratchDir Dir;
        const Bytes File = C.Make(Dir);
        ASSERT_FALSE(File.empty());
        TIEBitmap InMemory;
        InMemory.MinFileSize = IEMaxBitmapBytes;
        ASSERT_FALSE(C.Read(File, InMemory));

        const ResultsOnDisk OnDisk(Dir.Path());
        TIEBitmap InFile;
        InFile.MinFileSize = 0;
        claim_probe::TChildSampler Children;
        const int64_t Before = claim_probe::MemoryFileBytes();
        ASSERT_FALSE(C.Read(File, InFile));
        Children.Stop();
        EXPECT_EQ(InFile.GetLocation(), ieFile);
        // Nothing of the result in shared memory: not in the decoding
        // program (a result of several megabytes would be), not here.
        // The file's bytes come in a memory file of whole megabytes (a
        // resident's input area); the result, of several, would not fit.
        const int64_t InputKb = int64_t((File.size() >> 20) + 1) << 10;
        EXPECT_LE(Children.ShmemGrowthKb(), InputKb) << "the result lay in shared memory";
        EXPECT_LE(claim_probe::MemoryFileBytes(), Before + InputKb * 1024);
        ExpectSamePixels(InMemory, InFile, C.Alpha);
    }
}

TEST(DecodeResult, ATemporaryFolderThatCannotTakeTheResultIsTheProgramsFailure)
{
    for (const TCase& C : Cases()) {
        SCOPED_TRACE(C.Name);
        if (C.Tool != nullptr) {
            REQUIRE_PEER_TOOL(C.Tool);
        }
        const ScratchDir Dir;
        const Bytes File = C.Make(Dir);
        ASSERT_FALSE(File.empty());
        {
            SCOPED_TRACE("a folder that is not there");
            const ResultsOnDisk OnDisk(Dir / "missing/");
            TIEBitmap Bitmap;
            Bitmap.MinFileSize = 0;
            EXPECT_THROW(C.Read(File, Bitmap), EProgramFailure);
        }
        {
            SCOPED_TRACE("a limit on file sizes the result passes");
            const ResultsOnDisk OnDisk(Dir.Path());
            TIEBitmap Bitmap;
            Bitmap.MinFileSize = 0;
            const TFreshDecoders Fresh;
            rlimit Saved{};
            getrlimit(RLIMIT_FSIZE, &Saved);
            const sighandler_t SavedSignal = signal(SIGXFSZ, SIG_IGN);
            // The file's bytes fit; the result, three bytes a pixel, does not.
            rlimit Limit = Saved;
            Limit.rlim_cur = rlim_t(File.size()) + (1 << 16);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limit), 0);
            bool Raised = false;
            try {
                C.Read(File, Bitmap);
            } catch (const EProgramFailure& E) {
                Raised = true;
                EXPECT_NE(std::string(E.what()).find("temporary file"), std::string::npos) << E.what();
            }
            setrlimit(RLIMIT_FSIZE, &Saved);
            signal(SIGXFSZ, SavedSignal);
            EXPECT_TRUE(Raised) << "a full temporary folder passed for a bad file";
        }
    }
}
