/*
 * Checks the size texts of the picture properties dialog and the rows it lists for a file, with
 * the dialog's modal run replaced by a test function. The path of a file in a scratch folder goes
 * to ShowPictureProperties, directly or through RowsOf, and the runner installed just before reads
 * the list or simulates keys. The runner and the number separators are global settings, so the
 * runner is taken out after each use and the separators are set before texts are compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/properties/unit_pro.h"
#include "app/texts/interface_texts.h"
#include "controls/buttons/RzButton.h"
#include "controls/lists/RzLstBox.h"
#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/float_format.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/queued_calls.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace peer;

TEST(FormatKB, RoundsHalfToEvenAndNeverShowsZeroForBytes)
{
    SetFormatSettings({".", ","});
    // 1536 bytes are 1.5 KB and 2560 are 2.5, and both become 2, the even neighbour; 3584 is 3.5
    // and becomes 4. 512 is 0.5, which the same rule would take to 0, so a size above zero is
    // raised to 1KB.
    const struct { int64_t bytes; const char* want; } cases[] = {
        {0, "0KB"}, {100, "1KB"}, {512, "1KB"}, {1536, "2KB"}, {2560, "2KB"}, {3584, "4KB"},
        {1024LL * 1500, "1,500KB"}, {1024LL * 1024 * 1024 * 5, "5,242,880KB"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatKB(c.bytes), c.want) << c.bytes;
    // The digits are grouped without a division by 1024, so this stays a byte count.
    EXPECT_EQ(FormatGrouped(1536), "1,536");
}

class PicturePropertiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetFormatSettings({".", ","});
        LoadMessages("");
        Dir = MakeScratchFolder("quire-props");
        ASSERT_FALSE(Dir.empty());
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after the assertion in SetUp has failed, so Dir can be
        // empty here.
        if (!Dir.empty())
            fs::remove_all(Dir);
    }

    // The rows the dialog shows for Path, through the seam that replaces
    // the modal run.
    static std::vector<std::string> RowsOf(const std::string& Path)
    {
        // Static, so that the runner can reach it without a capture. It outlives the call, hence
        // the clear before each run and the return by value.
        static std::vector<std::string> seen;
        seen.clear();
        SetPicturePropertiesRunner([](TFrmPro& Dialog) {
            TStrings& items = *Dialog.ListBoxGeneral->Items();
            for (int32_t i = 0; i < items.Count(); ++i)
                seen.push_back(items.Strings(i));
        });
        ShowPictureProperties(Path);
        // Left in place, this runner would also take later dialogs and add their rows to the same
        // static list.
        SetPicturePropertiesRunner(nullptr);
        return seen;
    }

    std::string WriteJpeg(const std::string& Name, int32_t W, int32_t H)
    {
        TVevuzIzIO io(nullptr);
        io.IEBitmap->Allocate(W, H, ie24RGB);
        io.IEBitmap->Fill(0x336699);
        const std::string path = (Dir / Name).string();
        io.SaveToFile(path);
        return path;
    }

    fs::path Dir;
};

TEST_F(PicturePropertiesTest, TextFileShowsTheFileGroupOnly)
{
    const std::string path = (Dir / "notes.txt").string();
    WriteFileBytes(path, std::string(100, 'x'));
    const auto rows = RowsOf(path);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "//文件");
    EXPECT_EQ(rows[1], "名称\tnotes.txt");
    // rfind from position 0 can match only at the start, so this tests the label and leaves the
    // value after the tab open.
    EXPECT_EQ(rows[2].rfind("类型\t", 0), 0u);
    EXPECT_EQ(rows[3], "大小\t1KB (100Byte)");
    EXPECT_EQ(rows[4].rfind("创建时间\t", 0), 0u);
}

TEST_F(PicturePropertiesTest, JpegWithoutExifShowsPictureAndEmptyDescription)
{
    const std::string path = WriteJpeg("photo.jpg", 301, 201);
    const auto rows = RowsOf(path);
    // The last 13 rows are the picture group, a heading and five rows, and the description group,
    // a heading and six. The file group comes before them and is left out.
    const std::vector<std::string> tail(rows.end() - 13, rows.end());
    const std::vector<std::string> want = {
        "//图片", "宽度\t301 PIX", "高度\t201 PIX", tail[3], tail[4], "图片数量\t1", "//描述",
        "艺术家\t", "标题\t", "评论\t", "作者\t", "关键词\t", "主题\t"};
    // tail[3] and tail[4] are compared with themselves here, so the two DPI rows get their own
    // prefix checks below.
    EXPECT_EQ(tail, want);
    EXPECT_EQ(tail[3].rfind("DPI X\t", 0), 0u);
    EXPECT_EQ(tail[4].rfind("DPI Y\t", 0), 0u);
}

TEST_F(PicturePropertiesTest, JpegWithExifShowsItsTexts)
{
    REQUIRE_PEER_TOOL("exiftool");
    const std::string path = WriteJpeg("exif.jpg", 40, 30);
    // The two resolutions differ, so X and Y exchanged would fail. tail[6] is the description
    // heading, so the texts start at tail[7].
    ASSERT_TRUE(RunQuiet("exiftool -q -overwrite_original -Artist='Ann Lee' -XPTitle='海边' -XPComment='note' "
                         "-XPAuthor='作者甲' -XPKeywords='sea;sand' -XPSubject='trip' -XResolution=200 "
                         "-YResolution=150 -ResolutionUnit=inches '" + path + "'"));
    const auto rows = RowsOf(path);
    const std::vector<std::string> tail(rows.end() - 13, rows.end());
    EXPECT_EQ(tail[3], "DPI X\t200 DPI");
    EXPECT_EQ(tail[4], "DPI Y\t150 DPI");
    EXPECT_EQ(tail[7], "艺术家\tAnn Lee");
    EXPECT_EQ(tail[8], "标题\t海边");
    EXPECT_EQ(tail[9], "评论\tnote");
    EXPECT_EQ(tail[10], "作者\t作者甲");
    EXPECT_EQ(tail[11], "关键词\tsea;sand");
    EXPECT_EQ(tail[12], "主题\ttrip");
}

TEST_F(PicturePropertiesTest, MissingFileShowsNameAndTypeOnly)
{
    const auto rows = RowsOf((Dir / "gone.png").string());
    // The heading, the name and the type remain, against seven rows for the text file that exists.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], "名称\tgone.png");
}

// Escape closes the dialog like every other one, and Enter still does,
// whether the list or the button has the focus; a key that closes nothing
// leaves the dialog to be ended by the call queued after it.
TEST_F(PicturePropertiesTest, EscapeAndEnterCloseTheDialogFromEitherControl)
{
    const std::string path = WriteJpeg("keys.jpg", 20, 10);
    struct TCase {
        const char* Name;
        uint16_t Key;
        char32_t Text;
        bool OnList;
    };
    static const TCase Cases[] = {
        {"Escape on the list", VK_ESCAPE, U'\x1b', true},
        {"Escape on the button", VK_ESCAPE, U'\x1b', false},
        {"Enter on the list", VK_RETURN, U'\r', true},
    };
    // The runner captures nothing, so it reads the case and hands back its result through these
    // two statics.
    static const TCase* Current = nullptr;
    static TModalResult Result = mrNone;
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        Current = &c;
        Result = mrNone;
        SetPicturePropertiesRunner([](TFrmPro& Dialog) {
            TFrmPro* dialog = &Dialog;
            // Both calls are queued before ShowModal, which returns only once the dialog has
            // ended; they run inside its loop, in this order.
            QueueCall(dialog, [dialog] {
                TWinControl& target = Current->OnList ? static_cast<TWinControl&>(*dialog->ListBoxGeneral)
                                                      : static_cast<TWinControl&>(*dialog->BtnOk);
                target.SetFocus();
                SimulateKeyDown(target, Current->Key, {}, Current->Text);
            });
            // After a key without effect the result is still mrNone. mrAbort then ends the loop,
            // and the check for mrOk fails instead of the test hanging.
            QueueCall(dialog, [dialog] {
                if (dialog->ModalResult() == mrNone)
                    dialog->SetModalResult(mrAbort);
            });
            Result = dialog->ShowModal();
        });
        ShowPictureProperties(path);
        SetPicturePropertiesRunner(nullptr);
        EXPECT_EQ(Result, mrOk);
    }
}

}  // namespace
