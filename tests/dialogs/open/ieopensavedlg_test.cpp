/*
 * Checks the open dialog's properties, the file list it hands over, the filter it sends and the
 * filter text built from the format registry. Most runs are answered by the fixture's seam, which
 * keeps each request in Asked so a test can compare what the dialog sent. Two tests set no seam
 * and drive the real dialog with calls queued from OnShow. Asked grows over all runs of a test, so
 * later runs are read by index or from its end unless the test clears it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "dialogs/open/ieopensavedlg.h"
#include "io/registry/format_registry.h"
#include "platform/windowing/loop/queued_calls.h"
#include "tests/dialogs/dialog_fixture.h"

namespace {

using OpenDialogTest = FileDialogTest;

std::vector<std::string> FilesOf(const TOpenVevuzIzDialog& Dialog)
{
    std::vector<std::string> Files;
    for (int32_t I = 0; I < Dialog.Files.Count(); ++I) {
        Files.push_back(Dialog.Files.Strings(I));
        // Files and FilesW have to hold the same names in the same order, and each test that reads
        // the list through here checks that too.
        EXPECT_EQ(Dialog.FilesW.Strings(I), Files.back());
    }
    return Files;
}

// What the picture list does with the dialog's list: the first name goes to
// the end when several were chosen.
std::vector<std::string> AsThePictureListTakesThem(std::vector<std::string> Files)
{
    if (Files.size() > 1) {
        Files.push_back(Files.front());
        Files.erase(Files.begin());
    }
    return Files;
}

TEST(OpenDialogProperties, InitialDirDropsOneTrailingDelimiterButNotTheRoot)
{
    struct TCase {
        const char* Given;
        const char* Stored;
    };
    // Only one delimiter goes, so "/a//" becomes "/a/". The root keeps its own, since dropping it
    // would leave an empty path.
    const TCase Cases[] = {{"/home/pictures/", "/home/pictures"}, {"/home/pictures", "/home/pictures"},
                           {"/", "/"},                            {"/a//", "/a/"},
                           {"", ""},                              {"x", "x"}};
    TOpenVevuzIzDialog Dialog(nullptr);
    for (const TCase& Case : Cases) {
        Dialog.SetInitialDir(Case.Given);
        EXPECT_EQ(Dialog.InitialDir(), Case.Stored) << Case.Given;
    }
}

TEST(OpenDialogProperties, DefaultsAndAlwaysAnimate)
{
    TOpenVevuzIzDialog Dialog(nullptr);
    EXPECT_EQ(Dialog.FilterIndex(), 1);
    EXPECT_EQ(Dialog.Options, TOpenOptions{ofHideReadOnly});
    EXPECT_TRUE(Dialog.AutoSetFilter);
    EXPECT_TRUE(Dialog.ShowAllFrames);
    EXPECT_EQ(Dialog.ZoomFilter, rfFastLinear);
    EXPECT_EQ(Dialog.MsgLanguage, msSystem);
    EXPECT_TRUE(Dialog.ExtendedDialog);
    // Turned off first, because it is on by default and the effect of SetAlwaysAnimate would not
    // show otherwise.
    Dialog.ShowAllFrames = false;
    Dialog.SetAlwaysAnimate(true);
    EXPECT_TRUE(Dialog.ShowAllFrames);
    // Stored forms of older versions still load.
    EXPECT_TRUE(Dialog.SetPublishedOrdinal("FileEditStyle", 1));
}

TEST_F(OpenDialogTest, SeveralFilesReachTheListInTheOrderTheDialogShowedThem)
{
    const std::vector<std::string> Shown = {Make("one.jpg"), Make("two.jpg"), Make("three.jpg")};
    Answer({Choose(Shown)});
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.Options.Include(ofAllowMultiSelect);
    ASSERT_TRUE(Dialog.Execute());
    const std::vector<std::string> Files = FilesOf(Dialog);
    ASSERT_EQ(Files.size(), 3u);
    EXPECT_EQ(Dialog.FileName(), Files.front());
    // The dialog stores the last file first: one, two, three are kept as three, one, two. The
    // picture list moves the first name to the end, which gives the shown order again. Changing
    // either side alone would break the order.
    EXPECT_EQ(AsThePictureListTakesThem(Files), Shown);
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].MaxFile, 65519);

    // One file is just that file, in both modes.
    Answer({Choose({Shown[1]})});
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(FilesOf(Dialog), (std::vector<std::string>{Shown[1]}));
    EXPECT_EQ(AsThePictureListTakesThem(FilesOf(Dialog)), (std::vector<std::string>{Shown[1]}));
    Dialog.Options.Exclude(ofAllowMultiSelect);
    Answer({Choose({Shown[2]})});
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(FilesOf(Dialog), (std::vector<std::string>{Shown[2]}));
    EXPECT_EQ(Dialog.FileName(), Shown[2]);
    // The name buffer depends on the mode: 260 for a single file, 65519 when several may be
    // chosen. The last request is read because Asked still holds the earlier runs.
    EXPECT_EQ(Asked.back().MaxFile, 260);
}

TEST_F(OpenDialogTest, CancellingLeavesFilesEmpty)
{
    const std::string File = Make("a.png");
    Answer({Choose({File})});
    TOpenVevuzIzDialog Dialog(nullptr);
    ASSERT_TRUE(Dialog.Execute());
    Answer({Cancel()});
    EXPECT_FALSE(Dialog.Execute());
    // The list is emptied by a cancelled run, so a caller cannot take the files of the previous
    // run for a new choice.
    EXPECT_EQ(Dialog.Files.Count(), 0);
    EXPECT_EQ(Dialog.FileName(), File);  // kept from the last run
}

TEST_F(OpenDialogTest, ARefusedChoiceKeepsTheDialogOpen)
{
    const std::string A = Make("a.png");
    const std::string B = Make("b.png");
    // The seam picks its answer by the number of requests so far: the first gets both files, the
    // second only B.
    Answer({Choose({A, B}), Choose({B})});
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.Options.Include(ofAllowMultiSelect);
    std::vector<int32_t> CountsAsked;
    Dialog.OnCanClose = [&](TObject*, bool& CanClose) {
        // Files already holds the choice under question when OnCanClose is called, so a handler
        // can judge it. Two files are refused here and the single one is accepted.
        CountsAsked.push_back(Dialog.Files.Count());
        CanClose = Dialog.Files.Count() == 1;
    };
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(CountsAsked, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(Asked.size(), 2u);  // the seam was asked again
    EXPECT_EQ(FilesOf(Dialog), (std::vector<std::string>{B}));
}

TEST_F(OpenDialogTest, TheFilterGoesToTheDialogAndItsIndexComesBack)
{
    const std::string File = Make("photo.png");
    TOpenVevuzIzDialog Dialog(nullptr);
    // Turned off so that the filter given below is used and not replaced by the automatic one.
    Dialog.AutoSetFilter = false;
    Dialog.Filter = "All (*.*)|*.*|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png";
    struct TCase {
        const char* Name;
        int32_t Index;
        const char* DefExt;
    };
    // Index 0: the first entry whose text names the extension.
    const TCase Cases[] = {{"x.png", 3, ".png"}, {"X.JPEG", 2, ".jpg"}, {"x.gif", 1, ".*"}, {"", 1, ".*"}};
    // "x.png" is named by the third entry. "X.JPEG" matches the second whatever its case, and the
    // default extension is that entry's first pattern, ".jpg". No entry names gif, so the first
    // one is used, and its *.* gives ".*".
    for (const TCase& Case : Cases) {
        // Emptied so that Asked[0] is the request of this case.
        Asked.clear();
        Answer({Cancel()});
        Dialog.SetFileName(Case.Name);
        Dialog.SetFilterIndex(0);
        Dialog.Execute();
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_EQ(Asked[0].FilterIndex, Case.Index) << Case.Name;
        EXPECT_EQ(Asked[0].DefExt, Case.DefExt) << Case.Name;
    }
    // The length is given because a plain C string would end at the first null. The 65 characters
    // run up to the null that closes the last *.png and leave out the second null in the literal.
    EXPECT_EQ(Asked[0].Filter, std::string("All (*.*)\0*.*\0JPEG (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0PNG (*.png)\0*.png\0\0", 65));

    // A new entry chosen in the dialog: the type change is told, the default
    // extension follows it, and the index is kept for the next run.
    int32_t TypeChanges = 0;
    Dialog.OnTypeChange = [&](TObject*) {
        ++TypeChanges;
        // The index is updated before the event, so a handler reads the new entry and not the old
        // one.
        EXPECT_EQ(Dialog.FilterIndex(), 3);
    };
    Dialog.SetFilterIndex(1);
    Answer({Choose({File}, 3)});
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(TypeChanges, 1);
    EXPECT_EQ(Dialog.FilterIndex(), 3);
}

TEST_F(OpenDialogTest, TheStaticAreaIsTheStandardControlsWhileOpen)
{
    Answer({Cancel()});
    for (const bool OldStyle : {false, true}) {
        TOpenVevuzIzDialog Dialog(nullptr);
        if (OldStyle)
            Dialog.Options.Include(ofOldStyleDialog);
        TRect AtShow{0, 0, 0, 0};
        TRect Client{0, 0, 0, 0};
        // Measured inside OnShow, because the dialog has a handle only while it is open.
        Dialog.OnShow = [&](TObject*) {
            Dialog.GetStaticRect(AtShow);
            Client = Dialog.Handle()->ClientRect();
        };
        Dialog.Execute();
        EXPECT_GT(AtShow.Width(), 0) << OldStyle;
        EXPECT_GT(AtShow.Height(), 0) << OldStyle;
        if (OldStyle) {
            // An old-style dialog has no separate child window, so its standard controls fill the
            // whole client area.
            EXPECT_EQ(AtShow, Client);
        }
        // Starts with ones so that a call which leaves the rectangle untouched is noticed; after
        // closing it must be set to zeros.
        TRect After{1, 1, 1, 1};
        Dialog.GetStaticRect(After);
        EXPECT_EQ(After, (TRect{0, 0, 0, 0}));
    }
}

TEST_F(OpenDialogTest, TheRealDialogStaysOpenWhenTheChoiceIsRefused)
{
    Make("a.png");
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.SetInitialDir(Dir);
    int32_t Refusals = 0;
    Dialog.OnCanClose = [&](TObject*, bool& CanClose) {
        ++Refusals;
        CanClose = false;
    };
    bool OpenAfterRefusal = false;
    Dialog.OnShow = [&](TObject*) {
        TWinControl* Window = Dialog.Handle();
        // The steps are queued because the dialog is only being shown at this point and has to
        // take commands once it runs. Window is captured by value, since the handler's local is
        // gone when the call runs; the other captures live in the test, which waits in Execute.
        QueueCall(Window, [&, Window] {
            SetFileDialogSpec(Window, "a.png");
            FileDialogCommand(Window, IDOK);
            // Read between the two commands: the handle is still there after the refused OK.
            OpenAfterRefusal = Dialog.Handle() != nullptr;
            // Ends the run. Since OnCanClose refuses each choice, Execute would not return without
            // it.
            FileDialogCommand(Window, IDCANCEL);
        });
    };
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_EQ(Refusals, 1);
    EXPECT_TRUE(OpenAfterRefusal);
    EXPECT_EQ(Dialog.Files.Count(), 0);
}

TEST_F(OpenDialogTest, TheStartingNameIsCutToTheBuffer)
{
    Answer({Cancel()});
    TOpenVevuzIzDialog Dialog(nullptr);
    const std::string Long = Dir + "/" + std::string(400, 'n') + ".png";
    Dialog.SetFileName(Long);
    Dialog.Execute();
    ASSERT_EQ(Asked.size(), 1u);
    // The single-file buffer holds 260 characters including the closing null, so 259 of the name
    // remain.
    EXPECT_EQ(Asked[0].File, Long.substr(0, 259));
    // Characters, not bytes: a name of Chinese characters is cut whole.
    const std::string Wide = [] {
        std::string S;
        for (int I = 0; I < 300; ++I)
            S += "图";
        return S;
    }();
    Dialog.SetFileName(Wide);
    Dialog.Options.Include(ofAllowMultiSelect);
    Dialog.Execute();
    // 300 characters fit easily in the larger buffer used for several files, so the name arrives
    // whole.
    EXPECT_EQ(Asked[1].File, Wide);
    Dialog.Options.Exclude(ofAllowMultiSelect);
    Dialog.Execute();
    // The character takes three bytes in UTF-8, so 259 of them are 777 bytes. A cut at 259 bytes
    // would keep only 86 whole characters and break the next.
    EXPECT_EQ(Asked[2].File, Wide.substr(0, 259 * 3));
}

TEST(OpenDialogFilter, ListsTheReadableFormatsOfTheRegistry)
{
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.MsgLanguage = msEnglish;
    const std::string Filter = Dialog.AutomaticFilter();
    // A match at position 0 means that the filter starts with this text.
    EXPECT_EQ(Filter.rfind("Common Graphic Files (", 0), 0u);
    EXPECT_NE(Filter.find("|All Files (*.*)|*.*|"), std::string::npos);
    EXPECT_NE(Filter.find("|Video for Windows (*.avi)|*.avi|Mpeg (*.mpeg;*.mpg)|*.mpeg;*.mpg|"
                          "Windows Media Video (*.wmv)|*.wmv"),
              std::string::npos);
    int32_t Readable = 0;
    for (int32_t I = 0; I < FileFormatCount(); ++I) {
        const TIEFileFormatInfo* Info = FileFormatAt(I);
        // A format without extensions has no pattern to offer, so it is left out of the
        // comparison.
        if (FileFormatExtensionCount(Info->FileType) == 0)
            continue;
        const bool Listed = Filter.find("|" + Info->FullName + " (") != std::string::npos;
        // Checked in both directions: a readable format must be listed, and one without a read
        // function must not be.
        EXPECT_EQ(Listed, Info->ReadFunction != nullptr) << Info->FullName;
        Readable += Info->ReadFunction ? 1 : 0;
    }
    // Makes sure that the loop really met readable formats; with none the checks above would prove
    // little.
    EXPECT_GT(Readable, 0);
    // The common list names the first extension of each built-in readable
    // format and the three video types.
    const std::string Common = Filter.substr(Filter.find('|') + 1, Filter.find('|', Filter.find('|') + 1) -
                                                                       Filter.find('|') - 1);
    EXPECT_NE(Common.find("*.bmp"), std::string::npos);
    EXPECT_NE(Common.find(";*.avi;*.mpg;*.wmv"), std::string::npos);
    // The words follow the dialog's language.
    Dialog.MsgLanguage = msChinese;
    // The first entry's title is word 131 in the dialog's language, so changing MsgLanguage must
    // change the next filter built.
    EXPECT_EQ(Dialog.AutomaticFilter().rfind(GetMsgWord(131, msChinese) + " (", 0), 0u);
}

// The "|"-separated parts of a filter.
std::vector<std::string> FilterParts(const std::string& Filter)
{
    std::vector<std::string> Parts;
    size_t Start = 0;
    // The text after the last bar is added below the loop, so "a|b" gives two parts, a closing bar
    // gives an empty last part, and an empty string gives one empty part.
    for (size_t Bar; (Bar = Filter.find('|', Start)) != std::string::npos; Start = Bar + 1)
        Parts.push_back(Filter.substr(Start, Bar - Start));
    Parts.push_back(Filter.substr(Start));
    return Parts;
}

// Splits at semicolons the way FilterParts does at bars: "*.qtf;*.qtfx" gives two patterns, and an
// empty list gives one empty pattern.
std::vector<std::string> Patterns(const std::string& List)
{
    std::vector<std::string> Out;
    size_t Start = 0;
    for (size_t Semi; (Semi = List.find(';', Start)) != std::string::npos; Start = Semi + 1)
        Out.push_back(List.substr(Start, Semi - Start));
    Out.push_back(List.substr(Start));
    return Out;
}

// The pictures' entry lists every extension a readable format reads (not
// only each format's first: "*.jpeg" and "*.tiff" files are pictures too),
// and a format registered later joins both the pictures and its own entry.
TEST(OpenDialogFilter, ThePicturesEntryHoldsEveryExtensionOfTheReadableFormats)
{
    TIEFileFormatInfo Extra;
    Extra.FileType = 9001;
    Extra.FullName = "Quire Test Format";
    Extra.Extensions = "QTF;QTFX";
    Extra.ReadFunction = [](TStream*, TIEBitmap*, TIOParamsVals&, bool, TIEProgressRecord&) {};
    RegisterFileFormat(Extra);
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.MsgLanguage = msEnglish;
    // Both filters are built while the extra format is registered and are kept as strings, so they
    // still name it after it is removed below.
    const struct {
        const char* Name;
        std::string Filter;
        bool Videos;
    } Filters[] = {
        {"registry filter", ReadableFormatsFilter("Pictures", "Everything"), true},
        {"automatic filter", Dialog.AutomaticFilter(), true},
    };
    // Removed before the checks, so that a failed ASSERT cannot leave the format in the registry
    // for later tests.
    UnregisterFileFormat(Extra.FileType);
    for (const auto& F : Filters) {
        SCOPED_TRACE(F.Name);
        const std::vector<std::string> Parts = FilterParts(F.Filter);
        // Four parts are two entries of title and patterns; the lines below index into them, so a
        // shorter filter ends the test.
        ASSERT_GE(Parts.size(), 4u);
        const std::vector<std::string> Common = Patterns(Parts[1]);
        // The brackets in the title must repeat the patterns exactly, so the user sees what the
        // entry really matches.
        EXPECT_EQ(Parts[0].substr(Parts[0].find(" (")), " (" + Parts[1] + ")");
        std::vector<std::string> Expected;
        for (int32_t I = 0; I < FileFormatCount(); ++I) {
            const TIEFileFormatInfo* Info = FileFormatAt(I);
            if (!Info->ReadFunction)
                continue;
            for (int32_t E = 0; E < FileFormatExtensionCount(Info->FileType); ++E) {
                std::string Ext = FileFormatExtension(Info->FileType, E);
                // The registry may hold extensions in capitals, as with "QTF", while the filter
                // writes "*.qtf". The cast is needed because std::tolower is undefined for
                // negative char values.
                for (char& C : Ext)
                    C = char(std::tolower(static_cast<unsigned char>(C)));
                Expected.push_back("*." + Ext);
            }
        }
        // The extra format is no longer in the registry that the loop walks, so its two patterns
        // are added by hand.
        Expected.push_back("*.qtf");
        Expected.push_back("*.qtfx");
        for (const std::string& Pattern : Expected)
            EXPECT_NE(std::find(Common.begin(), Common.end(), Pattern), Common.end()) << Pattern;
        // Fixed names beside the computed ones: the loop takes its expectations from the registry
        // and would not notice an extension missing there.
        for (const char* Pattern : {"*.jpeg", "*.jpe", "*.tiff", "*.dib"})
            EXPECT_NE(std::find(Common.begin(), Common.end(), Pattern), Common.end()) << Pattern;
        // Each pattern once.
        std::vector<std::string> Sorted = Common;
        // Sorting a copy brings equal patterns next to each other, where adjacent_find can see
        // them, and leaves the original order alone.
        std::sort(Sorted.begin(), Sorted.end());
        EXPECT_EQ(std::adjacent_find(Sorted.begin(), Sorted.end()), Sorted.end());
        EXPECT_EQ(std::find(Common.begin(), Common.end(), "*.avi") != Common.end(), F.Videos);
        EXPECT_NE(F.Filter.find("|Quire Test Format (*.qtf;*.qtfx)|*.qtf;*.qtfx"), std::string::npos);
    }
}

TEST(OpenDialogFilter, KnownExtensionsIgnoreCase)
{
    EXPECT_EQ(IsKnownFileExtension("/p/IMG_0001.BMP"), IsKnownFileExtension("/p/img_0001.bmp"));
    EXPECT_TRUE(IsKnownFileExtension("/p/IMG_0001.BMP"));
    EXPECT_FALSE(IsKnownFileExtension("/p/notes.txt"));
}

// The dialog itself, driven as a user would: name filters match whatever
// the case of a name, and typed names are opened.
TEST_F(OpenDialogTest, TheRealDialogFiltersWithoutCaseAndOpensTypedNames)
{
    const std::string Upper = Make("IMG_0001.JPG");
    const std::string Lower = Make("b.jpg");
    // These two files must not be listed under the first filter entry; they show that it really
    // filters.
    Make("c.png");
    Make("d.txt");
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.AutoSetFilter = false;
    Dialog.Filter = "JPEG (*.jpg)|*.jpg|All (*.*)|*.*";
    Dialog.Options.Include(ofAllowMultiSelect);
    Dialog.SetInitialDir(Dir);
    std::vector<std::string> Listed;
    std::vector<std::string> SelectedFolder;
    Dialog.OnShow = [&](TObject*) {
        TWinControl* Window = Dialog.Handle();
        // Window is copied because the handler's local ends before the queued call runs. The names
        // are listed before OK is sent, while the dialog is still open.
        QueueCall(Window, [&, Window] {
            Listed = FileDialogListedNames(Window);
            SelectedFolder.push_back(FileDialogFolderPath(Window));
            // Several names are typed in quotes with a space between them, relative to the folder
            // shown.
            SetFileDialogSpec(Window, "\"IMG_0001.JPG\" \"b.jpg\"");
            FileDialogCommand(Window, IDOK);
        });
    };
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(Listed, (std::vector<std::string>{"IMG_0001.JPG", "b.jpg"}));
    EXPECT_EQ(SelectedFolder, (std::vector<std::string>{Dir}));
    // The typed names come back as full paths, in the order typed once the picture list has moved
    // the first to the end.
    EXPECT_EQ(AsThePictureListTakesThem(FilesOf(Dialog)), (std::vector<std::string>{Upper, Lower}));
}

}  // namespace
