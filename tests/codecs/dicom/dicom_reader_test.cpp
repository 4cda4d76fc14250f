// The DICOM reader on files the test writes by hand: the walk (preamble,
// byte orders, VR forms, sequences), the frame location, and the grey
// stage (window, stretch, constant pictures, MONOCHROME1, signs), the
// palette tables and the run-length decoder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/codecs/dicom/dicom_test_support.h"

namespace {

using namespace dicomtest;

TPicture Grey16(std::vector<uint16_t> Values, int32_t W, int32_t H, int32_t Stored = 16, int32_t Sign = 0)
{
    TPicture P;
    P.Width = W;
    P.Height = H;
    P.BitsAllocated = 16;
    P.BitsStored = Stored;
    P.PixelRepresentation = Sign;
    for (uint16_t V : Values)
        Put16(P.Pixels, V);
    return P;
}

TPicture Grey8(std::vector<uint8_t> Values, int32_t W, int32_t H)
{
    TPicture P;
    P.Width = W;
    P.Height = H;
    P.Pixels.assign(Values.begin(), Values.end());
    if (P.Pixels.size() % 2)
        P.Pixels.push_back(0);
    return P;
}

// A picture and the samples it reads as, in both byte orders.
struct TSampleCase {
    const char* Name;
    TPicture P;
    std::vector<uint32_t> Expected;
};

void ExpectSamples(const std::vector<TSampleCase>& Cases, TIEPixelFormat Format)
{
    for (const TSampleCase& C : Cases)
        for (TForm Form : {TForm::ExplicitLE, TForm::ExplicitBE}) {
            auto R = ReadDicom(PictureFile(C.P, Form));
            ASSERT_FALSE(R->Aborting) << C.Name;
            ASSERT_EQ(R->Bitmap.GetPixelFormat(), Format) << C.Name;
            EXPECT_EQ(Samples(R->Bitmap), C.Expected) << C.Name << " " << int(Form);
        }
}

TEST(DicomReader, ReadsTheSameInEveryByteOrderAndVrForm)
{
    TPicture P = Grey16({0, 1000, 2000, 3000, 4000, 65535}, 3, 2);
    const std::vector<uint32_t> Expected = {0, 1000, 2000, 3000, 4000, 65535};
    for (TForm Form : {TForm::ExplicitLE, TForm::ImplicitLE, TForm::ExplicitBE}) {
        auto R = ReadDicom(PictureFile(P, Form));
        ASSERT_FALSE(R->Aborting) << int(Form);
        EXPECT_EQ(R->Bitmap.GetPixelFormat(), ie16g);
        EXPECT_EQ(Samples(R->Bitmap), Expected) << int(Form);
        EXPECT_EQ(R->Params.BitsPerSample, 16);
        EXPECT_EQ(R->Params.SamplesPerPixel, 1);
    }
    // Without preamble and meta group the form is guessed element by
    // element; the probe wants the preamble.
    for (TForm Form : {TForm::ExplicitLE, TForm::ImplicitLE}) {
        const Bytes Bare = DicomFile(PictureDataSet(P), Form, "", false);
        auto R = ReadDicom(Bare);
        ASSERT_FALSE(R->Aborting) << int(Form);
        EXPECT_EQ(Samples(R->Bitmap), Expected);
        TIEMemStream Stream(Bare.data(), int64_t(Bare.size()));
        EXPECT_FALSE(DicomIsFormat(&Stream));
    }
    const Bytes Whole = PictureFile(P);
    TIEMemStream Stream(Whole.data(), int64_t(Whole.size()));
    Stream.SetPosition(5);
    EXPECT_FALSE(DicomIsFormat(&Stream));
    Stream.SetPosition(0);
    EXPECT_TRUE(DicomIsFormat(&Stream));
    EXPECT_EQ(Stream.GetPosition(), 0);
}

TEST(DicomReader, GreyValuesGoThroughRescaleWindowAndPolarity)
{
    struct Case {
        const char* Name;
        TPicture P;
        std::vector<uint32_t> Expected;
    };
    std::vector<Case> Cases;
    {
        // Stretched from its own minimum to its maximum (cut toward zero,
        // as dcmtk's min-max window does).
        Cases.push_back({"stretch", Grey16({100, 200, 300}, 3, 1), {0, 32767, 65535}});
    }
    {
        // Signed only when the pixel representation says so.
        Cases.push_back({"unsigned", Grey16({0xFFFF, 0, 1}, 3, 1), {65535, 0, 1}});
        Cases.push_back({"signed", Grey16({0xFFFF, 0, 1}, 3, 1, 16, 1), {0, 32767, 65535}});
        // 12 bits stored: the bits above are not part of the value.
        Cases.push_back({"masked", Grey16({0xF000, 0x0400, 0x0FFF}, 3, 1, 12, 0), {0, 16387, 65535}});
        Cases.push_back({"signed12", Grey16({0x0FFF, 0x0000, 0x07FF}, 3, 1, 12, 1), {0, 31, 65535}});
    }
    {
        TPicture P = Grey16({0, 10, 20, 30}, 4, 1);
        P.WindowCenter = "10.5";
        P.WindowWidth = "11";
        // Below the window black, above it white, linear inside.
        Cases.push_back({"window", P, {0, 32767, 65535, 65535}});
        TPicture Zero = P;
        // A centre of 0 is a window like any other.
        Zero.WindowCenter = "0";
        Zero.WindowWidth = "41";
        Cases.push_back({"centre0", Zero, {33586, 49970, 65535, 65535}});
        TPicture One = P;
        One.WindowWidth = "1";
        // A width of 1 is a threshold at the centre.
        Cases.push_back({"width1", One, {0, 0, 65535, 65535}});
        TPicture None = P;
        None.WindowWidth = "0";
        Cases.push_back({"width0", None, {0, 21845, 43690, 65535}});
        TPicture Mono1 = P;
        Mono1.Photometric = "MONOCHROME1";
        Cases.push_back({"mono1", Mono1, {65535, 32768, 0, 0}});
    }
    {
        TPicture P = Grey16({1, 2, 3}, 3, 1);
        P.Slope = "-2";
        P.Intercept = "100";
        // A negative slope turns the picture over.
        Cases.push_back({"slope", P, {65535, 32767, 0}});
    }
    {
        // A constant picture keeps its place in the range of its bits.
        Cases.push_back({"constant16", Grey16({16384, 16384}, 2, 1), {16384, 16384}});
    }
    for (const Case& C : Cases) {
        auto R = ReadDicom(PictureFile(C.P));
        ASSERT_FALSE(R->Aborting) << C.Name;
        EXPECT_EQ(Samples(R->Bitmap), C.Expected) << C.Name;
    }
}

// Native grey of up to 8 bits is shown as it is stored: no rescale, no
// window, no stretch; only MONOCHROME1 turns it over. Fewer bits stored
// fill the byte from its top; signed samples keep their order of greys.
TEST(DicomReader, NativeEightBitGreyIsShownAsStored)
{
    TPicture Windowed = Grey8({10, 20, 30}, 3, 1);
    Windowed.WindowCenter = "20";
    Windowed.WindowWidth = "3";
    Windowed.Slope = "-2";
    Windowed.Intercept = "100";
    TPicture Mono1 = Grey8({10, 20, 30}, 3, 1);
    Mono1.Photometric = "MONOCHROME1";
    TPicture Six = Grey8({1, 2, 63, 0xC1}, 4, 1);  // the top two bits are not stored
    Six.BitsStored = 6;
    TPicture Signed = Grey8({0x80, 0xFF, 0x00, 0x7F}, 4, 1);
    Signed.PixelRepresentation = 1;
    ExpectSamples({
        {"plain", Grey8({10, 20, 30}, 3, 1), {10, 20, 30}},
        {"constant", Grey8({255, 255}, 2, 1), {255, 255}},
        {"window and rescale", Windowed, {10, 20, 30}},
        {"mono1", Mono1, {245, 235, 225}},
        {"six bits", Six, {4, 8, 252, 4}},
        {"signed", Signed, {0, 127, 128, 255}},
        {"in 16 allocated", Grey16({10, 20, 30}, 3, 1, 8), {10, 20, 30}},
    }, ie8g);
}

TEST(DicomReader, PackedTwelveBitSamples)
{
    // Two samples in three bytes, the first in the low twelve bits: a row
    // of four pixels takes six bytes.
    TPicture P;
    P.Width = 4;
    P.Height = 1;
    P.BitsAllocated = 12;
    P.BitsStored = 12;
    P.Pixels = {0x00, 0x10, 0x80, 0xFF, 0xF7, 0xFF};  // 0x000, 0x801, 0x7FF, 0xFFF
    auto R = ReadDicom(PictureFile(P));
    ASSERT_FALSE(R->Aborting);
    EXPECT_EQ(Samples(R->Bitmap), (std::vector<uint32_t>{0, 32791, 32759, 65535}));
}

// Palette tables of Count entries of Bits bits for the values from First.
void AddPalette(TPicture& P, uint32_t Count, uint32_t First, uint32_t Bits,
                const std::vector<std::vector<uint16_t>>& Entries)
{
    P.Photometric = "PALETTE COLOR";
    for (uint16_t C = 0; C < 3; ++C) {
        TElement D{0x0028, uint16_t(0x1101 + C), "US", {}};
        Put16(D.Value, Count);
        Put16(D.Value, First);
        Put16(D.Value, Bits);
        P.Extra.push_back(D);
    }
    for (uint16_t C = 0; C < 3; ++C) {
        TElement D{0x0028, uint16_t(0x1201 + C), "OW", {}};
        for (uint16_t E : Entries[C])
            Put16(D.Value, E);
        P.Extra.push_back(D);
    }
}

TEST(DicomReader, PaletteTablesFollowTheirDescriptors)
{
    // Tables of 4 entries for the values 10 to 13; values outside take the
    // nearest entry.
    TPicture P = Grey8({9, 10, 11, 13, 200}, 5, 1);
    AddPalette(P, 4, 10, 16, {{0x1000, 0x2000, 0x3000, 0xFF00}, {0, 0x8000, 0, 0x8000}, {0xFFFF, 0, 0, 0}});
    ExpectSamples({{"8-bit values", P, {0x10, 0, 0xFF, 0x10, 0, 0xFF, 0x20, 0x80, 0, 0xFF, 0x80, 0, 0xFF, 0x80, 0}}},
                  ie24RGB);
}

// More than 8 bits stored through a palette: 48-bit colour with the
// table's words whole; a table of 8-bit entries spread over the words.
TEST(DicomReader, SixteenBitPaletteColourKeepsTheTablesWords)
{
    TPicture Wide = Grey16({999, 1000, 1001, 1002, 60000}, 5, 1);
    TPicture Narrow = Wide;
    AddPalette(Wide, 3, 1000, 16, {{0x1234, 0xFFFF, 0x0001}, {0x8001, 0, 0x00FF}, {0, 0x7FFE, 0xABCD}});
    AddPalette(Narrow, 3, 1000, 8, {{0x12, 0xFF, 0x01}, {0x80, 0, 0xFE}, {0, 0x7F, 0xAB}});
    ExpectSamples({
        {"16-bit entries", Wide,
         {0x1234, 0x8001, 0, 0x1234, 0x8001, 0, 0xFFFF, 0, 0x7FFE, 0x0001, 0x00FF, 0xABCD, 0x0001, 0x00FF, 0xABCD}},
        {"8-bit entries", Narrow,
         {0x1212, 0x8080, 0, 0x1212, 0x8080, 0, 0xFFFF, 0, 0x7F7F, 0x0101, 0xFEFE, 0xABAB, 0x0101, 0xFEFE, 0xABAB}},
    }, ieRGB48);
}

TEST(DicomReader, FramesAreFoundAndTheIndexHeldToThem)
{
    TPicture P = Grey8({}, 2, 1);
    P.Frames = 3;
    P.Pixels = {0, 10, 0, 20, 0, 30};
    const Bytes File = PictureFile(P);
    for (int32_t Asked : {0, 1, 2, 7, -3}) {
        auto R = ReadDicom(File, Asked);
        ASSERT_FALSE(R->Aborting);
        const int32_t Frame = std::clamp(Asked, 0, 2);
        EXPECT_EQ(R->Params.ImageIndex(), Frame);
        EXPECT_EQ(R->Params.ImageCount(), 3);
        EXPECT_EQ(Samples(R->Bitmap), (std::vector<uint32_t>{0, uint32_t(10 * (Frame + 1))})) << Asked;
    }
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    EXPECT_EQ(DicomFrameCount(&Stream), 3);
    // A count the data cannot hold is cut to the frames that are there.
    TPicture Claims = P;
    Claims.Frames = 1000000;
    Bytes Big = PictureFile(Claims);
    auto R = ReadDicom(Big, 5, true);
    EXPECT_FALSE(R->Aborting);
    EXPECT_EQ(R->Params.ImageCount(), 3);
    EXPECT_EQ(R->Params.ImageIndex(), 2);
}

// Encapsulated run-length frames of 2 x 1 grey bytes, each one literal run.
Bytes RleFrame(uint8_t A, uint8_t B)
{
    Bytes F;
    Put32(F, 1);
    Put32(F, 64);
    F.resize(64, 0);
    F.insert(F.end(), {1, A, B, 0});
    return F;
}

Bytes Encapsulated(const std::vector<Bytes>& Frames, const std::vector<uint32_t>& Table)
{
    Bytes Value;
    TElement Bot{0xFFFE, 0xE000, "", {}};
    for (uint32_t O : Table)
        Put32(Bot.Value, O);
    PutElement(Value, Bot, TForm::ExplicitLE);
    for (const Bytes& F : Frames)
        PutElement(Value, TElement{0xFFFE, 0xE000, "", F}, TForm::ExplicitLE);
    PutElement(Value, TElement{0xFFFE, 0xE0DD, "", {}}, TForm::ExplicitLE);
    return Value;
}

Bytes RleFile(const Bytes& PixelValue, int32_t Frames)
{
    TPicture P = Grey8({}, 2, 1);
    P.Frames = Frames;
    std::vector<TElement> D = PictureDataSet(P);
    D.back() = TElement{0x7FE0, 0x0010, "OB", {}, true};
    Bytes File = DicomFile(D, TForm::ExplicitLE, "1.2.840.10008.1.2.5");
    File.insert(File.end(), PixelValue.begin(), PixelValue.end());
    return File;
}

TEST(DicomReader, EncapsulatedFramesByOffsetTableOrByItems)
{
    const std::vector<Bytes> Frames = {RleFrame(0, 10), RleFrame(50, 20), RleFrame(30, 90)};
    const uint32_t Step = uint32_t(Frames[0].size() + 8);
    // An empty table, a whole one, and one that is longer than the frames
    // (the frames start after the whole table), and one that leads
    // nowhere.
    const std::vector<std::vector<uint32_t>> Tables = {
        {}, {0, Step, 2 * Step}, {0, Step, 2 * Step, 0}, {0, 999999, 5}};
    for (const auto& Table : Tables) {
        const Bytes File = RleFile(Encapsulated(Frames, Table), 3);
        for (int32_t F = 0; F < 3; ++F) {
            auto R = ReadDicom(File, F);
            ASSERT_FALSE(R->Aborting) << Table.size() << " " << F;
            EXPECT_EQ(Samples(R->Bitmap), (F == 1 ? std::vector<uint32_t>{255, 0} : std::vector<uint32_t>{0, 255}))
                << Table.size() << " frame " << F;
        }
    }
    // A single frame in two fragments is put together.
    Bytes Split = RleFrame(7, 3);
    const Bytes Tail(Split.end() - 2, Split.end());
    Split.resize(Split.size() - 2);
    auto R = ReadDicom(RleFile(Encapsulated({Split, Tail}, {}), 1));
    ASSERT_FALSE(R->Aborting);
    EXPECT_EQ(Samples(R->Bitmap), (std::vector<uint32_t>{255, 0}));
}

TEST(DicomReader, SequencesAreListedButTheirPicturesAreNotTheImage)
{
    // An icon in a sequence of undefined length, its own pixel module and
    // pixel data inside an item, comes before the image.
    TPicture Icon = Grey8({200, 100}, 2, 1);
    TPicture P = Grey16({10, 20, 30, 40}, 4, 1);
    std::vector<TElement> D = PictureDataSet(P);
    std::vector<TElement> Inside = {US(0x0028, 0x0010, 3), US(0x0028, 0x0011, 2),
                                    TElement{0x7FE0, 0x0010, "OB", Icon.Pixels}};
    for (TForm Form : {TForm::ExplicitLE, TForm::ImplicitLE}) {
        Bytes Item;
        for (const TElement& E : Inside)
            PutElement(Item, E, Form);
        Bytes Sequence;
        PutElement(Sequence, TElement{0xFFFE, 0xE000, "", Item}, Form);
        PutElement(Sequence, TElement{0xFFFE, 0xE000, "", {}, true}, Form);
        PutElement(Sequence, TElement{0xFFFE, 0xE00D, "", {}}, Form);
        PutElement(Sequence, TElement{0xFFFE, 0xE0DD, "", {}}, Form);
        std::vector<TElement> WithIcon = D;
        TElement Seq{0x0088, 0x0200, "SQ", {}, true};
        WithIcon.insert(WithIcon.end() - 1, Seq);
        Bytes File = DicomFile(std::vector<TElement>(WithIcon.begin(), WithIcon.end() - 1), Form);
        File.insert(File.end(), Sequence.begin(), Sequence.end());
        PutElement(File, D.back(), Form);
        auto R = ReadDicom(File);
        ASSERT_FALSE(R->Aborting) << int(Form);
        EXPECT_EQ(R->Bitmap.GetWidth(), 4);
        EXPECT_EQ(Samples(R->Bitmap), (std::vector<uint32_t>{0, 21845, 43690, 65535}));
        // The icon's elements are in the list, the image's pixel data last.
        const TIEDICOMTags& Tags = R->Params.DicomTags;
        int32_t IconRows = -1;
        for (int32_t I = 0; I < Tags.Count(); ++I)
            if (Tags.GetTag(I).Group == 0x0028 && Tags.GetTag(I).Element == 0x0010 && Tags.GetTag(I).Data &&
                Tags.GetTag(I).Data[0] == 3)
                IconRows = I;
        EXPECT_GT(IconRows, 0);
        EXPECT_EQ(Tags.GetTag(Tags.Count() - 1).Group, 0x7FE0);
    }
}

TEST(DicomReader, PackBitsRunsStopAtTheirEnd)
{
    const Bytes In = {2, 'a', 'b', 'c', 0xFE, 'x', 0x80, 0, 'y', 0xFD, 'z'};
    uint8_t Out[16] = {};
    TIEBoundedBytes All(In.data(), int64_t(In.size()));
    EXPECT_EQ(PackBitsDecode(All, Out, 16), 11);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Out), 11), "abcxxxyzzzz");
    // A run longer than the room left is cut.
    uint8_t Short[5] = {};
    TIEBoundedBytes Again(In.data(), int64_t(In.size()));
    EXPECT_EQ(PackBitsDecode(Again, Short, 5), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Short), 5), "abcxx");
}

TEST(DicomReader, ReorderChannelsNamesTheOldChannels)
{
    TIEBitmap B(1, 1, ie24RGB);
    uint8_t* P = B.GetScanline(0);
    P[0] = 1, P[1] = 2, P[2] = 3;  // blue, green, red
    ReorderChannels(&B, "rgb", nullptr, nullptr);
    EXPECT_EQ(P[0], 3);
    EXPECT_EQ(P[2], 1);
    ReorderChannels(&B, "0GB", nullptr, nullptr);
    EXPECT_EQ(P[0], 0);
    EXPECT_EQ(P[1], 2);
    EXPECT_EQ(P[2], 3);
    TIEBitmap W(1, 1, ieRGB48);
    uint16_t* Q = reinterpret_cast<uint16_t*>(W.GetScanline(0));
    Q[0] = 100, Q[1] = 200, Q[2] = 300;  // red, green, blue
    ReorderChannels(&W, "RGB", nullptr, nullptr);
    EXPECT_EQ(Q[0], 300);
    EXPECT_EQ(Q[2], 100);
}

}  // namespace
