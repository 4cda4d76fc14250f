// The whole-file TIFF tag editor: files made by ImageMagick and tiffcp read,
// changed and written back, judged by libtiff's tiffdump and tiffinfo and by
// ImageMagick's pixels; files laid out by the test for the old-style JPEG
// rule, sub-directories, copies between structures and broken input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/metadata/ietiff_handler.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using peer::Bytes;

// A P6 picture with a pattern that shows every lost or moved byte.
void WritePattern(const std::string& File, int W, int H, int Seed)
{
    std::string Data = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    // Rows run outermost, then pixels, then the three samples, which is the order P6 stores them
    // in. The sum is cut to its low eight bits by the uint8_t cast: with Seed 1, the blue sample
    // at x 39, y 29 is 195 + 319 + 140 + 1 = 655, stored as 143.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                Data.push_back(char(uint8_t(x * 5 + y * 11 + c * 70 + Seed)));
    peer::WriteFileBytes(File, Data);
}

// The directories of a file as tiffdump lists them: per directory, tag
// number to "type count" and (for values it prints) the values. Offsets of
// data are left out: they move when a file is rewritten.
using TDump = std::vector<std::map<int, std::string>>;

// Runs tiffdump and cuts its text line by line. A "Directory" line opens a new map, and the entry
// lines after it fill that map, so the result has one map per directory in file order and two
// files can be compared with a plain ==.
TDump Dump(const std::string& File)
{
    TDump Result;
    const std::string Out = peer::RunTool("tiffdump '" + File + "'");
    size_t Start = 0;
    while (Start < Out.size()) {
        // A last line without a newline still counts: End becomes the text's size, and Start then
        // passes it and ends the loop.
        size_t End = Out.find('\n', Start);
        if (End == std::string::npos)
            End = Out.size();
        const std::string Line = Out.substr(Start, End - Start);
        Start = End + 1;
        if (Line.rfind("Directory ", 0) == 0) {
            Result.emplace_back();
            continue;
        }
        // "Name (tag) TYPE (type) count<values>"
        const size_t TagOpen = Line.find(" ("), TagClose = Line.find(") ", TagOpen + 1);
        // A failed search needs no check here: npos + 2 wraps round to 1, so the later searches
        // merely start near the front, and the test below drops the line anyway.
        const size_t TypeClose = Line.find(") ", TagClose + 2), Values = Line.find('<', TagClose);
        // The order matters for an empty line: TagOpen is npos there, so the chain stops before
        // Line.back(), which must not be called on an empty string.
        if (Result.empty() || TagOpen == std::string::npos || TagClose == std::string::npos ||
            TypeClose == std::string::npos || Values == std::string::npos || Line.back() != '>')
            continue;
        // For "ImageWidth (256) SHORT (3) 1<40>" TagOpen is 10 and TagClose 15, so the tag is the
        // three characters from 12. Type becomes "SHORT (3", without its closing bracket, and
        // Count "1"; both sides of a comparison are cut alike, so the lost bracket does no harm.
        const int Tag = std::stoi(Line.substr(TagOpen + 2, TagClose - TagOpen - 2));
        const std::string Type = Line.substr(TagClose + 2, TypeClose - TagClose - 2);
        const std::string Count = Line.substr(TypeClose + 2, Values - TypeClose - 2);
        // Strip offsets and sub-directory positions differ by construction.
        const bool Offsets = Tag == 273 || Tag == 324 || Tag == 34665 || Tag == 34853;
        // A tag that holds positions keeps its type and count in the comparison, so a lost strip
        // still shows even though the offsets are left out.
        Result.back()[Tag] = Type + " " + Count + (Offsets ? "" : " " + Line.substr(Values));
    }
    return Result;
}

// tiffinfo -D decodes every page; true when it says nothing of warnings or
// errors.
bool DecodesCleanly(const std::string& File, std::string& Said)
{
    int Status = 0;
    // The order of the redirections counts: stderr is first tied to the captured pipe, then stdout
    // alone is thrown away. The other way round both would vanish and Said would be empty whatever
    // the tool reported.
    Said = peer::RunCapture("tiffinfo -D '" + File + "' 2>&1 >/dev/null", &Status);
    return Status == 0 && Said.empty();
}

Bytes Pixels(const std::string& File, int Page)
{
    // Both files are brought to plain 8-bit RGB, so the comparison does not depend on compression,
    // strips or byte order.
    return peer::RunCaptureBytes("convert '" + File + "[" + std::to_string(Page) + "]' -depth 8 rgb:- 2>/dev/null");
}

// A little TIFF reader of the test's own: the entries of every directory
// and where their values lie, to check the layout of what we write.
struct TRawEntry {
    // Value is the entry's last field as it stands: the number itself when the values fit in four
    // bytes, otherwise the position of the values in the file.
    uint16_t Tag, Type;
    uint32_t Count, Value;
};
struct TRawIfd {
    uint32_t Offset;
    std::vector<TRawEntry> Entries;
    uint32_t Next;
};

// Builds a number of at most four bytes in either byte order. The bytes 12 34 give 0x1234 when Big
// is set and 0x3412 when not. D.at throws past the end, so a wrong offset in a written file fails
// the test instead of reading foreign memory.
uint32_t Get(const Bytes& D, size_t At, int Size, bool Big)
{
    uint32_t V = 0;
    for (int i = 0; i < Size; ++i)
        V |= uint32_t(D.at(At + size_t(i))) << (8 * (Big ? Size - 1 - i : i));
    return V;
}

// Reads one directory: a two-byte entry count, twelve bytes per entry (tag, type, count, value
// field), then the four-byte position of the next directory.
TRawIfd RawIfd(const Bytes& D, uint32_t Offset)
{
    const bool Big = D[0] == 'M';
    TRawIfd Ifd{Offset, {}, 0};
    const uint32_t N = Get(D, Offset, 2, Big);
    for (uint32_t i = 0; i < N; ++i) {
        const size_t At = Offset + 2 + 12 * size_t(i);
        const uint16_t Type = uint16_t(Get(D, At + 2, 2, Big));
        const uint32_t Count = Get(D, At + 4, 4, Big);
        // A single SHORT fills the first two bytes of its field. In a big-endian file the value 16
        // is stored as 00 10 00 00, which read as four bytes would be 0x100000, so just two are
        // read.
        const bool Short = Type == 3 && Count == 1;
        Ifd.Entries.push_back({uint16_t(Get(D, At, 2, Big)), Type, Count, Get(D, At + 8, Short ? 2 : 4, Big)});
    }
    Ifd.Next = Get(D, Offset + 2 + 12 * size_t(N), 4, Big);
    return Ifd;
}

std::vector<TRawIfd> RawChain(const Bytes& D)
{
    std::vector<TRawIfd> Chain;
    // The header holds the first directory's position at byte 4, and a position of 0 ends the
    // chain. The limit of ten directories keeps a chain that loops from running for ever.
    for (uint32_t Offset = Get(D, 4, 4, D[0] == 'M'); Offset != 0 && Chain.size() < 10;) {
        Chain.push_back(RawIfd(D, Offset));
        Offset = Chain.back().Next;
    }
    return Chain;
}

// Little file builder for layouts no tool makes: one directory (entries
// given raw, out-of-line values appended), optionally a sub-directory.
struct TBuild {
    bool Big = false;
    Bytes D;
    explicit TBuild(bool BigEndian) : Big(BigEndian)
    {
        // The header is eight bytes: the byte-order mark, 42, and the first directory's position.
        // That position stays 0 until the test sets it with PutAt(4, 4, ...), since the directory
        // is mostly written after the data it points to.
        D = {uint8_t(Big ? 'M' : 'I'), uint8_t(Big ? 'M' : 'I')};
        Put(2, 42);
        Put(4, 0);
    }
    void Put(int Size, uint32_t V)
    {
        for (int i = 0; i < Size; ++i)
            D.push_back(uint8_t(V >> (8 * (Big ? Size - 1 - i : i))));
    }
    // Overwrites bytes that are already there and never grows D, so the place must have been
    // written before.
    void PutAt(size_t At, int Size, uint32_t V)
    {
        for (int i = 0; i < Size; ++i)
            D[At + size_t(i)] = uint8_t(V >> (8 * (Big ? Size - 1 - i : i)));
    }
    uint32_t Append(const Bytes& Block)
    {
        // TIFF wants values at even positions, so an odd end is padded first. The returned
        // position is the one after the padding, ready for an entry's value field.
        if (D.size() & 1)
            D.push_back(0);
        const uint32_t At = uint32_t(D.size());
        D.insert(D.end(), Block.begin(), Block.end());
        return At;
    }
    // Writes a directory of (tag, type, count, value field) entries; the
    // value field of a SHORT with count 1 is put left-justified.
    uint32_t Directory(const std::vector<TRawEntry>& Entries, uint32_t Next = 0)
    {
        // Directories start at even positions too. Entries are written in the order given,
        // unsorted, and one directory takes 2 + 12 * entries + 4 bytes, which the tests use to
        // work out positions ahead of time.
        if (D.size() & 1)
            D.push_back(0);
        const uint32_t At = uint32_t(D.size());
        Put(2, uint32_t(Entries.size()));
        for (const TRawEntry& E : Entries) {
            Put(2, E.Tag);
            Put(2, E.Type);
            Put(4, E.Count);
            if (E.Type == 3 && E.Count == 1) {
                Put(2, E.Value);
                Put(2, 0);
            } else {
                Put(4, E.Value);
            }
        }
        Put(4, Next);
        return At;
    }
};

Bytes WriteToBytes(TIETIFFHandler& H, int32_t Page)
{
    TMemoryStream S;
    H.WriteStream(&S, Page);
    // The bytes are copied out here because the stream and its memory end with this function.
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    return Bytes(P, P + S.GetSize());
}

bool ReadBytes(TIETIFFHandler& H, const Bytes& D)
{
    TMemoryStream S;
    S.Write(D.data(), int64_t(D.size()));
    // Writing leaves the position at the end, so without this step the handler would find nothing
    // to read. The stream is gone when the function returns, so later checks see what the handler
    // itself holds.
    S.SetPosition(0);
    return H.ReadStream(&S);
}

}  // namespace

TEST(TagEditor, TwoPagesWrittenBackKeepTagsDataAndLayout)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp", "tiffdump", "tiffinfo");
    ScratchDir Dir;
    WritePattern(Dir / "a.ppm", 40, 30, 1);
    WritePattern(Dir / "b.ppm", 23, 51, 9);
    const std::string Source = Dir / "two.tif", Copy = Dir / "copy.tif";
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "a.ppm" + "' '" + Dir / "b.ppm" + "' -compress lzw '" +
                               Dir / "im.tif" + "'"));
    // Several strips per page, so that the data-offset tables are arrays.
    ASSERT_TRUE(peer::RunQuiet("tiffcp -c lzw:2 -r 4 '" + Dir / "im.tif" + "' '" + Source + "'"));

    TIETIFFHandler H(Source);
    ASSERT_EQ(H.PageCount(), 2);
    EXPECT_FALSE(H.BigEndian());
    H.WriteFile(Copy, -1);

    std::string Said;
    EXPECT_TRUE(DecodesCleanly(Copy, Said)) << Said;
    const TDump Before = Dump(Source), After = Dump(Copy);
    // At four rows a strip the 30-row page has 8 strips and the 51-row page 13, so strip offsets
    // and byte counts do not fit in their entries and must be moved as tables.
    ASSERT_EQ(Before.size(), 2u);
    EXPECT_EQ(After, Before);
    for (int Page = 0; Page < 2; ++Page)
        EXPECT_EQ(Pixels(Copy, Page), Pixels(Source, Page)) << Page;

    // Each page's data follow its entry table, in the order of the tags;
    // every out-of-line value starts at an even position.
    const Bytes D = peer::ReadFileBytes(Copy);
    const std::vector<TRawIfd> Chain = RawChain(D);
    ASSERT_EQ(Chain.size(), 2u);
    for (const TRawIfd& Ifd : Chain) {
        // Data may start right after the table: the count, the entries and the four bytes of the
        // next position. Previous then moves up with each out-of-line value, which proves that
        // they lie in tag order.
        uint32_t Previous = Ifd.Offset + 2 + 12 * uint32_t(Ifd.Entries.size()) + 4;
        uint16_t LastTag = 0;
        for (const TRawEntry& E : Ifd.Entries) {
            EXPECT_LT(LastTag, E.Tag);
            LastTag = E.Tag;
            const int Size = E.Type == 3 ? 2 : E.Type == 5 ? 8 : E.Type == 4 ? 4 : 1;
            // Four bytes or fewer lie in the entry itself, so Value is no position there. Three
            // SHORTs take 6 bytes and are checked, one LONG is not. The product is made in 64 bits
            // so that a large count cannot wrap.
            if (int64_t(E.Count) * Size > 4) {
                EXPECT_EQ(E.Value % 2, 0u) << "tag " << E.Tag;
                EXPECT_GE(E.Value, Previous) << "tag " << E.Tag;
                Previous = E.Value;
            }
        }
    }
}

TEST(TagEditor, OnePageAloneOrEveryPageChained)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp", "tiffdump", "tiffinfo");
    ScratchDir Dir;
    WritePattern(Dir / "a.ppm", 12, 9, 3);
    const std::string Source = Dir / "three.tif";
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "a.ppm" + "' '" + Dir / "a.ppm" + "' '" + Dir / "a.ppm" +
                               "' -compress zip '" + Source + "'"));
    TIETIFFHandler H(Source);
    ASSERT_EQ(H.PageCount(), 3);
    struct {
        int32_t Page;
        size_t Pages;
    } Cases[] = {{-1, 3}, {0, 1}, {2, 1}, {7, 3}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Page);
        H.WriteFile(Dir / "out.tif", C.Page);
        std::string Said;
        EXPECT_TRUE(DecodesCleanly(Dir / "out.tif", Said)) << Said;
        const Bytes D = peer::ReadFileBytes(Dir / "out.tif");
        const std::vector<TRawIfd> Chain = RawChain(D);
        EXPECT_EQ(Chain.size(), C.Pages);
        // A page written alone must not keep the link to the page that followed it in the source.
        EXPECT_EQ(Chain.back().Next, 0u);
        EXPECT_EQ(Pixels(Dir / "out.tif", 0), Pixels(Source, 0));
    }
}

TEST(TagEditor, BigEndianStaysBigEndianWithSortedEntries)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp", "tiffdump", "tiffinfo");
    ScratchDir Dir;
    WritePattern(Dir / "a.ppm", 31, 17, 5);
    const std::string Source = Dir / "big.tif";
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "a.ppm" + "' -compress none '" + Dir / "le.tif" + "'"));
    // The big-endian source takes two steps: ImageMagick makes the file, then tiffcp rewrites it
    // with -B and three rows to a strip.
    ASSERT_TRUE(peer::RunQuiet("tiffcp -B -c packbits -r 3 '" + Dir / "le.tif" + "' '" + Source + "'"));
    TIETIFFHandler H(Source);
    ASSERT_EQ(H.PageCount(), 1);
    EXPECT_TRUE(H.BigEndian());

    // Tags set here land in their place in the table, in big-endian order.
    H.SetTag(H.Page(0), 305, std::string("Quirebind tag editor"), 2);
    H.SetTag(H.Page(0), 274, int64_t(1), 3);
    // A floating-point value with type 5 is stored as a fraction; tiffinfo must turn it back into
    // 150.
    H.SetTag(H.Page(0), 282, 150.0, 5);
    H.SetTag(H.Page(0), 283, 150.0, 5);
    H.WriteFile(Dir / "out.tif", -1);
    const Bytes D = peer::ReadFileBytes(Dir / "out.tif");
    ASSERT_EQ(D[0], 'M');
    const std::vector<TRawIfd> Chain = RawChain(D);
    ASSERT_EQ(Chain.size(), 1u);
    EXPECT_TRUE(std::is_sorted(Chain[0].Entries.begin(), Chain[0].Entries.end(),
                               [](const TRawEntry& A, const TRawEntry& B) { return A.Tag < B.Tag; }));
    std::string Said;
    EXPECT_TRUE(DecodesCleanly(Dir / "out.tif", Said)) << Said;
    const std::string Info = peer::RunTool("tiffinfo '" + Dir / "out.tif" + "'");
    EXPECT_NE(Info.find("Software: Quirebind tag editor"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Resolution: 150, 150"), std::string::npos) << Info;
    EXPECT_EQ(Pixels(Dir / "out.tif", 0), Pixels(Source, 0));
}

TEST(TagEditor, SetTagStoresEveryTypeInTheFilesByteOrder)
{
    for (bool Big : {false, true}) {
        SCOPED_TRACE(Big);
        TBuild B(Big);
        B.PutAt(4, 4, B.Directory({{256, 4, 1, 8}, {257, 4, 1, 8}}));
        TIETIFFHandler H;
        ASSERT_TRUE(ReadBytes(H, B.D));
        // Page refers to the handler's own entry list, so what SetTag adds through it is what the
        // handler later writes.
        auto& Page = H.Page(0);
        H.SetTag(Page, 700, int64_t(0x1234), 3);
        H.SetTag(Page, 701, int64_t(0x12345678), 4);
        H.SetTag(Page, 702, 2.5, 5);
        H.SetTag(Page, 703, 0.25, 11);
        H.SetTag(Page, 704, -1.5, 12);
        H.SetTag(Page, 705, std::string("abc"), 2);
        H.SetTag(Page, 706, std::string("longer text"), 2);
        H.SetTag(Page, 707, int64_t(-3), 6);
        H.SetTag(Page, 701, int64_t(7), 4);  // replaces the earlier entry
        EXPECT_EQ(H.GetTagValue(Page, 700, 0), 0x1234);
        EXPECT_EQ(H.GetTagValue(Page, 701, 0), 7);
        // A signed byte must come back with its sign, not as 253. Below, index 1 picks the second
        // character of a text, and a tag that is absent reads as 0.
        EXPECT_EQ(H.GetTagValue(Page, 707, 0), -3);
        EXPECT_EQ(H.GetTagValue(Page, 705, 1), 'b');
        EXPECT_EQ(H.GetTagValue(Page, 999, 0), 0);

        // Written and read back (by the test's reader), the numbers are the
        // same, in the file's order.
        const Bytes D = WriteToBytes(H, -1);
        ASSERT_EQ(D[0], Big ? 'M' : 'I');
        const TRawIfd Ifd = RawChain(D).at(0);
        std::map<int, TRawEntry> ByTag;
        for (const TRawEntry& E : Ifd.Entries)
            ByTag[E.Tag] = E;
        // Two entries from the built file and the eight tags 700 to 707. Setting 701 twice must
        // leave one entry, otherwise this map would hide the pair but the value check below could
        // fail.
        ASSERT_EQ(ByTag.size(), 10u);
        EXPECT_EQ(ByTag[700].Value, 0x1234u);
        EXPECT_EQ(ByTag[701].Value, 7u);
        // 2.5 is kept as the fraction 25000 / 10000, numerator first, in eight bytes outside the
        // entry.
        EXPECT_EQ(Get(D, ByTag[702].Value, 4, Big), 25000u);
        EXPECT_EQ(Get(D, ByTag[702].Value + 4, 4, Big), 10000u);
        float F;
        // A FLOAT fits in the entry, so the field holds its bits. Get has already undone the
        // file's byte order, and memcpy reads the bits as a float without converting the number.
        const uint32_t FBits = ByTag[703].Value;
        std::memcpy(&F, &FBits, 4);
        EXPECT_EQ(F, 0.25f);
        // The DOUBLE is read as two 32-bit halves. A big-endian file has the high half first, a
        // little-endian one last, so the shifts change places. For -1.5 the high half is
        // 0xBFF80000 and the low half 0.
        const uint64_t DBits = uint64_t(Get(D, ByTag[704].Value, 4, Big)) << (Big ? 32 : 0) |
                               uint64_t(Get(D, ByTag[704].Value + 4, 4, Big)) << (Big ? 0 : 32);
        double Value;
        std::memcpy(&Value, &DBits, 8);
        EXPECT_EQ(Value, -1.5);
        // Text counts include the closing zero: "abc" is 4 bytes and stays in the entry, "longer
        // text" is 12 and goes outside, where the check below finds it.
        EXPECT_EQ(ByTag[705].Count, 4u);
        EXPECT_EQ(ByTag[706].Count, 12u);
        EXPECT_EQ(std::string(D.begin() + ByTag[706].Value, D.begin() + ByTag[706].Value + 11), "longer text");
    }
}

TEST(TagEditor, OldJpegPagesKeepTheirStreamAndGetStripsAtTheScan)
{
    // A JPEG interchange stream with a start-of-scan marker at a known
    // place, strips inside it and the three old table tags.
    Bytes Jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x11, 0x22, 0xFF, 0xDA, 0x00, 0x02, 1, 2, 3, 0xFF, 0xD9};
    // Two bytes of start marker and six of the FF DB segment come before FF DA, so the scan marker
    // is at 8.
    const size_t Scan = 8;
    TBuild B(false);
    const uint32_t At = B.Append(Jpeg);
    const uint32_t Tables = B.Append({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The strip given here starts at 12, past the scan header, and covers the last five bytes of
    // the stream. The handler is expected to replace that position by one of its own.
    B.PutAt(4, 4,
            B.Directory({{256, 3, 1, 4},
                         {257, 3, 1, 4},
                         {259, 3, 1, 6},
                         {273, 4, 1, At + 12},
                         {279, 4, 1, 5},
                         {513, 4, 1, At},
                         {514, 4, 1, uint32_t(Jpeg.size())},
                         {519, 4, 3, Tables},
                         {520, 4, 3, Tables},
                         {521, 4, 3, Tables}}));
    TIETIFFHandler H;
    ASSERT_TRUE(ReadBytes(H, B.D));
    for (uint16_t Gone : {273, 519, 520, 521})
        EXPECT_EQ(H.FindTag(0, Gone), -1) << Gone;
    ASSERT_GE(H.FindTag(0, 513), 0);
    // In memory the entry's value is the length of the stream held, not its old position in the
    // file, which would mean nothing after a rewrite.
    EXPECT_EQ(H.GetTagValue(H.Page(0), 513, 0), int64_t(Jpeg.size()));

    const Bytes D = WriteToBytes(H, 0);
    const TRawIfd Ifd = RawChain(D).at(0);
    std::vector<uint16_t> Tags;
    uint32_t Strip = 0, Stream = 0;
    for (const TRawEntry& E : Ifd.Entries) {
        Tags.push_back(E.Tag);
        if (E.Tag == 273)
            Strip = E.Value;
        if (E.Tag == 513)
            Stream = E.Value;
    }
    // Tag 273 is back, although it was gone after reading: writing makes it anew, since its
    // position is known only once the stream has been placed. The three table tags stay away.
    EXPECT_EQ(Tags, (std::vector<uint16_t>{256, 257, 259, 273, 279, 513, 514}));
    ASSERT_NE(Stream, 0u);
    EXPECT_EQ(Bytes(D.begin() + Stream, D.begin() + Stream + long(Jpeg.size())), Jpeg);
    // The new strip starts at the scan marker, 8 bytes into the stream, not at 12 as in the
    // source.
    EXPECT_EQ(Strip, Stream + Scan);
}

TEST(TagEditor, SubDirectoriesAreCopiedOnlyBetweenStructuresOfOneByteOrder)
{
    const auto Make = [](bool Big) {
        TBuild B(Big);
        const uint32_t Exposure = B.Append(Bytes(8, 0));
        // The exposure is the fraction 1/50, written with PutAt so that each number takes the
        // builder's byte order.
        B.PutAt(Exposure, 4, 1);
        B.PutAt(Exposure + 4, 4, 50);
        const uint32_t Exif = B.Directory({{33434, 5, 1, Exposure}, {37385, 3, 1, 16}});
        const uint32_t Strip = B.Append(Bytes(16, 0xAB));
        B.PutAt(4, 4,
                B.Directory({{256, 3, 1, 4}, {257, 3, 1, 4}, {258, 3, 1, 8}, {273, 4, 1, Strip},
                             {279, 4, 1, 16}, {34665, 4, 1, Exif}}));
        return B.D;
    };
    TIETIFFHandler Source, Same, Other;
    ASSERT_TRUE(ReadBytes(Source, Make(false)));
    ASSERT_TRUE(ReadBytes(Same, Make(false)));
    ASSERT_TRUE(ReadBytes(Other, Make(true)));
    const int32_t ExifIndex = Source.FindTag(0, 34665);
    ASSERT_GE(ExifIndex, 0);
    ASSERT_TRUE(Source.Page(0)[size_t(ExifIndex)].SubIfd);

    // Change the source's sub-directory: a copy carries the change, an
    // other byte order takes nothing.
    auto& SourceExif = *Source.Page(0)[size_t(ExifIndex)].SubIfd;
    Source.SetTag(SourceExif, 37385, int64_t(25), 3);
    // Same loses its own sub-directory first, so the one found later can only have come from the
    // copy. ExifIndex counts in Source's entry list, not in that of the structure copied to.
    Same.DeleteTag(0, Same.FindTag(0, 34665));
    ASSERT_EQ(Same.FindTag(0, 34665), -1);
    Same.CopyTag(0, ExifIndex, Source, 0);
    Other.CopyTag(0, ExifIndex, Source, 0);
    // A first argument of -1 throws, whereas a tag index of -1 or a first argument of 3 must pass
    // without an exception.
    EXPECT_THROW(Same.CopyTag(-1, ExifIndex, Source, 0), EListError);
    Same.CopyTag(0, -1, Source, 0);
    Same.CopyTag(3, ExifIndex, Source, 0);

    const int32_t Copied = Same.FindTag(0, 34665);
    ASSERT_GE(Copied, 0);
    const auto& SameExif = *Same.Page(0)[size_t(Copied)].SubIfd;
    EXPECT_EQ(Same.GetTagValue(SameExif, 37385, 0), 25);
    // The copy is independent of its source.
    Source.SetTag(SourceExif, 37385, int64_t(1), 3);
    EXPECT_EQ(Same.GetTagValue(SameExif, 37385, 0), 25);
    const int32_t OtherExif = Other.FindTag(0, 34665);
    // Still 16, the value Other was built with: neither Source's 25 nor swapped bytes have reached
    // it.
    EXPECT_EQ(Other.GetTagValue(*Other.Page(0)[size_t(OtherExif)].SubIfd, 37385, 0), 16);

    // Written, the sub-directory lies at an even position and reads back.
    const Bytes D = WriteToBytes(Same, -1);
    TIETIFFHandler Again;
    ASSERT_TRUE(ReadBytes(Again, D));
    const int32_t Exif = Again.FindTag(0, 34665);
    ASSERT_GE(Exif, 0);
    const auto& Entry = Again.Page(0)[size_t(Exif)];
    ASSERT_TRUE(Entry.SubIfd);
    EXPECT_EQ(Again.GetTagValue(*Entry.SubIfd, 37385, 0), 25);
    // Entries are sorted by tag and 34665 is the highest here, so the last entry is the
    // sub-directory's.
    EXPECT_EQ(RawChain(D).at(0).Entries.back().Value % 2, 0u);
    // As with the JPEG stream, the strip entry's value in memory is the size of its block, 16
    // bytes, while the data are in Blocks.
    EXPECT_EQ(Again.GetTagValue(Again.Page(0), 273, 0), 16);
    EXPECT_EQ(Again.Page(0)[size_t(Again.FindTag(0, 273))].Blocks.at(0), Bytes(16, 0xAB));
}

TEST(TagEditor, BrokenStructuresAreReadSafely)
{
    struct TCase {
        const char* Title;
        Bytes Data;
        int32_t Pages;
    };
    std::vector<TCase> Cases;
    {
        // Two pages pointing at each other.
        TBuild B(false);
        // First is 8, right after the header. A directory with one entry takes 2 + 12 + 4 = 18
        // bytes, so the second lies at 26 and points back to 8. Each must be taken once, giving
        // two pages.
        const uint32_t First = uint32_t(B.D.size());
        B.Directory({{256, 3, 1, 1}}, First + 18);
        B.Directory({{256, 3, 1, 2}}, First);
        B.PutAt(4, 4, First);
        Cases.push_back({"cyclic chain", B.D, 2});
    }
    {
        // An EXIF directory that holds itself.
        TBuild B(false);
        // The position is taken before the directory exists. It holds because the header ends at
        // an even 8, so no padding is put in front.
        const uint32_t Exif = uint32_t(B.D.size());
        B.Directory({{34665, 4, 1, Exif}});
        B.PutAt(4, 4, B.Directory({{256, 3, 1, 1}, {34665, 4, 1, Exif}}));
        Cases.push_back({"self-holding sub-directory", B.D, 1});
    }
    {
        // Counts and offsets past the end, a strip table longer than the file.
        TBuild B(false);
        // These numbers also overrun 32-bit sums: 0x40000000 LONGs are 2^32 bytes, which wraps to
        // 0, and 8 + 0x7FFFFFFF is more than a signed 32-bit number can hold.
        B.PutAt(4, 4,
                B.Directory({{256, 3, 1, 1}, {271, 2, 100, 0xFFFFFF00}, {273, 4, 1, 0xFFFFFF00},
                             {279, 4, 1, 0xFFFFFFFF}, {324, 4, 0x40000000, 8}, {270, 2, 0x7FFFFFFF, 8}}));
        Cases.push_back({"counts past the end", B.D, 1});
    }
    {
        // Byte counts of a signed type that say less than nothing.
        TBuild B(false);
        // 0xFFFFFFF0 with type 9, a signed LONG, is -16. Taken as a size without a check it would
        // be huge.
        B.PutAt(4, 4, B.Directory({{256, 3, 1, 1}, {273, 4, 1, 8}, {279, 9, 1, 0xFFFFFFF0}}));
        Cases.push_back({"negative byte count", B.D, 1});
    }
    {
        // A thousand strips that all point at one large block: the bytes
        // held stay near the file's size.
        TBuild B(false);
        const uint32_t Block = B.Append(Bytes(200000, 7));
        Bytes Offsets, Counts;
        // Both tables are laid out by hand in little-endian order to match the builder. Copied
        // strip by strip they would ask for 1000 * 200000 bytes, 200 MB, from a file of about 208
        // KB.
        for (int i = 0; i < 1000; ++i)
            for (int k = 0; k < 4; ++k) {
                Offsets.push_back(uint8_t(Block >> (8 * k)));
                Counts.push_back(uint8_t(200000u >> (8 * k)));
            }
        const uint32_t O = B.Append(Offsets), C = B.Append(Counts);
        B.PutAt(4, 4, B.Directory({{256, 3, 1, 1}, {273, 4, 1000, O}, {279, 4, 1000, C}}));
        Cases.push_back({"one block a thousand times", B.D, 1});
    }
    {
        TBuild B(false);
        B.PutAt(4, 4, 0x7FFFFFF0);
        Cases.push_back({"first directory past the end", B.D, 0});
    }
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Title);
        TIETIFFHandler H;
        ASSERT_TRUE(ReadBytes(H, C.Data));
        EXPECT_EQ(H.PageCount(), C.Pages);
        size_t Held = 0;
        for (int32_t p = 0; p < H.PageCount(); ++p)
            for (const auto& E : H.Page(p)) {
                Held += E.Data.size();
                for (const auto& Block : E.Blocks)
                    Held += Block.size();
            }
        // The bound is three times the file plus 1 MiB. The fixed part leaves room for the tiny
        // cases; the thousand-strip case may hold about 1.7 MB.
        EXPECT_LE(Held, 3 * C.Data.size() + (1 << 20));
        // What was kept writes and reads back.
        const Bytes D = WriteToBytes(H, -1);
        TIETIFFHandler Again;
        ASSERT_TRUE(ReadBytes(Again, D));
        // A structure without pages is still written as a readable file, and that file has one
        // page, hence the lower limit of 1.
        EXPECT_EQ(Again.PageCount(), std::max(C.Pages, 1));
    }

    // Every cut of a real structure reads without harm.
    TBuild B(false);
    const uint32_t Strip = B.Append(Bytes(64, 1));
    const uint32_t Text = B.Append(Bytes(30, 'x'));
    B.PutAt(4, 4, B.Directory({{256, 3, 1, 8}, {257, 3, 1, 8}, {270, 2, 30, Text}, {273, 4, 1, Strip}, {279, 4, 1, 64}}));
    for (size_t Cut = 0; Cut < B.D.size(); Cut += 3) {
        TIETIFFHandler H;
        const Bytes Part(B.D.begin(), B.D.begin() + long(Cut));
        // The eight header bytes decide: cuts of 0, 3 and 6 bytes are refused, those from 9 on are
        // accepted even though the directory, which starts at 102, is missing or cut short.
        // Writing must then work after a refused read as well.
        EXPECT_EQ(ReadBytes(H, Part), Cut >= 8) << Cut;
        WriteToBytes(H, -1);
    }
    TIETIFFHandler NotTiff;
    // Nine bytes are enough for a header, so it is the wrong byte-order mark that gets this
    // refused, not the length.
    EXPECT_FALSE(ReadBytes(NotTiff, Bytes{'P', '6', 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(NotTiff.ReadFile("/nonexistent/file.tif"));
}

TEST(TagEditor, AFailedWriteLeavesTheOldFile)
{
    ScratchDir Dir;
    const std::string Target = Dir / "keep.tif";
    peer::WriteFileBytes(Target, std::string("old contents"));
    TIETIFFHandler H;
    TBuild B(false);
    B.PutAt(4, 4, B.Directory({{256, 3, 1, 1}}));
    ASSERT_TRUE(ReadBytes(H, B.D));
    // A directory of more entries than TIFF can count cannot be written.
    for (int i = 0; i < 70000; ++i)
        H.Page(0).push_back(TIETIFFHandler::TEntry{});
    // The entry count is a two-byte field, at most 65535, and 70001 entries exceed it. The old
    // text must still be there afterwards, so the failure may not leave the target emptied or half
    // written.
    EXPECT_THROW(H.WriteFile(Target, -1), EWriteError);
    EXPECT_EQ(peer::ReadFileText(Target), "old contents");
}
