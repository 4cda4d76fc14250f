/*
 * Checks TIEICC from raw bytes to converted bitmaps. The first tests read texts out of real and
 * hand-made profiles, then save and copy them. The next ones look at the cached transform and at
 * refused layouts, and compare converted rows with the output of transicc for RGB, Lab and CMYK.
 * The last ones convert whole bitmaps, taking TransformRow's own rows as the expected result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/convert/iecmykprofile.h"
#include "core/metadata/ieicc.h"
#include "tests/core/metadata/icc_test_support.h"

namespace {

// Numbers in a profile are big-endian, highest byte first: 512 is written as 0, 0, 2, 0.
void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V)
{
    B[At] = uint8_t(V >> 24);
    B[At + 1] = uint8_t(V >> 16);
    B[At + 2] = uint8_t(V >> 8);
    B[At + 3] = uint8_t(V);
}

// No final zero is written, so a text ends only where the buffer already holds zeros. The caller
// must leave room, as nothing is grown here.
void PutText(std::vector<uint8_t>& B, size_t At, const std::string& Text)
{
    std::memcpy(B.data() + At, Text.data(), Text.size());
}

// A 512-byte profile whose tag table has Count entries; a "desc" text at 300
// and a "cprt" text at 360, each tag 40 bytes.
std::vector<uint8_t> TagTable(uint32_t Count)
{
    // The zero fill also ends the texts written below. The tag count follows the 128-byte header.
    // In the "desc" tag a length stands at offset 8, 6 for "Hello" and its zero, and the text
    // starts at 12; in the "text" tag the text starts at 8 without a length.
    std::vector<uint8_t> B(512, 0);
    Put32(B, 0, 512);
    Put32(B, 128, Count);
    PutText(B, 300, "desc");
    Put32(B, 308, 6);
    PutText(B, 312, "Hello");
    PutText(B, 360, "text");
    PutText(B, 368, "(c) us");
    return B;
}

// Entries of 12 bytes start at 132, after the tag count: signature, offset, size. Entry 1
// therefore has its signature at 144, its offset at 148 and its size at 152. Signature must have
// four characters to fill its field exactly.
void SetTag(std::vector<uint8_t>& B, int Index, const char* Signature, uint32_t Offset, uint32_t Size)
{
    PutText(B, 132 + 12 * Index, Signature);
    Put32(B, 136 + 12 * Index, Offset);
    Put32(B, 140 + 12 * Index, Size);
}

std::vector<uint8_t> BytesOf(TMemoryStream& S)
{
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    return std::vector<uint8_t>(P, P + S.GetSize());
}

}  // namespace

// ------------------------------------------------------------ bytes and texts

TEST(TIEICC, ReadsDescriptionAndCopyrightOfARealProfile)
{
    const std::vector<uint8_t> Bytes = MakeWideRgbProfile("Wide gamut test", "No rights kept");
    TIEICC Icc;
    Icc.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    EXPECT_TRUE(Icc.IsValid());
    EXPECT_EQ(Icc.Description, "Wide gamut test");
    EXPECT_EQ(Icc.Copyright, "No rights kept");
    EXPECT_EQ(Icc.RawLength(), int32_t(Bytes.size()));
    // Clear drops the raw bytes along with the opened profile.
    Icc.Clear();
    EXPECT_FALSE(Icc.IsValid());
    EXPECT_EQ(Icc.RawLength(), 0);
}

TEST(TIEICC, MalformedTagTablesEndTheReadingKeepingWhatWasFound)
{
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
        const char* Description;
        const char* Copyright;
    };
    std::vector<Case> Cases;
    {
        auto B = TagTable(2);
        SetTag(B, 0, "desc", 300, 40);
        SetTag(B, 1, "cprt", 360, 40);
        Cases.push_back({"both texts", B, "Hello", "(c) us"});
    }
    {
        auto B = TagTable(2);
        SetTag(B, 0, "desc", 300, 40);
        // 9000 lies beyond the 512 bytes. The description found before it must survive.
        SetTag(B, 1, "cprt", 9000, 40);
        Cases.push_back({"second offset past the end", B, "Hello", ""});
    }
    {
        auto B = TagTable(2);
        SetTag(B, 0, "desc", 0x80000000u, 40);
        SetTag(B, 1, "cprt", 360, 40);
        Cases.push_back({"negative offset stops at once", B, "", ""});
    }
    {
        // The first entry is good, so the empty description shows that the count alone makes the
        // table refused.
        auto B = TagTable(1001);
        SetTag(B, 0, "desc", 300, 40);
        Cases.push_back({"too many tags", B, "", ""});
    }
    {
        auto B = TagTable(2);
        B.resize(1200);
        // The size in the header is kept in step with the longer buffer.
        Put32(B, 0, 1200);
        SetTag(B, 0, "desc", 300, 1000);
        SetTag(B, 1, "cprt", 360, 40);
        Cases.push_back({"tag too large for a text", B, "", "(c) us"});
    }
    {
        auto B = TagTable(1);
        SetTag(B, 0, "cprt", 500, 10);  // the text runs to the end without a zero
        // Bytes 500 to 511 are the last of the buffer, so no zero follows that could end the text.
        std::memset(B.data() + 500, 'x', 12);
        Cases.push_back({"text without its zero", B, "", ""});
    }
    for (const Case& C : Cases) {
        TIEICC Icc;
        Icc.LoadFromBuffer(C.Bytes.data(), int32_t(C.Bytes.size()));
        EXPECT_EQ(Icc.Description, C.Description) << C.What;
        EXPECT_EQ(Icc.Copyright, C.Copyright) << C.What;
        EXPECT_FALSE(Icc.IsValid()) << C.What;  // not a profile lcms2 accepts
        // The raw bytes are kept even when no profile could be opened from them.
        EXPECT_EQ(Icc.RawLength(), int32_t(C.Bytes.size())) << C.What;
    }
}

TEST(TIEICC, AProfileOfOnlyAHeaderHasNoTexts)
{
    auto B = TagTable(1);
    SetTag(B, 0, "desc", 300, 40);
    // The cut comes after SetTag, which writes at 132 and beyond. It takes away the tag count as
    // well, so a reader must check the length before looking for it at 128.
    B.resize(128);
    TIEICC Icc;
    Icc.LoadFromBuffer(B.data(), 128);
    EXPECT_EQ(Icc.Description, "");
}

TEST(TIEICC, SavesItsRawBytesWithOrWithoutTheLength)
{
    const std::vector<uint8_t> Bytes = MakeWideRgbProfile("d", "c");
    TIEICC Icc;
    Icc.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    TMemoryStream WithLength, RawOnly;
    // The second argument leaves out the length: false writes four bytes of it before the profile,
    // true writes the profile alone.
    Icc.SaveToStream(&WithLength, false);
    Icc.SaveToStream(&RawOnly, true);
    const std::vector<uint8_t> Saved = BytesOf(WithLength);
    ASSERT_EQ(Saved.size(), Bytes.size() + 4);
    // This length is little-endian, unlike the numbers inside the profile. The cast keeps the top
    // byte from being shifted into the sign bit of an int.
    const uint32_t Length = Saved[0] | (Saved[1] << 8) | (Saved[2] << 16) | (uint32_t(Saved[3]) << 24);
    EXPECT_EQ(Length, Bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(Saved.begin() + 4, Saved.end()), Bytes);
    EXPECT_EQ(BytesOf(RawOnly), Bytes);

    TIEICC Srgb;
    Srgb.LoadSystemSRGB();
    EXPECT_TRUE(Srgb.IsValid());
    TMemoryStream Empty;
    Srgb.SaveToStream(&Empty, false);
    // The system sRGB profile has no raw bytes to save, so only a length of zero is written.
    EXPECT_EQ(BytesOf(Empty), std::vector<uint8_t>(4, 0));
}

TEST(TIEICC, AssignCopiesTheProfileAndTheSystemSRGB)
{
    const std::vector<uint8_t> Bytes = MakeWideRgbProfile("copied", "c");
    TIEICC Source, Copy, Srgb, SrgbCopy;
    Source.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    Copy.Assign(&Source);
    // Copy must stay valid without its source, so it cannot lean on the source's profile.
    Source.Clear();
    EXPECT_TRUE(Copy.IsValid());
    EXPECT_EQ(Copy.Description, "copied");
    Srgb.LoadSystemSRGB();
    // The system sRGB profile carries no raw bytes, so Assign cannot rebuild it from those as it
    // could a loaded one.
    SrgbCopy.Assign(&Srgb);
    EXPECT_TRUE(SrgbCopy.IsValid());  // an output profile stays usable when parameters are copied
    Copy.Assign(&Copy);
    EXPECT_TRUE(Copy.IsValid());
}

// ------------------------------------------------------------ transforms

TEST(TIEICC, CachesOneTransformPerLayoutsIntentAndFlags)
{
    const std::vector<uint8_t> Bytes = MakeWideRgbProfile("d", "c");
    TIEICC Wide, Srgb;
    Wide.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    Srgb.LoadSystemSRGB();
    uint8_t In[3] = {10, 20, 30}, Out[3];
    ASSERT_TRUE(Wide.TransformRow(&Srgb, iccBGR, iccBGR, 0, 0, In, Out, 1));
    // The same layouts, intent and flags again: the transform must be reused, so Applied stays
    // false below.
    ASSERT_TRUE(Wide.TransformRow(&Srgb, iccBGR, iccBGR, 0, 0, In, Out, 1));
    EXPECT_TRUE(Wide.HasTransform());
    EXPECT_FALSE(Wide.Applied);
    // Only the input layout differs, which is enough to need a new transform in place of the
    // cached one.
    ASSERT_TRUE(Wide.TransformRow(&Srgb, iccRGB, iccBGR, 0, 0, In, Out, 1));
    EXPECT_TRUE(Wide.Applied);  // the first transform was released
    Wide.FreeTransform();
    EXPECT_FALSE(Wide.HasTransform());
    Wide.Clear();
    EXPECT_FALSE(Wide.Applied);
}

TEST(TIEICC, RefusesLayoutsThatDoNotSuitTheProfiles)
{
    const std::vector<uint8_t> Bytes = MakeWideRgbProfile("d", "c");
    TIEICC Wide, Srgb, Closed;
    Wide.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    Srgb.LoadSystemSRGB();
    // Eight bytes are more than one pixel takes in the layouts tried here, so no call can run past
    // the arrays.
    uint8_t In[8] = {}, Out[8] = {};
    // Four-channel input does not suit the RGB profile, nor does grey output suit sRGB in the next
    // call.
    EXPECT_FALSE(Wide.TransformRow(&Srgb, iccInvertedCMYK, iccBGR, 0, 0, In, Out, 1));
    EXPECT_FALSE(Wide.TransformRow(&Srgb, iccBGR, iccGray, 0, 0, In, Out, 1));
    EXPECT_FALSE(Wide.TransformRow(&Srgb, 9, iccBGR, 0, 0, In, Out, 1));
    // Closed never had a profile loaded. It must be refused as destination and as source, and a
    // null destination likewise.
    EXPECT_FALSE(Wide.TransformRow(&Closed, iccBGR, iccBGR, 0, 0, In, Out, 1));
    EXPECT_FALSE(Closed.TransformRow(&Srgb, iccBGR, iccBGR, 0, 0, In, Out, 1));
    EXPECT_FALSE(Wide.TransformRow(nullptr, iccBGR, iccBGR, 0, 0, In, Out, 1));
}

// GoogleTest runs SetUp before each test of this fixture and leaves out the test body if a skip or
// fatal failure is raised there, so the tests need no check for transicc of their own.
class TransiccPeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("transicc");
    }
};

TEST_F(TransiccPeer, RgbRowsMatchTransicc)
{
    const std::vector<uint8_t> Bytes = MakeWideRgbProfile("d", "c");
    TempFolder Folder;
    const std::string File = Folder.Write("wide.icc", Bytes);
    TIEICC Wide, Srgb;
    Wide.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    Srgb.LoadSystemSRGB();

    // Red, green, blue of each colour.
    const std::vector<std::vector<uint8_t>> Colours = {{255, 0, 0}, {0, 255, 0},   {0, 0, 255},    {10, 100, 200},
                                                       {0, 0, 0},   {255, 255, 255}, {128, 128, 128}, {250, 5, 90}};
    std::vector<uint8_t> Bgr, Before;
    std::vector<std::vector<double>> Words;
    for (const auto& C : Colours) {
        // Our rows are blue first while transicc reads red first, so each colour is stored in both
        // orders.
        Bgr.insert(Bgr.end(), {C[2], C[1], C[0]});
        Words.push_back({double(C[0]), double(C[1]), double(C[2])});
    }
    Before = Bgr;
    std::vector<uint8_t> Out(Bgr.size());
    // The last argument counts pixels, not bytes: 8 colours here, in rows of 24 bytes.
    ASSERT_TRUE(Wide.TransformRow(&Srgb, iccBGR, iccBGR, 0, 0, Bgr.data(), Out.data(), int32_t(Colours.size())));
    EXPECT_EQ(Bgr, Before);  // the caller's row is only read

    const auto Expected = RunTransicc("-i'" + File + "' -o*sRGB", Words);
    // RunTransicc discards error output and empty lines, so a failed run shows up here as a wrong
    // count, before Expected is indexed.
    ASSERT_EQ(Expected.size(), Colours.size());
    // transicc gives 16-bit words, whose high byte is the 8-bit level: 65535 >> 8 is 255. Index 3
    // * i + 2 - c turns red, green, blue into our order, so red (c = 0) is compared with byte 2 of
    // the pixel.
    for (size_t i = 0; i < Colours.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Out[3 * i + 2 - c], Expected[i][c] >> 8) << "colour " << i << " channel " << c;
}

TEST_F(TransiccPeer, LabRowsMatchTransicc)
{
    // A null white point makes lcms2 use D50. The handle is needed only until its bytes are saved;
    // TIEICC then opens the profile from those.
    cmsHPROFILE Lab = cmsCreateLab4Profile(nullptr);
    const std::vector<uint8_t> LabBytes = ProfileBytes(Lab);
    cmsCloseProfile(Lab);
    TIEICC LabIcc, Srgb;
    LabIcc.LoadFromBuffer(LabBytes.data(), int32_t(LabBytes.size()));
    Srgb.LoadSystemSRGB();
    ASSERT_TRUE(LabIcc.IsValid());

    // sRGB to Lab: white is L 100 (255), a = b = 0.
    const uint8_t Rgb[] = {255, 255, 255, 0, 128, 255};
    uint8_t LabOut[6];
    ASSERT_TRUE(Srgb.TransformRow(&LabIcc, iccRGB, iccLab, 0, 0, Rgb, LabOut, 2));
    const auto ToLab = RunTransicc("-i*sRGB -o*Lab4", {{255, 255, 255}, {0, 128, 255}});
    ASSERT_EQ(ToLab.size(), 2u);
    // L is an unsigned byte, but a and b are signed ones. transicc's words for a and b are offset
    // by 128, so a neutral 0x8080 gives 128 - 128 = 0.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(LabOut[3 * i], ToLab[i][0] >> 8) << i;
        EXPECT_EQ(int8_t(LabOut[3 * i + 1]), (ToLab[i][1] >> 8) - 128) << i;
        EXPECT_EQ(int8_t(LabOut[3 * i + 2]), (ToLab[i][2] >> 8) - 128) << i;
    }

    // Lab with negative a and b to sRGB: the signed bytes keep their sign.
    // Lab goes through a sampled table, so near the gamut's edge it may be a
    // few levels off the exact colour; a wrong sign or scale is far more.
    const uint8_t LabIn[] = {150, uint8_t(int8_t(-40)), uint8_t(int8_t(-60)), 200, 30, 20};
    uint8_t Bgr[6];
    ASSERT_TRUE(LabIcc.TransformRow(&Srgb, iccLab, iccBGR, 0, 0, LabIn, Bgr, 2));
    // The L byte runs to 255 for 100, so 150 becomes 150 / 2.55, about 58.8. "-c0" turns off
    // transicc's precalculation, giving the exact colour to measure the distance from.
    const auto ToRgb = RunTransicc("-i*Lab4 -o*sRGB", {{150 / 2.55, -40, -60}, {200 / 2.55, 30, 20}}, "-c0");
    ASSERT_EQ(ToRgb.size(), 2u);
    // Dividing by 257 maps 65535 to exactly 255 and keeps the fraction, which suits a comparison
    // with a tolerance better than taking the high byte.
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(Bgr[3 * i + 2 - c], ToRgb[i][c] / 257.0, 4.0) << "colour " << i << " channel " << c;
}

TEST_F(TransiccPeer, CmykRowsMatchTransicc)
{
    const std::string File = FindCmykProfileFile(DefaultCmykProfileFolders());
    // The macro returns from the test when File is empty, so it has to stand before the file is
    // read.
    REQUIRE_CMYK_PROFILE(File);
    const std::vector<uint8_t> Bytes = peer::ReadFileBytes(File);
    TIEICC Cmyk, Srgb;
    Cmyk.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    Srgb.LoadSystemSRGB();
    ASSERT_TRUE(Cmyk.IsValid());

    // ieCMYK bytes: 255 minus the ink.
    const std::vector<std::vector<uint8_t>> Inks = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0},
                                                    {0, 0, 255, 0}, {0, 0, 0, 255}, {40, 120, 200, 10}};
    std::vector<uint8_t> Row;
    std::vector<std::vector<double>> Percents;
    // Each ink goes into the row inverted and to transicc as a percentage: ink 40 is stored as 215
    // and passed as about 15.7.
    for (const auto& Ink : Inks) {
        Percents.emplace_back();
        for (uint8_t I : Ink) {
            Row.push_back(uint8_t(255 - I));
            Percents.back().push_back(I / 2.55);
        }
    }
    // Four bytes go in for each pixel and three come out.
    std::vector<uint8_t> Bgr(3 * Inks.size());
    ASSERT_TRUE(Cmyk.TransformRow(&Srgb, iccInvertedCMYK, iccBGR, 0, 0, Row.data(), Bgr.data(), int32_t(Inks.size())));
    const auto ToRgb = RunTransicc("-i'" + File + "' -o*sRGB", Percents);
    ASSERT_EQ(ToRgb.size(), Inks.size());
    for (size_t i = 0; i < Inks.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Bgr[3 * i + 2 - c], ToRgb[i][c] >> 8) << "ink " << i << " channel " << c;

    // And back: sRGB to ink, stored inverted.
    const uint8_t Rgb[] = {255, 0, 0, 30, 160, 90};
    uint8_t Back[8];
    ASSERT_TRUE(Srgb.TransformRow(&Cmyk, iccRGB, iccInvertedCMYK, 0, 0, Rgb, Back, 2));
    const auto ToInk = RunTransicc("-i*sRGB -o'" + File + "'", {{255, 0, 0}, {30, 160, 90}});
    ASSERT_EQ(ToInk.size(), 2u);
    // transicc gives the ink itself, so it is inverted before comparing: full ink, 65535, has the
    // high byte 255 and is stored as 0.
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Back[4 * i + c], 255 - (ToInk[i][c] >> 8)) << "colour " << i << " ink " << c;
}

// ------------------------------------------------------------ whole bitmaps

TEST(TIEICC, ConvertsAWholeBitmapKeepingItsAlpha)
{
    const std::vector<uint8_t> Bytes = MakeWideRgbProfile("d", "c");
    TIEICC Wide, Srgb;
    Wide.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    Srgb.LoadSystemSRGB();

    TIEBitmap Bitmap(5, 3, ie24RGB);
    for (int32_t y = 0; y < 3; ++y) {
        uint8_t* Row = Bitmap.GetScanline(y);
        // The 15 bytes are 5 pixels of 3. Values wrap at 256: the last one, 17 * 14 + 80 = 318, is
        // stored as 62.
        for (int32_t i = 0; i < 15; ++i)
            Row[i] = uint8_t(17 * i + 40 * y);
    }
    Bitmap.SetAlpha(1, 1, 77);
    std::vector<std::vector<uint8_t>> Expected(3, std::vector<uint8_t>(15));
    // The expected rows must be made before ConvertBitmap, which replaces the pixels they are
    // computed from.
    for (int32_t y = 0; y < 3; ++y)
        ASSERT_TRUE(Wide.TransformRow(&Srgb, iccBGR, iccBGR, 0, 0, Bitmap.GetScanline(y), Expected[y].data(), 5));
    // The rows above left a cached transform behind. The flag is reset after the release, because
    // releasing a transform can set it; the checks below then see only what ConvertBitmap does.
    Wide.FreeTransform();
    Wide.Applied = false;

    ASSERT_TRUE(Wide.ConvertBitmap(&Bitmap, ie24RGB, &Srgb));
    EXPECT_TRUE(Wide.Applied);
    EXPECT_FALSE(Wide.HasTransform());
    // Only the 15 pixel bytes of each row are compared, so padding plays no part.
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(std::vector<uint8_t>(Bitmap.GetScanline(y), Bitmap.GetScanline(y) + 15), Expected[y]) << "row " << y;
    ASSERT_TRUE(Bitmap.HasAlphaChannel());
    EXPECT_EQ(Bitmap.GetAlpha(1, 1), 77);
}

TEST(TIEICC, LeavesTheBitmapAsItWasWhenItCannotConvert)
{
    const std::vector<uint8_t> Bytes = MakeWideRgbProfile("d", "c");
    TIEICC Wide, Srgb;
    Wide.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    Srgb.LoadSystemSRGB();
    struct Case {
        const char* What;
        TIEPixelFormat Source, Target;
    };
    // Each case fails for a different reason: a source format that is not converted, a target
    // format that is not produced, and a target whose channels do not suit the destination
    // profile.
    for (const Case C : {Case{"float grey source", ie32f, ie24RGB}, Case{"palette target", ie24RGB, ie8p},
                         Case{"CMYK target of an sRGB destination", ie24RGB, ieCMYK}}) {
        TIEBitmap Bitmap(4, 2, C.Source);
        // Four bytes fit in a row of four pixels in both source formats. The last of them is
        // looked at again after the refused conversion.
        std::memset(Bitmap.GetScanline(0), 0x5A, 4);
        EXPECT_FALSE(Wide.ConvertBitmap(&Bitmap, C.Target, &Srgb)) << C.What;
        EXPECT_EQ(Bitmap.GetPixelFormat(), C.Source) << C.What;
        EXPECT_EQ(Bitmap.GetScanline(0)[3], 0x5A) << C.What;
    }
}
