// A document whose close fails: ClosePdfFile raises, the file that was
// there before stays as it was, and nothing new is left in its folder (nor
// in the folder of the page store).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/storage/tempfile_storage.h"
#include "core/streams/safe_file_stream.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

using pdftest::ScratchDir;

struct TempDirectoryScope {
    explicit TempDirectoryScope(const std::string& Folder) : Saved(IETempDirectory) { IETempDirectory = Folder; }
    ~TempDirectoryScope() { IETempDirectory = Saved; }
    std::string Saved;
};

struct NamedTemporaryScope {
    explicit NamedTemporaryScope(bool Named) { TIESafeFileStream::AllowUnnamed = !Named; }
    ~NamedTemporaryScope() { TIESafeFileStream::AllowUnnamed = true; }
};

TEST(PdfCloseFailures, TheOldFileStaysAndNothingIsLeftBesideIt)
{
    const struct {
        const char* Name;
        bool OldTarget;  // a file is there before the document is opened
        // Runs ClosePdfFile on a folder made to fail; false when this
        // machine cannot make it fail so (the case is then passed over).
        std::function<bool(TVevuzIzIO&, const std::string& Folder, const std::string& Target)> Close;
    } Cases[] = {
        {"the target became a folder that is not empty", false,
         [](TVevuzIzIO& IO, const std::string&, const std::string& Target) {
             std::filesystem::create_directory(Target);
             pdftest::WriteFileBytes(Target + "/inside", "kept");
             EXPECT_THROW(IO.ClosePdfFile(), EInOutError);
             EXPECT_EQ(pdftest::ReadFileText(Target + "/inside"), "kept");
             return true;
         }},
        {"a write fails while the document is written", true,
         [](TVevuzIzIO& IO, const std::string&, const std::string&) {
             pdftest::FileSizeLimit Limit(64 * 1024);
             if (!Limit.Active())
                 return false;
             EXPECT_THROW(IO.ClosePdfFile(), EWriteError);
             return true;
         }},
        {"the folder became read-only", true,
         [](TVevuzIzIO& IO, const std::string& Folder, const std::string&) {
             pdftest::ReadOnlyFolder Locked(Folder);
             if (!Locked.Active())
                 return false;
             EXPECT_ANY_THROW(IO.ClosePdfFile());
             return true;
         }},
    };
    for (const bool Named : {false, true}) {
        NamedTemporaryScope Temporary(Named);
        for (const auto& C : Cases) {
            SCOPED_TRACE(std::string(C.Name) + (Named ? ", named temporary file" : ", unnamed temporary file"));
            // A named temporary file needs the folder to go: nothing can
            // remove it from a read-only one.
            if (Named && std::string(C.Name) == "the folder became read-only")
                continue;
            ScratchDir Dir, Store;
            TempDirectoryScope StoreFolder(Store.Path());
            const std::string Target = Dir / "book.pdf";
            if (C.OldTarget)
                pdftest::WriteFileBytes(Target, "old");
            TVevuzIzIO IO(nullptr);
            IO.IEBitmap->Assign(pdftest::ColourPicture(300, 300).get());
            IO.Params->PdfCompression = iepdfNone;  // 270 kB of page data
            IO.CreatePdfFile(Target);
            IO.AddPdfPage();
            if (!C.Close(IO, Dir.Path(), Target)) {
                IO.ClosePdfFile();
                continue;
            }
            EXPECT_TRUE(IO.Aborting);
            EXPECT_FALSE(IO.PdfFileOpen());
            EXPECT_EQ(Dir.Files(), std::vector<std::string>{"book.pdf"});
            if (C.OldTarget) {
                EXPECT_EQ(pdftest::ReadFileText(Target), "old");
            }
            EXPECT_TRUE(Store.Files().empty());
        }
    }
}

}  // namespace
