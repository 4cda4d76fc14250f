// The I/O component itself: its bitmap and attachments, its properties, its
// notifications and the steps after a load.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "io/component/vevuzizio.h"
#include "io/registry/io_globals.h"
#include "platform/windowing/controls/image_control.h"
#include "core/defaults/view_defaults.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

// What a component told its handlers, in order.
struct TEventLog {
    // Kept as text in one list, so that a single comparison with an expected vector checks values,
    // order and count together.
    std::vector<std::string> Events;
    // The handlers hold the address of this log, so it must stay where it is while the component
    // can still notify. Handlers set on the component before are replaced.
    void Attach(TVevuzIzIO& IO)
    {
        IO.OnProgress = [this](TObject*, int32_t Percent) { Events.push_back("progress " + std::to_string(Percent)); };
        IO.OnFinishWork = [this](TObject*) { Events.push_back("finish"); };
    }
};

TEST(VevuzIzIOComponent, StartsWithItsOwnBitmapAndDefaults)
{
    TVevuzIzIO IO(nullptr);
    // An ASSERT, since the lines after it go through the pointer.
    ASSERT_NE(IO.IEBitmap, nullptr);
    EXPECT_TRUE(IO.OwnsBitmap());
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    ASSERT_NE(IO.Params, nullptr);
    EXPECT_EQ(IO.Params->Owner, &IO);
    EXPECT_EQ(IO.Params->DpiX(), DefaultDpiX);
    EXPECT_EQ(IO.MonochromeConversion, 1);
    EXPECT_TRUE(IO.SimplifiedParamsDialogs);
    EXPECT_FALSE(IO.AsyncMode);
    EXPECT_FALSE(IO.StreamHeaders);
    EXPECT_EQ(IO.DialogsMeasureUnit, ieduInches);
    EXPECT_FALSE(IO.PdfFileOpen());
    EXPECT_DOUBLE_EQ(IO.PrintPreviewParams.Width, -1.0);
    EXPECT_EQ(IO.PrintPreviewParams.Position, 4);
}

TEST(VevuzIzIOComponent, OwnedByAComponentIsFreedWithIt)
{
    TComponent Owner(nullptr);
    // There is no delete here on purpose: Owner frees its components at the closing brace, so a
    // smart pointer or a stack object would free this one twice. The assertions themselves check
    // that the component is listed with Owner.
    auto* IO = new TVevuzIzIO(&Owner);
    EXPECT_EQ(Owner.ComponentCount(), 1);
    EXPECT_EQ(Owner.Components(0), IO);
}

TEST(VevuzIzIOComponent, AttachedBitmapIsUsedButNotOwned)
{
    // Declared outside the inner block so that it outlives the component and can be read once that
    // is gone.
    auto Bitmap = std::make_unique<TIEBitmap>(4, 3, ie24RGB);
    {
        auto IO = TVevuzIzIO::CreateForBitmap(Bitmap.get());
        EXPECT_EQ(IO->IEBitmap, Bitmap.get());
        EXPECT_FALSE(IO->OwnsBitmap());
    }
    // The component went; the caller's bitmap stays whole.
    EXPECT_EQ(Bitmap->GetWidth(), 4);
}

TEST(VevuzIzIOComponent, DetachingTheViewGivesANewOwnBitmap)
{
    TIEBitmap Given(2, 2, ie8g);
    TVevuzIzIO IO(nullptr);
    IO.SetAttachedBitmap(&Given);
    // The argument is a view, not a bitmap, yet nullptr also lets go of the bitmap attached above:
    // the component falls back to an empty one that it owns. Compare SetAttachedBitmap(nullptr) in
    // the next test, which leaves no bitmap at all.
    IO.SetAttachedVevuzIz(nullptr);
    EXPECT_TRUE(IO.OwnsBitmap());
    EXPECT_NE(IO.IEBitmap, &Given);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
}

TEST(VevuzIzIOComponent, WithoutABitmapNothingWorks)
{
    TVevuzIzIO IO(nullptr);
    IO.SetAttachedBitmap(nullptr);
    EXPECT_EQ(IO.IEBitmap, nullptr);
    EXPECT_FALSE(IO.CheckBitmap());
}

TEST(VevuzIzIOComponent, CheckBitmapHonoursTheAllowedFormats)
{
    TIEBitmap Given(2, 2, ie16g);
    auto IO = TVevuzIzIO::CreateForBitmap(&Given);
    EXPECT_TRUE(IO->CheckBitmap());
    // The set lists alternatives, so one match, ie16g here, is enough. The next set names neither
    // that format nor one accepted in its place.
    EXPECT_TRUE(IO->CheckBitmap({ie16g, ie8g}));
    EXPECT_FALSE(IO->CheckBitmap({ie24RGB, ie1g}));
}

TEST(VevuzIzIOComponent, AnImageControlsPictureIsWrappedAndForgottenWithTheControl)
{
    TVevuzIzIO IO(nullptr);
    // Created with new because the test deletes it halfway, while the component is still attached
    // to it.
    auto* Image = new TImage(nullptr);
    Image->Picture()->Bitmap()->SetPixelFormat(pf24bit);
    Image->Picture()->Bitmap()->SetSize(5, 4);
    IO.SetAttachedTImage(Image);
    EXPECT_EQ(IO.AttachedTImage(), Image);
    // Asserted before IEBitmap is used below, because CheckBitmap answers false when there is no
    // bitmap to go through.
    ASSERT_TRUE(IO.CheckBitmap());
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 5);
    EXPECT_EQ(IO.IEBitmap->GetHeight(), 4);
    EXPECT_EQ(IO.GetTBitmap(), Image->Picture()->Bitmap());

    // The control goes first: the component must not keep its picture.
    delete Image;
    // Both pointers must be cleared when the control dies, or the component would reach into freed
    // memory. What remains is usable: CheckBitmap succeeds on an empty bitmap without any new
    // attachment.
    EXPECT_EQ(IO.AttachedTImage(), nullptr);
    EXPECT_EQ(IO.AttachedGraphic(), nullptr);
    ASSERT_TRUE(IO.CheckBitmap());
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
}

TEST(VevuzIzIOComponent, AGivenBitmapReplacesAnImageControl)
{
    TVevuzIzIO IO(nullptr);
    TImage Image(nullptr);
    Image.Picture()->Bitmap()->SetSize(3, 3);
    IO.SetAttachedTImage(&Image);
    // nil while the control is attached changes nothing.
    IO.SetAttachedBitmap(nullptr);
    EXPECT_EQ(IO.AttachedTImage(), &Image);
    TIEBitmap Given(1, 1, ie24RGB);
    // Unlike nullptr above, a real bitmap takes over from the control, and both the control and
    // its graphic are let go.
    IO.SetAttachedBitmap(&Given);
    EXPECT_EQ(IO.AttachedTImage(), nullptr);
    EXPECT_EQ(IO.AttachedGraphic(), nullptr);
    EXPECT_EQ(IO.IEBitmap, &Given);
}

TEST(VevuzIzIOComponent, BackgroundAndPublishedProperties)
{
    TVevuzIzIO IO(nullptr);
    IO.SetBackground(0x123456);
    EXPECT_EQ(IO.GetBackground(), 0x123456);

    // Each row is written by name and read back. The lower-case "streamheaders" shows that case
    // does not matter in the lookup, and PreviewsParams shows a set passing through as an ordinal.
    const struct {
        const char* Name;
        int64_t Value;
    } Cases[] = {{"Background", 0x00FF00}, {"streamheaders", 1},   {"AutoAdjustDPI", 1},
                 {"FilteredAdjustDPI", 1}, {"NativePixelFormat", 1}, {"SimplifiedParamsDialogs", 0},
                 {"DialogsMeasureUnit", 3}, {"PreviewsParams", 3},     {"MsgLanguage", msChinese}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_TRUE(IO.SetPublishedOrdinal(C.Name, C.Value));
        // -1 is not among the values in the table, so a getter that answers true without storing
        // anything fails the comparison.
        int64_t Read = -1;
        EXPECT_TRUE(IO.GetPublishedOrdinal(C.Name, Read));
        EXPECT_EQ(Read, C.Value);
    }
    // Written under a published name of the component, the value lands in its Params object.
    EXPECT_TRUE(IO.Params->NativePixelFormat);
    EXPECT_TRUE(IO.PreviewsParams.Contains(ioppApplyButton));
    // Values out of range and unknown names are refused by returning false, without an exception.
    EXPECT_FALSE(IO.SetPublishedOrdinal("DialogsMeasureUnit", 9));
    EXPECT_FALSE(IO.SetPublishedOrdinal("MsgLanguage", msUser + 1));
    EXPECT_FALSE(IO.SetPublishedOrdinal("NoSuchProperty", 1));
}

TEST(VevuzIzIOComponent, MonochromeConversionReachesTheBitmap)
{
    TVevuzIzIO IO(nullptr);
    // The default is 1, so 0 is a real change. The component's field and the bitmap's BilevelMode
    // have to agree after it, which is why the setter is used and not the field.
    IO.SetMonochromeConversion(0);
    EXPECT_EQ(IO.MonochromeConversion, 0);
    EXPECT_EQ(IO.IEBitmap->BilevelMode, 0);
}

TEST(VevuzIzIOComponent, FinishReportsOneHundredFirst)
{
    TVevuzIzIO IO(nullptr);
    TEventLog Log;
    Log.Attach(IO);
    // Called directly, without a load around it, so both events come from this one call. Comparing
    // the whole list also rules out a second finish.
    IO.DoFinishWork();
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"progress 100", "finish"}));
}

TEST(VevuzIzIOComponent, ReportProgressAnswersTheAbortFlag)
{
    TVevuzIzIO IO(nullptr);
    TEventLog Log;
    Log.Attach(IO);
    // True means go on, false means stop. The list at the end shows that the handler still hears
    // of 50 although the flag was already set.
    EXPECT_TRUE(IO.ReportProgress(40));
    IO.Aborting = true;
    EXPECT_FALSE(IO.ReportProgress(50));
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"progress 40", "progress 50"}));
}

TEST(VevuzIzIOComponent, ProgressRecordPointsAtTheComponent)
{
    TVevuzIzIO IO(nullptr);
    TEventLog Log;
    Log.Attach(IO);
    TIEProgressRecord Progress = IO.MakeProgressRecord();
    EXPECT_EQ(Progress.Sender, &IO);
    // The record carries the address of the component's flag, not a copy of its value. That is how
    // IEProgressAbort below reaches IO.Aborting; it adds no event to the log.
    EXPECT_EQ(Progress.Aborting, &IO.Aborting);
    IEProgressReport(Progress, 7);
    IEProgressAbort(Progress);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"progress 7"}));
}

TEST(VevuzIzIOComponent, MissingResolutionBecomesTheDefault)
{
    // Both 0 and 1 count as no resolution, and each axis is judged by itself: 72 by 1 becomes 72
    // by 300. The last row shows that 2 already counts as a real value and is kept.
    const struct {
        int32_t DpiX, DpiY, WantX, WantY;
    } Cases[] = {{0, 0, DefaultDpiX, DefaultDpiY}, {1, 1, DefaultDpiX, DefaultDpiY}, {72, 1, 72, DefaultDpiY},
                 {2, 96, 2, 96}};
    for (const auto& C : Cases) {
        TVevuzIzIO IO(nullptr);
        IO.Params->SetDpiX(C.DpiX);
        IO.Params->SetDpiY(C.DpiY);
        IO.ApplyDefaultDpi();
        EXPECT_EQ(IO.Params->DpiX(), C.WantX) << C.DpiX;
        EXPECT_EQ(IO.Params->DpiY(), C.WantY) << C.DpiY;
    }
    // The table compares with the constants by name, so it would still pass if they changed. This
    // line pins the number.
    EXPECT_EQ(DefaultDpiX, 300);
}

TEST(VevuzIzIOComponent, ParametersDialogIsNotAvailableUnlessHandled)
{
    TVevuzIzIO IO(nullptr);
    EXPECT_FALSE(IO.DoPreviews(2));
    // The handler answers through the reference, and that answer becomes the result of DoPreviews.
    IO.OnDoPreviews = [](TObject*, bool& Handled) { Handled = true; };
    EXPECT_TRUE(IO.DoPreviews(2));
}

TEST(VevuzIzIOComponent, AcquiredBitmapIsCopiedUnlessHandled)
{
    TVevuzIzIO IO(nullptr);
    TIEBitmap Delivered(6, 2, ie24RGB);
    TIOParamsVals* ParamsOut = nullptr;
    // Captured by reference, so changing it below switches the same handler from taking the bitmap
    // to leaving it.
    bool Handle = true;
    IO.OnAcquireBitmap = [&](TObject*, TIEBitmap*, bool& Handled) { Handled = Handle; };
    IO.AcquireBitmapArrived(&Delivered, ParamsOut);
    // A handled bitmap is the handler's affair: the output pointer keeps its null and nothing is
    // copied into the component.
    EXPECT_EQ(ParamsOut, nullptr);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    Handle = false;
    IO.AcquireBitmapArrived(&Delivered, ParamsOut);
    // The caller receives the component's own parameter object, not a new one to free.
    EXPECT_EQ(ParamsOut, IO.Params);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 6);
    IO.AcquireState = 3;
    IO.ResetAcquireState();
    EXPECT_EQ(IO.AcquireState, 0);
}

TEST(VevuzIzIOComponent, LogLinesCarryDateTimeAndMessage)
{
    // The log name is global and shared with other tests in the process. It is put back before the
    // assertions on the lines, since a failed ASSERT leaves the function at once.
    const std::string Saved = IOLogFileName;
    const ::ScratchDir Scratch;
    ASSERT_FALSE(Scratch.Path().empty());
    const std::string Name = Scratch / "log.txt";
    // With no name there is nowhere to write. The count of two lines below shows that this message
    // is not held back and written once a name is set.
    IOLogFileName.clear();
    IOLogWrite("nothing");
    IOLogFileName = Name;
    IOLogWrite("first");
    IOLogWrite("second");
    IOLogFileName = Saved;

    std::ifstream In(Name);
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(In, Line);)
        Lines.push_back(Line);
    std::filesystem::remove(Name);
    ASSERT_EQ(Lines.size(), 2u);
    for (const auto& [Line, Message] : {std::pair{Lines[0], "first"}, std::pair{Lines[1], "second"}}) {
        const size_t Sep = Line.find(" : ");
        ASSERT_NE(Sep, std::string::npos) << Line;
        // The separator is three characters long, so the message starts at Sep + 3. The clock's
        // own colons do not match, as the search wants a blank on both sides.
        EXPECT_EQ(Line.substr(Sep + 3), Message);
        // A date and a time separated by one blank.
        EXPECT_NE(Line.substr(0, Sep).find(' '), std::string::npos) << Line;
    }
}

}  // namespace

TEST(VevuzIzIOComponent, HandedItsOwnBitmapAgainNothingChanges)
{
    // The component's own bitmap (which it owns) and a given one, each
    // handed back: neither is freed, owned differently or emptied.
    TVevuzIzIO IO(nullptr);
    TIEBitmap* Own = IO.IEBitmap;
    ASSERT_TRUE(IO.OwnsBitmap());
    // Given a size so that emptying or replacing the bitmap would show in the width.
    Own->Allocate(3, 2, ie24RGB);
    IO.SetAttachedBitmap(Own);
    EXPECT_EQ(IO.IEBitmap, Own);
    EXPECT_TRUE(IO.OwnsBitmap());
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 3);

    TIEBitmap Given(2, 2, ie8g);
    IO.SetAttachedBitmap(&Given);
    // The second call passes the pointer already held. A setter that released the old bitmap
    // before taking the new one would go wrong here.
    IO.SetAttachedBitmap(&Given);
    EXPECT_EQ(IO.IEBitmap, &Given);
    EXPECT_FALSE(IO.OwnsBitmap());
    EXPECT_EQ(Given.GetWidth(), 2);
}
