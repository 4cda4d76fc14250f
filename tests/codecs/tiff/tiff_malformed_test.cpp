// The TIFF reader on files the test lays out byte by byte: the tag rules
// (defaults, resolutions, fill order, bit depths), and broken files
// (truncated, cyclic directory chains, tables and offsets past the end,
// absurd sizes), which must end with the abort flag and no harm.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <exception>

#include "codecs/zlib/iezlib.h"
#include "platform/system/exceptions.h"
#include "tests/codecs/tiff/tiff_test_support.h"

namespace {

using namespace tifftest;

// One directory entry before layout. Type decides which list Build reads: types 3, 4, 5 and 10
// take Values, all others take Raw, and the list not chosen is ignored. So {282, 5, {600, 1}} is a
// single rational, 600/1.
struct TTag {
    uint16_t Tag, Type;
    std::vector<uint32_t> Values;  // SHORT, LONG; RATIONAL as pairs
    Bytes Raw = {};               // BYTE, ASCII, UNDEFINED, SSHORT, SLONG, IFD
};

// One directory with its image data. Tags may be listed in any order, since Build sorts them.
// Strips also carries tile data in the tiled tests, and when it is empty Build adds neither table.
struct TPage {
    std::vector<TTag> Tags;
    std::vector<Bytes> Strips;  // StripOffsets and StripByteCounts are added
};

// A built file plus the positions the tests need to damage it. Both vectors run parallel to the
// pages: NextField[i] is the position of page i's four-byte link to the next directory,
// IfdOffset[i] the start of its own.
struct TFile {
    Bytes Data;
    std::vector<size_t> NextField;  // where each IFD's next offset lies
    std::vector<uint32_t> IfdOffset;
};

// Little-endian file: header, then per page its strips, its IFD (tags in
// order) and the IFD's out-of-line values.
TFile Build(std::vector<TPage> Pages)
{
    TFile F;
    Bytes& D = F.Data;
    // Both writers overwrite bytes already in D and never grow it, so the range must have been
    // resized first. They index through the reference to D, which stays valid when later
    // insertions move the buffer.
    auto Put16 = [&](size_t At, uint32_t V) {
        D[At] = uint8_t(V);
        D[At + 1] = uint8_t(V >> 8);
    };
    auto Put32 = [&](size_t At, uint32_t V) {
        Put16(At, V & 0xFFFF);
        Put16(At + 2, V >> 16);
    };
    D = {'I', 'I', 42, 0, 0, 0, 0, 0};
    // Byte 4 is the header's field for the first directory. Treating it as the link of a page
    // before the first lets one statement in the loop chain every page; with no pages at all the
    // header keeps its 0.
    size_t PreviousNext = 4;
    for (TPage& Page : Pages) {
        std::vector<uint32_t> Offsets, Counts;
        // Each offset is taken before its bytes are appended, so it names where they will start.
        // The first strip of the first page therefore lies at 8, right behind the header.
        for (const Bytes& S : Page.Strips) {
            Offsets.push_back(uint32_t(D.size()));
            Counts.push_back(uint32_t(S.size()));
            D.insert(D.end(), S.begin(), S.end());
        }
        if (!Page.Strips.empty()) {
            Page.Tags.push_back({273, 4, Offsets});
            Page.Tags.push_back({279, 4, Counts});
        }
        // TIFF wants the entries of a directory in ascending tag order. Sorting here lets tests
        // append tags at the end of a page.
        std::sort(Page.Tags.begin(), Page.Tags.end(), [](const TTag& A, const TTag& B) { return A.Tag < B.Tag; });
        // A directory must begin at an even offset, and a strip of odd length could leave the end
        // of the file odd.
        if (D.size() % 2)
            D.push_back(0);
        const size_t Ifd = D.size();
        Put32(PreviousNext, uint32_t(Ifd));
        F.IfdOffset.push_back(uint32_t(Ifd));
        // Two bytes of entry count, twelve per entry, four for the next link. GreyPage's seven
        // tags plus the two strip tables make 2 + 108 + 4 = 114 bytes. The zero fill ends the
        // chain at the last page and pads inline values shorter than four bytes.
        D.resize(Ifd + 2 + 12 * Page.Tags.size() + 4, 0);
        Put16(Ifd, uint32_t(Page.Tags.size()));
        PreviousNext = Ifd + 2 + 12 * Page.Tags.size();
        F.NextField.push_back(PreviousNext);
        for (size_t i = 0; i < Page.Tags.size(); ++i) {
            const TTag& T = Page.Tags[i];
            // Within an entry the tag is at E, the type at E + 2, the count at E + 4 and the value
            // or its offset at E + 8. The helpers that patch built files rely on the same
            // positions.
            const size_t E = Ifd + 2 + 12 * i;
            Bytes Value;
            uint32_t Count = 0;
            if (T.Type == 3) {
                for (uint32_t V : T.Values)
                    Value.insert(Value.end(), {uint8_t(V), uint8_t(V >> 8)});
                Count = uint32_t(T.Values.size());
            } else if (T.Type == 4 || T.Type == 5 || T.Type == 10) {
                for (uint32_t V : T.Values)
                    Value.insert(Value.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)});
                // The count is in values, not in 32-bit words, so a rational's two numbers count
                // once: {600, 1} gives 1.
                Count = uint32_t(T.Type == 4 ? T.Values.size() : T.Values.size() / 2);
            } else {
                // Raw values: the count in values of the type.
                Value = T.Raw;
                // Type 8 has two-byte values, types 9 and 13 four-byte ones, the rest handled here
                // one byte. The four raw bytes {2, 0, 7, 0} of type 8 thus give a count of 2.
                const size_t Size = T.Type == 8 ? 2 : (T.Type == 9 || T.Type == 13) ? 4 : 1;
                Count = uint32_t(Value.size() / Size);
            }
            Put16(E, T.Tag);
            Put16(E + 2, T.Type);
            Put32(E + 4, Count);
            // Up to four bytes stand in the entry itself. One or two SHORTs fit; three SHORTs,
            // such as BitsPerSample of an RGB page, take six bytes and go out of line.
            if (Value.size() <= 4) {
                std::copy(Value.begin(), Value.end(), D.begin() + long(E + 8));
            } else {
                // The offset must be written before the insertion, while D.size() is still the
                // place where the value will start. The values land behind the directory, so the
                // next page's strips follow them.
                Put32(E + 8, uint32_t(D.size()));
                D.insert(D.end(), Value.begin(), Value.end());
            }
        }
    }
    return F;
}

// An 8-bit grey page of W x H, the given compression and strips.
TPage GreyPage(uint32_t W, uint32_t H, uint32_t Compression, std::vector<Bytes> Strips, uint32_t Rows = 0)
{
    // Rows of 0 means one strip holds the whole page, so RowsPerStrip becomes H. Nothing checks
    // that the number of strips fits Rows and H, which lets a test leave a strip out on purpose.
    return {{{256, 4, {W}},
             {257, 4, {H}},
             {258, 3, {8}},
             {259, 3, {Compression}},
             {262, 3, {1}},
             {277, 3, {1}},
             {278, 4, {Rows ? Rows : H}}},
            std::move(Strips)};
}

// Samples from a formula modulo 256, so that a shifted, swapped or missing row shows up: (0,0) is
// 1, (1,0) is 10 and (0,1) is 32. In a 64 x 64 picture the last sample is 2521 modulo 256, that is
// 217.
Bytes GreySamples(uint32_t W, uint32_t H)
{
    Bytes S;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            S.push_back(uint8_t(x * 9 + y * 31 + 1));
    return S;
}

// Makes a zlib stream at the highest level. Size goes in as the capacity of Out, which
// compressBound makes large enough for any input, and comes back as the length used, to which Out
// is then cut.
Bytes Deflate(const Bytes& In)
{
    uLongf Size = compressBound(uLong(In.size()));
    Bytes Out(Size);
    compress2(Out.data(), &Size, In.data(), uLong(In.size()), 9);
    Out.resize(Size);
    return Out;
}

// Reads the picture back in the order GreySamples writes it, top row first. Going through
// GetPixelAsRGB keeps it independent of the bitmap's pixel format; green stands for all three
// channels, which are equal in a grey pixel.
Bytes GreyRows(TDecoded& D)
{
    Bytes Out;
    for (int32_t y = 0; y < D.Bitmap->GetHeight(); ++y)
        for (int32_t x = 0; x < D.Bitmap->GetWidth(); ++x)
            Out.push_back(D.Bitmap->GetPixelAsRGB(x, y).g);
    return Out;
}

// Returns the first entry with the tag, or appends an empty SHORT entry for the caller to fill.
// The reference points into Page.Tags, so adding another tag to the page may leave it dangling.
TTag& FindTag(TPage& Page, uint16_t Tag)
{
    for (TTag& T : Page.Tags)
        if (T.Tag == Tag)
            return T;
    Page.Tags.push_back({Tag, 3, {}});
    return Page.Tags.back();
}

// ---- Tags -------------------------------------------------------------

TEST(TiffTags, AGoodGreyPageReadsEveryLayout)
{
    const Bytes S = GreySamples(13, 9);
    // The cut lies after row 5: Top has 65 samples and Bottom the remaining four rows, 52 samples.
    // The cases with two strips pass 5 rows per strip to match, leaving the last strip shorter
    // than the others.
    const Bytes Top(S.begin(), S.begin() + 13 * 5), Bottom(S.begin() + 13 * 5, S.end());
    struct {
        const char* Name;
        TPage Page;
    } Cases[] = {
        {"one strip", GreyPage(13, 9, 1, {S})},
        {"two strips", GreyPage(13, 9, 1, {Top, Bottom}, 5)},
        {"deflate strips", GreyPage(13, 9, 8, {Deflate(Top), Deflate(Bottom)}, 5)},
        {"old deflate id", GreyPage(13, 9, 32946, {Deflate(S)})},
    };
    for (auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto D = Decode(Build({Case.Page}).Data, 0, true);
        ASSERT_FALSE(D->Aborting);
        EXPECT_EQ(D->Bitmap->GetPixelFormat(), ie8g);
        EXPECT_EQ(GreyRows(*D), S);
    }
}

TEST(TiffTags, ResolutionsAndDefaults)
{
    // Without tag 296 the values count per inch. In centimetres 11811/100 is 118.11, times 2.54
    // gives 299.9994, expected as 300. The last case divides 0x80000000 by 0x10000000 and gets 8;
    // read as signed numbers it would be -8 and fall back to 300.
    struct {
        const char* Name;
        std::vector<TTag> Tags;
        int32_t DpiX, DpiY;
    } Cases[] = {
        {"inches", {{282, 5, {600, 1}}, {283, 5, {150, 1}}}, 600, 150},
        {"centimetres", {{282, 5, {11811, 100}}, {283, 5, {11811, 100}}, {296, 3, {3}}}, 300, 300},
        {"zero denominator", {{282, 5, {72, 0}}, {283, 5, {72, 0}}}, 72, 72},
        // Out of range: the default resolution.
        {"huge", {{282, 5, {0xFFFFFFFF, 1}}, {283, 5, {0, 1}}}, 300, 300},
        {"negative signed", {{282, 10, {uint32_t(-200), 1}}, {283, 10, {200, 1}}}, 300, 200},
        {"unsigned is unsigned", {{282, 5, {0x80000000u, 0x10000000u}}, {283, 5, {96, 1}}}, 8, 96},
    };
    for (auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPage Page = GreyPage(4, 2, 1, {GreySamples(4, 2)});
        Page.Tags.insert(Page.Tags.end(), Case.Tags.begin(), Case.Tags.end());
        auto D = Decode(Build({Page}).Data);
        ASSERT_FALSE(D->Aborting);
        EXPECT_EQ(D->Params->DpiX(), Case.DpiX);
        EXPECT_EQ(D->Params->DpiY(), Case.DpiY);
    }
}

TEST(TiffTags, TextsOfTheMainDirectory)
{
    TPage Page = GreyPage(4, 2, 1, {GreySamples(4, 2)});
    auto Text = [](const std::string& T) { return Bytes(T.begin(), T.end()); };
    // The explicit length of 8 keeps the bytes behind the NUL, which a plain literal would lose.
    // They reach the file, and the name expected below ends at the NUL.
    Page.Tags.push_back({269, 2, {}, Text(std::string("Doc\0tail", 8))});
    Page.Tags.push_back({271, 2, {}, Text(std::string("Make", 5))});
    Page.Tags.push_back({297, 3, {2, 7}});
    // "Tü" and a character outside the basic plane, UTF-16 little-endian.
    Page.Tags.push_back({40091, 1, {}, {'T', 0, 0xFC, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}});
    auto D = Decode(Build({Page}).Data);
    ASSERT_FALSE(D->Aborting);
    EXPECT_EQ(D->Params->TiffDocumentName, "Doc");
    EXPECT_EQ(D->Params->ExifMake, "Make");
    EXPECT_EQ(D->Params->TiffPageNumber, 2);
    EXPECT_EQ(D->Params->TiffPageCount, 7);
    // The bytes FC 00 are U+00FC, in UTF-8 C3 BC. The units D83D and DE00 are a surrogate pair for
    // U+1F600, which must become the one four-byte sequence F0 9F 98 80 and not two of three
    // bytes. The closing zero unit is dropped.
    EXPECT_EQ(D->Params->ExifXPTitle, "T\xC3\xBC\xF0\x9F\x98\x80");
}

TEST(TiffTags, BilevelWithoutPhotometricIsWhiteIsZeroAndFillOrderSevenIsOne)
{
    // Rows of 8 pixels: 0x0F = four white (0) then four black (1) pixels.
    TPage Page{{{256, 4, {8}}, {257, 4, {2}}, {259, 3, {1}}, {266, 3, {7}}}, {{0x0F, 0xF0}}};
    // Bits per sample, samples per pixel, photometric and rows per strip are all left out, so the
    // defaults must supply them. The two rows mirror each other: were fill order 7 taken as
    // reversed bits, each row would come out as the value expected of the other.
    auto D = Decode(Build({Page}).Data);
    ASSERT_FALSE(D->Aborting);
    ASSERT_EQ(D->Bitmap->GetPixelFormat(), ie1g);
    EXPECT_EQ(D->Bitmap->GetScanline(0)[0], 0xF0);  // ie1g: set = white
    EXPECT_EQ(D->Bitmap->GetScanline(1)[0], 0x0F);
}

TEST(TiffTags, EqualBitsPerSampleValuesReadAsOneAndUnequalAbort)
{
    const Bytes Rgb(4 * 2 * 3, 0x40);
    for (bool Equal : {true, false}) {
        // Only the third value differs between the two rounds. Pixel data and all other tags stay
        // the same, so the abort can come from nothing but the unequal depths.
        TPage Page{{{256, 4, {4}}, {257, 4, {2}}, {258, 3, {8, 8, Equal ? 8u : 16u}}, {262, 3, {2}}, {277, 3, {3}}},
                   {Rgb}};
        auto D = Decode(Build({Page}).Data);
        EXPECT_EQ(D->Aborting, !Equal);
        if (Equal) {
            EXPECT_EQ(D->Bitmap->GetPixelAsRGB(3, 1).r, 0x40);
        }
    }
}

TEST(TiffTags, OneTileAloneIsTheImage)
{
    // A 32 x 16 grey image in two 16 x 16 tiles.
    const Bytes T0(256, 10), T1(256, 200);
    TPage AsStrips{{{256, 4, {32}}, {257, 4, {16}}, {258, 3, {8}}, {262, 3, {1}}, {322, 3, {16}}, {323, 3, {16}}},
                   {T0, T1}};
    // Without TileOffsets the strip tables stand for the tile tables.
    const Bytes File = Build({AsStrips}).Data;
    auto Whole = Decode(File, 0, true);
    ASSERT_FALSE(Whole->Aborting);
    // Column 3 lies in the first tile and column 20 in the second, at its column 4. Both are
    // checked in one row to show that the tiles are placed side by side.
    EXPECT_EQ(Whole->Bitmap->GetScanline(5)[3], 10);
    EXPECT_EQ(Whole->Bitmap->GetScanline(5)[20], 200);
    // The last argument picks a tile, counted from zero: 1 is the right one, filled with 200. The
    // bitmap then has the size of the tile, not of the page.
    auto One = Decode(File, 0, true, 1);
    ASSERT_FALSE(One->Aborting);
    EXPECT_EQ(One->Bitmap->GetWidth(), 16);
    EXPECT_EQ(One->Bitmap->GetHeight(), 16);
    EXPECT_EQ(One->Bitmap->GetScanline(7)[7], 200);
}

// Integer values are read by their field's type, whichever integer type a
// writer chose: BYTE, UNDEFINED, SHORT, LONG, their signed kin and IFD.
TEST(TiffTags, IntegersOfEveryIntegerType)
{
    // Each case holds the same two numbers, 2 and 7, in another width. A reader that took each
    // field for SHORTs would turn the BYTE pair into the single value 0x0702.
    const struct {
        const char* Name;
        TTag PageNumber;
    } Cases[] = {
        {"SHORT", {297, 3, {2, 7}}},
        {"LONG", {297, 4, {2, 7}}},
        {"BYTE", {297, 1, {}, {2, 7}}},
        {"UNDEFINED", {297, 7, {}, {2, 7}}},
        {"SSHORT", {297, 8, {}, {2, 0, 7, 0}}},
        {"SLONG", {297, 9, {}, {2, 0, 0, 0, 7, 0, 0, 0}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPage Page = GreyPage(4, 2, 1, {GreySamples(4, 2)});
        Page.Tags.push_back(C.PageNumber);
        auto D = Decode(Build({Page}).Data);
        ASSERT_FALSE(D->Aborting);
        EXPECT_EQ(D->Params->TiffPageNumber, 2);
        EXPECT_EQ(D->Params->TiffPageCount, 7);
    }

    // A sub-IFD named by a field of type IFD: a page of its own size.
    TPage Main = GreyPage(4, 2, 1, {GreySamples(4, 2)});
    // Four zero bytes hold the place of the offset. It can be filled in only after Build, when the
    // position of the second directory is known.
    Main.Tags.push_back({330, 13, {}, {0, 0, 0, 0}});
    TFile F = Build({Main, GreyPage(6, 3, 1, {GreySamples(6, 3)})});
    Bytes Data = F.Data;
    for (int b = 0; b < 4; ++b)
        Data[F.NextField[0] + size_t(b)] = 0;  // the sub-IFD is no page of the chain
    const size_t Ifd = F.IfdOffset[0];
    // The entry is searched for, as Build has sorted the tags and added the strip tables. A single
    // value of type 13 takes four bytes and so lies in the entry itself, at E + 8.
    for (size_t i = 0; i < size_t(Data[Ifd] | Data[Ifd + 1] << 8); ++i) {
        const size_t E = Ifd + 2 + 12 * i;
        if ((Data[E] | Data[E + 1] << 8) == 330)
            for (int b = 0; b < 4; ++b)
                Data[E + 8 + size_t(b)] = uint8_t(F.IfdOffset[1] >> (8 * b));
    }
    auto D = std::make_unique<TDecoded>();
    // Has to be set before the read starts, so the parameters are prepared here and the reader
    // called directly. Index 0 is the first offset listed in tag 330.
    D->Params->TiffSubIndex = 0;
    TMemoryStream Stream;
    Stream.Write(Data.data(), int64_t(Data.size()));
    Stream.SetPosition(0);
    TIEProgressRecord Progress;
    // Progress keeps a pointer into D, so D must live until the read has ended. The assertion
    // below looks at the same flag.
    Progress.Aborting = &D->Aborting;
    TiffDecodeStream(D->Bitmap.get(), &Stream, D->PageCount, D->Params.get(), Progress, false, D->Mask, false,
                     false, false);
    ASSERT_FALSE(D->Aborting);
    // The page count still covers the main chain alone, although the bitmap comes from the
    // sub-directory.
    EXPECT_EQ(D->PageCount, 1);
    EXPECT_EQ(D->Bitmap->GetWidth(), 6);
    EXPECT_EQ(GreyRows(*D), GreySamples(6, 3));
}

// ---- Broken files -----------------------------------------------------

// The file with the count field of Tag's entry (first IFD) replaced.
Bytes EntryCount(const TFile& F, uint16_t Tag, uint32_t Count)
{
    // Works on a copy and changes only bytes 4 to 7 of the entry. The offset and the stored values
    // stay, so the count promises more than the file has. If the tag is absent, the copy comes
    // back unchanged.
    Bytes D = F.Data;
    const size_t Ifd = F.IfdOffset[0];
    const size_t N = size_t(D[Ifd] | D[Ifd + 1] << 8);
    for (size_t i = 0; i < N; ++i) {
        const size_t E = Ifd + 2 + 12 * i;
        if (size_t(D[E] | D[E + 1] << 8) == Tag)
            for (int b = 0; b < 4; ++b)
                D[E + 4 + size_t(b)] = uint8_t(Count >> (8 * b));
    }
    return D;
}

// Takes the page by value and hands back the changed copy, so calls can be nested to alter several
// tags while the caller's page stays good. It sets Values only, which suits types 3, 4, 5 and 10.
TPage With2(TPage Page, uint16_t Tag, uint16_t Type, std::vector<uint32_t> Values)
{
    TTag& T = FindTag(Page, Tag);
    T.Type = Type;
    T.Values = std::move(Values);
    return Page;
}

TEST(TiffMalformed, CyclicChainsEndAndCountEachPageOnce)
{
    const Bytes S = GreySamples(5, 3);
    TFile F = Build({GreyPage(5, 3, 1, {S}), GreyPage(5, 3, 1, {S}), GreyPage(5, 3, 1, {S})});
    // D is passed by value, so each case damages its own copy of the good three-page file.
    auto Patch = [](Bytes D, size_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i)
            D[At + size_t(i)] = uint8_t(V >> (8 * i));
        return D;
    };
    // The expected count is the number of different directories reached before the chain breaks.
    // When the second page links to itself the third is out of reach, which gives 2; a bad link in
    // the first page leaves 1.
    struct {
        const char* Name;
        Bytes Data;
        int32_t Pages;
    } Cases[] = {
        {"back to the first", Patch(F.Data, F.NextField[2], F.IfdOffset[0]), 3},
        {"to itself", Patch(F.Data, F.NextField[1], F.IfdOffset[1]), 2},
        {"into the header", Patch(F.Data, F.NextField[0], 4), 1},
        {"past the end", Patch(F.Data, F.NextField[0], 0x7FFFFFF0), 1},
    };
    for (auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMemoryStream Stream;
        Stream.Write(Case.Data.data(), int64_t(Case.Data.size()));
        Stream.SetPosition(0);
        EXPECT_EQ(TiffPageCount(&Stream), Case.Pages);
        // Pages are numbered from zero, so Pages - 1 is the last that can be read, and it must
        // read without an abort in spite of the bad link behind it. Asking for number Pages must
        // abort.
        auto D = Decode(Case.Data, Case.Pages - 1);
        EXPECT_FALSE(D->Aborting);
        EXPECT_EQ(D->PageCount, Case.Pages);
        EXPECT_TRUE(Decode(Case.Data, Case.Pages)->Aborting);
    }
}

TEST(TiffMalformed, BrokenFilesAbortWithoutHarm)
{
    const Bytes S = GreySamples(16, 8);
    // Changes one tag of a copy of the page and builds the file at once, so it has to be the
    // outermost call; With2 makes the inner changes.
    auto With = [](TPage Page, uint16_t Tag, uint16_t Type, std::vector<uint32_t> Values) {
        TTag& T = FindTag(Page, Tag);
        T.Type = Type;
        T.Values = std::move(Values);
        return Build({Page}).Data;
    };
    const TPage Good = GreyPage(16, 8, 1, {S});
    TPage Palette = GreyPage(16, 8, 1, {S});
    // The photometric entry exists already and is changed in place, to 3 for a palette. No colour
    // map is added here, which by itself is one of the cases.
    FindTag(Palette, 262).Values = {3};
    Bytes OldLzw = {0x00, 0x01, 0x00, 0x02, 0x04};
    // Some of the sizes: 0x40000 rows of 0x8000 samples claim 2^33 bytes, 8 GiB, from 128 bytes of
    // data. An 8-bit palette needs 3 * 256 = 768 entries, so 765 is wrong. The deflate page of
    // 0x4000 by 0x8000 claims 512 MiB from a stream that expands to 128 bytes.
    struct {
        const char* Name;
        Bytes Data;
    } Cases[] = {
        {"empty", {}},
        {"no byte order", {'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0}},
        {"first IFD at 0", {'I', 'I', 42, 0, 0, 0, 0, 0}},
        {"absurd width and height", With(Good, 256, 4, {0x7FFFFFFF})},
        {"zero height", With(Good, 257, 4, {0})},
        {"gigabytes from a few bytes", With(With2(Good, 257, 4, {0x40000}), 256, 4, {0x8000})},
        {"tiles of gigabytes", With(With2(Good, 322, 4, {0x10000000}), 323, 4, {0x10000000})},
        {"tile width without a tile length", With(Good, 322, 3, {16})},
        {"a fax page wider than any scanner", With(With2(With2(Good, 258, 3, {1}), 259, 3, {4}), 256, 4, {1 << 20})},
        {"strip offset past the end", With(Good, 273, 4, {0x7FFFFFF0})},
        {"strip table past the end", EntryCount(Build({Good}), 273, 0x40000000)},
        {"colour map count past the end", EntryCount(Build({With2(Palette, 320, 3, std::vector<uint32_t>(3 * 256, 7))}), 320, 0x7FFFFFFF)},
        {"palette without colour map", Build({Palette}).Data},
        {"colour map of the wrong size", With(Palette, 320, 3, std::vector<uint32_t>(3 * 255, 7))},
        {"sixteen-bit palette", With(Palette, 258, 3, {16})},
        {"YCbCr sampled 2 by 2 without JPEG", With(With2(Good, 277, 3, {3}), 262, 3, {6})},
        {"unknown compression", With(Good, 259, 3, {34676})},
        {"old-style JPEG", With(Good, 259, 3, {6})},
        {"old-style LZW", Build({GreyPage(16, 8, 5, {OldLzw})}).Data},
        {"float predictor", With(GreyPage(16, 8, 8, {Deflate(S)}), 317, 3, {3})},
        {"truncated deflate", [&] {
             Bytes Z = Deflate(S);
             Z.resize(Z.size() / 2);
             return Build({GreyPage(16, 8, 8, {Z})}).Data;
         }()},
        {"truncated packbits", Build({GreyPage(16, 8, 32773, {{0x7F, 1, 2, 3}})}).Data},
        {"truncated G4", Build({TPage{{{256, 4, {64}}, {257, 4, {64}}, {259, 3, {4}}}, {{0x26, 0xA0}}}}).Data},
        {"a fax page taller than its data can code",
         With(With2(With2(Good, 258, 3, {1}), 259, 3, {3}), 257, 4, {0x800000})},
        {"a deflate page larger than its data expand to",
         With(With2(GreyPage(16, 8, 8, {Deflate(S)}), 257, 4, {0x4000}), 256, 4, {0x8000})},
    };
    for (auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto D = Decode(Case.Data);
        EXPECT_TRUE(D->Aborting);
        TMemoryStream Stream;
        // The vector of the empty case may have a null data pointer, so nothing is written and the
        // stream stays empty.
        if (!Case.Data.empty())
            Stream.Write(Case.Data.data(), int64_t(Case.Data.size()));
        Stream.SetPosition(0);
        // The results of both calls are ignored. What counts is that they return on the same
        // damaged bytes the decoder was given.
        TiffPageCount(&Stream);
        TiffIsFormat(&Stream);
    }
}

TEST(TiffMalformed, ABrokenTransferFunctionIsLeftOutAndThePageRead)
{
    const Bytes S = GreySamples(16, 8);
    TPage Good = GreyPage(16, 8, 1, {S});
    const auto WithCurve = [&](std::vector<uint32_t> Values) {
        TPage Page = Good;
        Page.Tags.push_back({301, 3, std::move(Values)});
        return Build({Page}).Data;
    };
    // The picture of the same page without tag 301. The curves in the cases are constant, so
    // applying one would make all levels equal and the comparison would fail. Even the two with a
    // proper length, 768 and 256 entries, must leave the picture as it is.
    const Bytes Reference = RgbOf(*Decode(Build({Good}).Data)->Bitmap);
    const struct {
        const char* Name;
        Bytes Data;
    } Cases[] = {
        {"three curves", WithCurve(std::vector<uint32_t>(3 * 256, 4))},
        {"one curve", WithCurve(std::vector<uint32_t>(256, 4))},
        {"too short", WithCurve(std::vector<uint32_t>(3 * 255, 4))},
        {"count past the end", EntryCount(Build({[&] {
                                               TPage Page = Good;
                                               Page.Tags.push_back({301, 3, std::vector<uint32_t>(768, 1)});
                                               return Page;
                                           }()}),
                                          301, 0x7FFFFFFF)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto D = Decode(Case.Data);
        EXPECT_FALSE(D->Aborting);
        EXPECT_EQ(RgbOf(*D->Bitmap), Reference);
    }
}

TEST(TiffMalformed, TruncatedFilesAbortAtEveryCut)
{
    const Bytes S = GreySamples(40, 30);
    const Bytes Full = Build({GreyPage(40, 30, 8, {Deflate(S)})}).Data;
    const Bytes Plain = Build({GreyPage(40, 30, 1, {S})}).Data;
    // The IFD follows the data, so every cut takes part of it.
    for (const Bytes* File : {&Full, &Plain}) {
        // Cuts inside the header, right behind it, in the data and in the directory. The nine
        // entries have inline values, so the directory is the last 114 bytes of the file; taking
        // off 100 leaves 14, the entry count and the first entry.
        for (size_t Cut : {size_t(3), size_t(8), size_t(9), size_t(30), File->size() / 2, File->size() - 100}) {
            SCOPED_TRACE(Cut);
            auto D = Decode(Bytes(File->begin(), File->begin() + long(Cut)));
            EXPECT_TRUE(D->Aborting);
        }
    }
}

// Memory that zlib cannot have while a deflate strip is inflated, whole or
// (a strip of a huge picture) a row at a time, is the program's failure,
// not damage of the strip.
TEST(TiffMalformed, MemoryZlibCannotHaveIsTheProgramsFailure)
{
    // The second page has 4096 * 4200 samples, about 17.2 million bytes, large enough for the
    // row-by-row path. All samples are equal, so the file itself remains small.
    const struct {
        const char* Name;
        uint32_t W, H;
    } Cases[] = {
        {"a strip inflated whole", 40, 30},
        {"a strip inflated a row at a time", 4096, 4200},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Bytes File = Build({GreyPage(C.W, C.H, 8, {Deflate(Bytes(size_t(C.W) * C.H, 90))})}).Data;
        // Reads the file once without the limit. That shows the file is good, so a failure in the
        // second read can come only from the missing memory.
        ASSERT_FALSE(Decode(File)->Aborting);
        std::exception_ptr Raised;
        try {
            // The limit begins after the file has been built, since Deflate needs zlib as well. It
            // is a local of the try block, so it is destroyed before the handler runs. Raised
            // stays null if Decode returns normally.
            TZAllocationLimit NoMemory(0);
            Decode(File);
        } catch (...) {
            Raised = std::current_exception();
        }
        EXPECT_TRUE(IsProgramFailure(Raised));
    }
}

TEST(TiffMalformed, ATruncatedDeflateStripKeepsTheRowsItHolds)
{
    const Bytes S = GreySamples(64, 64);
    Bytes Z = Deflate(S);
    // Two thirds of the stream remain, so the inflated data end somewhere within the page. The
    // abort flag is expected together with a bitmap of full height.
    Z.resize(Z.size() * 2 / 3);
    auto D = Decode(Build({GreyPage(64, 64, 8, {Z})}).Data, 0, true);
    ASSERT_TRUE(D->Aborting);
    ASSERT_EQ(D->Bitmap->GetHeight(), 64);
    const Bytes Got = GreyRows(*D);
    // Only the first four rows, 256 samples, are compared, as the exact row where the data run out
    // depends on the compressed stream. The last sample would be 217 in the whole picture; 0 shows
    // that it was never filled.
    EXPECT_TRUE(std::equal(S.begin(), S.begin() + 64 * 4, Got.begin()));
    EXPECT_EQ(Got[63 * 64 + 63], 0);
}

}  // namespace

namespace {

using namespace tifftest;

// JPEG as written before the technical note: the interchange-format block
// holds a whole JPEG file.
TEST(TiffOldJpeg, AnInterchangeFormatBlockIsDecodedWhole)
{
    REQUIRE_PEER_TOOL("convert");
    ScratchDir Dir;
    WritePattern(Dir / "p.ppm", 24, 16, 3);
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "p.ppm" + "' -quality 95 '" + Dir / "p.jpg" + "'"));
    const Bytes Jpeg = peer::ReadFileBytes(Dir / "p.jpg");
    // The block's offset, 8, is already its final place, as the JPEG data are inserted right
    // behind the header below. Strips is empty, so Build writes no strip tables and the block is
    // the only source of the picture.
    TPage Page{{{256, 4, {24}}, {257, 4, {16}}, {258, 3, {8, 8, 8}}, {259, 3, {6}}, {262, 3, {6}}, {277, 3, {3}},
                {513, 4, {8}}, {514, 4, {uint32_t(Jpeg.size())}}},
               {}};
    // The JPEG file right behind the header, the IFD after it.
    TFile F = Build({Page});
    Bytes Data(F.Data.begin(), F.Data.begin() + 8);
    Data.insert(Data.end(), Jpeg.begin(), Jpeg.end());
    // An even length here makes Shift even, which keeps the directory at an even offset. A JPEG of
    // 1001 bytes gives 1009, padded to 1010, and a Shift of 1002.
    if (Data.size() % 2)
        Data.push_back(0);
    const uint32_t Shift = uint32_t(Data.size() - 8);
    Bytes Rest(F.Data.begin() + 8, F.Data.end());
    Data.insert(Data.end(), Rest.begin(), Rest.end());
    auto Put32 = [&](size_t At, uint32_t V) {
        for (int b = 0; b < 4; ++b)
            Data[At + size_t(b)] = uint8_t(V >> (8 * b));
    };
    Put32(4, F.IfdOffset[0] + Shift);
    // Out-of-line values (BitsPerSample) moved with the IFD.
    const size_t Ifd = F.IfdOffset[0] + Shift;
    const size_t N = size_t(Data[Ifd] | Data[Ifd + 1] << 8);
    // BitsPerSample is the one value of this page that lies out of line: three SHORTs take six
    // bytes. Its offset must move by Shift; the inline values must not be touched.
    for (size_t i = 0; i < N; ++i) {
        const size_t E = Ifd + 2 + 12 * i;
        if ((Data[E] | Data[E + 1] << 8) == 258)
            Put32(E + 8, uint32_t(Data[E + 8] | Data[E + 9] << 8 | Data[E + 10] << 16) + Shift);
    }
    auto D = Decode(Data);
    ASSERT_FALSE(D->Aborting);
    ASSERT_EQ(D->Bitmap->GetWidth(), 24);
    // The two sides come from separate decodes, which may round differently, so a difference of 2
    // per sample is allowed.
    EXPECT_LE(MaxDifference(RgbOf(*D->Bitmap), PeerSamples(Dir / "p.jpg", "rgb")), 2);
}

// Where the start-of-scan segment of a JPEG file begins.
size_t StartOfScan(const Bytes& Jpeg)
{
    // Starts behind the two-byte start-of-image marker and steps from segment to segment. The
    // big-endian length counts itself but not the marker, hence the extra 2: a segment at 2 with
    // length 16 is followed by one at 20. If no scan is found, the result is where the walk
    // stopped, so callers check it.
    size_t i = 2;
    while (i + 4 <= Jpeg.size() && Jpeg[i] == 0xFF && Jpeg[i + 1] != 0xDA)
        i += 2 + size_t(Jpeg[i + 2] << 8 | Jpeg[i + 3]);
    return i;
}

// Several strips: the interchange-format block holds the tables and the
// frame, the first strip opens with the start-of-scan segment, and every
// later strip holds only its scan data, decoded behind the block and that
// segment. Two halves coded by cjpeg with the same tables make the strips.
TEST(TiffOldJpeg, EveryStripOfAPageIsDecoded)
{
    REQUIRE_PEER_TOOL("cjpeg", "convert");
    ScratchDir Dir;
    Bytes Halves[2];
    for (int h = 0; h < 2; ++h) {
        const std::string Name = Dir / ("half" + std::to_string(h));
        WritePattern(Name + ".ppm", 24, 16, 3, 100 * h);
        ASSERT_TRUE(peer::RunQuiet("cjpeg -quality 90 -outfile '" + Name + ".jpg' '" + Name + ".ppm'"));
        Halves[h] = peer::ReadFileBytes(Name + ".jpg");
    }
    const size_t Sos = StartOfScan(Halves[0]);
    ASSERT_LT(Sos + 4, Halves[0].size());
    // Marker plus segment length; with three components the length field says 12, so the segment
    // takes 14 bytes.
    const size_t SosLength = 2 + size_t(Halves[0][Sos + 2] << 8 | Halves[0][Sos + 3]);
    // The same header and scan header in both halves.
    ASSERT_EQ(StartOfScan(Halves[1]), Sos);
    // The second half loses its own header below and is decoded with the tables of the first. That
    // works only if both files agree byte for byte up to the end of the scan header.
    ASSERT_TRUE(std::equal(Halves[0].begin(), Halves[0].begin() + long(Sos + SosLength), Halves[1].begin()));
    const Bytes Header(Halves[0].begin(), Halves[0].begin() + long(Sos));
    const Bytes First(Halves[0].begin() + long(Sos), Halves[0].end());
    const Bytes Second(Halves[1].begin() + long(Sos + SosLength), Halves[1].end());

    TPage Page{{{256, 4, {24}}, {257, 4, {32}}, {258, 3, {8, 8, 8}}, {259, 3, {6}}, {262, 3, {6}}, {277, 3, {3}},
                {278, 4, {16}}, {512, 3, {1}}, {513, 4, {0}}, {514, 4, {uint32_t(Header.size())}}},
               {First, Second}};
    TFile F = Build({Page});
    // The block goes behind everything else; its entry points at it.
    Bytes Data = F.Data;
    // Placed at the end, the block moves nothing else, so only the entry of tag 513 has to change
    // from its 0. Its length was known before and is already in tag 514.
    const uint32_t At = uint32_t(Data.size());
    Data.insert(Data.end(), Header.begin(), Header.end());
    const size_t Ifd = F.IfdOffset[0];
    for (size_t i = 0; i < size_t(Data[Ifd] | Data[Ifd + 1] << 8); ++i) {
        const size_t E = Ifd + 2 + 12 * i;
        if ((Data[E] | Data[E + 1] << 8) == 513)
            for (int b = 0; b < 4; ++b)
                Data[E + 8 + size_t(b)] = uint8_t(At >> (8 * b));
    }
    auto D = Decode(Data);
    ASSERT_FALSE(D->Aborting);
    ASSERT_EQ(D->Bitmap->GetHeight(), 32);
    // The strips lie one above the other, so the expected samples are the rows of the first half
    // followed by those of the second.
    Bytes Expected = PeerSamples(Dir / "half0.jpg", "rgb");
    const Bytes Bottom = PeerSamples(Dir / "half1.jpg", "rgb");
    Expected.insert(Expected.end(), Bottom.begin(), Bottom.end());
    EXPECT_LE(MaxDifference(RgbOf(*D->Bitmap), Expected), 2);
}

}  // namespace

#include "codecs/lzw/tiflzw.h"

namespace {

using namespace tifftest;

// Encodes in two steps: the first call passes the samples, the second, with a null pointer and
// length 0, ends the stream. State starts as null and must be the same variable in both calls. The
// result is copied out before the stream goes out of scope.
Bytes Lzw(const Bytes& In)
{
    TMemoryStream Out;
    void* State = nullptr;
    Bytes Copy = In;
    TiffLzwEncode(Copy.data(), int32_t(Copy.size()), &Out, State);
    TiffLzwEncode(nullptr, 0, &Out, State);
    const uint8_t* P = static_cast<const uint8_t*>(Out.Memory());
    return Bytes(P, P + Out.GetSize());
}

TEST(TiffLzwStrips, ATruncatedStripKeepsItsRowsAndTheRestIsZero)
{
    const Bytes S = GreySamples(64, 64);
    const Bytes Whole = Lzw(S);
    // The uncut strip is decoded first, so a failure with the cut one cannot be blamed on the
    // encoder.
    auto Good = Decode(Build({GreyPage(64, 64, 5, {Whole})}).Data, 0, true);
    ASSERT_FALSE(Good->Aborting);
    EXPECT_EQ(GreyRows(*Good), S);

    Bytes Cut = Whole;
    Cut.resize(Cut.size() / 3);
    auto D = Decode(Build({GreyPage(64, 64, 5, {Cut})}).Data, 0, true);
    EXPECT_TRUE(D->Aborting);
    const Bytes Got = GreyRows(*D);
    ASSERT_EQ(Got.size(), S.size());
    EXPECT_TRUE(std::equal(S.begin(), S.begin() + 64 * 2, Got.begin()));
    // With a third of the stream left, the last three rows cannot have been reached and must be
    // zero, not leftover memory. The rows in between are not checked, as the place where the data
    // end is not fixed by the test.
    EXPECT_EQ(Bytes(Got.end() - 64 * 3, Got.end()), Bytes(64 * 3, 0));
}

// Four 8-bit samples with associated alpha: the colours are divided by it.
TEST(TiffSamples, AssociatedAlphaIsUndoneAndUnassociatedKept)
{
    const Bytes Pixels = {100, 50, 20, 128, 200, 100, 40, 255};
    for (uint32_t Extra : {1u, 2u}) {
        SCOPED_TRACE(Extra);
        TPage Page{{{256, 4, {2}}, {257, 4, {1}}, {258, 3, {8, 8, 8, 8}}, {262, 3, {2}}, {277, 3, {4}},
                    {338, 3, {Extra}}},
                   {Pixels}};
        auto D = Decode(Build({Page}).Data);
        ASSERT_FALSE(D->Aborting);
        ASSERT_TRUE(D->Mask);
        EXPECT_EQ(D->Mask->GetScanline(0)[0], 128);
        const TRGB First = D->Bitmap->GetPixelAsRGB(0, 0);
        // Extra 1 marks associated alpha: 100 * 255 / 128 is 199.2, giving 199, and 20 * 255 / 128
        // is 39.8, giving 39, so the result is cut off and not rounded. The second pixel has alpha
        // 255 and keeps its colours in both rounds.
        EXPECT_EQ(First.r, Extra == 1 ? 199 : 100);
        EXPECT_EQ(First.b, Extra == 1 ? 39 : 20);
        EXPECT_EQ(D->Bitmap->GetPixelAsRGB(1, 0).g, 100);
    }
}

// Uncompressed YCbCr: full chroma and chroma shared by two pixels.
TEST(TiffSamples, YCbCrRowsBecomeRgb)
{
    // Neutral chroma: every pixel is grey at its Y.
    const Bytes Full = {10, 128, 128, 90, 128, 128, 200, 128, 128, 250, 128, 128};
    // Two Y samples are followed by the one Cb and Cr they share, so two pixels take four bytes
    // instead of six and the row eight instead of twelve.
    const Bytes Shared = {10, 90, 128, 128, 200, 250, 128, 128};
    for (const auto& [Sampling, Data] : {std::pair{1u, Full}, std::pair{2u, Shared}}) {
        SCOPED_TRACE(Sampling);
        TPage Page{{{256, 4, {4}}, {257, 4, {1}}, {258, 3, {8, 8, 8}}, {262, 3, {6}}, {277, 3, {3}},
                    {530, 3, {Sampling, 1}}},
                   {Data}};
        auto D = Decode(Build({Page}).Data);
        ASSERT_FALSE(D->Aborting);
        const uint8_t Expected[] = {10, 90, 200, 250};
        for (int32_t x = 0; x < 4; ++x) {
            const TRGB C = D->Bitmap->GetPixelAsRGB(x, 0);
            EXPECT_NEAR(C.r, Expected[x], 1);
            EXPECT_NEAR(C.g, Expected[x], 1);
            EXPECT_NEAR(C.b, Expected[x], 1);
        }
    }
}

}  // namespace

#include <random>

namespace {

using namespace tifftest;

// Files of every compression and layout, damaged at random places with a
// fixed seed: the reader may decode garbage or abort, never more.
TEST(TiffMalformed, RandomDamageNeverHarms)
{
    const Bytes S = GreySamples(24, 16);
    Bytes Rgb;
    for (uint8_t V : S)
        Rgb.insert(Rgb.end(), {V, uint8_t(V * 3), uint8_t(V ^ 0x5A)});
    TPage RgbPage{{{256, 4, {24}}, {257, 4, {16}}, {258, 3, {8, 8, 8}}, {259, 3, {5}}, {262, 3, {2}},
                   {277, 3, {3}}, {317, 3, {2}}},
                  {Lzw(Rgb)}};
    // The page is 24 wide and the tiles are 16, so two tiles are needed and the second reaches 8
    // columns past the right edge.
    TPage Tiled{{{256, 4, {24}}, {257, 4, {16}}, {258, 3, {8}}, {259, 3, {8}}, {262, 3, {1}}, {322, 3, {16}},
                 {323, 3, {16}}},
                {Deflate(Bytes(256, 7)), Deflate(Bytes(256, 9))}};
    // The byte 0x81 repeats the 3 after it 128 times; 0x7F announces 128 literal bytes, of which
    // three follow. The strip is thus short of the page's 384 samples even before any damage.
    TPage Palette = GreyPage(24, 16, 32773, {{0x81, 3, 0x7F, 1, 2, 3}});
    Palette.Tags.push_back({262, 3, {3}});
    Palette.Tags.push_back({320, 3, std::vector<uint32_t>(768, 0x1234)});
    const std::vector<Bytes> Files = {
        Build({GreyPage(24, 16, 1, {S})}).Data,
        Build({GreyPage(24, 16, 8, {Deflate(S)}, 16)}).Data,
        Build({GreyPage(24, 16, 5, {Lzw(S)})}).Data,
        Build({RgbPage}).Data,
        Build({Tiled}).Data,
        Build({Palette, GreyPage(24, 16, 1, {S})}).Data,
        Build({TPage{{{256, 4, {64}}, {257, 4, {8}}, {259, 3, {4}}}, {Bytes(20, 0x80)}}}).Data,
    };
    // The generator gives the same sequence for the same seed everywhere. Every draw depends on
    // those before it, so adding a file, a round or a draw changes all the damage that comes
    // after.
    std::mt19937 Random(20261212);
    for (size_t f = 0; f < Files.size(); ++f) {
        for (int Round = 0; Round < 300; ++Round) {
            // A fresh copy for each round, so damage does not add up from one round to the next.
            Bytes Data = Files[f];
            const int Hits = 1 + int(Random() % 4);
            for (int h = 0; h < Hits; ++h) {
                const size_t At = Random() % Data.size();
                // About a third of the hits write 0xFF, which turns up large counts, sizes and
                // offsets more often than random bytes alone would.
                Data[At] = Random() % 3 == 0 ? uint8_t(0xFF) : uint8_t(Random());
            }
            // One round in five also cuts the file, to between 0 and one byte less than its
            // length, so an empty file can occur too.
            if (Random() % 5 == 0)
                Data.resize(Random() % Data.size());
            SCOPED_TRACE(std::to_string(f) + "/" + std::to_string(Round));
            // Neither the bitmap nor the flag is looked at, since both outcomes are allowed. Only
            // the file with the palette has a second page; in the others, page 1 also tries a page
            // the good file does not have.
            auto D = Decode(Data, int32_t(Random() % 2), Random() % 2 == 0);
            TMemoryStream Stream;
            if (!Data.empty())
                Stream.Write(Data.data(), int64_t(Data.size()));
            Stream.SetPosition(0);
            TiffPageCount(&Stream);
            TiffIsFormat(&Stream);
            TiffIsCameraRaw(&Stream);
        }
    }
}

}  // namespace

namespace {

using namespace tifftest;

// PackBits data of Rows rows of Width bytes, each row one literal run.
Bytes PackLiterals(const Bytes& Samples, size_t Width)
{
    // A PackBits literal run opens with its length less one, so 16 samples are preceded by 15.
    // Width must be from 1 to 128, and Samples must hold whole rows, or the last copy would run
    // past the end.
    Bytes Out;
    for (size_t At = 0; At < Samples.size(); At += Width) {
        Out.push_back(uint8_t(Width - 1));
        Out.insert(Out.end(), Samples.begin() + long(At), Samples.begin() + long(At + Width));
    }
    return Out;
}

// The file with the strip offsets of its first page replaced.
Bytes WithStripOffsets(const TFile& F, const std::vector<uint32_t>& Offsets)
{
    Bytes D = F.Data;
    auto Put32 = [&](size_t At, uint32_t V) {
        for (int b = 0; b < 4; ++b)
            D[At + size_t(b)] = uint8_t(V >> (8 * b));
    };
    const size_t Ifd = F.IfdOffset[0];
    for (size_t i = 0; i < size_t(D[Ifd] | D[Ifd + 1] << 8); ++i) {
        const size_t E = Ifd + 2 + 12 * i;
        if ((D[E] | D[E + 1] << 8) != 273)
            continue;
        // One LONG lies in the entry, two or more out of line, so the number of offsets decides
        // where to write. It must equal the page's number of strips. Three bytes of the table's
        // offset are read, enough for files below 16 MiB.
        const size_t Values = Offsets.size() == 1 ? E + 8 : size_t(D[E + 8] | D[E + 9] << 8 | D[E + 10] << 16);
        for (size_t k = 0; k < Offsets.size(); ++k)
            Put32(Values + 4 * k, Offsets[k]);
    }
    return D;
}

// Strips whose data cannot be had: the abort flag, and the rows that came
// before kept. A page of which no row could be decoded is no picture at
// all: the bitmap is left empty (no page for it in a PDF).
TEST(TiffMalformed, StripsWithoutDataKeepTheRowsBeforeAndNoRowIsNoPicture)
{
    const Bytes S = GreySamples(16, 8);
    const Bytes Top(S.begin(), S.begin() + 16 * 4), Bottom(S.begin() + 16 * 4, S.end());
    const struct {
        const char* Name;
        uint32_t Compression;
        Bytes TopData, BottomData;
    } Compressions[] = {
        {"none", 1, Top, Bottom},
        {"LZW", 5, Lzw(Top), Lzw(Bottom)},
        {"Deflate", 8, Deflate(Top), Deflate(Bottom)},
        {"PackBits", 32773, PackLiterals(Top, 16), PackLiterals(Bottom, 16)},
    };
    // Far beyond the end of these small files, yet Past + 64 is still a positive number when read
    // as a signed 32-bit one.
    constexpr uint32_t Past = 0x7FFFFF00;
    for (const auto& C : Compressions) {
        SCOPED_TRACE(C.Name);
        const TFile F = Build({GreyPage(16, 8, C.Compression, {C.TopData, C.BottomData}, 4)});
        // The undamaged file has to decode in full first, so what follows is due to the changed
        // offsets and not to the strip data.
        auto Good = Decode(F.Data, 0, true);
        ASSERT_FALSE(Good->Aborting);
        ASSERT_EQ(GreyRows(*Good), S);

        auto None = Decode(WithStripOffsets(F, {Past, Past + 64}), 0, true);
        EXPECT_TRUE(None->Aborting);
        EXPECT_TRUE(None->Bitmap->IsEmpty());

        // The first strip where Build put it, right behind the header.
        auto Half = Decode(WithStripOffsets(F, {8, Past}), 0, true);
        EXPECT_TRUE(Half->Aborting);
        ASSERT_FALSE(Half->Bitmap->IsEmpty());
        // Only the four rows of the first strip are compared. Nothing is asserted about the
        // content of the rows below them.
        const Bytes Rows = GreyRows(*Half);
        EXPECT_TRUE(std::equal(Top.begin(), Top.end(), Rows.begin()));

        // A strip table too short for the page: the rows it holds, and the
        // flag for the rest.
        auto Short = Decode(Build({GreyPage(16, 8, C.Compression, {C.TopData}, 4)}).Data, 0, true);
        // The page has 8 rows at 4 per strip and so needs two strips, but its tables list one.
        EXPECT_TRUE(Short->Aborting);
        ASSERT_FALSE(Short->Bitmap->IsEmpty());
        const Bytes ShortRows = GreyRows(*Short);
        EXPECT_TRUE(std::equal(Top.begin(), Top.end(), ShortRows.begin()));
    }
}

}  // namespace
