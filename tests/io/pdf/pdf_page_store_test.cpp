// Page images wait for the close in the document's page store, a temporary
// file with no name, not in memory; the bytes written are the same as if
// they had been held in memory, and a store that fails costs the page, not
// the document.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/storage/tempfile_storage.h"
#include "io/pdf/pdf_document.h"
#include "io/pdf/pdf_page_image.h"
#include "io/pdf/rle_ascii85.h"
#include "platform/system/exceptions.h"
#include "tests/io/pdf/pdf_test_support.h"

using namespace pdftest;

namespace {

struct TempDirectoryScope {
    explicit TempDirectoryScope(const std::string& Folder) : Saved(IETempDirectory) { IETempDirectory = Folder; }
    ~TempDirectoryScope() { IETempDirectory = Saved; }
    std::string Saved;
};

// Sizes of the files this process holds open that were in Folder and have
// lost their names since.
std::vector<int64_t> UnnamedFilesFrom(const std::string& Folder)
{
    std::vector<int64_t> Sizes;
    DIR* Fds = opendir("/proc/self/fd");
    if (!Fds)
        return Sizes;
    while (dirent* Entry = readdir(Fds)) {
        const std::string Link = std::string("/proc/self/fd/") + Entry->d_name;
        char Target[4096];
        const ssize_t N = readlink(Link.c_str(), Target, sizeof Target - 1);
        if (N <= 0)
            continue;
        const std::string Name(Target, size_t(N));
        const std::string Deleted = " (deleted)";
        struct stat Info {};
        if (Name.rfind(Folder + "/", 0) == 0 && Name.size() > Deleted.size() &&
            Name.compare(Name.size() - Deleted.size(), Deleted.size(), Deleted) == 0 &&
            stat(Link.c_str(), &Info) == 0)
            Sizes.push_back(int64_t(Info.st_size));
    }
    closedir(Fds);
    return Sizes;
}

class PdfPageStore : public testing::Test {
protected:
    std::string Close(std::unique_ptr<TIEPDFDocument>& Doc)
    {
        TMemoryStream Out;
        PdfDocClose(Doc, &Out, Params);
        return ToString(Out);
    }
    void Add(TIEPDFDocument* Doc, TIEBitmap& B) { PdfDocAddImage(Doc, &B, Params, Progress); }

    FixedClockScope Clock;
    TIOParamsVals Params{nullptr};
    TIEProgressRecord Progress;
    ScratchDir StoreDir;
    TempDirectoryScope StoreFolder{StoreDir.Path()};
};

}  // namespace

TEST_F(PdfPageStore, PageDataWaitInAnUnnamedFileThatGoesWithTheDocument)
{
    Params.PdfCompression = iepdfNone;
    auto Doc = PdfDocCreate();
    EXPECT_TRUE(UnnamedFilesFrom(StoreDir.Path()).empty());  // made with the first page
    auto Picture = ColourPicture(700, 700);                   // 1.47 MB a page: copied out in several blocks
    Add(Doc.get(), *Picture);
    Add(Doc.get(), *Picture);
    EXPECT_EQ(UnnamedFilesFrom(StoreDir.Path()), std::vector<int64_t>{2 * 700 * 700 * 3});
    EXPECT_TRUE(StoreDir.Files().empty());
    EXPECT_EQ(Doc->Images[1]->Data, nullptr);  // nothing of the page on the heap

    const std::string Pdf = Close(Doc);
    EXPECT_TRUE(UnnamedFilesFrom(StoreDir.Path()).empty());
    const std::vector<uint8_t> Rows = RgbSamples(*Picture);
    const std::string Raw(Rows.begin(), Rows.end());
    const size_t First = Pdf.find("stream\n" + Raw + "\nendstream");
    ASSERT_NE(First, std::string::npos);
    EXPECT_NE(Pdf.find("stream\n" + Raw + "\nendstream", First + Raw.size()), std::string::npos);
    ExpectQpdfAcceptsBytes(Pdf);
}

TEST_F(PdfPageStore, AStoreThatFailsCostsThePageNotTheDocument)
{
    Params.PdfCompression = iepdfNone;
    auto Small = ColourPicture(8, 8), Large = ColourPicture(300, 300);
    // The document the failures must leave: the pages that made it.
    auto Reference = PdfDocCreate();
    Add(Reference.get(), *Small);
    Add(Reference.get(), *Large);
    const std::string Expected = Close(Reference);

    // The store cannot be created on the first page.
    auto Doc = PdfDocCreate();
    {
        TempDirectoryScope Missing(StoreDir / "missing");
        EXPECT_THROW(Add(Doc.get(), *Small), EInOutError);
    }
    EXPECT_EQ(Doc->Objects.size(), size_t(2));
    Add(Doc.get(), *Small);
    // A page whose data do not fit: every coder's way into the store fails
    // as the store's own error, with its reason.
    for (const uint8_t Compression : {iepdfNone, iepdfRunLength, iepdfLzw, iepdfDct}) {
        SCOPED_TRACE(int(Compression));
        Params.PdfCompression = Compression;
        FileSizeLimit Limit(4096);  // the small page's data fit, the large page's never
        ASSERT_TRUE(Limit.Active());
        try {
            Add(Doc.get(), *Large);
            ADD_FAILURE() << "the page was added";
        } catch (const EInOutError& E) {
            EXPECT_EQ(E.ErrorCode, EFBIG);
        }
    }
    Params.PdfCompression = iepdfNone;
    EXPECT_EQ(Doc->Objects.size(), size_t(5));
    EXPECT_EQ(Doc->Pages.size(), size_t(1));
    // The next page goes where the failed ones would have.
    Add(Doc.get(), *Large);
    EXPECT_EQ(Close(Doc), Expected);
}

TEST(PdfRunLengthPages, CodedInPiecesAsIfCodedWhole)
{
    // Pages of several hundred kB, so that the coder works through many
    // pieces; the runs and literals of every length fall across their edges.
    const struct {
        const char* Name;
        std::unique_ptr<TIEBitmap> Picture;
    } Cases[] = {
        {"colour, runs of every length",
         PictureOf(701, 500,
                   [](int32_t X, int32_t Y) -> std::array<int32_t, 3> {
                       const int32_t I = Y * 701 + X;
                       const int32_t Band = (I / 3) % 300;  // runs grow from 1 to 300 pixels
                       return {Band < 150 ? 40 : I & 255, Band < 150 ? 40 : (I * 7) & 255, 200};
                   })},
        {"1-bit, stripes and noise", BilevelPicture(3001, 700)},
        {"colour, one flat area", PictureOf(600, 500, [](int32_t, int32_t) -> std::array<int32_t, 3> {
             return {10, 20, 30};
         })},
        {"one pixel", PictureOf(1, 1, [](int32_t, int32_t) -> std::array<int32_t, 3> { return {1, 2, 3}; })},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemoryStream Raw, Coded;
        PdfRawRows(C.Picture.get(), &Raw);
        PdfRunLengthData(C.Picture.get(), &Coded);
        std::vector<uint8_t> Whole(size_t(PackBitsEncodeBound(Raw.GetSize())));
        Whole.resize(size_t(PackBitsEncode(static_cast<const uint8_t*>(Raw.Memory()), Raw.GetSize(), Whole.data())));
        ASSERT_EQ(Coded.GetSize(), int64_t(Whole.size()));
        EXPECT_EQ(std::memcmp(Coded.Memory(), Whole.data(), Whole.size()), 0);
    }
}
