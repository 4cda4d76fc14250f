// A save that the system refuses (a read-only folder, a full disk) is told
// in Chinese from the first word to the last: the system's reason too,
// however the library carried it.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "app/texts/interface_texts.h"
#include "app/texts/reason_texts.h"
#include "controls/combo/RzCmboBx.h"
#include "tests/app/mainwindow/main_window_fixture.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace mainwindow {
namespace {

// A tmpfs mounted on Folder while it lives, where this process may mount
// one; Mounted() tells.
class TMountedTmpfs {
public:
    TMountedTmpfs(const std::string& Folder, const std::string& Options, unsigned long Flags) : FFolder(Folder)
    {
        FMounted = mount("tmpfs", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | Flags, Options.c_str()) == 0;
    }
    ~TMountedTmpfs()
    {
        if (FMounted)
            umount2(FFolder.c_str(), MNT_DETACH);
    }
    TMountedTmpfs(const TMountedTmpfs&) = delete;
    TMountedTmpfs& operator=(const TMountedTmpfs&) = delete;
    bool Mounted() const { return FMounted; }

private:
    std::string FFolder;
    bool FMounted = false;
};

// What makes a folder refuse the document, alive while the conversion
// runs, and the error number it gives.
struct TRefusal {
    std::shared_ptr<void> Alive;
    int Errno = 0;
};

// A read-only file system where one can be mounted, else a folder that
// refuses new names (root: the immutable attribute, EPERM; others: no
// write permission, EACCES).
TRefusal ReadOnly(const std::string& Folder)
{
    auto mounted = std::make_shared<TMountedTmpfs>(Folder, "size=64k", MS_RDONLY);
    if (mounted->Mounted())
        return {mounted, EROFS};
    auto folder = std::make_shared<pdftest::ReadOnlyFolder>(Folder);
    EXPECT_TRUE(folder->Active()) << "no way to make " << Folder << " read-only";
    return {folder, geteuid() == 0 ? EPERM : EACCES};
}

// A limit of 16 KB on the size of every file the process writes (EFBIG),
// which any user may set: it refuses the temporary files where the pages
// wait as well as the document.
TRefusal FileSizeLimited(const std::string&)
{
    auto limit = std::make_shared<pdftest::FileSizeLimit>(16 * 1024);
    EXPECT_TRUE(limit->Active());
    return {limit, EFBIG};
}

// A disk with 16 KB of room where one can be mounted (ENOSPC), else the
// limit above.
TRefusal Full(const std::string& Folder)
{
    auto mounted = std::make_shared<TMountedTmpfs>(Folder, "size=16k", 0);
    if (mounted->Mounted())
        return {mounted, ENOSPC};
    return FileSizeLimited(Folder);
}

bool HasLatinLetter(const std::string& Text)
{
    for (const char c : Text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    return false;
}

class SaveReasonsTest : public MainWindowTest {};

TEST_F(SaveReasonsTest, ARefusedSaveIsToldWhollyInChinese)
{
    // Noise, which no page coder shrinks below the full disk's room.
    TVevuzIzIO io(nullptr);
    io.IEBitmap->Allocate(200, 150, ie24RGB);
    uint32_t seed = 7;
    for (int32_t y = 0; y < 150; ++y) {
        uint8_t* row = io.IEBitmap->GetScanline(y);
        for (int32_t x = 0; x < 600; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = uint8_t(seed >> 24);
        }
    }
    const std::string noise = Path("noise.png");
    io.SaveToFile(noise);
    AddThroughDialog({noise});
    ASSERT_EQ(Grid().GetImageCount(), 1);
    Form->ComboBoxCop->SetItemIndex(0);  // RLE pages

    const struct {
        const char* Name;
        std::function<TRefusal(const std::string&)> Refuse;
    } cases[] = {{"a read-only folder", ReadOnly}, {"a full disk", Full}, {"a limit on file sizes", FileSizeLimited}};
    // The target's folder is written in Latin letters: the message around
    // it must have none.
    const std::string folder = Path("out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::create_directories(folder);
        const std::string target = folder + "/book.pdf";
        {
            const TRefusal refusal = c.Refuse(folder);
            Convert(target, 1);
            ASSERT_EQ(Boxes.size(), 1u);
            const std::string reason = SystemReasonText(refusal.Errno);
            ASSERT_FALSE(reason.empty()) << refusal.Errno;
            EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_Tip5] + "\r\n" +
                                         ReplaceAll(MessageTexts[MS_SaveFile], "%1", target) + "\r\n" +
                                         ReplaceAll(MessageTexts[MS_SaveReason], "%1", reason));
            EXPECT_FALSE(HasLatinLetter(ReplaceAll(Boxes[0].Text, target, ""))) << Boxes[0].Text;
            EXPECT_EQ(Boxes[0].Caption, MessageTexts[Ms_Error]);
        }
        EXPECT_FALSE(fs::exists(target));
        fs::remove_all(folder);
    }
}

}  // namespace
}  // namespace mainwindow
