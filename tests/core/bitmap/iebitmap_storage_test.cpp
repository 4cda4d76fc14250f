// Where a bitmap's pixels live: the choice by size, the fallbacks, rows of
// the temporary file, moves between locations, the platform bitmap, and
// allocations that must fail cleanly.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_segments.h"
#include "core/bitmap/vclbitmap_helpers.h"
#include "core/defaults/library_defaults.h"
#include "platform/graphics/bitmap.h"
#include "tests/core/bitmap/iebitmap_test_support.h"

namespace {

// Restores a library-wide switch when a test ends.
template <typename T>
class TGlobalScope {
public:
    TGlobalScope(T& Global, T Value) : FGlobal(Global), FSaved(Global) { Global = Value; }
    ~TGlobalScope() { FGlobal = FSaved; }

private:
    T& FGlobal;
    T FSaved;
};

}  // namespace

TEST(BitmapLocation, ChosenBySizeAgainstTheThreshold)
{
    TMinFileSizeOverrideScope Threshold(1000);
    TIEBitmap Large;
    ASSERT_TRUE(Large.Allocate(20, 20, ie24RGB));  // 60 x 20 = 1200 bytes
    EXPECT_EQ(Large.GetLocation(), ieFile);

    TIEBitmap Small;
    ASSERT_TRUE(Small.Allocate(10, 10, ie24RGB));  // 32 x 10 = 320 bytes
    EXPECT_EQ(Small.GetLocation(), ieMemory);

    // Exactly the threshold keeps whichever location the bitmap had.
    TIEBitmap Fresh;
    ASSERT_TRUE(Fresh.Allocate(100, 10, ie8g));  // 1000 bytes
    EXPECT_EQ(Fresh.GetLocation(), ieFile);
    ASSERT_TRUE(Small.Allocate(100, 10, ie8g));
    EXPECT_EQ(Small.GetLocation(), ieMemory);
    ASSERT_TRUE(Large.Allocate(100, 10, ie8g));
    EXPECT_EQ(Large.GetLocation(), ieFile);
}

TEST(BitmapLocation, AllocateWithUnchangedSizeKeepsPixelsUntilAlignmentChanges)
{
    TIEBitmap B;
    ASSERT_TRUE(B.Allocate(7, 3, ie24RGB));
    FillPattern(B, 1);
    B.GetAlphaChannel();
    ASSERT_TRUE(B.Allocate(7, 3, ie24RGB));
    EXPECT_EQ(FirstRowOffPattern(B, 1), -1);
    EXPECT_TRUE(B.HasAlphaChannel());

    // A new alignment keeps the pixels and makes the next Allocate real.
    B.SetRowAlignment(8);
    EXPECT_EQ(B.GetRowLen(), 21);
    EXPECT_EQ(FirstRowOffPattern(B, 1), -1);
    EXPECT_TRUE(B.HasAlphaChannel());
    ASSERT_TRUE(B.Allocate(7, 3, ie24RGB));
    EXPECT_FALSE(B.HasAlphaChannel());
    EXPECT_TRUE(B.IsAllZero());
}

// The segment retry rule, with an allocator that refuses blocks above a size.
TEST(BitmapSegments, RetryRuleStopsBelowTenMegabytes)
{
    const int64_t MB = 1048576;
    struct TCase {
        const char* Name;
        int32_t Height;
        int64_t RowLen;
        int64_t Largest;                // largest block the allocator grants
        std::vector<int64_t> Tries;     // segment size of each try
        int Count;                      // segments in the end (0: none)
    };
    const TCase Cases[] = {
        {"40 MB, four of 10 MB granted", 40, MB, 10 * MB, {10 * MB}, 4},
        {"40 MB, four refused: eight would be under 10 MB", 40, MB, 9 * MB, {10 * MB}, 0},
        {"30 MB, four refused: ends", 30, MB, 7 * MB, {8 * MB}, 0},
        {"100 MB, eight granted", 100, MB, 20 * MB, {25 * MB, 13 * MB}, 8},
        {"1000 MB, sixteen granted", 1000, MB, 100 * MB, {250 * MB, 125 * MB, 63 * MB}, 16},
        {"small picture, four segments at any size", 10, 100, INT64_MAX, {300}, 4},
        {"count reaching the height stops", 6, 100 * MB, 0, {200 * MB}, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<int64_t> Tries;
        int Live = 0;
        TIESegmentAllocator Allocator{
            [&](int64_t Bytes) -> void* {
                if (Tries.empty() || Tries.back() != Bytes)
                    Tries.push_back(Bytes);
                if (Bytes > C.Largest)
                    return nullptr;
                ++Live;
                return std::malloc(1);  // stands for the granted block
            },
            [&](void*& Block) {
                std::free(Block);
                Block = nullptr;
                --Live;
            },
        };
        std::vector<uint8_t*> Segments;
        int32_t RowsPerSegment = -1;
        AllocateRowSegments(C.Height, C.RowLen, Allocator, Segments, RowsPerSegment);
        EXPECT_EQ(Tries, C.Tries);
        EXPECT_EQ(int(Segments.size()), C.Count);
        EXPECT_EQ(RowsPerSegment, C.Count > 0 ? (C.Height + C.Count - 1) / C.Count : 0);
        FreeRowSegments(Allocator, Segments);
        EXPECT_EQ(Live, 0);  // nothing of a failed try is kept
    }
}

TEST(BitmapSegments, FallbacksWhenNoBlockCanBeHad)
{
    {
        // No segments either: the temporary file takes the pixels.
        TGlobalScope<bool> NoSegments(SegmentedAllocation, false);
        TIEBitmap B;
        B.MinFileSize = INT64_MAX;
        B.AllocatorKind = NoBlockAllocator;
        ASSERT_TRUE(B.Allocate(10, 10, ie24RGB));
        EXPECT_EQ(B.GetLocation(), ieFile);
        FillPattern(B, 2);
        EXPECT_EQ(FirstRowOffPattern(B, 2), -1);

        // And without the file fallback the allocation fails cleanly.
        TGlobalScope<bool> NoFile(TempFileFallback, false);
        TIEBitmap C;
        C.MinFileSize = INT64_MAX;
        C.AllocatorKind = NoBlockAllocator;
        EXPECT_FALSE(C.Allocate(10, 10, ie24RGB));
        EXPECT_TRUE(C.IsEmpty());
        EXPECT_EQ(C.GetWidth(), 0);
        EXPECT_EQ(C.GetHeight(), 0);
    }
    {
        // A temporary file that cannot be created sends the pixels to memory.
        TGlobalScope<std::string> NoFolder(IETempDirectory, std::string("/nonexistent-quirebind-folder/"));
        TIEBitmap B;
        B.MinFileSize = 0;
        ASSERT_TRUE(B.Allocate(10, 10, ie24RGB));
        EXPECT_EQ(B.GetLocation(), ieMemory);
    }
}

TEST(BitmapSegments, NeverAddUpToMoreThanTheMachinesMemory)
{
    // One block of a picture larger than the memory is refused; many smaller
    // blocks would be granted by the system and kill the process when filled.
    const int64_t Memory = PhysicalMemorySize(false);
    constexpr int32_t RowBytes = 1 << 20;
    const int64_t Rows = (Memory > 0 ? Memory : int64_t(1) << 40) / RowBytes + 1024;
    if (Rows * RowBytes > IEMaxBitmapBytes)
        GTEST_SKIP() << "this machine holds more than the largest picture";
    TGlobalScope<bool> NoFile(TempFileFallback, false);
    TIEBitmap B;
    B.MinFileSize = INT64_MAX;
    B.AllocatorKind = NoBlockAllocator;
    EXPECT_FALSE(B.Allocate(RowBytes, int32_t(Rows), ie8g));
    EXPECT_EQ(B.GetSegmentCount(), 0);
    EXPECT_TRUE(B.IsEmpty());
}

TEST(BitmapFileRows, OnlyTheLastScanlineStaysValidUnlessMapped)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::File, 16, 4, ie8g));
    TIEFileBuffer* Store = TBitmapProbe::FileBufferOf(B);

    uint8_t* Row0 = B.GetScanline(0);
    Row0[0] = 10;
    EXPECT_EQ(Store->ViewCount(), 1);
    uint8_t* Row1 = B.GetScanline(1);
    Row1[0] = 11;
    // Row 0 was released (and written back): still one view.
    EXPECT_EQ(Store->ViewCount(), 1);
    EXPECT_EQ(B.GetScanline(0)[0], 10);
    EXPECT_EQ(B.GetScanline(1)[0], 11);

    // A mapped row stays valid beside the scan lines.
    uint8_t* Mapped = B.MapRow(2);
    uint8_t* Current = B.GetScanline(3);
    EXPECT_EQ(Store->ViewCount(), 2);
    Mapped[0] = 22;
    Current[0] = 33;
    B.GetScanline(0);  // releases row 3, row 2 stays mapped
    EXPECT_EQ(Store->ViewCount(), 2);
    Mapped[1] = 23;
    B.UnmapRow(2);
    EXPECT_EQ(Store->ViewCount(), 1);
    EXPECT_EQ(B.GetPixel8(0, 2), 22);
    EXPECT_EQ(B.GetPixel8(1, 2), 23);
    EXPECT_EQ(B.GetPixel8(0, 3), 33);

    B.MapRow(0);
    B.MapRow(1);
    B.GetScanline(2);
    B.UnmapAllRows();
    EXPECT_EQ(Store->ViewCount(), 0);
    B.UnmapRow(7);  // not mapped: ignored
}

TEST(BitmapFileRows, ReadOnlyAccessDoesNotWriteBack)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::File, 8, 2, ie8g));
    B.AccessMode = ieaRead;
    B.GetScanline(0)[0] = 99;
    B.GetScanline(1);
    B.AccessMode = ieaRead | ieaWrite;
    EXPECT_EQ(B.GetScanline(0)[0], 0);
}

namespace {

// Open descriptors whose file lies in Folder.
int OpenFilesIn(const std::string& Folder)
{
    int Count = 0;
    DIR* Fds = opendir("/proc/self/fd");
    if (!Fds)
        return -1;
    while (dirent* Entry = readdir(Fds)) {
        char Target[PATH_MAX] = {};
        const std::string Link = std::string("/proc/self/fd/") + Entry->d_name;
        const ssize_t N = readlink(Link.c_str(), Target, sizeof(Target) - 1);
        if (N > 0 && std::string(Target, size_t(N)).rfind(Folder, 0) == 0)
            ++Count;
    }
    closedir(Fds);
    return Count;
}

int EntriesIn(const std::string& Folder)
{
    int Count = 0;
    DIR* D = opendir(Folder.c_str());
    while (dirent* Entry = readdir(D))
        if (std::string(Entry->d_name) != "." && std::string(Entry->d_name) != "..")
            ++Count;
    closedir(D);
    return Count;
}

}  // namespace

TEST(BitmapFileRows, TemporaryFilesAreGoneAfterTheBitmapIsFreed)
{
    char Template[] = "/tmp/quire-bitmap-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    const std::string Folder = std::string(Template) + "/";
    {
        TGlobalScope<std::string> Here(IETempDirectory, Folder);
        TMinFileSizeOverrideScope Threshold(0);
        auto B = std::make_unique<TIEBitmap>();
        auto C = std::make_unique<TIEBitmap>();
        ASSERT_TRUE(B->Allocate(64, 64, ie24RGB));
        ASSERT_TRUE(C->Allocate(64, 64, ie8g));
        ASSERT_EQ(B->GetLocation(), ieFile);
        B->GetAlphaChannel();  // an alpha channel in a file of its own
        EXPECT_EQ(OpenFilesIn(Folder), 3);
        // No name survives even while the files are open.
        EXPECT_EQ(EntriesIn(Folder), 0);

        B.reset();
        EXPECT_EQ(OpenFilesIn(Folder), 1);
        C->FreeImage(true);
        EXPECT_EQ(OpenFilesIn(Folder), 0);
    }
    EXPECT_EQ(EntriesIn(Folder), 0);
    rmdir(Template);
}

TEST(BitmapAllocation, AbsurdSizesFailAndLeaveAnEmptyBitmap)
{
    struct TCase {
        const char* Name;
        int32_t Width;
        int32_t Height;
        TIEPixelFormat Format;
    };
    const TCase Cases[] = {
        {"row length beyond 32 bits", INT32_MAX, 1, ieRGB48},
        {"bytes overflow 64 bits", INT32_MAX, INT32_MAX, ie32RGB},
        {"100 GB picture", 100000, 1000000, ie8g},
        {"zero width", 0, 10, ie8g},
        {"negative height", 10, -5, ie24RGB},
        {"empty format", 10, 10, ieEmptyFormat},
        {"unknown format code", 10, 10, TIEPixelFormat(42)},
    };
    for (TStorage S : {TStorage::Block, TStorage::File, TStorage::Platform}) {
        for (const auto& C : Cases) {
            SCOPED_TRACE(testing::Message() << StorageName(S) << ": " << C.Name);
            TIEBitmap B;
            ASSERT_TRUE(AllocateIn(B, S, 8, 8, ie8p));
            B.GetAlphaChannel();
            EXPECT_FALSE(B.Allocate(C.Width, C.Height, C.Format));
            EXPECT_TRUE(B.IsEmpty());
            EXPECT_EQ(B.GetWidth(), 0);
            EXPECT_EQ(B.GetHeight(), 0);
            EXPECT_EQ(B.GetRowLen(), 0);
            EXPECT_EQ(B.GetPaletteCount(), 0);
            EXPECT_FALSE(B.HasAlphaChannel());
            // Still usable afterwards.
            EXPECT_TRUE(B.Allocate(3, 3, ie24RGB));
        }
    }
}

TEST(BitmapLocation, SetLocationMovesPixelsBetweenEveryPair)
{
    const TIELocation Targets[] = {ieMemory, ieFile, ieTBitmap};
    const TStorage Starts[] = {TStorage::Block, TStorage::Segments, TStorage::File, TStorage::Platform};
    for (TStorage Start : Starts) {
        for (TIELocation Target : Targets) {
            SCOPED_TRACE(testing::Message() << StorageName(Start) << " -> location " << int(Target));
            TIEBitmap B;
            ASSERT_TRUE(AllocateIn(B, Start, 13, 9, ie8p));
            FillPattern(B, 4);
            B.SetPaletteEntry(3, 0x102030);
            B.SetAlpha(1, 1, 77);
            // Let the size allow the move asked for.
            B.MinFileSize = Target == ieFile ? 0 : INT64_MAX;
            B.SetLocation(Target);
            EXPECT_EQ(B.GetLocation(), Target);
            EXPECT_EQ(B.GetPixelFormat(), ie8p);
            EXPECT_EQ(FirstRowOffPattern(B, 4), -1);
            EXPECT_EQ(TRGBToPacked(B.GetPaletteEntry(3)), 0x102030u);
            EXPECT_EQ(B.GetAlpha(1, 1), 77);
            EXPECT_EQ(B.GetAlpha(2, 1), 255);
        }
    }
}

TEST(BitmapLocation, MemoryRequestOnALargePictureLeavesItInTheFile)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::File, 50, 50, ie24RGB));
    FillPattern(B, 6);
    B.MinFileSize = 1000;
    B.SetLocation(ieMemory);
    EXPECT_EQ(B.GetLocation(), ieFile);
    EXPECT_EQ(FirstRowOffPattern(B, 6), -1);
}

TEST(BitmapPlatformLocation, FormatsThePlatformBitmapCannotHold)
{
    TIEBitmap B;
    B.SetLocation(ieTBitmap);
    EXPECT_FALSE(B.Allocate(4, 4, ie32f));
    EXPECT_EQ(B.GetWidth(), 0);
    EXPECT_EQ(B.GetHeight(), 0);
    for (TIEPixelFormat F : {ieCMYK, ieRGB48, ieCIELab})
        EXPECT_FALSE(B.Allocate(4, 4, F));

    ASSERT_TRUE(B.Allocate(4, 4, ie16g));
    EXPECT_EQ(B.GetPixelFormat(), ie8g);
    EXPECT_EQ(B.GetBitCount(), 8);
    EXPECT_EQ(B.GetRowLen(), 4);

    // Moving such a picture there is refused and keeps its pixels.
    TIEBitmap F;
    ASSERT_TRUE(F.Allocate(5, 5, ie32f));
    FillPattern(F, 8);
    F.SetLocation(ieTBitmap);
    EXPECT_EQ(F.GetLocation(), ieMemory);
    EXPECT_EQ(FirstRowOffPattern(F, 8), -1);
    EXPECT_EQ(F.GetVclBitmap(), nullptr);

    // 16-bit grey moves as 8-bit grey, by the high byte of each word.
    TIEBitmap G;
    ASSERT_TRUE(G.Allocate(3, 2, ie16g));
    G.SetPixel16(0, 0, 0x1234);
    G.SetPixel16(2, 1, 0xABCD);
    G.SetLocation(ieTBitmap);
    EXPECT_EQ(G.GetPixelFormat(), ie8g);
    EXPECT_EQ(G.GetPixel8(0, 0), 0x12);
    EXPECT_EQ(G.GetPixel8(2, 1), 0xAB);
}

TEST(BitmapPlatformLocation, RowsAreTheScanLinesOfTheTBitmap)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::Platform, 5, 3, ie24RGB));
    TBitmap* Vcl = TBitmapProbe::VclBitmapOf(B);
    ASSERT_NE(Vcl, nullptr);
    EXPECT_EQ(Vcl->PixelFormat(), pf24bit);
    for (int32_t Y = 0; Y < 3; ++Y)
        EXPECT_EQ(B.GetScanline(Y), Vcl->ScanLine(Y));
    EXPECT_EQ(B.GetVclBitmap(), Vcl);
    EXPECT_NE(B.GetCanvas(), nullptr);

    // The TBitmap changed behind the bitmap's back: the next query sees it.
    Vcl->SetSize(7, 2);
    EXPECT_EQ(B.GetWidth(), 7);
    EXPECT_EQ(B.GetHeight(), 2);
    EXPECT_EQ(B.GetRowLen(), 24);
    EXPECT_EQ(B.GetScanline(1), Vcl->ScanLine(1));

    // Wrapping its own TBitmap again keeps it owned (no leak, no double free),
    // also when the storage is freed first.
    B.WrapVclBitmap(Vcl, false);
    EXPECT_EQ(B.GetVclBitmap(), Vcl);
    B.WrapVclBitmap(Vcl, true);
    EXPECT_EQ(B.GetLocation(), ieTBitmap);
    EXPECT_EQ(B.GetWidth(), 7);
    EXPECT_EQ(B.GetScanline(1), Vcl->ScanLine(1));
    EXPECT_EQ(B.GetVclBitmap(), Vcl);
}

TEST(BitmapPlatformLocation, ASizeThePlatformRefusesIsAFailedAllocation)
{
    // Rows of 300 MB are more than a platform bitmap takes; wherever the
    // limit lies, the bitmap either has every row or is empty.
    constexpr int32_t Wide = 100000000;
    TIEBitmap B;
    B.SetLocation(ieTBitmap);
    if (B.Allocate(Wide, 1, ie24RGB)) {
        EXPECT_NE(B.GetScanline(0), nullptr);
        EXPECT_EQ(B.GetWidth(), Wide);
    } else {
        EXPECT_TRUE(B.IsEmpty());
    }

    // The same for a copy into a platform bitmap.
    TIEBitmap Source;
    ASSERT_TRUE(Source.Allocate(Wide, 1, ie24RGB));
    TIEBitmap C;
    ASSERT_TRUE(AllocateIn(C, TStorage::Platform, 2, 2, ie24RGB));
    C.Assign(&Source);
    if (C.IsEmpty())
        EXPECT_EQ(C.GetWidth(), 0);
    else
        EXPECT_NE(C.GetScanline(0), nullptr);
}

TEST(BitmapPlatformLocation, WrappedEightBitBitmapIsGreyOrPaletted)
{
    TBitmap Grey;
    Grey.SetPixelFormat(pf8bit);
    Grey.SetSize(4, 2);
    SetGrayPalette(&Grey);
    TIEBitmap G;
    G.WrapVclBitmap(&Grey, true);
    EXPECT_EQ(G.GetLocation(), ieTBitmap);
    EXPECT_EQ(G.GetPixelFormat(), ie8g);
    EXPECT_EQ(G.GetPaletteCount(), 0);

    TBitmap Colour;
    Colour.SetPixelFormat(pf8bit);
    Colour.SetSize(4, 2);
    TPaletteEntry Entry{200, 100, 50, 0};
    Colour.SetPaletteEntries(9, 1, &Entry);
    TIEBitmap P;
    P.WrapVclBitmap(&Colour, true);
    EXPECT_EQ(P.GetPixelFormat(), ie8p);
    EXPECT_EQ(TRGBToPacked(P.GetPaletteEntry(9)), 0xC86432u);
    P.SetPaletteEntry(10, 0x010203);
    TPaletteEntry Back{};
    Colour.GetPaletteEntries(10, 1, &Back);
    EXPECT_EQ(Back, (TPaletteEntry{1, 2, 3, 0}));

    // Allocating reshapes the caller's TBitmap instead of replacing it.
    ASSERT_TRUE(P.Allocate(5, 6, ie24RGB));
    EXPECT_EQ(Colour.PixelFormat(), pf24bit);
    EXPECT_EQ(Colour.Width(), 5);
    EXPECT_EQ(P.GetScanline(5), Colour.ScanLine(5));
    EXPECT_EQ(P.GetPaletteCount(), 0);  // only ie8p keeps a palette

    // Freeing the wrapping bitmap leaves the caller's TBitmap alone.
    P.FreeImage(true);
    EXPECT_EQ(Colour.Width(), 5);
}

TEST(BitmapStorage, MoveStorageHandsEverythingOver)
{
    TIEBitmap A;
    ASSERT_TRUE(AllocateIn(A, TStorage::File, 6, 6, ie8p));
    FillPattern(A, 5);
    A.SetPaletteEntry(1, 0xABCDEF);
    A.SetAlpha(0, 0, 9);
    A.PaletteUsed = 17;

    TIEBitmap B;
    ASSERT_TRUE(B.Allocate(2, 2, ie24RGB));
    A.MoveStorageTo(&B);
    EXPECT_TRUE(A.IsEmpty());
    EXPECT_EQ(A.GetPixelFormat(), ieEmptyFormat);
    EXPECT_FALSE(A.HasAlphaChannel());
    EXPECT_EQ(A.GetPaletteCount(), 0);
    EXPECT_EQ(A.GetLocation(), ieFile);
    EXPECT_EQ(A.PaletteUsed, 17);

    EXPECT_EQ(B.GetLocation(), ieFile);
    EXPECT_EQ(B.GetPixelFormat(), ie8p);
    EXPECT_EQ(FirstRowOffPattern(B, 5), -1);
    EXPECT_EQ(TRGBToPacked(B.GetPaletteEntry(1)), 0xABCDEFu);
    EXPECT_EQ(B.GetAlpha(0, 0), 9);

    // The emptied bitmap works on with a store of its own.
    ASSERT_TRUE(A.Allocate(3, 3, ie8g));
    A.Fill(4);
    EXPECT_EQ(FirstRowOffPattern(B, 5), -1);
}

// A shared mapping taken over: its rows are the bitmap's (the last row
// first, as the bitmap's own block), it goes when the storage goes or
// moves along with it, and one too small or a platform bitmap is refused
// with the bitmap as it was.
TEST(BitmapStorage, AMappingTakenOverIsTheBitmapsStorage)
{
    const int32_t W = 5, H = 3;
    const size_t Offset = 128, RowLen = 16, MapBytes = 4096;
    auto NewMap = [&] {
        void* M = mmap(nullptr, MapBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(M, MAP_FAILED);
        auto* P = static_cast<uint8_t*>(M);
        for (int32_t Y = 0; Y < H; ++Y)
            std::memset(P + Offset + size_t(H - 1 - Y) * RowLen, 10 + Y, RowLen);
        return P;
    };
    auto Mapped = [&](void* P) {
        unsigned char Pages = 0;
        return mincore(P, 4096, &Pages) == 0;
    };

    uint8_t* Map = NewMap();
    {
        TIEBitmap B(2, 2, ie8g);
        ASSERT_TRUE(B.TakeMapping(Map, MapBytes, Offset, W, H, ie24RGB));
        EXPECT_EQ(B.GetWidth(), W);
        EXPECT_EQ(B.GetRowLen(), int32_t(RowLen));
        for (int32_t Y = 0; Y < H; ++Y)
            EXPECT_EQ(B.GetScanline(Y)[0], 10 + Y) << Y;
        TIEBitmap Other;
        B.MoveStorageTo(&Other);
        EXPECT_TRUE(Mapped(Map));
        EXPECT_EQ(Other.GetScanline(2)[14], 12);
    }
    EXPECT_FALSE(Mapped(Map));

    Map = NewMap();
    TIEBitmap Kept(4, 4, ie8g);
    Kept.GetScanline(0)[0] = 77;
    EXPECT_FALSE(Kept.TakeMapping(Map, Offset + RowLen * H + 63, Offset, W, H, ie24RGB));
    EXPECT_FALSE(Kept.TakeMapping(Map, MapBytes, 100, W, H, ie24RGB));
    TIEBitmap Platform(2, 2, ie24RGB);
    Platform.SetLocation(ieTBitmap);
    ASSERT_EQ(Platform.GetLocation(), ieTBitmap);
    EXPECT_FALSE(Platform.TakeMapping(Map, MapBytes, Offset, W, H, ie24RGB));
    EXPECT_EQ(Kept.GetWidth(), 4);
    EXPECT_EQ(Kept.GetScanline(0)[0], 77);
    EXPECT_TRUE(Mapped(Map));
    munmap(Map, MapBytes);
}

// A file taken over: its rows from the offset on are the bitmap's (the
// first row first, as the bitmap's own temporary file), a row written goes
// into it there and what lies before the offset stays; it is closed when
// the storage goes; a file too short or a platform bitmap is refused with
// the bitmap as it was and the descriptor not taken.
TEST(BitmapStorage, AFileTakenOverIsTheBitmapsTemporaryFile)
{
    const int32_t W = 5, H = 3;
    const off_t Offset = 128, RowLen = 16;
    auto NewFile = [&](off_t Bytes) {
        const int Fd = memfd_create("taken-file", MFD_CLOEXEC);
        EXPECT_GE(Fd, 0);
        std::vector<uint8_t> Bytes_(size_t(Offset + RowLen * H), 0xEE);
        for (int32_t Y = 0; Y < H; ++Y)
            std::memset(Bytes_.data() + Offset + Y * RowLen, 10 + Y, size_t(RowLen));
        EXPECT_EQ(pwrite(Fd, Bytes_.data(), size_t(Bytes), 0), ssize_t(Bytes));
        return Fd;
    };
    const auto Open = [](int Fd) { return fcntl(Fd, F_GETFD) != -1; };

    int Fd = NewFile(Offset + RowLen * H);
    {
        TIEBitmap B(2, 2, ie8g);
        B.GetAlphaChannel();
        ASSERT_TRUE(B.TakeFile(Fd, Offset, W, H, ie24RGB));
        EXPECT_EQ(B.GetLocation(), ieFile);
        EXPECT_FALSE(B.HasAlphaChannel());
        EXPECT_EQ(B.GetWidth(), W);
        EXPECT_EQ(B.GetRowLen(), int32_t(RowLen));
        for (int32_t Y = 0; Y < H; ++Y)
            EXPECT_EQ(B.GetScanline(Y)[0], 10 + Y) << Y;
        B.GetScanline(1)[3] = 99;
        B.UnmapAllRows();
        uint8_t Byte = 0;
        ASSERT_EQ(pread(Fd, &Byte, 1, Offset + RowLen + 3), 1);
        EXPECT_EQ(Byte, 99);
        ASSERT_EQ(pread(Fd, &Byte, 1, Offset - 1), 1);
        EXPECT_EQ(Byte, 0xEE);
        TIEBitmap Other;
        B.MoveStorageTo(&Other);
        EXPECT_TRUE(Open(Fd));
        EXPECT_EQ(Other.GetScanline(2)[14], 12);
    }
    EXPECT_FALSE(Open(Fd));

    Fd = NewFile(Offset + RowLen * H - 1);
    TIEBitmap Kept(4, 4, ie8g);
    Kept.GetScanline(0)[0] = 77;
    EXPECT_FALSE(Kept.TakeFile(Fd, Offset, W, H, ie24RGB));
    TIEBitmap Platform(2, 2, ie24RGB);
    Platform.SetLocation(ieTBitmap);
    ASSERT_EQ(Platform.GetLocation(), ieTBitmap);
    EXPECT_FALSE(Platform.TakeFile(Fd, 0, W, H, ie24RGB));
    EXPECT_EQ(Kept.GetWidth(), 4);
    EXPECT_EQ(Kept.GetScanline(0)[0], 77);
    EXPECT_TRUE(Open(Fd));
    close(Fd);
}
