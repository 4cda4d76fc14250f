// The image work of ours on large pictures (conversions, scaling, blits,
// draws, the clipboard) done while Qt's global thread pool can run nothing:
// none of it may wait on the pool, whose thread the system may refuse to
// start (the caller would then wait for ever).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image_strips.h"
#include "platform/windowing/input/clipboard_bitmap.h"
#include "platform/windowing/qt_bridge.h"

namespace {

// Large enough that Qt splits its work on it: more than 2 x 65536 pixels
// and more than 95 rows.
constexpr int32_t W = 601, H = 401;

// While it lives, Qt's global pool holds one thread, busy until released.
class TBlockedPool {
public:
    // Takes the pool's only thread with a task that sleeps on FGate, and returns once that task is
    // running. The former thread limit is kept for the destructor.
    TBlockedPool() : FPool(*QThreadPool::globalInstance()), FMax(FPool.maxThreadCount())
    {
        FPool.setMaxThreadCount(1);
        FPool.start([this] {
            FRunning.release();
            FGate.acquire();
        });
        // Until the task has reported in, the thread might not be occupied yet, and work started
        // now would prove nothing.
        FRunning.acquire();
    }
    ~TBlockedPool()
    {
        // The order matters: waitForDone would never return while the gate is shut, and the task
        // uses this object's semaphores, so it must have ended before they are destroyed. The old
        // limit comes back last.
        Release();
        FPool.waitForDone();
        FPool.setMaxThreadCount(FMax);
    }
    void Release()
    {
        // Both the watching thread and the destructor may call this; call_once makes the second
        // call do nothing, so one permit is released for the one task.
        std::call_once(FReleased, [this] { FGate.release(); });
    }

private:
    // Declared before FMax because the constructor reads the limit through this reference, and
    // members are initialised in the order of declaration.
    QThreadPool& FPool;
    const int FMax;
    // FRunning carries the signal from the task to the constructor, FGate the one from the outside
    // to the task.
    QSemaphore FRunning, FGate;
    std::once_flag FReleased;
};

// Runs Work on this thread with the pool blocked; false when it had not
// finished within a generous limit, at which the pool is let go so that
// it can.
bool FinishesWithPoolBlocked(const std::function<void()>& Work)
{
    TBlockedPool Pool;
    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false, Late = false;
    // The watcher is a plain std::thread, so it runs even though the pool is blocked. It sleeps
    // until Done is set or 20 seconds have gone by.
    std::thread Watch([&] {
        std::unique_lock<std::mutex> Guard(Lock);
        // The predicate covers both a spurious wake-up and Work finishing before the watcher began
        // to wait.
        if (!Changed.wait_for(Guard, std::chrono::seconds(20), [&] { return Done; })) {
            Late = true;
            // Opening the gate lets work that is stuck on the pool go on, so a failure ends in a
            // false result and not in a test run that hangs.
            Pool.Release();
        }
    });
    Work();
    {
        std::lock_guard<std::mutex> Guard(Lock);
        // Set under the lock, so the change cannot slip in between the watcher's look at Done and
        // its going to sleep.
        Done = true;
    }
    Changed.notify_all();
    // Late is read only after the join, when the watcher can no longer write it; the join also
    // keeps the locals alive for as long as the watcher refers to them.
    Watch.join();
    return !Late;
}

struct TFormatCase {
    TPixelFormat Format;
    TAlphaFormat Alpha;
    const char* Name;
};

const TFormatCase Formats[] = {
    {pf1bit, afIgnored, "1-bit"},        {pf8bit, afIgnored, "8-bit"},        {pf15bit, afIgnored, "15-bit"},
    {pf16bit, afIgnored, "16-bit"},      {pf24bit, afIgnored, "24-bit"},      {pf32bit, afIgnored, "32-bit"},
    {pf32bit, afDefined, "32-bit alpha"}, {pf32bit, afPremultiplied, "32-bit premultiplied"},
};

// A large bitmap whose bytes vary (every colour of a palette used), so
// that no conversion can skip its work.
void MakeLarge(TBitmap& B, const TFormatCase& C)
{
    B.SetPixelFormat(C.Format);
    B.SetAlphaFormat(C.Alpha);
    B.SetSize(W, H);
    // This leaves the two entries of a 1-bit bitmap as they are and fills the 256 of an 8-bit one.
    // Red equals the index, so no two entries are alike.
    if (B.PaletteSize() > 2) {
        std::vector<TPaletteEntry> Entries(size_t(B.PaletteSize()));
        for (size_t I = 0; I < Entries.size(); ++I)
            Entries[I] = {uint8_t(I), uint8_t(255 - I), uint8_t(I * 7), 0};
        B.SetPaletteEntries(0, int32_t(Entries.size()), Entries.data());
    }
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B.ScanLine(Y);
        // 31 is odd, so any 256 neighbouring bytes of a row take all 256 values; an 8-bit row of
        // 604 bytes thus uses every palette index.
        for (int64_t X = 0; X < B.BytesPerLine(); ++X)
            Row[X] = uint8_t(X * 31 + Y * 17);
    }
}

}  // namespace

TEST(BlockedImagePool, BitmapsOfEveryFormatAreReadDrawnAndCopied)
{
    for (const TFormatCase& C : Formats) {
        SCOPED_TRACE(C.Name);
        TBitmap Source;
        MakeLarge(Source, C);
        // Both targets are shared by the steps below, so a later step draws on what the earlier
        // ones left behind.
        TBitmap Target24, Target32;
        Target24.SetPixelFormat(pf24bit);
        Target24.SetSize(W, H);
        Target32.SetPixelFormat(pf32bit);
        Target32.SetSize(W, H);
        struct TStep {
            const char* Name;
            std::function<void()> Work;
        };
        // The lambdas hold references and run only in the loop at the end, one after another, each
        // with a newly blocked pool.
        const TStep Steps[] = {
            {"TransparentColor", [&] { (void)Source.TransparentColor(); }},
            {"ToRgb32", [&] { (void)Source.impl().ToRgb32(); }},
            {"draw on 24-bit", [&] { Target24.Canvas()->Draw(0, 0, Source); }},
            {"draw on 32-bit", [&] { Target32.Canvas()->Draw(0, 0, Source); }},
            {"stretched draw", [&] { Target32.Canvas()->StretchDraw(Rect(0, 0, W - 200, H + 100), Source); }},
            {"transparent draw",
             [&] {
                 // Transparency is switched on for this draw alone; left on, it would change how
                 // later steps use Source.
                 Source.SetTransparent(true);
                 Target32.Canvas()->Draw(0, 0, Source);
                 Source.SetTransparent(false);
             }},
            {"inverting blit", [&] { BitBlt(*Target32.Canvas(), 0, 0, W, H, Source.Canvas(), 0, 0, SRCINVERT); }},
            {"stretched blit",
             [&] { StretchBlt(*Target32.Canvas(), 0, 0, W / 2, H * 2, Source.Canvas(), 0, 0, W, H, SRCCOPY); }},
            {"masked blit",
             [&] {
                 TransparentStretchBlt(*Target32.Canvas(), 0, 0, W, H, *Source.Canvas(), 0, 0, W, H,
                                       *Target24.Canvas(), 0, 0);
             }},
            {"pattern blit", [&] { PatBlt(*Source.Canvas(), 0, 0, W, H, PATINVERT); }},
            {"drawn on and read back", [&] {
                 // Drawing comes first so that ScanLine has a changed picture to bring back into
                 // the rows; both halves run while the pool is blocked.
                 Source.Canvas()->FillRect(Rect(3, 3, W - 3, H - 3));
                 (void)Source.ScanLine(0);
             }},
        };
        for (const TStep& Step : Steps)
            EXPECT_TRUE(FinishesWithPoolBlocked(Step.Work)) << Step.Name << " waited on the blocked pool";
    }
}

TEST(BlockedImagePool, FormatChangesAndTheClipboardDoNotWait)
{
    for (const TFormatCase& C : Formats) {
        SCOPED_TRACE(C.Name);
        TBitmap B;
        MakeLarge(B, C);
        // The three changes form a chain: only the first starts from the format of this case, the
        // next goes from 8 to 16 bits and the last from 16 to 32.
        EXPECT_TRUE(FinishesWithPoolBlocked([&] { B.SetPixelFormat(pf8bit); })) << "to 8-bit";
        EXPECT_TRUE(FinishesWithPoolBlocked([&] { B.SetPixelFormat(pf16bit); })) << "to 16-bit";
        EXPECT_TRUE(FinishesWithPoolBlocked([&] { B.SetPixelFormat(pf32bit); })) << "to 32-bit";
        TBitmap Copied;
        // B has lost its format by now, so the clipboard gets a new bitmap in the format of this
        // case.
        MakeLarge(Copied, C);
        EXPECT_TRUE(FinishesWithPoolBlocked([&] {
            uint32_t Format = 0;
            SaveBitmapToClipboardFormat(Copied, Format);
            LoadBitmapFromClipboardFormat(Copied, Format);
        })) << "through the clipboard";
    }
    // Pictures another program put there come in the format of their
    // layout, converted on the way.
    for (const QImage::Format Format : {QImage::Format_RGB888, QImage::Format_ARGB4444_Premultiplied,
                                        QImage::Format_MonoLSB, QImage::Format_Grayscale8}) {
        QImage Picture(W, H, Format);
        // This format stores indexes and needs a colour table before index 0 means black.
        if (Format == QImage::Format_MonoLSB)
            Picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        // A new QImage has undefined contents, so it is filled before use.
        Picture.fill(0);
        // Putting the picture there happens with the pool free; only reading it back is under
        // test.
        QGuiApplication::clipboard()->setImage(Picture);
        TBitmap Loaded;
        EXPECT_TRUE(FinishesWithPoolBlocked([&] { LoadBitmapFromClipboardFormat(Loaded, CF_BITMAP); })) << Format;
        // A load that gave up at once would also finish in time, so the width shows that the
        // picture really arrived.
        EXPECT_EQ(Loaded.Width(), W);
    }
}

TEST(BlockedImagePool, StripsGiveWhatQtGivesWhole)
{
    // Qt's own results first, with the pool free.
    QImage Source(W, H, QImage::Format_RGB555);
    // The second byte of a pixel is always 13 more than the first, modulo 256, so the picture has
    // exactly 256 different colours, just as many as an 8-bit table can hold.
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < Source.bytesPerLine(); ++X)
            Source.scanLine(Y)[X] = uint8_t(X * 13 + Y * 7);
    const QImage Wide = Source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Opaque pixels are scaled as opaque 32-bit ones.
    const QImage Scaled = Source.convertToFormat(QImage::Format_RGB32)
                              .scaled(W / 3, H * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage Xored(W, H, QImage::Format_RGB32);
    Xored.fill(0xFF336699u);
    // Copied before the XOR drawing; the painter on Xored detaches its data, so Filled keeps the
    // plain background.
    QImage Filled = Xored;
    {
        QPainter P(&Xored);
        P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // The offset pushes the image over the top and right edges: its row 7 lands on row 0, so
        // work done in strips must get the clipping right.
        P.drawImage(QPoint(5, -7), Wide);
    }
    {
        QPainter P(&Filled);
        // The brush pattern and the translucent colour would reveal a strip that restarts the
        // pattern or blends a row twice.
        P.fillRect(QRect(-3, 4, W, H), QBrush(QColor(10, 200, 30, 90), Qt::Dense3Pattern));
    }
    // X / 50 gives 13 values and Y / 100 gives 5, so there are 65 colours, far fewer than a table
    // of 256.
    QImage Few(W, H, QImage::Format_RGB32);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Few.setPixel(X, Y, qRgb((X / 50) * 20, 90, (Y / 100) * 60));
    const auto QtTable = [](const QImage& Image) {
        return Image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither).colorTable();
    };
    // Qt's conversions run here, before the pool is blocked, because they may use it.
    const QList<QRgb> FewTable = QtTable(Few), WideTable = QtTable(Wide);
    QList<QRgb> FewChosen, WideChosen;
    QImage Converted, ScaledHere, XoredHere(W, H, QImage::Format_RGB32), FilledHere;
    // The same background as Xored had before its drawing, since XOR depends on what lies beneath.
    XoredHere.fill(0xFF336699u);
    FilledHere = XoredHere.copy();
    // An assertion and not an expectation: if the work had to be rescued, comparing its results
    // would say little.
    ASSERT_TRUE(FinishesWithPoolBlocked([&] {
        Converted = ConvertHere(Source, QImage::Format_ARGB32_Premultiplied);
        ScaledHere = ScaleHere(Source, QSize(W / 3, H * 2));
        QPainter X(&XoredHere);
        X.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // Source goes in as 15-bit, whereas the reference drew the converted Wide, so the result
        // must match with the conversion included.
        DrawImageHere(X, QPoint(5, -7), Source);
        X.end();
        QPainter F(&FilledHere);
        FillRectHere(F, QRect(-3, 4, W, H), QBrush(QColor(10, 200, 30, 90), Qt::Dense3Pattern));
        FewChosen = ChosenColorTable(Few);
        WideChosen = ChosenColorTable(Wide);
    }));
    // List equality also compares the order, so the chosen tables must put each colour at the
    // index Qt gives it.
    EXPECT_EQ(FewChosen, FewTable);
    EXPECT_EQ(WideChosen, WideTable);
    EXPECT_EQ(Converted, Wide);
    EXPECT_EQ(ScaledHere, Scaled);
    EXPECT_EQ(XoredHere, Xored);
    EXPECT_EQ(FilledHere, Filled);
}
