// Broken BMP files made from good ones: cut short at several points, header
// fields out of range, counts larger than the data, run-length data that
// leave their rows. Each is read without a crash (ASan watches the buffers),
// without a huge allocation, and with the abort flag set.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/io/bmp/bmp_test_support.h"

namespace {

// A valid file to be spoilt, with the flag Rle for those saved with Compression 1.
// TruncatedFilesAbort reads the flag to leave out one cut.
struct TGoodFile {
    std::string Name;
    std::vector<uint8_t> Bytes;
    bool Rle = false;
};

// Encodes one 13 x 6 picture through the codec's own writer in seven ways and adds a hand-built
// 16-bit file. The odd width makes rows need padding: 13 pixels of 24 bits are 39 bytes, stored as
// 40.
std::vector<TGoodFile> GoodFiles()
{
    std::vector<TGoodFile> Files;
    auto Add = [&](const std::string& Name, int32_t Bits, int32_t Samples, uint8_t Version, uint8_t Compression,
                   bool Alpha) {
        TIEBitmap B(13, 6, ie24RGB);
        // No channel spills into its neighbour: the largest values are 12 / 3 * 40 = 160, 5 * 30 =
        // 150 and 3 * 60 = 180.
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 13; ++x)
                B.SetPixelRGB(x, y, uint32_t(((x / 3) * 40) << 16 | (y * 30) << 8 | ((x + y) % 4) * 60));
        if (Alpha)
            B.SetAlpha(1, 1, 17);
        TIOParamsVals Params(nullptr);
        Params.BitsPerSample = Bits;
        Params.SamplesPerPixel = Samples;
        Params.BmpVersion = Version;
        Params.BmpCompression = Compression;
        Files.push_back({Name, SaveBmpBytes(B, Params, Alpha), Compression == 1});
    };
    Add("24-bit", 8, 3, 1, 0, false);
    Add("32-bit with alpha", 8, 3, 1, 0, true);
    Add("8-bit", 8, 1, 1, 0, false);
    Add("8-bit RLE", 8, 1, 1, 1, false);
    Add("4-bit RLE", 4, 1, 1, 1, false);
    Add("1-bit core", 1, 1, 2, 0, false);
    Add("8-bit core", 8, 1, 2, 0, false);

    TBmpSpec V5;
    V5.HeaderSize = 124;
    V5.Width = 4;
    V5.Height = 3;
    V5.Bits = 16;
    V5.Compression = 3;
    V5.Masks = {0xF800, 0x07E0, 0x001F, 0};
    // Four 2-byte pixels make an 8-byte row that needs no padding, and three rows make 24 bytes.
    V5.Pixels.assign(24, 0x5A);
    Files.push_back({"16-bit V5 bit fields", BmpBytes(V5), false});
    return Files;
}

bool IsCore(const std::vector<uint8_t>& B)
{
    return BmpGet32(&B[14]) == 12;
}

// Edits of one good file, by name.
using TEdit = std::function<void(std::vector<uint8_t>&)>;

// The offset and value are captured by copy, because the edit runs long after this call has
// returned. The file must reach at least At + 4 bytes.
TEdit Put32(size_t At, uint32_t V)
{
    return [=](std::vector<uint8_t>& B) { BmpPut32(&B[At], V); };
}
TEdit Put16(size_t At, uint16_t V)
{
    return [=](std::vector<uint8_t>& B) { BmpPut16(&B[At], V); };
}

struct TFieldEdit {
    const char* Name;
    // The two header kinds place their fields differently: the depth is at byte 24 in a core
    // header and at 28 in the others, where a core file is already past its 26 bytes of headers.
    bool CoreFiles;  // applies to core-header files, else to info-header files
    TEdit Edit;
};

const TFieldEdit FieldEdits[] = {
    {"not BM", true, Put16(0, 0x4D43)},
    {"not BM", false, Put16(0, 0x0000)},
    {"pixel offset past the end", false, Put32(10, 0xFFFFFFF0u)},
    {"pixel offset past the end", true, Put32(10, 100000)},
    {"header size 0", false, Put32(14, 0)},
    {"header size 5", false, Put32(14, 5)},
    {"header size 13", false, Put32(14, 13)},
    {"header size past the end", false, Put32(14, 0xFFFFFFF0u)},
    {"header size 1000", false, Put32(14, 1000)},
    {"width huge", false, Put32(18, 0x7FFFFFFF)},
    {"width negative", false, Put32(18, 0xFFFFFFFEu)},
    {"height huge", false, Put32(22, 0x7FFFFFFF)},
    {"height most negative", false, Put32(22, 0x80000000u)},
    {"height huge, top-down", false, Put32(22, uint32_t(-0x7FFFFFFF))},
    {"width and height huge", false,
     [](std::vector<uint8_t>& B) {
         // The product is close to 2^62 pixels, so even at 4 bits each the size in bits no longer
         // fits a signed 64-bit integer.
         BmpPut32(&B[18], 0x7FFFFFFF);
         BmpPut32(&B[22], 0x7FFFFFFF);
     }},
    {"width and height 40000", false,
     [](std::vector<uint8_t>& B) {
         // 1.6 billion pixels still fit in 32 bits, but their 4.8 billion bytes at 24 bits do not.
         BmpPut32(&B[18], 40000);
         BmpPut32(&B[22], 40000);
     }},
    {"width and height 65535", true,
     [](std::vector<uint8_t>& B) {
         BmpPut16(&B[18], 0xFFFF);
         BmpPut16(&B[20], 0xFFFF);
     }},
    {"depth 0", false, Put16(28, 0)},
    {"depth 7", false, Put16(28, 7)},
    {"depth 65535", false, Put16(28, 0xFFFF)},
    {"depth 2", true, Put16(24, 2)},
    {"depth 48", true, Put16(24, 48)},
    {"compression JPEG", false, Put32(30, 4)},
    {"compression unknown", false, Put32(30, 0x7FFFFFFF)},
};

}  // namespace

TEST(BmpMalformed, TruncatedFilesAbort)
{
    for (const TGoodFile& F : GoodFiles()) {
        // The uncut file must load, otherwise an abort below would prove nothing about the cut.
        ASSERT_FALSE(LoadBmpBytes(F.Bytes)->Aborted) << F.Name;
        const size_t Offset = BmpGet32(&F.Bytes[10]);
        const size_t HeaderEnd = 14 + BmpGet32(&F.Bytes[14]);
        // The cuts fall within the 14-byte file header, right after it, inside the size field,
        // inside the dimensions, one byte before the header's end and halfway through the pixel
        // data.
        std::vector<size_t> Cuts{0, 1, 13, 14, 17, 20, HeaderEnd - 1, Offset + (F.Bytes.size() - Offset) / 2};
        if (Offset > HeaderEnd + 8)
            Cuts.push_back((HeaderEnd + Offset) / 2);  // inside the colour table
        // Run-length files skip this cut, so nothing is asserted about one whose data is empty.
        if (!F.Rle)
            Cuts.push_back(Offset);  // no pixel data at all
        for (size_t Cut : Cuts) {
            SCOPED_TRACE(F.Name + ", cut at " + std::to_string(Cut));
            const std::vector<uint8_t> Short(F.Bytes.begin(), F.Bytes.begin() + Cut);
            auto L = LoadBmpBytes(Short);
            EXPECT_TRUE(L->Aborted);
        }
    }
}

TEST(BmpMalformed, HeaderFieldsOutOfRangeAbort)
{
    for (const TGoodFile& F : GoodFiles())
        for (const TFieldEdit& E : FieldEdits) {
            // An edit's offsets fit one header kind only; on the other it would hit an unrelated
            // field.
            if (E.CoreFiles != IsCore(F.Bytes))
                continue;
            SCOPED_TRACE(F.Name + ", " + E.Name);
            std::vector<uint8_t> Bytes = F.Bytes;
            E.Edit(Bytes);
            auto L = LoadBmpBytes(Bytes);
            EXPECT_TRUE(L->Aborted);
            // Nothing was allocated for sizes the data cannot fill.
            EXPECT_LE(int64_t(L->Bitmap.GetWidth()) * L->Bitmap.GetHeight(), 13 * 6);
        }
}

TEST(BmpMalformed, RunLengthDataLeavingTheirRowsAbort)
{
    // 8 x 3, RLE8 and RLE4; each block breaks the bitmap's bounds once.
    struct {
        const char* Name;
        uint16_t Bits;
        // Pairs of count and value; a zero count makes the second byte a code: 0 ends the row, 1
        // ends the bitmap, 2 moves by the next two bytes, and 3 or more announces that many
        // literal pixels. So {0, 200, 0x12} promises 200 four-bit pixels, 100 bytes, and supplies
        // one.
        std::vector<uint8_t> Data;
    } Cases[] = {
        {"RLE8 run past the row", 8, {200, 1, 0, 1}},
        {"RLE8 literal past the row", 8, {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1}},
        {"RLE8 delta below the last row", 8, {0, 2, 0, 200, 0, 1}},
        {"RLE8 delta past the row's end", 8, {0, 2, 250, 0, 1, 1, 0, 1}},
        {"RLE8 second run past the last row's end", 8, {8, 1, 0, 0, 8, 1, 0, 0, 8, 1, 8, 1}},
        {"RLE4 run past the row", 4, {255, 0x12, 0, 1}},
        {"RLE4 literal cut short", 4, {0, 200, 0x12}},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // In the file's own field RLE8 is 1 and RLE4 is 2, whereas the save parameter in GoodFiles
        // is 1 for both depths.
        TBmpSpec S = BmpSpec(8, 3, C.Bits, C.Bits == 8 ? 1 : 2);
                // A full palette keeps the colour table from being the cause of the abort.
                S.Palette.assign(C.Bits == 8 ? 256 : 16, TRGB{1, 2, 3});
        S.Pixels = C.Data;
        for (bool Native : {false, true}) {
            TBmpLoadOptions O;
            O.Native = Native;
            EXPECT_TRUE(LoadBmpBytes(BmpBytes(S), O)->Aborted);
        }
    }
}

TEST(BmpMalformed, ColourTablesLargerThanTheFileAbort)
{
    TBmpSpec S = BmpSpec(2, 2, 8);
        // 256 entries of four bytes are 1024 bytes, against the 40 that ten entries fill.
        S.ClrUsed = 256;
    S.Palette.assign(10, TRGB{});  // the table the header announces is not there
    std::vector<uint8_t> Bytes = BmpBytes(S);
    EXPECT_TRUE(LoadBmpBytes(Bytes)->Aborted);
}
