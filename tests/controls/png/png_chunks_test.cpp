// The chunks a PNG picture keeps besides its image: text, compressed text,
// gamma, time, transparency, chunks without a class of their own, and the
// writer's choice of row filters.

#include <gtest/gtest.h>

#include <cmath>

#include "png_test_support.h"

using namespace pngtest;

namespace {

// Small PNG files are built in memory with chosen chunks ahead of the image data, loaded into a
// TPNGObject, and checked through its chunk list, its pixels and the file it saves. WithChunks
// makes most of them: Extra lands between header and image data, in the order given, and every row
// starts with filter byte 0. Samples are x * 40 + y * 9 cut to a byte, where x counts samples and
// not pixels, so an RGB row has three times as many. The tests build their expected values from
// that formula. The last test reads the filter bytes back out of saved files instead.
Bytes WithChunks(std::initializer_list<Bytes> Extra, uint8_t ColorType = 0, uint32_t W = 5, uint32_t H = 4)
{
    Bytes Rows;
    const int Channels = ColorType == 2 ? 3 : 1;
    for (uint32_t y = 0; y < H; ++y) {
        Rows.push_back(0);
        for (uint32_t x = 0; x < W * Channels; ++x)
            Rows.push_back(uint8_t(x * 40 + y * 9));
    }
    Bytes b = Cat({Signature, Ihdr(W, H, 8, ColorType)});
    for (const auto& e : Extra)
        b.insert(b.end(), e.begin(), e.end());
    return Cat({b, Chunk("IDAT", Deflate(Rows)), Chunk("IEND", {})});
}

// Copies every character the string holds, zeros included; a literal passed straight in ends at
// its first zero, so the separators are added by hand.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(PngChunks, TextChunksAreReadAndWrittenBack)
{
    Bytes Packed = Deflate(Text("compressed words"));
    // A zTXt payload is the keyword, a zero that ends it, a compression method byte (0 is deflate)
    // and then the zlib stream. That is why two zeros are pushed before the packed text.
    Bytes ZPayload = Text("Comment");
    ZPayload.push_back(0);
    ZPayload.push_back(0);
    ZPayload.insert(ZPayload.end(), Packed.begin(), Packed.end());
    // A zTXt whose text would inflate to more than the cap: it stays empty.
    Bytes Bomb = Text("Bomb");
    Bomb.push_back(0);
    Bomb.push_back(0);
    // One byte over the cap is the smallest text that must be turned down, so this tests the limit
    // itself. The run of equal letters packs into a small chunk.
    const Bytes BombData = Deflate(Bytes(TChunkzTXt::MaxTextBytes + 1, 'a'));
    Bomb.insert(Bomb.end(), BombData.begin(), BombData.end());

    TPNGObject P;
    // The length 15 is needed: "Title" is 5, the separator 1 and "A picture" 9. Without it the
    // string would end at the zero and the text would be lost.
    Load(P, WithChunks({Chunk("tEXt", Text(std::string("Title\0A picture", 15))), Chunk("zTXt", ZPayload),
                        Chunk("tEXt", Text("NoZeroByte")), Chunk("zTXt", Bomb)}));
    // The cast to TChunktEXt also matches the zTXt chunks, so all four land here in file order:
    // indexes 0 and 2 are tEXt, 1 and 3 are zTXt.
    std::vector<const TChunktEXt*> Texts;
    for (int32_t i = 0; i < P.Chunks.Count(); ++i)
        if (auto* t = dynamic_cast<const TChunktEXt*>(P.Chunks.Item(i)))
            Texts.push_back(t);
    ASSERT_EQ(Texts.size(), 4u);
    EXPECT_EQ(Texts[0]->Keyword, "Title");
    EXPECT_EQ(Texts[0]->Text, "A picture");
    EXPECT_EQ(Texts[1]->Keyword, "Comment");
    EXPECT_EQ(Texts[1]->Text, "compressed words");
    // With no zero in the payload, the whole of it counts as the keyword and the text is empty;
    // the load does not fail.
    EXPECT_EQ(Texts[2]->Keyword, "NoZeroByte");
    EXPECT_EQ(Texts[2]->Text, "");
    EXPECT_EQ(Texts[3]->Text, "");

    // Written back: the same keywords and texts come in again.
    TPNGObject Again;
    Load(Again, Save(P));
    // Asking for the compressed class skips the tEXt chunks and gives the first zTXt in the list,
    // "Comment", not the one with the oversized text.
    auto* First = Again.Chunks.FirstChunkOfClass<TChunkzTXt>();
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->Keyword, "Comment");
    EXPECT_EQ(First->Text, "compressed words");
    EXPECT_EQ(Again.Chunks.FirstChunkOfClass<TChunktEXt>()->Text, "A picture");
}

TEST(PngChunks, UnknownAncillaryChunksStayAndChromaticitiesGo)
{
    const Bytes Private = {1, 2, 3, 250};
    TPNGObject P;
    // The lower-case first letter marks both chunks as ancillary, so a reader may carry on without
    // understanding them. cHRM is given its regular size of 32 bytes, so it is not dropped for a
    // wrong length.
    Load(P, WithChunks({Chunk("cHRM", Bytes(32, 1)), Chunk("quIr", Private)}));
    const auto Chunks = ChunksOf(Save(P));
    std::vector<std::string> Types;
    for (const auto& c : Chunks)
        Types.push_back(c.Type);
    // Comparing the full list checks order as well as presence: quIr must stay between the header
    // and the image data, and nothing may be added.
    EXPECT_EQ(Types, (std::vector<std::string>{"IHDR", "quIr", "IDAT", "IEND"}));
    EXPECT_EQ(Chunks[1].Payload, Private);
}

TEST(PngChunks, TimeIsReadFieldByField)
{
    TPNGObject P;
    // The year is two bytes, high byte first: 0x07 * 256 + 0xEA = 1792 + 234 = 2026. The other
    // fields take one byte each.
    Load(P, WithChunks({Chunk("tIME", {0x07, 0xEA, 12, 13, 7, 5, 59})}));
    auto* T = P.Chunks.FirstChunkOfClass<TChunktIME>();
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->Year, 2026);
    EXPECT_EQ(T->Month, 12);
    EXPECT_EQ(T->Day, 13);
    EXPECT_EQ(T->Hour, 7);
    EXPECT_EQ(T->Minute, 5);
    EXPECT_EQ(T->Second, 59);
    // Index 1 is the chunk right after IHDR, the place WithChunks gave it.
    EXPECT_EQ(ChunksOf(Save(P))[1].Payload, (Bytes{0x07, 0xEA, 12, 13, 7, 5, 59}));
}

TEST(PngChunks, GammaMapsColourSamplesAndAbsurdValuesAreIgnored)
{
    // gAMA stores the gamma times 100000 as a big-endian 32-bit number, so 100000 stands for 1.0.
    auto Gama = [](uint32_t v) {
        Bytes p;
        PutBE32(p, v);
        return Chunk("gAMA", p);
    };
    // Gamma 1.0 x 2.2: each sample v shows as (v / 255)^(1 / 2.2) * 255.
    TPNGObject P;
    Load(P, WithChunks({Gama(100000)}, 2));
    for (int x = 0; x < 5; ++x) {
        const TColor c = P.GetPixel(x, 1);
        // Red is sample 3 * x of row 1, wrapped like the stored byte: x = 1 gives 129, x = 3 gives
        // 369 - 256 = 113. For 129 the expected value is (129 / 255)^(1 / 2.2) * 255, which rounds
        // to 187.
        const int Red = int(uint8_t(x * 3 * 40 + 9));
        const int Want = Red == 0 ? 0 : int(std::nearbyint(std::pow(Red / 255.0, 1 / 2.2) * 255));
        EXPECT_EQ(c & 0xFF, Want) << x;
    }
    // Written back through the inverse table: the samples come out as stored.
    TPNGObject Plain;
    Load(Plain, WithChunks({}, 2));
    const TPeerImage Back = DecodeWithLibpng(Save(P)), Original = DecodeWithLibpng(Save(Plain));
    ASSERT_TRUE(Back.Ok && Original.Ok);
    // Counts the channel values that differ by more than 2. Mapping 8-bit samples through a table
    // and back rounds twice, so an exact match cannot be asked for.
    int Off = 0;
    for (size_t i = 0; i < Back.Rgba.size(); ++i)
        Off += std::abs(Back.Rgba[i] - Original.Rgba[i]) > 2;
    EXPECT_EQ(Off, 0);

    // Zero, a gamma of 0.00001, and values with the top bit set, which would turn negative if read
    // as signed.
    for (uint32_t Absurd : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
        TPNGObject Q;
        Load(Q, WithChunks({Gama(Absurd)}, 2));
        // The stored red sample, 2 * 120 + 9 = 249, must show unmapped, and the table must leave
        // 100 at 100.
        EXPECT_EQ(Q.GetPixel(2, 1) & 0xFF, uint8_t(2 * 3 * 40 + 9)) << Absurd;
        EXPECT_EQ(Q.GammaTable[100], 100) << Absurd;
    }
}

TEST(PngChunks, TransparencyModesAndColours)
{
    const Bytes Palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    // TColor keeps red in its low byte, so the key samples 1, 2, 3 read as 0x030201, and grey 49
    // (0x31) fills all three channels. With a palette, tRNS holds one alpha per entry: {255, 0,
    // 255} has only 0 and 255 and counts as ptmBit, while a 128 makes it ptmPartial. In both, the
    // colour is that of entry 1, the one with alpha 0.
    const struct {
        const char* Name;
        Bytes File;
        TPNGTransparencyMode Mode;
        TColor Colour;
    } Cases[] = {
        {"grey without", WithChunks({}, 0), ptmNone, 0},
        {"grey key", WithChunks({Chunk("tRNS", {0, 49})}, 0), ptmBit, 0x313131},
        {"colour key", WithChunks({Chunk("tRNS", {0, 1, 0, 2, 0, 3})}, 2), ptmBit, 0x030201},
        // The key of a 1-bit grey picture is the white its pixels show.
        {"1-bit grey key",
         Cat({Signature, Ihdr(4, 1, 1, 0), Chunk("tRNS", {0, 1}), Chunk("IDAT", Deflate({0, 0xA0})),
              Chunk("IEND", {})}),
         ptmBit, 0xFFFFFF},
        {"palette, one entry", WithChunks({Chunk("PLTE", Palette), Chunk("tRNS", {255, 0, 255})}, 3), ptmBit,
         0x00FF00},
        {"palette, graded", WithChunks({Chunk("PLTE", Palette), Chunk("tRNS", {255, 0, 128})}, 3), ptmPartial,
         0x00FF00},
        {"palette without", WithChunks({Chunk("PLTE", Palette)}, 3), ptmNone, 0},
    };
    for (const auto& c : Cases) {
        TPNGObject P;
        Load(P, c.File);
        EXPECT_EQ(P.TransparencyMode(), c.Mode) << c.Name;
        EXPECT_EQ(P.Transparent(), c.Mode != ptmNone) << c.Name;
        EXPECT_EQ(P.TransparentColor(), c.Colour) << c.Name;
    }
    TPNGObject P;
    Load(P, WithChunks({Chunk("PLTE", Palette)}, 3));
    // The 12 palette bytes make four entries, so 2 is pure blue and 4 is the first index past the
    // end.
    EXPECT_EQ(P.Chunks.FirstChunkOfClass<TChunkPLTE>()->PaletteEntryAt(2).Blue, 255);
    try {
        P.Chunks.FirstChunkOfClass<TChunkPLTE>()->PaletteEntryAt(4);
        FAIL();
    } catch (const EPngError& e) {
        EXPECT_EQ(e.Message(), "There is no such palette entry.");
    }
}

// The filter types of the rows a picture is written with.
std::vector<int> RowFilters(const Bytes& File, size_t RowBytes)
{
    const Bytes Data = InflatedImageData(File);
    std::vector<int> Types;
    // Each row is one filter byte followed by RowBytes of data, so the step is RowBytes + 1.
    // RowBytes leaves the filter byte out, and an incomplete row at the end is not counted.
    for (size_t at = 0; at + RowBytes + 1 <= Data.size(); at += RowBytes + 1)
        Types.push_back(Data[at]);
    return Types;
}

TEST(PngChunks, TheWriterUsesTheFiltersOfItsSet)
{
    // Vertical stripes: every row equals the one above, so "up" leaves a
    // row of zeros that scores highest from the second row on.
    const uint32_t W = 16, H = 6;
    Bytes Rows;
    for (uint32_t y = 0; y < H; ++y) {
        Rows.push_back(0);
        for (uint32_t x = 0; x < W; ++x)
            Rows.push_back(uint8_t(x * 37 % 251));
    }
    TPNGObject P;
    Load(P, GreyPng(W, H, Rows));
    // An empty set writes the same as pfNone, and a set of one filter uses it on every compared
    // row. Only the last case leaves the writer a choice.
    const struct {
        TFilters Set;
        std::vector<int> Want;
    } Cases[] = {
        {{}, {0, 0, 0, 0, 0, 0}},
        {{pfNone}, {0, 0, 0, 0, 0, 0}},
        {{pfPaeth}, {4, 4, 4, 4, 4, 4}},
        {{pfAverage}, {3, 3, 3, 3, 3, 3}},
        {{pfSub, pfUp}, {0, 2, 2, 2, 2, 2}},
    };
    for (const auto& c : Cases) {
        P.SetFilterSet(c.Set);
        const Bytes Written = Save(P);
        const std::vector<int> Got = RowFilters(Written, W);
        // The first row has nothing above it: sub, up and the raw row score
        // alike there, or none scores at all.
        EXPECT_EQ(std::vector<int>(Got.begin() + 1, Got.end()), std::vector<int>(c.Want.begin() + 1, c.Want.end()))
            << c.Set.Mask();
        // Row 5 is the last one. Up, average and Paeth rebuild a row from the one above, so an
        // error in an earlier row would carry down to it.
        TPNGObject Back;
        Load(Back, Written);
        for (uint32_t x = 0; x < W; ++x)
            EXPECT_EQ(Back.GetPixel(int32_t(x), 5), P.GetPixel(int32_t(x), 5));
    }
}

} // namespace
