// The program's two long waits on several workers: the conversion's pages and
// the grid's thumbnails come out the same, byte for byte, as one worker (and
// as the engine's own page-by-page road) makes them, with pictures that
// cannot be read among them; editing the list while the work runs changes
// nothing of it, closing the window leaves nothing running behind, and
// decodes in flight are stopped, not waited out (a close during a
// conversion: conversion_stop_test.cpp).

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "app/texts/interface_texts.h"
#include "controls/buttons/RzBmpBtn.h"
#include "controls/combo/RzCmboBx.h"
#include "controls/progress/RzPrgres.h"
#include "core/parallel/work_pool.h"
#include "io/mio/vevuzizmio.h"
#include "io/registry/format_registry.h"
#include "platform/system/files.h"
#include "platform/system/thread_start.h"
#include "platform/windowing/controls/string_list.h"
#include "platform/windowing/loop/queued_calls.h"
#include "io/pdf/pdf_document.h"
#include "tests/app/mainwindow/main_window_fixture.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/registry/slow_format.h"
#include "views/layers/ielayer.h"
#include "views/imageview/vevuzizview.h"

namespace mainwindow {
namespace {

using namespace peer;

class ParallelRoadsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SavedClock = DefPdfClock;
        DefPdfClock = FixedPdfClock;
    }
    void TearDown() override
    {
        DefPdfClock = SavedClock;
        MainWindowTest::TearDown();
    }

    // A picture with gradients and noise (flat colour would hide coding
    // faults), saved in the format of Name's extension.
    std::string Photo(const std::string& Name, int32_t W, int32_t H, uint32_t Seed,
                      TIEPixelFormat Format = ie24RGB)
    {
        TVevuzIzIO io(nullptr);
        io.IEBitmap->Allocate(W, H, ie24RGB);
        for (int32_t y = 0; y < H; ++y) {
            uint8_t* row = io.IEBitmap->GetScanline(y);
            for (int32_t x = 0; x < W; ++x) {
                Seed = Seed * 1664525u + 1013904223u;
                row[3 * x] = uint8_t(x * 255 / W + (Seed >> 29));
                row[3 * x + 1] = uint8_t(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07));
                row[3 * x + 2] = uint8_t(((x / 16 + y / 16) % 2) ? 200 : 40);
            }
        }
        if (Format != ie24RGB)
            io.IEBitmap->SetPixelFormat(Format);
        const std::string path = Path(Name);
        io.SaveToFile(path);
        return path;
    }

    // The list the tests convert and add: photos of several sizes and
    // formats, a bilevel picture, a file of garbage, a JPEG cut short, a
    // file that is gone by the time the work starts.
    std::vector<std::string> MixedList()
    {
        std::vector<std::string> list;
        for (int i = 0; i < 7; ++i)
            list.push_back(Photo("p" + std::to_string(i) + ".jpg", 120 + 37 * i, 90 + 11 * i, uint32_t(i + 1)));
        list.insert(list.begin() + 2, Photo("q.png", 150, 80, 9));
        list.insert(list.begin() + 4, Photo("bw.tif", 97, 61, 3, ie1g));
        list.insert(list.begin() + 5, Photo("g.bmp", 64, 40, 4));
        const std::string garbage = Path("garbage.jpg");
        WriteFileBytes(garbage, std::string(500, 'x'));
        list.insert(list.begin() + 1, garbage);
        const Bytes whole = ReadFileBytes(Photo("whole.jpg", 300, 200, 5));
        const std::string cut = Path("cut.jpg");
        WriteFileBytes(cut, whole.data(), whole.size() / 2);
        list.insert(list.begin() + 6, cut);
        list.push_back(Photo("gone.jpg", 50, 50, 6));
        list.push_back(list[0]);  // a file listed twice
        return list;
    }

    // The mixed list and, beside it, a picture of every format the library
    // writes, both metafiles, a layers file and video clips: whatever road
    // reads a file, it must come out the same.
    std::vector<std::string> EveryFormatList()
    {
        std::vector<std::string> list = MixedList();
        for (int32_t i = 0; i < FileFormatCount(); ++i) {
            const TIEFileFormatInfo& entry = *FileFormatAt(i);
            const std::string ext = FileFormatExtension(entry.FileType, 0);
            if (entry.ReadFunction != nullptr && entry.WriteFunction != nullptr && !ext.empty())
                list.push_back(Photo("every" + std::to_string(entry.FileType) + "." + ext, 90 + i, 70, uint32_t(i)));
        }
        metafile_fixture::TWmf wmf;
        wmf.Window(0, 0, 400, 100).Brush(metafile_fixture::Rgb(0, 0, 255)).Rectangle(0, 0, 400, 100);
        metafile_fixture::TEmf emf;
        emf.Brush(metafile_fixture::Rgb(255, 0, 0)).Rectangle(0, 0, 399, 149);
        list.push_back(Path("drawing.wmf"));
        WriteFileBytes(list.back(), wmf.File(24, 100, 25));
        list.push_back(Path("drawing.emf"));
        WriteFileBytes(list.back(), emf.File(400, 150));
        TVevuzIzView layers(nullptr);
        layers.LockUpdate();
        layers.SetOffscreenRendering(true);
        layers.GetIEBitmap()->Allocate(60, 40, ie24RGB);
        layers.GetIEBitmap()->Fill(double(0x336699));
        layers.AddLayer();
        layers.GetLayer(1)->Bitmap->Allocate(10, 10, ie24RGB);
        layers.GetLayer(1)->Bitmap->Fill(double(0x0000FF));
        layers.GetLayer(1)->PosX = 7;
        list.push_back(Path("layers.lyr"));
        EXPECT_TRUE(layers.SaveLayersFile(list.back(), -1));
        for (const char* clip : {"clip.avi", "clip.mpg"}) {
            list.push_back(Path(clip));
            EXPECT_TRUE(RunQuiet("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 5 '" +
                                 list.back() + "'"));
        }
        return list;
    }

    void Fill(const std::vector<std::string>& Files)
    {
        TStringList files;
        for (const std::string& f : Files)
            files.Add(f);
        Form->AddFiles(files, true);
    }

    // The document as the engine itself makes it, one picture after the
    // other into its own bitmap: what one core wrote before the workers.
    Bytes EngineRoad(const std::string& Target)
    {
        TVevuzIzIO& io = *Form->EngineView->GetIO();
        const TSize page = Form->PageSize();
        io.Params->PdfPaperWidth = page.cx;
        io.Params->PdfPaperHeight = page.cy;
        io.Params->PdfAuthor = "";
        io.Params->PdfTitle = "";
        io.Params->PdfSubject = "";
        io.Params->PdfCreator = PdfCreatorText;
        io.CreatePdfFile(Target);
        for (const std::string& path : ListedPaths()) {
            if (!FileExists(path))
                continue;
            try {
                io.LoadFromFile(path);
            } catch (...) {
                continue;
            }
            if (io.IEBitmap->IsEmpty())
                continue;
            io.Params->PdfCompression = CompressionCodeTable[size_t(Form->ComboBoxCop->ItemIndex())];
            io.AddPdfPage();
        }
        io.ClosePdfFile();
        return ReadFileBytes(Target);
    }

    Bytes Convert(const std::string& Target, int32_t Workers)
    {
        MainWindowTest::Convert(Target, Workers);
        return ReadFileBytes(Target);
    }

    TIEPdfClockProc SavedClock = nullptr;
};

TEST_F(ParallelRoadsTest, EveryCompressionAndPaperGivesTheSameDocumentOnOneWorkerOrMany)
{
    const std::vector<std::string> list = MixedList();
    const std::string garbage = Path("garbage.jpg"), gone = Path("gone.jpg"), cut = Path("cut.jpg");
    // The garbage file was a picture when it was listed (the adding leaves
    // out a file it cannot read).
    const Bytes junk = ReadFileBytes(garbage);
    Photo("garbage.jpg", 80, 60, 8);
    Fill(list);
    WriteFileBytes(garbage, junk);
    fs::remove(gone);
    const std::vector<std::string> skipped = {garbage, gone};
    for (int32_t paper : {4, 12}) {
        for (int32_t cop = 0; cop < 4; ++cop) {
            SCOPED_TRACE(testing::Message() << "paper " << paper << ", compression item " << cop);
            Form->ComboBoxSize->SetItemIndex(paper);
            Form->ComboBoxCop->SetItemIndex(cop);
            const Bytes engine = EngineRoad(Path("engine.pdf"));
            const Bytes one = Convert(Path("one.pdf"), 1);
            EXPECT_EQ(Form->SkippedFiles(), skipped);
            const Bytes many = Convert(Path("many.pdf"), ManyWorkers());
            EXPECT_EQ(Form->SkippedFiles(), skipped);
            ASSERT_FALSE(one.empty());
            EXPECT_TRUE(one == engine);
            EXPECT_TRUE(many == one);
            // The unreadable file and the one gone are named once, after
            // the work.
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_Skipped] + "\r\n" + garbage + "\r\n" + gone);
        }
    }
    const std::string pages = RunCapture("pdfinfo '" + Path("many.pdf") + "' | grep Pages");
    EXPECT_EQ(pages, "Pages:           12\n");  // 14 listed, one gone, one unreadable
    (void)cut;
}

// What a grid holds of its pictures, record by record.
struct TListedPicture {
    std::string Info, Bottom;
    int32_t OriginalWidth = 0, OriginalHeight = 0;
    int32_t ThumbWidth = 0, ThumbHeight = 0, ThumbFormat = 0;
    std::string ThumbPixels;
    std::string Params;
    bool operator==(const TListedPicture&) const = default;
};

std::vector<TListedPicture> Snapshot(TVevuzIzMView& Grid)
{
    std::vector<TListedPicture> out;
    for (int32_t i = 0; i < Grid.GetImageCount(); ++i) {
        TListedPicture p;
        p.Info = Grid.GetImageInfoText(i)->Caption();
        p.Bottom = Grid.GetImageBottomText(i)->Caption();
        p.OriginalWidth = Grid.GetImageOriginalWidth(i);
        p.OriginalHeight = Grid.GetImageOriginalHeight(i);
        Grid.SetSelectedImage(i);
        if (TIEBitmap* thumb = Grid.GetIEBitmap()) {
            p.ThumbWidth = thumb->GetWidth();
            p.ThumbHeight = thumb->GetHeight();
            p.ThumbFormat = int32_t(thumb->GetPixelFormat());
            const int64_t bytes = (int64_t(thumb->GetWidth()) * thumb->GetBitCount() + 7) / 8;
            for (int32_t y = 0; y < thumb->GetHeight(); ++y)
                p.ThumbPixels.append(reinterpret_cast<const char*>(thumb->GetScanline(y)), size_t(bytes));
        }
        const TIOParamsVals& params = *Grid.GetMIO()->ParamsOfImage(i);
        p.Params = ParamsFormatDescription(params) + "|" + std::to_string(params.FileType) + "|" +
                   std::to_string(params.Width) + "x" + std::to_string(params.Height) + "|" +
                   std::to_string(params.OriginalWidth) + "x" + std::to_string(params.OriginalHeight) + "|" +
                   std::to_string(params.BitsPerSample) + "/" + std::to_string(params.SamplesPerPixel) + "|" +
                   std::to_string(params.DpiX()) + "/" + std::to_string(params.DpiY()) + "|" +
                   std::to_string(params.JpegColorSpace) + "|" + std::to_string(params.JpegProgressive) + "|" +
                   params.FileName;
        out.push_back(std::move(p));
    }
    Grid.DeselectAll();
    return out;
}

// Workers the system will not start (an address-space limit, no threads
// left): the adding and the conversion go on with the threads they have,
// down to this one alone, and give what one worker gives; no file is
// named, nothing aborts.
TEST_F(ParallelRoadsTest, WorkersThatCannotStartLeaveTheAddingAndTheConversionWhole)
{
    std::vector<std::string> list;
    for (int i = 0; i < 5; ++i)
        list.push_back(Photo("w" + std::to_string(i) + ".jpg", 140 + 23 * i, 100 + 9 * i, uint32_t(i + 11)));
    list.push_back(Photo("w.png", 150, 80, 21));
    list.push_back(Photo("w.tif", 97, 61, 22, ie1g));
    Form->AddWorkers = 1;
    Fill(list);
    ASSERT_TRUE(Boxes.empty());
    const std::vector<TListedPicture> added = Snapshot(Grid());
    const Bytes one = Convert(Path("one.pdf"), 1);
    ASSERT_TRUE(Boxes.empty());
    ASSERT_FALSE(one.empty());
    for (const int64_t allowed : {0, 1}) {
        SCOPED_TRACE(testing::Message() << allowed << " thread starts allowed");
        std::vector<TListedPicture> addedNow;
        Bytes converted;
        {
            const TThreadStartLimit limit(allowed);
            TIEWorkPool pool(4);
            ASSERT_EQ(pool.WorkerCount(), allowed);
            const TIEWorkPool::TSharedScope shared(pool);
            Form->AddWorkers = 4;
            Fill(list);
            EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
            addedNow = Snapshot(Grid());
            const std::string target = Path("many.pdf");
            WriteFileBytes(target, std::string("%PDF-1.4\n% an earlier document\n"));
            converted = Convert(target, 4);
            EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
        }
        EXPECT_TRUE(addedNow == added);
        EXPECT_TRUE(converted == one);
        EXPECT_TRUE(Exceptions.empty());
    }
}

TEST_F(ParallelRoadsTest, AddingGivesTheSameRecordsOnOneWorkerOrMany)
{
    if (!HaveTool("ffmpeg")) {
        if (std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true")
            FAIL() << "ffmpeg is needed to make the video clips";
        GTEST_SKIP() << "ffmpeg is needed to make the video clips";
    }
    const std::vector<std::string> list = EveryFormatList();
    fs::remove(Path("gone.jpg"));
    // The grid's own road, one file after the other; a file of which
    // nothing can be read is not kept.
    Grid().ClearImages();
    for (const std::string& path : list) {
        if (!FileExists(path) || !IsReadablePictureFile(path))
            continue;
        const int32_t index = Grid().AppendImage();
        Grid().GetImageBottomText(index)->SetCaption(ExtractFileName(path));
        Grid().GetImageInfoText(index)->SetCaption(path);
        if (!Grid().SetImageFromFile(index, path, 0))
            Grid().DeleteImage(index);
    }
    const std::vector<TListedPicture> engine = Snapshot(Grid());
    ASSERT_EQ(engine.size(), list.size() - 2);  // all but the file that is gone and the garbage
    EXPECT_EQ(engine[1].Info, list[2]);
    // The metafiles and the layers file are drawn, not stood in for.
    for (const TListedPicture& p : engine) {
        if (p.Info == Path("drawing.wmf") || p.Info == Path("drawing.emf") || p.Info == Path("layers.lyr")) {
            EXPECT_NE(p.Params.find(p.Info), std::string::npos) << p.Info << ": " << p.Params;
        }
    }

    Form->AddWorkers = 1;
    Fill(list);
    const std::vector<TListedPicture> one = Snapshot(Grid());
    Form->AddWorkers = ManyWorkers();
    Fill(list);
    const std::vector<TListedPicture> many = Snapshot(Grid());
    ASSERT_EQ(one.size(), engine.size());
    ASSERT_EQ(many.size(), engine.size());
    for (size_t i = 0; i < engine.size(); ++i) {
        SCOPED_TRACE(engine[i].Info);
        EXPECT_TRUE(one[i] == engine[i]) << one[i].Params << "\n" << engine[i].Params;
        EXPECT_TRUE(many[i] == one[i]) << many[i].Params << "\n" << one[i].Params;
    }

    // Appending to a list that holds pictures keeps them and adds after.
    TStringList more;
    more.Add(list[3]);
    Form->AddFiles(more, false);
    ASSERT_EQ(Grid().GetImageCount(), int32_t(engine.size()) + 1);
    EXPECT_EQ(ListedPaths().back(), list[3]);
}

TEST_F(ParallelRoadsTest, TheWindowClosedWhilePicturesAreAdded)
{
    std::vector<std::string> list;
    for (int i = 0; i < 30; ++i)
        list.push_back(Photo("a" + std::to_string(i) + ".jpg", 300, 200, uint32_t(i + 31)));
    bool closedDuring = false;
    QueueCall(Form.get(), [&] {
        Grid().ClearImages();  // the list edited meanwhile
        Form->Close();
        closedDuring = Form->Busy();
    });
    Form->AddWorkers = ManyWorkers();
    Fill(list);
    EXPECT_TRUE(closedDuring);
    EXPECT_LT(Grid().GetImageCount(), 30);
    // What was added is whole: every record has its file's picture.
    for (int32_t i = 0; i < Grid().GetImageCount(); ++i)
        EXPECT_EQ(Grid().GetImageOriginalWidth(i), 300);
    Application->ProcessMessages();  // the deferred close
    EXPECT_FALSE(Form->Visible());
}

// Decodes in flight when the window is closed are told to stop: the adding
// ends without waiting for them to run their course.
TEST_F(ParallelRoadsTest, AClosedWindowStopsTheDecodesInFlight)
{
    RegisterFileFormat(slow_format::Info());
    slow_format::TCounts& reads = slow_format::Counts;
    std::vector<std::string> list;
    for (int i = 0; i < 12; ++i) {
        list.push_back(Path("s" + std::to_string(i) + ".slow"));
        WriteFileBytes(list.back(), std::string("SLOW and then nothing"));
    }
    // The close comes once a decode is in flight: the call puts itself back
    // in the queue until then (or until a minute has passed).
    bool waited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::function<void()> closeWhileReading = [&] {
        if (reads.Started.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QueueCall(Form.get(), closeWhileReading);
            return;
        }
        waited = reads.Started.load() > 0;
        Form->Close();
    };
    QueueCall(Form.get(), closeWhileReading);
    Form->AddWorkers = ManyWorkers();
    Fill(list);
    EXPECT_TRUE(waited);
    EXPECT_EQ(reads.GuardExpired.load(), 0);
    EXPECT_EQ(reads.Ended.load(), reads.Started.load());
    EXPECT_LT(Grid().GetImageCount(), 12);
    Application->ProcessMessages();  // the deferred close
    EXPECT_FALSE(Form->Visible());
    UnregisterFileFormat(slow_format::FileType);
}

TEST_F(ParallelRoadsTest, ProgressStepsOncePerPictureInOrderOnTheGuiThread)
{
    Fill(MixedList());
    const int32_t n = Grid().GetImageCount();
    std::vector<int32_t> steps;
    const std::thread::id gui = std::this_thread::get_id();
    bool offThread = false;
    Form->RzProgressBar1->OnChange = [&](TObject*, int32_t) {
        offThread = offThread || std::this_thread::get_id() != gui;
        if (Form->RzProgressBar1->PartsComplete() > 0)
            steps.push_back(Form->RzProgressBar1->PartsComplete());
    };
    Convert(Path("progress.pdf"), ManyWorkers());
    Form->RzProgressBar1->OnChange = nullptr;
    EXPECT_FALSE(offThread);
    std::vector<int32_t> expected;
    for (int32_t i = 1; i <= n; ++i)
        expected.push_back(i);
    EXPECT_EQ(steps, expected);
}

TEST_F(ParallelRoadsTest, TheListEditedDuringTheConversion)
{
    std::vector<std::string> list;
    for (int i = 0; i < 12; ++i)
        list.push_back(Photo("c" + std::to_string(i) + ".jpg", 200, 150, uint32_t(i + 11)));
    Fill(list);
    // The conversion takes the list as it stood when it started; items
    // removed meanwhile change nothing of the document.
    QueueCall(Form.get(), [&] {
        Grid().DeleteImage(3);
        Grid().DeleteImage(0);
    });
    const Bytes many = Convert(Path("edited.pdf"), ManyWorkers());
    EXPECT_EQ(Grid().GetImageCount(), 10);
    EXPECT_EQ(RunCapture("pdfinfo '" + Path("edited.pdf") + "' | grep Pages"), "Pages:           12\n");
    EXPECT_FALSE(many.empty());
}

}  // namespace
}  // namespace mainwindow
