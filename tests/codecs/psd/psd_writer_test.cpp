// The PSD writer: every pixel format reads back as it was written, layers
// and masks keep their geometry and properties, the caller's layers are
// never changed, and a failed write is a failure.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/metadata/ieicc.h"
#include "core/metadata/ieiptc.h"
#include "tests/codecs/psd/psd_test_support.h"
#include "tests/full_stream.h"

namespace {

using namespace psdtest;

// 29 is no multiple of 8, so a 1-bit row takes (29 + 7) / 8 = 4 bytes, of which the last uses only
// 5 bits. That brings the padding at the end of a row into the tests.
constexpr int32_t W = 29, H = 11;

// A picture of Format whose every byte varies (padding aside).
std::unique_ptr<TIEBitmap> Varied(TIEPixelFormat Format)
{
    auto B = std::make_unique<TIEBitmap>(W, H, Format);
    const int64_t RowBytes = (int64_t(W) * B->GetBitCount() + 7) / 8;
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* P = B->GetScanline(y);
        for (int64_t i = 0; i < RowBytes; ++i)
            P[i] = uint8_t((i / 3) * 13 + y * 7 + (i % 5 == 0 ? 0 : i));
    }
    // PixelBytes compares whole bytes, so unused bits must hold a known value. Here 29 % 8 = 5,
    // and 0xFF00 >> 5 cut to a byte is 0xF8: the five pixels of byte 3 stay and the three padding
    // bits become 0.
    if (Format == ie1g && W % 8)
        for (int32_t y = 0; y < H; ++y)
            B->GetScanline(y)[W / 8] &= uint8_t(0xFF00 >> (W % 8));
    // The products carry from one colour byte into the next, so only the low byte is simple to
    // predict: entry 200 has blue 200 * 3 = 600, which is 88 in a byte.
    if (Format == ie8p)
        for (int32_t i = 0; i < 256; ++i)
            B->SetPaletteEntry(i, uint32_t(i * 0x010203));
    return B;
}

TEST(PsdWriter, EveryFormatReadsBackAsItWas)
{
    const struct {
        TIEPixelFormat Format;
        int32_t Mode, Depth;
        bool Alpha;
    } Cases[] = {
        {ie1g, psdBitmap, 1, false},      {ie8g, psdGrayscale, 8, true}, {ie16g, psdGrayscale, 16, true},
        {ie8p, psdIndexed, 8, false},     {ie24RGB, psdRGB, 8, true},    {ieRGB48, psdRGB, 16, true},
        {ieCMYK, psdCMYK, 8, true},       {ieCIELab, psdLab, 8, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Format));
        auto Picture = Varied(C.Format);
        if (C.Alpha) {
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x)
                    Picture->SetAlpha(x, y, uint8_t(x * 9 + y));
        }
        // Taken after the alpha is set and before the save, this one snapshot serves twice: the
        // caller's picture must still match it, and so must the picture read back.
        const Bytes Before = PixelBytes(*Picture);
        TIOParamsVals P(nullptr);
        bool Aborted = false;
        const Bytes File = SavePsd(Picture.get(), {}, P, Aborted);
        ASSERT_FALSE(Aborted);
        EXPECT_EQ(PixelBytes(*Picture), Before) << "the caller's picture stays";
        // Mode and depth are read from the file itself, not through the loader. Signature 4,
        // version 2, reserved 6, channels 2, height 4 and width 4 put the depth at byte 22 and the
        // mode at 24.
        EXPECT_EQ(PsdGet16(File.data() + 24), C.Mode);
        EXPECT_EQ(PsdGet16(File.data() + 22), C.Depth);
        auto L = LoadPsd(File, {.Native = true});
        EXPECT_FALSE(L->Aborted);
        // Must hold before the bytes are compared, because PixelBytes of two different formats
        // would set unlike row layouts side by side.
        ASSERT_EQ(L->Bitmap.GetPixelFormat(), C.Format);
        EXPECT_EQ(PixelBytes(L->Bitmap), Before);
        // AlphaOf returns nothing for a bitmap without an alpha channel, so in the cases that set
        // no alpha this also fails if the loaded picture has gained one.
        EXPECT_EQ(AlphaOf(L->Bitmap), AlphaOf(*Picture));
        if (C.Format == ie8p) {
            EXPECT_EQ(L->Bitmap.GetPaletteEntry(200).b, uint8_t(200 * 3));
        }
    }
}

TEST(PsdWriter, Rgb32IsWrittenAsRgbWithAlphaOnlyWhenThereIsSome)
{
    // Varied also fills the fourth byte of each 32-bit pixel. Those bytes must not be taken for
    // alpha: the first save has to give three channels.
    auto Picture = Varied(ie32RGB);
    bool Aborted = false;
    TIOParamsVals P(nullptr);
    auto Plain = LoadPsd(SavePsd(Picture.get(), {}, P, Aborted), {.Native = true});
    ASSERT_FALSE(Aborted);
    EXPECT_EQ(Plain->Params.SamplesPerPixel, 3);
    EXPECT_EQ(Plain->Bitmap.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(RgbBytes(Plain->Bitmap), RgbBytes(*Picture));
    EXPECT_EQ(Picture->GetPixelFormat(), ie32RGB);
    // One pixel set through SetAlpha is enough to add the fourth channel. Its neighbour (4, 4) was
    // never set and has to read as opaque.
    Picture->SetAlpha(3, 4, 17);
    auto WithAlpha = LoadPsd(SavePsd(Picture.get(), {}, P, Aborted));
    EXPECT_EQ(WithAlpha->Params.SamplesPerPixel, 4);
    EXPECT_EQ(WithAlpha->Bitmap.GetAlpha(3, 4), 17);
    EXPECT_EQ(WithAlpha->Bitmap.GetAlpha(4, 4), 255);
}

TEST(PsdWriter, LayersKeepGeometryPropertiesAndMasks)
{
    auto Base = MakeLayer(0, 0, 20, 10, [](int32_t x, int32_t y) { return 0x102030 + x + (y << 8); });
    // Covers columns -3 to 4 and rows 4 to 12 of a 20 x 10 canvas, so it sticks out at the left
    // and the bottom. The position must come back negative and the pixels outside must not be
    // cropped.
    auto Top = MakeLayer(-3, 4, 8, 9, [](int32_t x, int32_t) { return x % 2 ? 0xFF0000 : 0x0000FF; });
    Top->Name = std::string(300, 'n');  // truncated to 255 bytes
    Top->Transparency = 99;
    Top->Visible = false;
    for (int32_t x = 0; x < 8; ++x)
        Top->Bitmap->SetAlpha(x, 2, uint8_t(x * 30));
    // A mask is a list entry of its own here, placed right after Top, and is expected back at the
    // same index, 2, with its own position and size.
    auto Mask = std::make_unique<TIELayer>(nullptr, false, nullptr);
    Mask->IsMask = true;
    Mask->PosX = 1;
    Mask->PosY = 2;
    Mask->Bitmap->Allocate(4, 3, ie8g);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            Mask->Bitmap->SetPixel8(x, y, uint8_t(x * 60 + y));
    // Shown larger than its bitmap: written at the shown size.
    auto Scaled = MakeLayer(5, 1, 3, 2, [](int32_t, int32_t) { return 0x00FF00; });
    Scaled->Width = 6;
    Scaled->Height = 4;
    const std::vector<TIELayer*> Layers = {Base.get(), Top.get(), Mask.get(), Scaled.get()};
    const Bytes TopBefore = PixelBytes(*Top->Bitmap);

    TIEBitmap Merged(20, 10, ie24RGB);
    TIOParamsVals P(nullptr);
    bool Aborted = false;
    const Bytes File = SavePsd(&Merged, Layers, P, Aborted);
    ASSERT_FALSE(Aborted);
    // The caller's layers are as they were.
    EXPECT_EQ(PixelBytes(*Top->Bitmap), TopBefore);
    // The enlargement to 6 x 4 has to happen on a copy; the caller's bitmap is still 3 wide.
    EXPECT_EQ(Scaled->Bitmap->GetWidth(), 3);
    EXPECT_FALSE(Base->Bitmap->HasAlphaChannel());

    auto L = LoadPsd(File, {.LoadLayers = true});
    EXPECT_FALSE(L->Aborted);
    ASSERT_EQ(L->Layers.size(), 4u);
    EXPECT_EQ(RgbBytes(*L->Layers[0]->Bitmap), RgbBytes(*Base->Bitmap));
    // Base has no alpha channel, yet its layer reads back with one that is opaque throughout: 20 *
    // 10 = 200 bytes of 255.
    EXPECT_EQ(AlphaOf(*L->Layers[0]->Bitmap), Bytes(200, 255));
    const TIELayer& T = *L->Layers[1];
    EXPECT_EQ(T.PosX, -3);
    EXPECT_EQ(T.PosY, 4);
    EXPECT_EQ(T.Name, std::string(255, 'n'));
    EXPECT_EQ(T.Transparency, 99);
    EXPECT_FALSE(T.Visible);
    EXPECT_EQ(RgbBytes(*T.Bitmap), RgbBytes(*Top->Bitmap));
    EXPECT_EQ(AlphaOf(*T.Bitmap), AlphaOf(*Top->Bitmap));
    const TIELayer& M = *L->Layers[2];
    EXPECT_TRUE(M.IsMask);
    EXPECT_EQ(M.PosX, 1);
    EXPECT_EQ(M.PosY, 2);
    EXPECT_EQ(PixelBytes(*M.Bitmap), PixelBytes(*Mask->Bitmap));
    EXPECT_EQ(L->Layers[3]->Bitmap->GetWidth(), 6);
    EXPECT_EQ(L->Layers[3]->Bitmap->GetHeight(), 4);
    // The last pixel of the enlarged layer, outside the original 3 x 2. The layer is one solid
    // green, so scaling cannot alter the value.
    EXPECT_EQ(L->Layers[3]->Bitmap->GetPixelRGB(5, 3).g, 255);
}

namespace {

uint32_t Be32At(const Bytes& B, size_t At)
{
    // Too few bytes left give 0 instead of a read past the end. The casts come before the shifts
    // because a byte of 0x80 or more, shifted by 24 as an int, would not fit.
    return At + 4 <= B.size() ? uint32_t(B[At]) << 24 | uint32_t(B[At + 1]) << 16 | uint32_t(B[At + 2]) << 8 | B[At + 3]
                              : 0;
}

// The clipping byte of every layer record of a PSD file, walked from the
// file header: colour mode data, image resources, then the layer info.
std::vector<uint8_t> ClippingBytes(const Bytes& File)
{
    // The file header has a fixed size of 26 bytes. Each of the next two sections starts with its
    // own 4-byte length, so a step is 4 plus that length.
    size_t At = 26;
    At += 4 + Be32At(File, At);  // colour mode data
    At += 4 + Be32At(File, At);  // image resources
    At += 8;                     // layer and mask length, layer info length
    if (At + 2 > File.size())
        return {};
    // The count is signed and may be negative in a PSD file; its absolute value is the number of
    // records, so 0xFFFD means three.
    const int16_t Count = int16_t(File[At] << 8 | File[At + 1]);
    At += 2;
    std::vector<uint8_t> Result;
    for (int32_t n = 0; n < std::abs(Count) && At + 18 <= File.size(); ++n) {
        const uint32_t Channels = uint32_t(File[At + 16] << 8 | File[At + 17]);
        // A rectangle of 16 bytes and a 2-byte channel count, then 6 bytes per channel (id 2, data
        // length 4). With four channels the step is 18 + 24 = 42.
        At += 18 + size_t(Channels) * 6;
        // A missing signature means the walk has lost its place. The empty result then fails the
        // caller's comparison instead of passing off stray bytes as clipping values.
        if (At + 16 > File.size() || std::string(File.begin() + long(At), File.begin() + long(At) + 4) != "8BIM")
            return {};
        Result.push_back(File[At + 9]);  // after signature, blend key, opacity
        // Signature 4, blend key 4, then opacity, clipping, flags and a filler byte. This leaves
        // At on the length of the extra data, which leads to the next record.
        At += 12;
        At += 4 + Be32At(File, At);  // extra data
    }
    return Result;
}

}  // namespace

// Layers are written with base clipping (0), whatever the view's own
// clipping of them: a 1 would clip each layer to the one below it in other
// programs. Read back, base clipping keeps the layer inside the canvas.
TEST(PsdWriter, EveryLayerIsWrittenWithBaseClipping)
{
    auto Base = MakeLayer(0, 0, 6, 5, [](int32_t x, int32_t) { return 0x102030 + x; });
    auto Free = MakeLayer(2, 1, 3, 3, [](int32_t, int32_t) { return 0xFF0000; });
    auto Clipped = MakeLayer(1, 2, 4, 2, [](int32_t, int32_t) { return 0x00FF00; });
    // The two layers are given opposite settings, so a writer that passed ClipToBase on to the
    // file would give them different bytes.
    Free->ClipToBase = false;
    Clipped->ClipToBase = true;
    TIEBitmap Merged(6, 5, ie24RGB);
    TIOParamsVals P(nullptr);
    bool Aborted = false;
    const Bytes File = SavePsd(&Merged, {Base.get(), Free.get(), Clipped.get()}, P, Aborted);
    ASSERT_FALSE(Aborted);
    EXPECT_EQ(ClippingBytes(File), (std::vector<uint8_t>{0, 0, 0}));

    auto L = LoadPsd(File, {.LoadLayers = true});
    ASSERT_EQ(L->Layers.size(), 3u);
    // Holds for Free too, which was saved with false: the setting does not survive a save and
    // load.
    for (const auto& Layer : L->Layers)
        EXPECT_TRUE(Layer->ClipToBase);
}

TEST(PsdWriter, SixteenBitLayersAndGreyLayersFollowTheDocument)
{
    auto Layer = MakeLayer(2, 1, 5, 4, [](int32_t x, int32_t y) { return (x * 40) << 16 | (y * 50) << 8 | 7; });
    Layer->Bitmap->SetAlpha(1, 1, 128);
    // The merged picture sets the depth of the document, so the 8-bit layer has to be widened to
    // 16 bits per sample when saved.
    TIEBitmap Merged(9, 6, ieRGB48);
    TIOParamsVals P(nullptr);
    bool Aborted = false;
    auto L = LoadPsd(SavePsd(&Merged, {Layer.get()}, P, Aborted), {.LoadLayers = true, .Native = true});
    ASSERT_FALSE(Aborted);
    EXPECT_FALSE(L->Aborted);
    ASSERT_EQ(L->Layers.size(), 1u);
    ASSERT_EQ(L->Layers[0]->Bitmap->GetPixelFormat(), ieRGB48);
    // Brought back to 8 bits for the comparison; widening and narrowing together must return every
    // colour byte unchanged.
    L->Layers[0]->Bitmap->SetPixelFormat(ie24RGB);
    EXPECT_EQ(RgbBytes(*L->Layers[0]->Bitmap), RgbBytes(*Layer->Bitmap));
    EXPECT_EQ(L->Layers[0]->Bitmap->GetAlpha(1, 1), 128);

    // The same RGB layer in a grey document has to come back as grey. Only the format is checked,
    // since the colours are lost.
    TIEBitmap Grey(9, 6, ie8g);
    auto G = LoadPsd(SavePsd(&Grey, {Layer.get()}, P, Aborted), {.LoadLayers = true, .Native = true});
    ASSERT_EQ(G->Layers.size(), 1u);
    EXPECT_EQ(G->Layers[0]->Bitmap->GetPixelFormat(), ie8g);
}

TEST(PsdWriter, ResourcesReadBack)
{
    TIOParamsVals P(nullptr);
    // The two resolutions differ so that swapped axes would show.
    P.SetDpiX(300);
    P.SetDpiY(72);
    const uint8_t Caption[] = {'h', 'i'};
    P.IptcInfo.AddItem(2, 120, Caption, 2);
    P.XmpInfo = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    TIEBitmap Picture(4, 4, ie24RGB);
    bool Aborted = false;
    auto L = LoadPsd(SavePsd(&Picture, {}, P, Aborted));
    ASSERT_FALSE(Aborted);
    EXPECT_EQ(L->Params.DpiX(), 300);
    EXPECT_EQ(L->Params.DpiY(), 72);
    // The caption comes back (after the record version the block starts with).
    const TIEIPTCInfoList& Iptc = L->Params.IptcInfo;
    ASSERT_GE(Iptc.Count(), 1);
    // The caption is the only item added, so it is looked for at the end, behind whatever the
    // writer puts first.
    const int32_t Last = Iptc.Count() - 1;
    EXPECT_EQ(Iptc.GetDataSet(Last), 120);
    EXPECT_EQ(Bytes(Iptc.GetItemData(Last), Iptc.GetItemData(Last) + Iptc.GetItemLength(Last)), (Bytes{'h', 'i'}));
    EXPECT_EQ(L->Params.XmpInfo, P.XmpInfo);
}

TEST(PsdWriter, FormatsWithoutAModeAndFailedWritesAbort)
{
    TIOParamsVals P(nullptr);
    bool Aborted = false;
    // A format with no PSD mode must abort before a single byte is written.
    TIEBitmap Float(3, 3, ie32f);
    EXPECT_TRUE(SavePsd(&Float, {}, P, Aborted).empty());
    EXPECT_TRUE(Aborted);
    SavePsd(nullptr, {}, P, Aborted);
    EXPECT_TRUE(Aborted);

    // A full disk at every stage: header, resources, layers, merged rows.
    auto Layer = MakeLayer(0, 0, 30, 20, [](int32_t x, int32_t y) { return x * y * 977; });
    auto Picture = Varied(ie24RGB);
    // This save has to succeed first, since its size sets the limits tried below.
    const Bytes Whole = SavePsd(Picture.get(), {Layer.get()}, P, Aborted);
    ASSERT_FALSE(Aborted);
    // 20 bytes end inside the 26-byte header and 60 lie beyond it; one byte short of the whole
    // shows that even a failure of the last write is noticed. SavePsd clears Aborted at each call,
    // so no pass inherits the result of the one before.
    for (int64_t Room : {int64_t(0), int64_t(20), int64_t(60), int64_t(Whole.size() / 2), int64_t(Whole.size() - 1)}) {
        SCOPED_TRACE(Room);
        TFullStream Full(Room);
        SavePsd(Picture.get(), {Layer.get()}, P, Aborted, &Full);
        EXPECT_TRUE(Aborted);
    }
    // Room for exactly the whole file must be enough, which shows that the aborts above come from
    // the missing space alone.
    TFullStream Enough(int64_t(Whole.size()));
    SavePsd(Picture.get(), {Layer.get()}, P, Aborted, &Enough);
    EXPECT_FALSE(Aborted);
}

}  // namespace
