// The TIFF content probes (TIFF, camera raw, HD Photo), the page count, the
// copy of descriptive and EXIF tags into a written file, and the metadata
// blocks the reader hands on: imaging annotations and the colour profile.

#include <gtest/gtest.h>

#include <cstring>

#include "core/convert/pixel_conversion.h"
#include "core/metadata/ieimaging_annot.h"
#include "tests/codecs/tiff/tiff_test_support.h"
#include "tests/core/metadata/icc_test_support.h"

namespace {

using namespace tifftest;

// One directory entry, 12 bytes in the file: two for the tag, two for the type, four for the count
// and four for the value or its offset.
struct TEntry {
    uint16_t Tag, Type;
    uint32_t Count, Value;
};

// A structure of one directory at offset 8 (or at 16 after eight filler
// bytes), behind Prefix junk bytes that the probes must step over.
Bytes Structure(bool Big, uint16_t Version, std::vector<TEntry> Entries, uint8_t Filler = 0, size_t Prefix = 0)
{
    // Start marks where the header begins. The offsets written below count from there, not from
    // the start of the buffer, so they stay the same whatever the prefix.
    Bytes D(Prefix, 0x55);
    const size_t Start = D.size();
    // Appends the low Size bytes of V in the chosen byte order: Put(2, 42) gives 00 2A when Big is
    // set and 2A 00 when it is not.
    auto Put = [&](int Size, uint32_t V) {
        for (int i = 0; i < Size; ++i)
            D.push_back(uint8_t(V >> (8 * (Big ? Size - 1 - i : i))));
    };
    D.push_back(Big ? 'M' : 'I');
    D.push_back(Big ? 'M' : 'I');
    Put(2, Version);
    // The header takes 8 bytes, so the directory follows at 8, or at 16 once the filler has been
    // put between them. A Filler of 0 means no filler at all.
    Put(4, Filler ? 16 : 8);
    if (Filler)
        D.insert(D.end(), 8, Filler);
    Put(2, uint32_t(Entries.size()));
    for (const TEntry& E : Entries) {
        Put(2, E.Tag);
        Put(2, E.Type);
        Put(4, E.Count);
        // A single 16-bit value fills the first half of the four-byte field. Big-endian 64 must be
        // 00 40 00 00; written as one 32-bit number it would be 00 00 00 40 and read back as 0.
        if (E.Type == 3 && E.Count == 1) {
            Put(2, E.Value);
            Put(2, 0);
        } else {
            Put(4, E.Value);
        }
    }
    // A next-directory offset of 0 ends the chain after this one directory.
    Put(4, 0);
    // Two entries end at byte 8 + 2 + 24 + 4 = 38, and zeros then fill the structure up to 64. A
    // longer one is left as it is.
    D.resize(std::max(D.size(), Start + 64), 0);
    return D;
}

// The three answers are compared together, so a case that expects one probe to accept also demands
// that the others give their stated answer.
struct TProbe {
    bool Tiff, Raw, HdPhoto;
    bool operator==(const TProbe&) const = default;
};

// Runs the three probes one after another on one stream without seeking in between. Each must
// therefore leave the position where it found it, or the next would look at the wrong bytes; the
// checks after each call show which one moved it.
TProbe Probe(const Bytes& Data, size_t Position)
{
    TMemoryStream S;
    S.Write(Data.data(), int64_t(Data.size()));
    S.SetPosition(int64_t(Position));
    TProbe Result{TiffIsFormat(&S), false, false};
    EXPECT_EQ(S.GetPosition(), int64_t(Position));
    Result.Raw = TiffIsCameraRaw(&S);
    EXPECT_EQ(S.GetPosition(), int64_t(Position));
    Result.HdPhoto = HdPhotoIsFormat(&S);
    EXPECT_EQ(S.GetPosition(), int64_t(Position));
    return Result;
}

// Refills the caller's stream and returns its address, so a call can be used as an argument. Clear
// comes first, since bytes of a longer earlier file would otherwise remain behind the new ones.
// Data must not refer to the memory of S itself.
TMemoryStream* StreamOf(TMemoryStream& S, const Bytes& Data)
{
    S.Clear();
    S.Write(Data.data(), int64_t(Data.size()));
    S.SetPosition(0);
    return &S;
}

}  // namespace

TEST(TiffProbes, EachProbeKnowsItsStructures)
{
    const std::vector<TEntry> Size = {{256, 3, 1, 64}, {257, 3, 1, 48}};
    // Puts the size entries in front of the extra ones. Every tag passed in is above 257, so the
    // directory stays in the ascending order TIFF asks for.
    auto With = [&](std::vector<TEntry> More, int32_t W = 64, int32_t H = 48) {
        std::vector<TEntry> All = {{256, 3, 1, uint32_t(W)}, {257, 3, 1, uint32_t(H)}};
        All.insert(All.end(), More.begin(), More.end());
        return All;
    };
    // The byte count, 48321, has to stay last: one case below removes it by leaving out the final
    // entry.
    const std::vector<TEntry> HdPhoto = {
        {48129, 1, 4, 0}, {48256, 4, 1, 64}, {48257, 4, 1, 48}, {48320, 4, 1, 8}, {48321, 4, 1, 8}};
    // Expected lists the answers as TIFF, camera raw, HD Photo. Raw files are TIFF files too, so
    // the raw cases expect both of the first two, while HD Photo excludes them.
    const struct {
        const char* Title;
        Bytes Data;
        TProbe Expected;
    } Cases[] = {
        {"little-endian TIFF", Structure(false, 42, Size), {true, false, false}},
        {"big-endian TIFF", Structure(true, 42, Size, 0x11), {true, false, false}},
        {"big-endian with 0xBA at byte 8", Structure(true, 42, Size, 0xBA), {false, false, false}},
        {"no image length", Structure(false, 42, {{256, 3, 1, 64}}), {false, false, false}},
        {"version not checked", Structure(false, 43, Size), {true, false, false}},
        {"DNG", Structure(false, 42, With({{50706, 1, 4, 0x00000401}})), {true, true, false}},
        {"colour filter array", Structure(false, 42, With({{262, 3, 1, 32803}})), {true, true, false}},
        {"linear raw", Structure(true, 42, With({{262, 3, 1, 34892}})), {true, true, false}},
        {"TIFF/EP with a 160 x 120 preview", Structure(false, 42, With({{330, 4, 1, 8}, {37398, 1, 4, 0}}, 160, 120)),
         {true, true, false}},
        {"TIFF/EP with a 200 x 150 preview", Structure(false, 42, With({{330, 4, 1, 8}, {37398, 1, 4, 0}}, 200, 150)),
         {true, false, false}},
        {"HD Photo", Structure(false, 0x01BC, HdPhoto), {false, false, true}},
        {"HD Photo big-endian", Structure(true, 0x01BC, HdPhoto), {false, false, false}},
        {"HD Photo without its byte count", Structure(false, 0x01BC, {HdPhoto.begin(), HdPhoto.end() - 1}),
         {false, false, false}},
        {"eight bytes", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}, {false, false, false}},
        {"not TIFF", Bytes(64, 'x'), {false, false, false}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Title);
        EXPECT_EQ(Probe(C.Data, 0), C.Expected);
        // The same structure further into a stream, its offsets counted
        // from its start.
        Bytes Shifted(13, 0x77);
        // With 13 bytes in front, a header offset of 8 means stream position 21. A probe that took
        // 8 as a position in the stream would land in the 0x77 filler.
        Shifted.insert(Shifted.end(), C.Data.begin(), C.Data.end());
        EXPECT_EQ(Probe(Shifted, 13), C.Expected);
    }
}

TEST(TiffProbes, PageCountOfMultiPageFiles)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    WritePattern(Dir / "a.ppm", 20, 10, 3, 1);
    WritePattern(Dir / "b.pgm", 7, 30, 1, 2);
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "a.ppm" + "' '" + Dir / "b.pgm" + "' '" + Dir / "a.ppm" +
                               "' -compress lzw '" + Dir / "three.tif" + "'"));
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "b.pgm" + "' '" + Dir / "a.ppm" + "' -compress zip '" +
                               Dir / "two.tif" + "'"));
    // Either command will do, and the second runs only if the first fails: G4 codes bilevel pages,
    // which the colour pages here are not. Both put the three pages and the two into one file of
    // five.
    ASSERT_TRUE(peer::RunQuiet("tiffcp -c g4 '" + Dir / "three.tif" + "' '" + Dir / "two.tif" + "' '" +
                               Dir / "five.tif" + "'") ||
                peer::RunQuiet("tiffcp '" + Dir / "three.tif" + "' '" + Dir / "two.tif" + "' '" + Dir / "five.tif" +
                               "'"));
    TMemoryStream S;
    for (const auto& [File, Pages] : {std::pair{"three.tif", 3}, {"two.tif", 2}, {"five.tif", 5}}) {
        SCOPED_TRACE(File);
        const Bytes Data = peer::ReadFileBytes(Dir / File);
        EXPECT_EQ(TiffPageCount(StreamOf(S, Data)), Pages);
        EXPECT_EQ(S.GetPosition(), 0);
        // Behind other bytes, counted from the stream's position.
        Bytes Shifted(21, 0);
        Shifted.insert(Shifted.end(), Data.begin(), Data.end());
        // StreamOf rewinds to 0, so the position is moved to the TIFF header afterwards.
        StreamOf(S, Shifted)->SetPosition(21);
        EXPECT_EQ(TiffPageCount(&S), Pages);
        EXPECT_EQ(S.GetPosition(), 21);
        // Decoding the last page proves that the count is also a usable range of indexes, 0 to
        // Pages - 1.
        auto D = Decode(Data, Pages - 1);
        EXPECT_FALSE(D->Aborting);
        EXPECT_EQ(D->Params->ImageCount(), Pages);
    }
    // Data that is not TIFF, and no data at all, count as 0 pages.
    EXPECT_EQ(TiffPageCount(StreamOf(S, Bytes(100, 'P'))), 0);
    EXPECT_EQ(TiffPageCount(StreamOf(S, Bytes())), 0);
}

TEST(TiffMetadataCopy, TagsLandOnThePageAskedForAndPixelsStay)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp", "tiffinfo");
    ScratchDir Dir;
    WritePattern(Dir / "a.ppm", 33, 21, 3, 4);
    const std::string Two = Dir / "two.tif";
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "a.ppm" + "' '" + Dir / "a.ppm" + "' -compress lzw '" + Two + "'"));
    TIOParamsVals Params(nullptr);
    Params.HasExifData = true;
    Params.ExifMake = "Quire Camera";
    Params.ExifModel = "Q1";
    Params.ExifArtist = "A. Tester";
    Params.SetExifXResolution(240);
    Params.SetExifYResolution(240);
    Params.SetExifExposureTime(0.01);

    // File to file, onto the second page.
    const std::string Copy = Dir / "copy.tif";
    // Null streams make the call work on the two file names; the in-place call further down passes
    // streams and empty names. Page 1 is the second page.
    EXPECT_TRUE(TiffCopyMetadataTags(nullptr, nullptr, Two, Copy, 1, Params));
    int Status = 0;
    // The order of the redirections matters: errors go to the captured output first and only then
    // is the normal output dropped, so Said holds nothing but complaints.
    const std::string Said = peer::RunCapture("tiffinfo -D '" + Copy + "' 2>&1 >/dev/null", &Status);
    EXPECT_EQ(Status, 0);
    // Leaving out the first letter finds both "Error" and "error".
    EXPECT_EQ(Said.find("rror"), std::string::npos) << Said;
    const Bytes Data = peer::ReadFileBytes(Copy);
    auto First = Decode(Data, 0), Second = Decode(Data, 1);
    ASSERT_FALSE(First->Aborting);
    ASSERT_FALSE(Second->Aborting);
    // The page that was not asked for must stay without the tags.
    EXPECT_EQ(First->Params->ExifMake, "");
    EXPECT_EQ(Second->Params->ExifMake, "Quire Camera");
    EXPECT_EQ(Second->Params->ExifModel, "Q1");
    EXPECT_EQ(Second->Params->ExifArtist, "A. Tester");
    EXPECT_EQ(Second->Params->DpiX(), 240);
    EXPECT_TRUE(Second->Params->HasExifData);
    // EXIF stores the exposure time as a ratio of two integers, so it is compared with a margin.
    EXPECT_NEAR(Second->Params->ExifExposureTime(), 0.01, 1e-6);
    for (int32_t Page = 0; Page < 2; ++Page)
        EXPECT_EQ(MaxDifference(PeerSamples(Copy, "rgb", Page), PeerSamples(Two, "rgb", Page)), 0) << Page;

    // In place, in one stream, onto the first page.
    TMemoryStream S;
    StreamOf(S, peer::ReadFileBytes(Two));
    EXPECT_TRUE(TiffCopyMetadataTags(&S, &S, "", "", 0, Params));
    // Taken after the copy, since writing to the stream may move its memory.
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    auto InPlace = Decode(Bytes(P, P + S.GetSize()), 0);
    ASSERT_FALSE(InPlace->Aborting);
    EXPECT_EQ(InPlace->Params->ExifMake, "Quire Camera");
    // Bytes makes a copy of the stream's contents before StreamOf clears that same stream; passing
    // the memory itself would lose the data. Both pages must still be there after the in-place
    // change.
    EXPECT_EQ(TiffPageCount(StreamOf(S, Bytes(P, P + S.GetSize()))), 2);

    // A big-endian file takes none of them.
    ASSERT_TRUE(peer::RunQuiet("tiffcp -B '" + Two + "' '" + Dir / "big.tif" + "'"));
    // The call still returns true and writes the whole picture to big2.tif, so its result does not
    // tell a caller whether any tags were added.
    EXPECT_TRUE(TiffCopyMetadataTags(nullptr, nullptr, Dir / "big.tif", Dir / "big2.tif", 0, Params));
    auto Big = Decode(peer::ReadFileBytes(Dir / "big2.tif"), 0);
    ASSERT_FALSE(Big->Aborting);
    EXPECT_EQ(Big->Params->ExifMake, "");
    EXPECT_EQ(MaxDifference(PeerSamples(Dir / "big2.tif", "rgb"), PeerSamples(Two, "rgb")), 0);
}

TEST(TiffAnnotations, MarksTravelThroughTheWriterAndTheReader)
{
    REQUIRE_PEER_TOOL("tiffdump");
    TIEBitmap Page(24, 16, ie24RGB);
    Page.Fill(0x336699);
    TIOParamsVals Params(nullptr);
    // Stroke is read again after Note has been added, so the test relies on AddObject leaving
    // earlier objects where they are.
    TIEImagingObject& Stroke = Params.ImagingAnnotations()->AddObject();
    Stroke.Attributes[0] = 4;
    // A byte well into the attribute block, so that a block cut short on the way shows up in the
    // comparison below.
    Stroke.Attributes[100] = 0x5A;
    Stroke.PointCount = 3;
    // Each point takes 8 bytes, so three need 24. The size here, the loop and the later memcmp
    // must change together with PointCount.
    Stroke.Points = static_cast<uint8_t*>(std::malloc(24));
    for (int i = 0; i < 24; ++i)
        Stroke.Points[i] = uint8_t(i * 9);
    TIEImagingObject& Note = Params.ImagingAnnotations()->AddObject();
    Note.Attributes[0] = 8;
    // Seven letters and the closing zero.
    Note.Text = static_cast<char*>(std::malloc(8));
    std::strcpy(Note.Text, "checked");

    TMemoryStream S;
    bool Abort = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Abort;
    TiffEncodeStream(&S, false, &Page, Params, Progress);
    ASSERT_FALSE(Abort);
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    const Bytes Data(P, P + S.GetSize());

    auto D = Decode(Data, 0);
    ASSERT_FALSE(D->Aborting);
    ASSERT_TRUE(D->Params->ImagingAnnot);
    TIEImagingAnnot& Read = *D->Params->ImagingAnnot;
    // Marks that come from the file do not count as a change made by the user.
    EXPECT_FALSE(Read.UserChanged);
    ASSERT_EQ(Read.Count(), 2);
    EXPECT_EQ(Read.GetObject(0).Attributes, Stroke.Attributes);
    ASSERT_EQ(Read.GetObject(0).PointCount, 3);
    EXPECT_EQ(std::memcmp(Read.GetObject(0).Points, Stroke.Points, 24), 0);
    EXPECT_STREQ(Read.GetObject(1).Text, "checked");

    // Reading a page without annotations with the same parameters leaves
    // none of the earlier page's.
    TIEBitmap Plain(4, 4, ie24RGB);
    TIOParamsVals PlainParams(nullptr);
    TMemoryStream Other;
    TiffEncodeStream(&Other, false, &Plain, PlainParams, Progress);
    D->Params->TiffImageIndex = 0;
    int32_t Pages = 0;
    Other.SetPosition(0);
    // Bitmap, parameters and mask are those of the first read, so anything that read left behind
    // would show here.
    TiffDecodeStream(D->Bitmap.get(), &Other, Pages, D->Params.get(), Progress, false, D->Mask, false, false, false);
    ASSERT_FALSE(Abort);
    // The annotation object itself remains; its list is what must be empty.
    EXPECT_EQ(D->Params->ImagingAnnot->Count(), 0);

    ScratchDir Dir;
    peer::WriteFileBytes(Dir / "a.tif", Data);
    const std::string Dump = peer::RunTool("tiffdump '" + Dir / "a.tif" + "'");
    // An independent look at the file: the annotations have to be stored under tag 32932 as bytes,
    // which a round trip through our own code could not prove.
    EXPECT_NE(Dump.find("32932 (0x80a4) BYTE (1)"), std::string::npos) << Dump;
}

TEST(TiffIcc, AProfileAppliedWhileReadingIsReleased)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    WritePattern(Dir / "a.ppm", 16, 8, 3, 6);
    const std::vector<uint8_t> Profile = MakeWideRgbProfile("Wide test RGB", "none");
    peer::WriteFileBytes(Dir / "wide.icc", Profile);
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "a.ppm" + "' -profile '" + Dir / "wide.icc" + "' '" +
                               Dir / "p.tif" + "'"));
    const Bytes Data = peer::ReadFileBytes(Dir / "p.tif");

    // Read without colour management, the profile is handed on with the page but not applied.
    // These pixels are the reference for the managed read.
    auto Plain = Decode(Data);
    ASSERT_FALSE(Plain->Aborting);
    ASSERT_TRUE(Plain->Params->InputIccProfile);
    EXPECT_TRUE(Plain->Params->InputIccProfile->IsValid());
    EXPECT_EQ(Plain->Params->InputIccProfile->Description, "Wide test RGB");
    EXPECT_FALSE(Plain->Params->InputIccProfile->Applied);

    const bool Saved = ColorManagement;
    ColorManagement = true;
    auto Managed = Decode(Data);
    // ColorManagement is global. It is put back before the first assertion that could end the
    // test, so a failure here cannot change how later tests decode.
    ColorManagement = Saved;
    ASSERT_FALSE(Managed->Aborting);
    ASSERT_TRUE(Managed->Params->InputIccProfile);
    // The transform is gone once the page has been read, while Applied stays set as the record
    // that the pixels are already converted.
    EXPECT_FALSE(Managed->Params->InputIccProfile->HasTransform());
    EXPECT_TRUE(Managed->Params->InputIccProfile->Applied);
    // Differing pixels show that the conversion took place and was not merely flagged.
    EXPECT_NE(RgbOf(*Managed->Bitmap), RgbOf(*Plain->Bitmap));

    // The next page read with these parameters starts from its own profile
    // (none here), not from the one applied.
    WritePattern(Dir / "b.ppm", 4, 4, 3);
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "b.ppm" + "' '" + Dir / "q.tif" + "'"));
    const Bytes Next = peer::ReadFileBytes(Dir / "q.tif");
    TMemoryStream S;
    S.Write(Next.data(), int64_t(Next.size()));
    S.SetPosition(0);
    TIEProgressRecord Progress;
    Progress.Aborting = &Managed->Aborting;
    int32_t Pages = 0;
    // Uses the parameters whose profile has just been applied; fresh ones would have nothing to
    // reset and the checks below would prove nothing.
    TiffDecodeStream(Managed->Bitmap.get(), &S, Pages, Managed->Params.get(), Progress, false, Managed->Mask, false,
                     false, false);
    // The profile object is kept but emptied, so code that meets it must ask IsValid and not just
    // whether it exists.
    EXPECT_FALSE(Managed->Params->InputIccProfile->IsValid());
    EXPECT_FALSE(Managed->Params->InputIccProfile->Applied);
}
