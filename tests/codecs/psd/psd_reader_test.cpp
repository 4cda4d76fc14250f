// The PSD reader on documents made by hand: every colour mode and depth,
// transparency, layers and masks, resources, and broken files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/metadata/ieicc.h"
#include "core/metadata/ieiptc.h"
#include "tests/codecs/psd/psd_test_support.h"
#include "tests/codecs/reader_program_failures.h"

namespace {

using namespace psdtest;

// Shared by the hand-made documents. A 24-bit row takes 7 * 3 = 21 bytes, which is no multiple of
// four, and one 8-bit plane holds 7 * 5 = 35 samples, the figure behind the offsets worked out in
// the ZIP test.
constexpr int32_t W = 7, H = 5;  // odd: bitmap rows pad, PackBits rows differ

// Gives each channel its own pattern, wrapping at 256. At the first pixel of row 1 the channels 0
// to 3 hold 17, 87, 157 and 227, so swapped channels or rows change the result.
uint8_t Wave(int32_t x, int32_t y, int32_t c) { return uint8_t(x * 31 + y * 17 + c * 70); }

// Builds the plain document that other tests extend with resources or layers, and decode again
// unextended as the expected merged picture. Alpha adds a fourth plane, whose samples are Wave
// with c = 3.
TDoc RgbDoc(bool Packed, bool Alpha = false)
{
    TDoc D;
    D.Width = W;
    D.Height = H;
    D.Packed = Packed;
    for (int32_t c = 0; c < (Alpha ? 4 : 3); ++c)
        D.Planes.push_back(Plane(W, H, [c](int32_t x, int32_t y) { return Wave(x, y, c); }));
    return D;
}

// Each mode is read raw and packed, first in its native format, where one pixel is checked byte by
// byte, then converted to RGB by the reader and by the bitmap, which must agree.
TEST(PsdReader, ReadsEveryModeIntoItsPixelFormat)
{
    // The inner lambda captures c by value, since it is used after the outer call has returned.
    const auto Wv = [](int c) { return [c](int32_t x, int32_t y) { return Wave(x, y, c); }; };
    // Adding 1 makes the two bytes of a sample differ: 17 * 257 + 1 is 0x1112. Swapped bytes, or a
    // reader keeping the low byte instead of the high one, then give a different pixel.
    const auto Wv16 = [](int c) { return [c](int32_t x, int32_t y) { return Wave(x, y, c) * 257 + 1; }; };
    struct TCase {
        const char* Name;
        int32_t Mode, Depth, Channels;
        bool Wide;
        TIEPixelFormat Native;
        // The first pixel of row 1 as the bitmap holds it.
        Bytes Pixel;
    };
    // The expected bytes follow the bitmap's memory, not the file: 24-bit RGB has blue first,
    // 16-bit samples have the low byte first, and Lab moves its second and third channels from
    // 0..255 to signed values. For example 157 becomes 29, and 87 becomes -41, held as 215.
    const TCase Cases[] = {
        {"grey", psdGrayscale, 8, 1, false, ie8g, {Wave(0, 1, 0)}},
        {"duotone", psdDuotone, 8, 1, false, ie8g, {Wave(0, 1, 0)}},
        {"multichannel keeps its first", psdMultichannel, 8, 3, false, ie8g, {Wave(0, 1, 0)}},
        {"RGB", psdRGB, 8, 3, false, ie24RGB, {Wave(0, 1, 2), Wave(0, 1, 1), Wave(0, 1, 0)}},
        {"CMYK", psdCMYK, 8, 4, false, ieCMYK, {Wave(0, 1, 0), Wave(0, 1, 1), Wave(0, 1, 2), Wave(0, 1, 3)}},
        {"Lab", psdLab, 8, 3, false, ieCIELab,
         {Wave(0, 1, 0), uint8_t(Wave(0, 1, 1) - 128), uint8_t(Wave(0, 1, 2) - 128)}},
        {"grey 16", psdGrayscale, 16, 1, true, ie16g, {uint8_t(Wave(0, 1, 0) * 257 + 1), Wave(0, 1, 0)}},
        {"RGB 16", psdRGB, 16, 3, true, ieRGB48,
         {uint8_t(Wave(0, 1, 0) + 1), Wave(0, 1, 0), uint8_t(Wave(0, 1, 1) + 1), Wave(0, 1, 1),
          uint8_t(Wave(0, 1, 2) + 1), Wave(0, 1, 2)}},
        {"CMYK 16 by its high bytes", psdCMYK, 16, 4, true, ieCMYK,
         {Wave(0, 1, 0), Wave(0, 1, 1), Wave(0, 1, 2), Wave(0, 1, 3)}},
    };
    for (const TCase& C : Cases)
        for (bool Packed : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (Packed ? ", PackBits" : ", raw"));
            TDoc D;
            D.Mode = C.Mode;
            D.Depth = C.Depth;
            D.Width = W;
            D.Height = H;
            D.Packed = Packed;
            for (int32_t c = 0; c < C.Channels; ++c)
                D.Planes.push_back(C.Wide ? Plane(W, H, Wv16(c), 2) : Plane(W, H, Wv(c)));
            const Bytes File = BuildPsd(D);
            auto Native = LoadPsd(File, {.Native = true});
            EXPECT_FALSE(Native->Aborted);
            ASSERT_EQ(Native->Bitmap.GetPixelFormat(), C.Native);
            EXPECT_EQ(Native->Bitmap.GetWidth(), W);
            // These parameters describe the file and not the bitmap: 16-bit CMYK reports 16 though
            // its bitmap holds bytes, and multichannel reports 3 channels though one is kept.
            EXPECT_EQ(Native->Params.BitsPerSample, C.Depth);
            EXPECT_EQ(Native->Params.SamplesPerPixel, C.Channels);
            // Row 1 and not row 0, so that a wrong row size or starting point moves the pixel
            // being checked.
            const uint8_t* Row = Native->Bitmap.GetScanline(1);
            EXPECT_EQ(Bytes(Row, Row + C.Pixel.size()), C.Pixel);
            EXPECT_FALSE(Native->Bitmap.HasAlphaChannel());
            // Without the native format: RGB, as a plain conversion gives.
            auto Rgb = LoadPsd(File);
            EXPECT_EQ(Rgb->Bitmap.GetPixelFormat(), ie24RGB);
            // Converts in place, so it has to come after the checks on the native pixels.
            Native->Bitmap.SetPixelFormat(ie24RGB);
            EXPECT_EQ(RgbBytes(Rgb->Bitmap), RgbBytes(Native->Bitmap));
        }
}

// Width 8 fills its byte exactly, while 10, 1 and 17 leave 6, 7 and 7 padding bits. Those bits
// must not turn into pixels or shift the next row.
TEST(PsdReader, BitmapModeReadsEveryPixelOfOddWidths)
{
    for (int32_t Width : {10, 8, 1, 17}) {
        SCOPED_TRACE(Width);
        TDoc D;
        D.Mode = psdBitmap;
        D.Depth = 1;
        D.Width = Width;
        D.Height = 3;
        // 1 is black; the padding bits are set too.
        Bytes P;
        // The value changes with the row and with the byte, so a repeated row or a skipped byte
        // can't go unnoticed.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t i = 0; i < (Width + 7) / 8; ++i)
                P.push_back(uint8_t(0x5A ^ (y * 0x11) ^ i));
        D.Planes = {P};
        // The native format isn't asked for, yet the bitmap stays ie1g: this mode is not widened
        // to 24-bit RGB as the others are.
        auto L = LoadPsd(BuildPsd(D));
        EXPECT_FALSE(L->Aborted);
        ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie1g);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                // The leftmost pixel is the highest bit. At width 10, pixel 9 of row 1 is in byte
                // 1 * 2 + 1 = 3, shifted down by 7 - 1 = 6.
                const bool Black = (P[size_t(y * ((Width + 7) / 8) + x / 8)] >> (7 - x % 8)) & 1;
                EXPECT_EQ(L->Bitmap.GetPixelAsRGB(x, y).r, Black ? 0 : 255) << x << "," << y;
            }
    }
}

// Two sources of alpha: a fourth plane in an RGB document, whose samples are taken over unchanged,
// and a palette index named by a resource, which gives 0 for that index and 255 elsewhere.
TEST(PsdReader, TransparencyFromTheExtraChannelOrTheTransparentIndex)
{
    auto L = LoadPsd(BuildPsd(RgbDoc(true, true)));
    EXPECT_FALSE(L->Aborted);
    EXPECT_EQ(AlphaOf(L->Bitmap), Plane(W, H, [](int32_t x, int32_t y) { return Wave(x, y, 3); }));

    TDoc D;
    D.Mode = psdIndexed;
    D.Width = W;
    D.Height = H;
    // Seven columns and seven indices put each index once in every row, so each row has exactly
    // one transparent pixel, where x + y is 5 or 12 or another value leaving 5.
    D.Planes = {Plane(W, H, [](int32_t x, int32_t y) { return (x + y) % 7; })};
    // The palette is stored by component, 256 values of red, then green, then blue. Entry 3 is
    // therefore 3, 6, 9, and reading it as triples would not give the green of 6 checked below.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            D.Palette.push_back(uint8_t(i * (c + 1)));
    Bytes Index;
    Put16(Index, 5);
    D.Resources = Resource(psdResTransparentIndex, Index);
    auto I = LoadPsd(BuildPsd(D), {.Native = true});
    EXPECT_FALSE(I->Aborted);
    ASSERT_EQ(I->Bitmap.GetPixelFormat(), ie8p);
    EXPECT_EQ(I->Bitmap.GetPaletteEntry(3).g, 6);
    EXPECT_EQ(AlphaOf(I->Bitmap), Plane(W, H, [](int32_t x, int32_t y) { return (x + y) % 7 == 5 ? 0 : 255; }));
}

TEST(PsdReader, ResourcesFillTheParameters)
{
    TDoc D = RgbDoc(false);
    Bytes Res;
    // Resolutions are 16.16 fixed point. The vertical one is 150.5, its half being 0x8000, and
    // must come out as 150, the fraction dropped.
    Put32(Res, 300u << 16);
    Put32(Res, 0x00010001);
    Put32(Res, (150u << 16) | 0x8000);
    Put32(Res, 0x00010001);
    // One IPTC item: the marker 0x1C, record 2, data set 120, a two-byte length of 5, then the
    // text.
    Bytes Iptc = {0x1C, 2, 120, 0, 5, 'h', 'e', 'l', 'l', 'o'};
    const std::string Xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    D.Resources = Resource(psdResResolution, Res);
    Append(D.Resources, Resource(psdResIptc, Iptc));
    Append(D.Resources, Resource(psdResXmp, Bytes(Xmp.begin(), Xmp.end())));
    auto L = LoadPsd(BuildPsd(D));
    EXPECT_FALSE(L->Aborted);
    EXPECT_EQ(L->Params.DpiX(), 300);
    EXPECT_EQ(L->Params.DpiY(), 150);
    ASSERT_EQ(L->Params.IptcInfo.Count(), 1);
    EXPECT_EQ(L->Params.IptcInfo.GetDataSet(0), 120);
    EXPECT_EQ(L->Params.XmpInfo, Xmp);
    // The same picture with and without resources shows that the reader finds the right place
    // again after the resource section, whatever it took from it.
    EXPECT_EQ(RgbBytes(L->Bitmap), RgbBytes(LoadPsd(BuildPsd(RgbDoc(false)))->Bitmap));
    // No resolution resource: 96.
    EXPECT_EQ(LoadPsd(BuildPsd(RgbDoc(false)))->Params.DpiX(), 96);
}

// Two layers: a red one at (1, 1) with a mask, a hidden one at (-2, 0).
Bytes TwoLayerDoc(bool Packed)
{
    TLayerSpec A;
    // Bottom and right lie one past the last pixel, so the layer is 5 - 1 = 4 wide and 4 - 1 = 3
    // high.
    A.Top = 1, A.Left = 1, A.Bottom = 4, A.Right = 5;
    A.Name = "red";
    A.Opacity = 200;
    // Channel -1 is the layer's alpha, 0 to 2 are its colours, and -2, added further down, is the
    // mask.
    for (int16_t Id : {-1, 0, 1, 2})
        A.Channels.push_back({Id, Plane(4, 3, [Id](int32_t x, int32_t) { return Id == -1 ? 60 * x : Id == 0 ? 250 : 0; })});
    A.HasMask = true;
    // The mask has its own rectangle, 3 by 2, smaller than its layer. Its channel data must be
    // measured by this one; the layer's size would ask for 12 samples where there are 6.
    A.MaskTop = 0, A.MaskLeft = 0, A.MaskBottom = 2, A.MaskRight = 3;
    A.Channels.push_back({-2, Plane(3, 2, [](int32_t x, int32_t y) { return x * 100 + y; })});
    TLayerSpec B;
    // Starts left of the canvas: 3 - (-2) gives a width of 5, which stays uncropped.
    B.Top = 0, B.Left = -2, B.Bottom = 2, B.Right = 3;
    B.Name = "blue";
    // Bit 1 of the flags marks the layer hidden.
    B.Flags = 2;
    for (int16_t Id : {0, 1, 2})
        B.Channels.push_back({Id, Plane(5, 2, [Id](int32_t, int32_t) { return Id == 2 ? 240 : 10; })});
    TDoc D = RgbDoc(Packed);
    D.Layers = LayerSection({A, B}, Packed);
    return BuildPsd(D);
}

// The same file is read twice: with LoadLayers it gives the layers and no merged picture, without
// it the merged picture and no layers.
TEST(PsdReader, LayersWithMasksOrTheMergedPicture)
{
    for (bool Packed : {false, true}) {
        SCOPED_TRACE(Packed ? "PackBits" : "raw");
        const Bytes File = TwoLayerDoc(Packed);
        auto Layers = LoadPsd(File, {.LoadLayers = true});
        EXPECT_FALSE(Layers->Aborted);
        EXPECT_TRUE(Layers->Bitmap.IsEmpty()) << "the merged picture is not read beside the layers";
        // Two layers in the file make three entries, because a mask becomes an entry of its own
        // directly after the layer it belongs to.
        ASSERT_EQ(Layers->Layers.size(), 3u);
        const TIELayer& Red = *Layers->Layers[0];
        EXPECT_EQ(Red.Name, "red");
        EXPECT_EQ(Red.PosX, 1);
        EXPECT_EQ(Red.PosY, 1);
        // Despite its name the field takes the stored opacity as it is: 200 stays 200 and isn't
        // turned into 55.
        EXPECT_EQ(Red.Transparency, 200);
        EXPECT_TRUE(Red.Visible);
        EXPECT_FALSE(Red.IsMask);
        EXPECT_EQ(Red.Bitmap->GetWidth(), 4);
        EXPECT_EQ(Red.Bitmap->GetHeight(), 3);
        EXPECT_EQ(Red.Bitmap->GetPixelRGB(2, 1).r, 250);
        EXPECT_EQ(AlphaOf(*Red.Bitmap), Plane(4, 3, [](int32_t x, int32_t) { return 60 * x; }));
        const TIELayer& Mask = *Layers->Layers[1];
        EXPECT_TRUE(Mask.IsMask);
        EXPECT_FALSE(Mask.Visible);
        ASSERT_EQ(Mask.Bitmap->GetPixelFormat(), ie8g);
        EXPECT_EQ(PixelBytes(*Mask.Bitmap), Plane(3, 2, [](int32_t x, int32_t y) { return x * 100 + y; }));
        const TIELayer& Blue = *Layers->Layers[2];
        EXPECT_EQ(Blue.Name, "blue");
        EXPECT_EQ(Blue.PosX, -2);
        EXPECT_FALSE(Blue.Visible);
        // The last pixel of the 5 by 2 layer, so the part beyond the left edge of the canvas has
        // been kept too.
        EXPECT_EQ(Blue.Bitmap->GetPixelRGB(4, 1).b, 240);

        auto Merged = LoadPsd(File);
        EXPECT_FALSE(Merged->Aborted);
        EXPECT_TRUE(Merged->Layers.empty());
        // The packed layer data stand before the merged picture. Equality with a document that has
        // no layers shows they were passed over by exactly their length.
        EXPECT_EQ(RgbBytes(Merged->Bitmap), RgbBytes(LoadPsd(BuildPsd(RgbDoc(Packed)))->Bitmap));
    }
}

// LoadLayers is not set, yet the layer arrives: a document with one layer gives both it and the
// merged picture, unlike the document with two, which gives the merged picture alone.
TEST(PsdReader, ASingleLayerComesBesideTheMergedPicture)
{
    TLayerSpec A;
    // Top is left at its default, so with the bottom at 2 the layer is 2 by 2. The alpha 10 + x +
    // y then reads 10, 11, 11, 12 row by row.
    A.Left = 2, A.Right = 4, A.Bottom = 2;
    for (int16_t Id : {-1, 0, 1, 2})
        A.Channels.push_back({Id, Plane(2, 2, [](int32_t x, int32_t y) { return 10 + x + y; })});
    TDoc D = RgbDoc(false);
    D.Layers = LayerSection({A});
    auto L = LoadPsd(BuildPsd(D));
    EXPECT_FALSE(L->Aborted);
    EXPECT_FALSE(L->Bitmap.IsEmpty());
    ASSERT_EQ(L->Layers.size(), 1u);
    EXPECT_EQ(AlphaOf(*L->Layers[0]->Bitmap), (Bytes{10, 11, 11, 12}));
    // Without a list, the layers are not read at all.
    auto NoList = LoadPsd(BuildPsd(D), {.WantLayers = false});
    EXPECT_FALSE(NoList->Aborted);
    EXPECT_EQ(RgbBytes(NoList->Bitmap), RgbBytes(L->Bitmap));
}

// The dropped layer comes first and its mask does have a byte of data, so the reader must still
// step over that channel to find the samples of the second layer.
TEST(PsdReader, EmptyLayersAreDroppedWithTheirMasks)
{
    TLayerSpec Empty;  // a group marker: no pixels
    Empty.Name = "</Layer group>";
    Empty.HasMask = true;
    Empty.MaskBottom = 1, Empty.MaskRight = 1;
    Empty.Channels = {{-2, {9}}};
    TLayerSpec Full;
    Full.Bottom = 1, Full.Right = 2;
    for (int16_t Id : {0, 1, 2})
        Full.Channels.push_back({Id, {1, 2}});
    TDoc D = RgbDoc(false);
    D.Layers = LayerSection({Empty, Full});
    auto L = LoadPsd(BuildPsd(D), {.LoadLayers = true});
    EXPECT_FALSE(L->Aborted);
    ASSERT_EQ(L->Layers.size(), 1u);
    // The width tells the two apart: 2 is the full layer, where the mask of the empty one would be
    // 1 wide.
    EXPECT_EQ(L->Layers[0]->Bitmap->GetWidth(), 2);
}

TEST(PsdReader, EmbeddedThumbnailInsteadOfThePicture)
{
    // This file comes from the codec's own writer instead of BuildPsd, so the thumbnail resource
    // is a real encoded picture.
    TIOParamsVals P(nullptr);
    P.ExifThumbnail = std::make_unique<TIEBitmap>(16, 8, ie24RGB);
    P.ExifThumbnail->Fill(double(0x4080C0));
    TIEBitmap Picture(W, H, ie24RGB);
    bool Aborted = false;
    const Bytes File = SavePsd(&Picture, {}, P, Aborted);
    ASSERT_FALSE(Aborted);
    // An ordinary read gives both: the thumbnail goes into the parameters and the picture, 7 wide,
    // into the bitmap.
    auto L = LoadPsd(File);
    ASSERT_TRUE(L->Params.ExifThumbnail);
    EXPECT_EQ(L->Params.ExifThumbnail->GetWidth(), 16);
    EXPECT_EQ(L->Bitmap.GetWidth(), W);

    auto T = std::make_unique<TLoaded>();
    // Has to be set before decoding, so the decoder is called directly here instead of through
    // LoadPsd.
    T->Params.HdpUseEmbeddedThumbnail = true;
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    // Writing leaves the stream at its end; the decoder needs it back at the header.
    S.SetPosition(0);
    TIEProgressRecord Progress;
    // The progress record holds only a pointer to the flag, which belongs to T, so T has to
    // outlive the decoding.
    Progress.Aborting = &T->Aborted;
    PsdDecodeStream(&S, &T->Bitmap, T->Params, Progress, false, &T->Layers);
    EXPECT_FALSE(T->Aborted);
    EXPECT_EQ(T->Bitmap.GetWidth(), 16);
    // The thumbnail is stored as a JPEG, which doesn't keep colours exactly, hence a margin of 8
    // instead of equality.
    EXPECT_NEAR(T->Bitmap.GetPixelRGB(8, 4).b, P.ExifThumbnail->GetPixelRGB(8, 4).b, 8);
    EXPECT_NEAR(T->Bitmap.GetPixelRGB(8, 4).r, P.ExifThumbnail->GetPixelRGB(8, 4).r, 8);
}

// Broken files: never a crash, never a hang, the abort flag, and nothing
// allocated beyond what the data could fill.
TEST(PsdReader, BrokenFilesSetTheAbortFlag)
{
    // The base has layers, masks and packed rows, so that patches and cuts can reach each section
    // of the file.
    const Bytes Good = TwoLayerDoc(true);
    // Overwrites bytes in a copy and keeps the length. With must fit between At and the end of the
    // file, as the copy doesn't grow it.
    const auto Patched = [&](size_t At, Bytes With) {
        Bytes F = Good;
        std::copy(With.begin(), With.end(), F.begin() + std::ptrdiff_t(At));
        return F;
    };
    const auto DocOf = [](int32_t Mode, int32_t Depth) {
        TDoc D;
        D.Mode = Mode;
        D.Depth = Depth;
        D.Width = 2;
        D.Height = 2;
        // One plane of 2 by 2 samples in the size the depth calls for, 4 bytes at 8 bits and 8 at
        // 16. The data are thus complete, and only the pairing of mode and depth is at issue.
        D.Planes = {Bytes(size_t(2 * 2 * std::max(1, Depth / 8)), 0)};
        return BuildPsd(D);
    };
    struct TCase {
        std::string Name;
        Bytes File;
        bool LoadLayers = false;
    };
    // The patches rely on fixed places: version at 4, channels at 12, height at 14, width at 18,
    // depth at 22. The document has no palette and no resources, so the length of the resources is
    // at 30 and that of the layer section at 34. Sizes are big-endian: 0x7531 is 30001, one above
    // the limit, and 0x7530 is 30000, allowed but far more than the rows present.
    std::vector<TCase> Cases = {
        {"empty", {}},
        {"not a PSD", Bytes(64, 'x')},
        {"version 2", Patched(4, {0, 2})},
        {"no channels", Patched(12, {0, 0})},
        {"width above 30000", Patched(18, {0, 0, 0x75, 0x31})},
        {"negative height", Patched(14, {0xFF, 0xFF, 0xFF, 0xFE})},
        {"height of 30000 without data", Patched(14, {0, 0, 0x75, 0x30})},
        {"depth 32", Patched(22, {0, 32})},
        {"16-bit indexed", DocOf(psdIndexed, 16)},
        {"16-bit bitmap", DocOf(psdBitmap, 16)},
        {"32-bit grey", DocOf(psdGrayscale, 32)},
        {"unknown mode", DocOf(5, 8)},
        {"resources past the end", Patched(30, {0x7F, 0xFF, 0xFF, 0xFF})},
        {"layer section past the end", Patched(34, {0x7F, 0xFF, 0xFF, 0xFF}), true},
    };
    // Cut in the header, the resources, the layer records, the layers'
    // channel data (read with or without layers: the section's length then
    // passes the end), and the merged rows (read without layers only).
    for (size_t Cut : {size_t(10), size_t(27), size_t(40), size_t(120), size_t(200), Good.size() - 3})
        for (bool Layers : {false, true})
            if (!(Layers && Cut == Good.size() - 3))
                Cases.push_back({"cut at " + std::to_string(Cut),
                                 Bytes(Good.begin(), Good.begin() + std::ptrdiff_t(Cut)), Layers});
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name + (C.LoadLayers ? ", layers" : ""));
        // Each case runs in full, so this also shows that the decoder returns normally, with the
        // flag set, instead of throwing.
        auto L = LoadPsd(C.File, {.LoadLayers = C.LoadLayers});
        EXPECT_TRUE(L->Aborted);
    }
}

// Channels coded with ZIP (2, without prediction; 3, with) are valid but
// not read: the file is named as one not supported, whether the merged
// picture or a layer holds them, and however the layers are asked for. Any
// other coding number is damage.
TEST(PsdReader, ZipCodedChannelsAreNotSupportedOtherCodesAreDamage)
{
    // The merged picture: its coding is the word after the layer section.
    TDoc D = RgbDoc(false);
    const Bytes Merged = BuildPsd(D);
    // Counted from the end: the raw picture is the last 3 * 35 = 105 bytes, with the two-byte
    // coding word just before it. This holds only for an unpacked document without alpha.
    const size_t MergedCoding = Merged.size() - size_t(3 * W * H) - 2;
    // A single layer (read beside the merged picture) over a raw merged
    // picture: each of its channels' data starts with the coding word.
    TLayerSpec A;
    A.Right = W, A.Bottom = H;
    for (int16_t Id : {0, 1, 2})
        A.Channels.push_back({Id, Plane(W, H, [Id](int32_t x, int32_t y) { return Wave(x, y, Id); })});
    D.Layers = LayerSection({A});
    const Bytes Layered = BuildPsd(D);
    // Section length, info length, count, then the record; the channel
    // data follow it, each its coding word and W x H bytes.
    const size_t Info = 26 + 4 + 4 + 4 + 4 + 2;
    // Info is 44, the start of the record. Then come the rectangle and channel count (18), three
    // channel entries of 6 bytes, 16 bytes up to the extra data, and the extra data with the
    // padded name (16), which puts the first coding word at 112.
    const size_t Data = Info + 18 + 3 * 6 + 16 + (4 + 4 + 1 + 5 + 2);
    // Guards the offset just worked out: if the layout built by the helper changes, the test
    // should stop here and not patch unrelated bytes.
    ASSERT_EQ(Layered[Data], 0);
    ASSERT_EQ(Layered[Data + 2], uint8_t(Wave(0, 0, 0)));
    // Takes the file by value and returns the changed copy, so Merged and Layered stay as built
    // for the last loop of the test.
    const auto WithCoding = [](Bytes F, size_t At, uint16_t Code) {
        F[At] = uint8_t(Code >> 8);
        F[At + 1] = uint8_t(Code);
        return F;
    };
    const auto LayerCoded = [&](uint16_t Code) {
        Bytes F = Layered;
        // Each channel takes 2 + 35 = 37 bytes, so the coding words are at 112, 149 and 186. All
        // three get the same code.
        for (size_t C = 0; C < 3; ++C)
            F = WithCoding(F, Data + C * (2 + size_t(W * H)), Code);
        return F;
    };
    const struct {
        const char* Name;
        Bytes File;
        bool NotSupported;
    } Cases[] = {
        {"merged, ZIP", WithCoding(Merged, MergedCoding, 2), true},
        {"merged, ZIP with prediction", WithCoding(Merged, MergedCoding, 3), true},
        {"merged, coding 4", WithCoding(Merged, MergedCoding, 4), false},
        {"merged, coding 0xFFFF", WithCoding(Merged, MergedCoding, 0xFFFF), false},
        {"layer, ZIP", LayerCoded(2), true},
        {"layer, ZIP with prediction", LayerCoded(3), true},
        {"layer, coding 9", LayerCoded(9), false},
    };
    // A single layer is read with or without LoadLayers, so the layer cases must fail both ways.
    for (const auto& C : Cases)
        for (bool LoadLayers : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (LoadLayers ? ", layers" : ""));
            auto L = LoadPsd(C.File, {.LoadLayers = LoadLayers});
            EXPECT_TRUE(L->Aborted);
            // An unsupported coding sets both flags, damage only the abort flag. A caller can tell
            // them apart only by this second one.
            EXPECT_EQ(L->Params.PixelFormatUnsupported, C.NotSupported);
        }
    // Unchanged, both documents read, and are not called unsupported.
    for (const Bytes* F : {&Merged, &Layered}) {
        auto L = LoadPsd(*F);
        EXPECT_FALSE(L->Aborted);
        EXPECT_FALSE(L->Params.PixelFormatUnsupported);
    }
}

// Memory run out while a good document is read is the program's failure,
// raised on; only bad data is the abort flag.
TEST(PsdReader, TheProgramsOwnFailuresAreNotTheFiles)
{
    readerfailures::ExpectTheProgramsOwnFailuresPass(
        BuildPsd(RgbDoc(true)), [](TStream* S, TIEBitmap* B, TIOParamsVals& P, TIEProgressRecord& R) {
            // The null pointer means no list for layers, so the run covers the header and the
            // packed merged rows.
            PsdDecodeStream(S, B, P, R, false, nullptr);
        });
}

// The first three records have rectangles that don't suit their data or the limits. What is
// checked is the abort flag and that no layer, not even a partly filled one, reaches the list.
TEST(PsdReader, HostileLayerRecordsAreRefusedBeforeAllocation)
{
    TLayerSpec Huge;
    Huge.Bottom = 30000, Huge.Right = 30000;  // allowed, but its data are four bytes
    Huge.Channels = {{0, {1, 2}}};
    TLayerSpec Inverted;
    // The bottom lies above the top, giving a height of 1 - 5 = -4, which must be caught before it
    // is used as a size.
    Inverted.Top = 5, Inverted.Bottom = 1, Inverted.Right = 2;
    TLayerSpec Wide;
    // One row only, so the area is small: it is the width alone, above 30000, that has to be
    // refused.
    Wide.Bottom = 1, Wide.Right = 40000;
    for (const TLayerSpec& Spec : {Huge, Inverted, Wide}) {
        TDoc D = RgbDoc(false);
        D.Layers = LayerSection({Spec});
        Bytes File = BuildPsd(D);
        auto L = LoadPsd(File, {.LoadLayers = true});
        EXPECT_TRUE(L->Aborted);
        EXPECT_TRUE(L->Layers.empty());
    }
    // Row counts that claim more than the file holds leave zero rows behind.
    TLayerSpec Claims;
    // A size of 3 by 2 needs six samples in each channel. The first channel has two bytes and the
    // others none, so the size is acceptable and the data fall short.
    Claims.Bottom = 2, Claims.Right = 3;
    Claims.Channels = {{0, {0xFE, 7}}, {1, {}}, {2, {}}};
    TDoc D = RgbDoc(false);
    D.Layers = LayerSection({Claims});
    auto L = LoadPsd(BuildPsd(D), {.LoadLayers = true});
    EXPECT_TRUE(L->Aborted);
}

// The test for the format reads from the stream but puts it back where it was, so that decoding
// can follow on the same stream.
TEST(PsdReader, FormatTestRestoresThePosition)
{
    const Bytes File = BuildPsd(RgbDoc(false));
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    EXPECT_TRUE(PsdIsFormat(&S));
    EXPECT_EQ(S.GetPosition(), 0);
    Bytes Bad = File;
    // Bytes 22 and 23 are the depth. A depth of 32 is already refused here, in line with the
    // decoder, which aborts on it.
    Bad[22] = 0;
    Bad[23] = 32;
    TMemoryStream T;
    T.WriteBuffer(Bad.data(), int64_t(Bad.size()));
    T.SetPosition(0);
    EXPECT_FALSE(PsdIsFormat(&T));
}

}  // namespace
