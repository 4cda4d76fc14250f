// The DCX container on hand-made files: its test, page count, page choice
// and page insertion, and containers that lie about their pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/streams/iestreams.h"
#include "tests/codecs/pcx/pcx_test_support.h"

namespace {

using namespace pcxtest;

// An uncompressed 24-bit page of one colour.
Bytes Page(int32_t W, int32_t H, uint8_t Value)
{
    // Each of the three planes takes W bytes per row, so the pixel data is W * H * 3 equal bytes:
    // nine bytes of 20 for Page(3, 1, 20).
    return PcxFile(Header(W, H, 8, 3, uint16_t(W)), Bytes(size_t(W * H * 3), Value));
}

// A container of Pages with a table of Entries entries (0 terminator
// included); Offsets, when given, replace the pages' own.
Bytes Container(const std::vector<Bytes>& Pages, size_t Entries = 0, std::vector<uint32_t> Offsets = {})
{
    // By default the table has one entry per page and the terminator: two pages give three
    // entries, 16 bytes with the magic, so the first page starts at offset 16.
    if (Entries == 0)
        Entries = Pages.size() + 1;
    Bytes Out(4 + 4 * Entries, 0);
    PcxPut32(Out.data(), DcxMagic);
    // An offset given by the caller is kept, even a false one, but its page is appended all the
    // same. Only pages without one get the position where they really land.
    for (size_t i = 0; i < Pages.size(); ++i) {
        if (Offsets.size() <= i)
            Offsets.push_back(uint32_t(Out.size()));
        Out.insert(Out.end(), Pages[i].begin(), Pages[i].end());
    }
    // Entries past the last offset keep the zeros the buffer was filled with, and the first of
    // these is the terminator. Offsets must not outnumber Entries, or the writes would run on into
    // the page data.
    for (size_t i = 0; i < Offsets.size(); ++i)
        PcxPut32(Out.data() + 4 + 4 * i, Offsets[i]);
    return Out;
}

bool IsDcx(const Bytes& File, int64_t Position = 0)
{
    TIEMemStream S(File.data(), int64_t(File.size()));
    S.SetPosition(Position);
    const bool Result = DcxIsFormat(&S);
    // The format test has to put the stream back where it found it, whatever its answer.
    EXPECT_EQ(S.GetPosition(), Position);
    return Result;
}

int32_t PageCount(const Bytes& File)
{
    TIEMemStream S(File.data(), int64_t(File.size()));
    const int32_t Result = DcxPageCount(&S);
    EXPECT_EQ(S.GetPosition(), 0);
    return Result;
}

// The first pixel's red byte of each page, in order.
std::vector<int32_t> PageValues(const Bytes& File)
{
    std::vector<int32_t> Out;
    for (int32_t i = 0; i < PageCount(File); ++i) {
        auto L = LoadDcx(File, i);
        EXPECT_FALSE(L->Aborted) << "page " << i;
        // An empty bitmap gives -1, which no red byte can equal, so a page that did not load shows
        // up in the comparison instead of passing for black.
        Out.push_back(L->Bitmap.IsEmpty() ? -1 : L->Bitmap.GetPixelRGB(0, 0).r);
    }
    return Out;
}

TEST(DcxContainer, TestAndPageCount)
{
    // The two pages differ in width and in value, so a result tells which of them was read.
    const Bytes Two = Container({Page(2, 2, 10), Page(3, 1, 20)});
    EXPECT_TRUE(IsDcx(Two));
    EXPECT_EQ(PageCount(Two), 2);
    // A table longer than it needs (as ImageMagick writes it) is fine.
    EXPECT_TRUE(IsDcx(Container({Page(2, 2, 10)}, 1024)));
    EXPECT_EQ(PageCount(Container({Page(2, 2, 10)}, 1024)), 1);
    // A container further on in the stream counts from its own start.
    Bytes Later(7, 0);
    // The offsets inside Two are not adjusted: its first page, at offset 16 of the container, is
    // now at byte 23 of the stream.
    Later.insert(Later.end(), Two.begin(), Two.end());
    EXPECT_TRUE(IsDcx(Later, 7));

    // A one-page table ends at byte 12, so offset 4 points back into it. Cutting Two to 10 bytes
    // leaves only the first of its three entries whole.
    const struct {
        const char* Name;
        Bytes File;
    } NotDcx[] = {
        {"wrong magic", Bytes(Two.begin() + 1, Two.end())},
        {"an offset past the end", Container({Page(2, 2, 10)}, 0, {5000})},
        {"an offset at the end", Container({Page(2, 2, 10)}, 0, {uint32_t(Two.size())})},
        {"an offset into the table", Container({Page(2, 2, 10)}, 0, {4})},
        {"the table cut short", Bytes(Two.begin(), Two.begin() + 10)},
        {"three bytes", Bytes(Two.begin(), Two.begin() + 3)},
    };
    for (const auto& C : NotDcx)
        EXPECT_FALSE(IsDcx(C.File)) << C.Name;
}

TEST(DcxContainer, AtMost1024EntriesAreRead)
{
    // 1030 entries without a terminator all pointing at one page.
    const Bytes One = Page(1, 1, 5);
    Bytes File(4 + 4 * 1030, 0);
    PcxPut32(File.data(), DcxMagic);
    // File does not grow in this loop, so every entry gets the same offset, 4 + 4 * 1030 = 4124,
    // which is where the page is appended afterwards.
    for (size_t i = 0; i < 1030; ++i)
        PcxPut32(File.data() + 4 + 4 * i, uint32_t(File.size()));
    File.insert(File.end(), One.begin(), One.end());
    EXPECT_EQ(PageCount(File), 1024);
    EXPECT_TRUE(IsDcx(File));
    // The index is clamped to the capped count, not to the 1030 entries present: 2000 becomes
    // 1023.
    auto L = LoadDcx(File, 2000);
    EXPECT_FALSE(L->Aborted);
    EXPECT_EQ(L->Params.DcxImageIndex, 1023);
}

TEST(DcxContainer, TheIndexChoosesThePageAndIsClamped)
{
    const Bytes Two = Container({Page(2, 2, 10), Page(3, 1, 20)});
    const struct {
        int32_t Asked, Read, Width;
    } Cases[] = {{0, 0, 2}, {1, 1, 3}, {7, 1, 3}, {-4, 0, 2}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Asked);
        for (bool ParamsOnly : {false, true}) {
            auto L = LoadDcx(Two, C.Asked, ParamsOnly);
            EXPECT_FALSE(L->Aborted);
            EXPECT_EQ(L->Params.DcxImageIndex, C.Read);
            EXPECT_EQ(L->Params.ImageIndex(), C.Read);
            EXPECT_EQ(L->Params.ImageCount(), 2);
            EXPECT_EQ(L->Params.Width, C.Width);
            // With ParamsOnly the size and page numbers are still filled in, but the bitmap stays
            // empty.
            EXPECT_EQ(L->Bitmap.GetWidth(), ParamsOnly ? 0 : C.Width);
        }
    }
}

TEST(DcxContainer, PagesThatLieAreRefused)
{
    // The page has 30 * 30 * 3 = 2700 pixel bytes, so losing the last 500 leaves the table and its
    // offset valid. Only reading the page itself can reveal the damage.
    const Bytes Big = Container({Page(30, 30, 10)});
    const struct {
        const char* Name;
        Bytes File;
    } Cases[] = {
        {"no pages", Container({})},
        {"not a container", Page(2, 2, 1)},
        {"an offset outside", Container({Page(2, 2, 10)}, 0, {99999})},
        {"an offset into the table", Container({Page(2, 2, 10)}, 0, {8})},
        {"a page cut short", Bytes(Big.begin(), Big.end() - 500)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto L = LoadDcx(C.File, 0);
        EXPECT_TRUE(L->Aborted);
    }
}

TEST(DcxContainer, APageIsInsertedWhereTheIndexSays)
{
    const Bytes Old = Container({Page(2, 2, 10), Page(3, 1, 20)});
    auto New = Picture(5, 4);
    // Read from the picture rather than written as a constant, so the expected lists follow
    // whatever Picture draws.
    const int32_t NewRed = New->GetPixelRGB(0, 0).r;
    const struct {
        int32_t Index;
        std::vector<int32_t> Pages;
    } Cases[] = {
        {0, {NewRed, 10, 20}},
        {1, {10, NewRed, 20}},
        {2, {10, 20, NewRed}},
        // Past the end appends; before the start inserts first.
        {5, {10, 20, NewRed}},
        {-1, {NewRed, 10, 20}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Index);
        // Starts as the opposite of what is expected, so the insertion has to report success
        // itself.
        bool Aborted = true;
        const Bytes File = InsertDcxPage(Old, *New, C.Index, &Aborted);
        ASSERT_FALSE(Aborted);
        EXPECT_TRUE(IsDcx(File));
        EXPECT_EQ(PageValues(File), C.Pages);
    }
    // An empty stream gets a new container.
    bool Aborted = true;
    const Bytes Fresh = InsertDcxPage({}, *New, 3, &Aborted);
    ASSERT_FALSE(Aborted);
    EXPECT_EQ(PageValues(Fresh), std::vector<int32_t>{NewRed});
    auto L = LoadDcx(Fresh, 0);
    // PageValues looks at one red byte per page; this compares the pixels of the whole picture.
    EXPECT_EQ(RgbBytes(L->Bitmap), RgbBytes(*New));
}

TEST(DcxContainer, InsertionsThatCannotBeMadeLeaveTheStreamAlone)
{
    auto New = Picture(3, 3);
    // 1023 pages fill the table; 1022 leave room for one more.
    const Bytes One = Page(1, 1, 5);
    // The table is exactly Pages + 1 entries long and all pages share one body. Full(1023) thus
    // has 1024 entries with the terminator, and Full(1022) has 1023, so that one more page just
    // reaches 1024.
    auto Full = [&](size_t Pages) {
        Bytes File(4 + 4 * (Pages + 1), 0);
        PcxPut32(File.data(), DcxMagic);
        for (size_t i = 0; i < Pages; ++i)
            PcxPut32(File.data() + 4 + 4 * i, uint32_t(File.size()));
        File.insert(File.end(), One.begin(), One.end());
        return File;
    };
    bool Aborted = false;
    const Bytes Grown = InsertDcxPage(Full(1022), *New, 9999, &Aborted);
    EXPECT_FALSE(Aborted);
    EXPECT_EQ(PageCount(Grown), 1023);

    const struct {
        const char* Name;
        Bytes File;
    } Cases[] = {
        {"a full table", Full(1023)},
        {"not a container", Page(2, 2, 1)},
        {"an offset outside", Container({Page(2, 2, 10)}, 0, {99999})},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        bool Refused = false;
        // Comparing all bytes also catches a refusal that comes only after part of the table or
        // the pages has been moved.
        EXPECT_EQ(InsertDcxPage(C.File, *New, 0, &Refused), C.File);
        EXPECT_TRUE(Refused);
    }
    // A page that cannot be written: nothing of the container changes.
    TIEBitmap Empty;
    bool Refused = false;
    const Bytes Two = Container({Page(2, 2, 10), Page(3, 1, 20)});
    // The container is sound and has room here, so the refusal can only come from the bitmap
    // without pixels.
    EXPECT_EQ(InsertDcxPage(Two, Empty, 1, &Refused), Two);
    EXPECT_TRUE(Refused);
}

}  // namespace
