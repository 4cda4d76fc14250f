// A conversion that fails once its document is open costs the user nothing:
// the file at the chosen name stays byte for byte as it was, a new name
// gets no file, and nothing is left beside it or in the page store's
// folder, whether the failure comes while the pages are coded or while the
// document is written.

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/texts/interface_texts.h"
#include "app/texts/reason_texts.h"
#include "controls/combo/RzCmboBx.h"
#include "controls/progress/RzPrgres.h"
#include "core/parallel/work_pool.h"
#include "platform/system/files.h"
#include "tests/app/mainwindow/main_window_fixture.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace mainwindow {
namespace {

using namespace peer;

// The temporary folder (TMPDIR, where the page store goes) made to take no
// more than Room bytes while it lives, as a full disk: a tmpfs of that size
// where this process may mount one, else a limit on the size of every file
// the process writes (the same failing write, with EFBIG for ENOSPC).
class TFullTempDir {
public:
    TFullTempDir(const std::string& Path, int64_t Room) : FPath(Path)
    {
        const std::string Options = "size=" + std::to_string(Room);
        FMounted = mount("tmpfs", Path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Options.c_str()) == 0;
        if (!FMounted)
            FLimit.emplace(rlim_t(Room));
        if (const char* Old = std::getenv("TMPDIR"))
            FSaved = Old;
        setenv("TMPDIR", Path.c_str(), 1);
    }
    ~TFullTempDir()
    {
        if (FSaved)
            setenv("TMPDIR", FSaved->c_str(), 1);
        else
            unsetenv("TMPDIR");
        if (FMounted)
            umount2(FPath.c_str(), MNT_DETACH);
    }
    TFullTempDir(const TFullTempDir&) = delete;
    TFullTempDir& operator=(const TFullTempDir&) = delete;

private:
    std::string FPath;
    bool FMounted = false;
    std::optional<pdftest::FileSizeLimit> FLimit;
    std::optional<std::string> FSaved;
};

// A folder on a disk of Room bytes while it lives: a tmpfs of that size,
// where this process may mount one.
class TSmallDisk {
public:
    TSmallDisk(const std::string& Path, int64_t Room) : FPath(Path)
    {
        const std::string Options = "size=" + std::to_string(Room);
        FMounted = mount("tmpfs", Path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Options.c_str()) == 0;
    }
    ~TSmallDisk()
    {
        if (FMounted)
            umount2(FPath.c_str(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;
    bool Active() const { return FMounted; }

private:
    std::string FPath;
    bool FMounted = false;
};

class ConversionFailuresTest : public MainWindowTest {
protected:
    // A picture of noise, which no page coder shrinks much, as PNG.
    std::string Noise(const std::string& Name, int32_t W, int32_t H, uint32_t Seed)
    {
        TVevuzIzIO io(nullptr);
        io.IEBitmap->Allocate(W, H, ie24RGB);
        for (int32_t y = 0; y < H; ++y) {
            uint8_t* row = io.IEBitmap->GetScanline(y);
            for (int32_t x = 0; x < 3 * W; ++x) {
                Seed = Seed * 1664525u + 1013904223u;
                row[x] = uint8_t(Seed >> 24);
            }
        }
        const std::string path = Path(Name);
        io.SaveToFile(path);
        return path;
    }
};

TEST_F(ConversionFailuresTest, AFailedConversionLeavesTheTargetAsItWasAndNothingBesideIt)
{
    const std::string small[] = {Noise("s1.png", 40, 30, 1), Noise("s2.png", 50, 20, 2), Noise("s3.png", 30, 30, 3),
                                 Noise("s4.png", 20, 40, 4)};
    // Third of five each time: a page too large for the store's folder or
    // a plain one.
    const std::string big = Noise("big.png", 800, 600, 5);
    const std::string plain = Noise("plain.png", 60, 40, 7);
    const std::string store = Path("store");
    fs::create_directories(store);
    Form->ComboBoxCop->SetItemIndex(3);  // JPEG pages
    Form->ComboBoxSize->SetItemIndex(4);

    // The document the last case's list makes, to know how large it is.
    AddThroughDialog({small[0], small[1], plain, small[2], small[3]});
    Convert(Path("whole.pdf"), 1);
    ASSERT_TRUE(Boxes.empty());
    const int64_t wholeSize = int64_t(fs::file_size(Path("whole.pdf")));
    fs::remove(Path("whole.pdf"));

    const struct {
        const char* Name;
        std::string Third;
        // What makes it fail, alive during the conversion.
        std::function<std::shared_ptr<void>()> Fail;
    } cases[] = {
        {"the page store's folder is full", big,
         [&] { return std::make_shared<TFullTempDir>(store, 128 * 1024); }},
        {"the document's last byte cannot be written", plain,
         [&] { return std::make_shared<pdftest::FileSizeLimit>(rlim_t(wholeSize - 1)); }},
    };
    const std::string old = "%PDF-1.4\n% the user's earlier document\n" + std::string(3000, '\x9c');
    for (const auto& c : cases) {
        BoxAnswers = {IDNO};  // replace the list
        AddThroughDialog({small[0], small[1], c.Third, small[2], small[3]});
        ASSERT_EQ(Grid().GetImageCount(), 5) << c.Name;
        for (const int32_t workers : {1, ManyWorkers()}) {
            for (const bool existing : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.Name << ", " << workers << " workers, "
                                                << (existing ? "over an earlier file" : "a new name"));
                const std::string target = Path("book.pdf");
                fs::remove(target);
                if (existing)
                    WriteFileBytes(target, old);
                const std::set<std::string> before = Listing(Dir.string());
                {
                    const std::shared_ptr<void> failing = c.Fail();
                    Convert(target, workers);
                    EXPECT_TRUE(Listing(store).empty());
                }
                ASSERT_EQ(Boxes.size(), 1u);
                EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
                EXPECT_EQ(Boxes[0].Text.rfind(MessageTexts[MS_Tip5], 0), 0u) << Boxes[0].Text;
                if (existing)
                    EXPECT_TRUE(ReadFileText(target) == old);
                else
                    EXPECT_FALSE(fs::exists(target));
                EXPECT_EQ(Listing(Dir.string()), before);
                EXPECT_TRUE(Exceptions.empty());
            }
        }
    }
}

// A write refused as the document is written, its pages copied into it
// from the page store: the save error names the target and the reason as
// any refused write to it reads, in the system's own words.
TEST_F(ConversionFailuresTest, AWriteRefusedAsThePagesAreCopiedInIsToldInTheSystemsWords)
{
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(Noise("n" + std::to_string(i) + ".png", 160, 120, uint32_t(11 + i)));
    Form->ComboBoxCop->SetItemIndex(3);  // JPEG pages
    Form->ComboBoxSize->SetItemIndex(4);
    AddThroughDialog(files);
    Convert(Path("whole.pdf"), 1);
    ASSERT_TRUE(Boxes.empty());
    // Half the document: the refusal comes amid the pages' data.
    const int64_t room = int64_t(fs::file_size(Path("whole.pdf"))) / 2;
    fs::create_directories(Path("disk"));
    const std::string old = "%PDF-1.4\n% the user's earlier document\n";

    for (const bool fullDisk : {true, false}) {
        for (const int32_t workers : {1, ManyWorkers()}) {
            SCOPED_TRACE(testing::Message() << (fullDisk ? "a full disk" : "a file that may grow no further")
                                            << ", " << workers << " workers");
            // The full disk: the target's folder on a small tmpfs (the page
            // store lies elsewhere), or where none can be mounted a limit
            // on the size of files, set once every page is coded.
            const auto disk = fullDisk ? std::make_shared<TSmallDisk>(Path("disk"), room) : nullptr;
            const bool mounted = disk && disk->Active();
            const std::string folder = mounted ? Path("disk") : Dir.string();
            const std::string target = folder + "/book.pdf";
            WriteFileBytes(target, old);
            const std::set<std::string> before = Listing(folder);
            std::optional<pdftest::FileSizeLimit> limit;
            Form->RzProgressBar1->OnChange = [&](TObject*, int32_t) {
                if (!mounted && Form->RzProgressBar1->PartsComplete() == files.size() && !limit)
                    limit.emplace(rlim_t(room));
            };
            Convert(target, workers);
            const bool limited = limit && limit->Active();
            limit.reset();
            Form->RzProgressBar1->OnChange = nullptr;
            ASSERT_TRUE(mounted || limited);
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].Text,
                      MessageTexts[MS_Tip5] + "\r\n" + ReplaceAll(MessageTexts[MS_SaveFile], "%1", target) +
                          "\r\n" +
                          ReplaceAll(MessageTexts[MS_SaveReason], "%1", SystemReasonText(mounted ? ENOSPC : EFBIG)));
            EXPECT_EQ(ReadFileText(target), old);
            EXPECT_EQ(Listing(folder), before);
        }
    }
}

}  // namespace
}  // namespace mainwindow
