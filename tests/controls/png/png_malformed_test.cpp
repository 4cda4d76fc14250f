// Broken and hostile PNG files: each is refused with its exception, and
// the picture is left empty.

#include <gtest/gtest.h>

#include <functional>

#include "png_test_support.h"

using namespace pngtest;

namespace {

// Damaged PNG files are fed to Load, and each must end in the expected exception with the picture
// emptied. The helpers build a sound 5 by 4 grey file, or its parts, and spoil one thing: the
// length, a filter byte, a chunk's claimed size or its CRC. Raises wraps an exception type in a
// std::function, so that rows of one table can expect different types; EXPECT_THROW also accepts
// types derived from E. The remaining tests check message texts, then cut and alter one file byte
// by byte, where either outcome is accepted.
template <typename E>
std::function<void(TPNGObject&, const Bytes&)> Raises()
{
    return [](TPNGObject& P, const Bytes& File) { EXPECT_THROW(Load(P, File), E); };
}

// These three share the same rows, so a case can replace one part, such as the header, and keep
// the image data valid for 5 by 4 at 8 bits.
Bytes GoodRows() { return GreyRows(5, 4); }
Bytes GoodIdat() { return Chunk("IDAT", Deflate(GoodRows())); }
Bytes Good() { return GreyPng(5, 4, GoodRows()); }

Bytes Truncated(size_t Keep)
{
    // Keep must not exceed the file's size, or resize would append zeros instead of cutting.
    Bytes b = Good();
    b.resize(Keep);
    return b;
}

Bytes RowsWithFilter(uint8_t Type)
{
    // A row is a filter byte and five samples, 6 bytes, so index 6 starts the second row. The
    // change comes before packing, so the zlib stream and the CRC stay valid and only the filter
    // type is wrong.
    Bytes r = GoodRows();
    r[6] = Type;  // the second row's filter byte
    return r;
}

// A chunk header claiming Length bytes, followed by a few bytes only.
Bytes Claiming(uint32_t Length)
{
    // Length goes in as given, whatever really follows. The 12 bytes after it are the chunk type
    // and 8 more, far short of the 1000 or 0x80000000 claimed.
    Bytes b = Cat({Signature, Ihdr(5, 4, 8, 0)});
    PutBE32(b, Length);
    b.insert(b.end(), {'t', 'E', 'X', 't', 1, 2, 3, 4, 5, 6, 7, 8});
    return b;
}

TEST(PngMalformed, RefusedWithTheirExceptionAndThePictureLeftEmpty)
{
    const Bytes Idat = GoodIdat();
    const Bytes Packed = Deflate(GoodRows());
    const Bytes Rows = GoodRows();
    const Bytes Header = Ihdr(5, 4, 8, 0);
    // Drops the length and type in front (8 bytes) and the CRC behind (4), leaving the 13 header
    // bytes for Chunk to wrap again with a wrong CRC.
    const Bytes HeaderPayload(Header.begin() + 8, Header.end() - 4);
    // The halves are one zlib stream cut in two. Neither is complete alone, so a reader must carry
    // on from one IDAT into the next.
    const Bytes FirstHalf(Packed.begin(), Packed.begin() + long(Packed.size() / 2));
    const Bytes SecondHalf(Packed.begin() + long(Packed.size() / 2), Packed.end());
    // Each case should have only the fault it is named for, since an earlier one would raise a
    // different exception. The cuts follow the chunk layout: 20 bytes end inside the header's
    // payload, 12 off the end remove exactly IEND, and 20 off also take the image chunk's CRC and
    // its last 4 data bytes. A height of 0x80000004 would be negative if read as signed. 65535 by
    // 65535 keeps each side within its limit, but makes 4294836225 pixels.
    const struct {
        const char* Name;
        Bytes File;
        std::function<void(TPNGObject&, const Bytes&)> Check;
    } Cases[] = {
        {"empty", {}, Raises<EPNGInvalidFileHeader>()},
        {"wrong signature", Cat({Bytes{137, 80, 78, 71, 13, 10, 26, 11}, Ihdr(5, 4, 8, 0)}),
         Raises<EPNGInvalidFileHeader>()},
        {"signature only", Signature, Raises<EPngUnexpectedEnd>()},
        {"cut in the header", Truncated(20), Raises<EPngUnexpectedEnd>()},
        {"cut in the image data", Truncated(Good().size() - 20), Raises<EPngUnexpectedEnd>()},
        {"cut before the end chunk", Truncated(Good().size() - 12), Raises<EPngUnexpectedEnd>()},
        {"header not first", Cat({Signature, Chunk("tEXt", {'a', 0, 'b'}), Ihdr(5, 4, 8, 0), Idat, Chunk("IEND", {})}),
         Raises<EPNGIHDRNotFirst>()},
        {"second header", Cat({Signature, Ihdr(5, 4, 8, 0), Ihdr(5, 4, 8, 0), Idat, Chunk("IEND", {})}),
         Raises<EPngInvalidIHDR>()},
        {"short header", Cat({Signature, Chunk("IHDR", {0, 0, 0, 5, 0, 0, 0, 4, 8}), Idat, Chunk("IEND", {})}),
         Raises<EPngInvalidIHDR>()},
        {"zero width", Cat({Signature, Ihdr(0, 4, 8, 0), Idat, Chunk("IEND", {})}), Raises<EPngInvalidIHDR>()},
        {"zero height", Cat({Signature, Ihdr(5, 0, 8, 0), Idat, Chunk("IEND", {})}), Raises<EPngInvalidIHDR>()},
        {"width over 65535", Cat({Signature, Ihdr(65536, 4, 8, 0), Idat, Chunk("IEND", {})}),
         Raises<EPNGSizeExceeds>()},
        {"height read unsigned", Cat({Signature, Ihdr(5, 0x80000004u, 8, 0), Idat, Chunk("IEND", {})}),
         Raises<EPNGSizeExceeds>()},
        {"more pixels than the cap", Cat({Signature, Ihdr(65535, 65535, 8, 6), Idat, Chunk("IEND", {})}),
         Raises<EPNGSizeExceeds>()},
        {"grey of 3 bits", Cat({Signature, Ihdr(5, 4, 3, 0), Idat, Chunk("IEND", {})}), Raises<EPngInvalidIHDR>()},
        {"RGB of 4 bits", Cat({Signature, Ihdr(5, 4, 4, 2), Idat, Chunk("IEND", {})}), Raises<EPngInvalidIHDR>()},
        {"palette of 16 bits", Cat({Signature, Ihdr(5, 4, 16, 3), Idat, Chunk("IEND", {})}),
         Raises<EPngInvalidIHDR>()},
        {"colour type 5", Cat({Signature, Ihdr(5, 4, 8, 5), Idat, Chunk("IEND", {})}), Raises<EPngInvalidIHDR>()},
        {"compression 1", Cat({Signature, Ihdr(5, 4, 8, 0, 0, 1), Idat, Chunk("IEND", {})}),
         Raises<EPNGUnknownCompression>()},
        {"interlace 2", Cat({Signature, Ihdr(5, 4, 8, 0, 2), Idat, Chunk("IEND", {})}),
         Raises<EPNGUnknownInterlace>()},
        {"header CRC", Cat({Signature, Chunk("IHDR", HeaderPayload, true), Idat, Chunk("IEND", {})}),
         Raises<EPngInvalidCRC>()},
        {"CRC of the first of two image chunks",
         Cat({Signature, Ihdr(5, 4, 8, 0), Chunk("IDAT", FirstHalf, true), Chunk("IDAT", SecondHalf),
              Chunk("IEND", {})}),
         Raises<EPngInvalidCRC>()},
        {"CRC of the last image chunk", Cat({Signature, Ihdr(5, 4, 8, 0), Chunk("IDAT", Packed, true), Chunk("IEND", {})}),
         Raises<EPngInvalidCRC>()},
        // The image is complete before the chunk's last bytes: they still
        // count for its CRC.
        {"CRC over bytes after the image",
         [&] {
             // The three bytes follow a complete zlib stream, so inflating has no need of them.
             // Chunk computes the CRC over them too.
             Bytes Tail = Packed;
             Tail.insert(Tail.end(), {1, 2, 3});
             Bytes b = Cat({Signature, Ihdr(5, 4, 8, 0), Chunk("IDAT", Tail), Chunk("IEND", {})});
             // Counting from the end: IEND takes 12 bytes, the image chunk's CRC 4, and one more
             // step back is the last trailing byte, which turns from 3 into 0x43.
             b[b.size() - 12 - 4 - 1] ^= 0x40;  // a trailing byte changed after the CRC was made
             return b;
         }(),
         Raises<EPngInvalidCRC>()},
        {"another chunk between image chunks",
         Cat({Signature, Ihdr(5, 4, 8, 0), Chunk("IDAT", FirstHalf), Chunk("tEXt", {'a', 0, 'b'}),
              Chunk("IDAT", SecondHalf), Chunk("IEND", {})}),
         Raises<EPNGMissingMultipleIDAT>()},
        {"image data ends early", GreyPng(5, 4, Bytes(Rows.begin(), Rows.end() - 3)),
         Raises<EPNGMissingMultipleIDAT>()},
        {"filter type 5", GreyPng(5, 4, RowsWithFilter(5)), Raises<EPNGZLIBError>()},
        {"not zlib data", Cat({Signature, Ihdr(5, 4, 8, 0), Chunk("IDAT", {1, 2, 3, 4, 5, 6}), Chunk("IEND", {})}),
         Raises<EPNGZLIBError>()},
        {"no image data", Cat({Signature, Ihdr(5, 4, 8, 0), Chunk("IEND", {})}), Raises<EPNGNoImageData>()},
        {"unknown critical chunk", Cat({Signature, Ihdr(5, 4, 8, 0), Chunk("QUIR", {1}), Idat, Chunk("IEND", {})}),
         Raises<EPNGUnknownCriticalChunk>()},
        {"length over 2^31 - 1", Claiming(0x80000000u), Raises<EPngUnexpectedEnd>()},
        {"length past the end", Claiming(1000), Raises<EPngUnexpectedEnd>()},
        {"palette not a multiple of 3",
         Cat({Signature, Ihdr(5, 4, 8, 3), Chunk("PLTE", {1, 2, 3, 4}), Idat, Chunk("IEND", {})}),
         Raises<EPNGInvalidPalette>()},
        {"palette of 257 entries",
         Cat({Signature, Ihdr(5, 4, 8, 3), Chunk("PLTE", Bytes(257 * 3, 7)), Idat, Chunk("IEND", {})}),
         Raises<EPNGInvalidPalette>()},
        {"grey transparency of 6 bytes",
         Cat({Signature, Ihdr(5, 4, 8, 0), Chunk("tRNS", Bytes(6, 0)), Idat, Chunk("IEND", {})}),
         Raises<EPNGInvalidPalette>()},
        {"colour transparency of 2 bytes",
         Cat({Signature, Ihdr(5, 4, 8, 2), Chunk("tRNS", Bytes(2, 0)), Idat, Chunk("IEND", {})}),
         Raises<EPNGInvalidPalette>()},
        {"transparency in an alpha picture",
         Cat({Signature, Ihdr(5, 4, 8, 6), Chunk("tRNS", Bytes(2, 0)), Idat, Chunk("IEND", {})}),
         Raises<EPNGInvalidPalette>()},
        {"palette transparency of 257 bytes",
         Cat({Signature, Ihdr(5, 4, 8, 3), Chunk("tRNS", Bytes(257, 0)), Idat, Chunk("IEND", {})}),
         Raises<EPNGInvalidPalette>()},
    };
    // The good picture is loaded first so that being empty afterwards proves the failed load
    // cleared it; a new object would be empty anyway.
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        TPNGObject Picture;
        Load(Picture, Good());  // a picture there before: a failed load drops it
        ASSERT_FALSE(Picture.Empty());
        c.Check(Picture, c.File);
        EXPECT_TRUE(Picture.Empty());
        EXPECT_EQ(Picture.Width(), 0);
        // After a failed load there is no header to return, so asking for it throws instead of
        // giving stale sizes.
        EXPECT_THROW(Picture.Header(), EPNGHeaderNotPresent);
    }
}

TEST(PngMalformed, MessagesAreTheFixedTexts)
{
    TPNGObject Picture;
    try {
        // The rows are packed properly, so zlib inflates them without complaint. The bad filter
        // type is still reported with zlib's data error, code -3.
        Load(Picture, GreyPng(5, 4, RowsWithFilter(7)));
        FAIL() << "a filter type of 7 was taken";
    } catch (const EPNGZLIBError& e) {
        EXPECT_EQ(e.Message(),
                  "Could not decompress the image because it contains invalid compressed data.\r\n Description: data "
                  "error (-3)");
    }
    try {
        Load(Picture, Cat({Signature, Ihdr(5, 4, 8, 0), Chunk("IEND", {})}));
        // Reached only if Load returns normally. Without it, a load that wrongly succeeds would
        // pass the test unnoticed.
        FAIL();
    } catch (const EPNGNoImageData& e) {
        EXPECT_EQ(e.Message(), "This \"Portable Network Graphics\" image contains no data.");
    }
    // Negative codes are zlib errors, and 2 is its request for a dictionary. Code 0 has no
    // description, so only the number in brackets is left.
    EXPECT_EQ(PngZlibCodeText(-6), "incompatible version (-6)");
    EXPECT_EQ(PngZlibCodeText(2), "need dictionary (2)");
    EXPECT_EQ(PngZlibCodeText(0), "(0)");
}

// Every prefix of a good file, and every single-byte change, is either
// read or refused with one of the class's exceptions: nothing else escapes
// and nothing is read outside the data (the sanitizers watch).
TEST(PngMalformed, EveryCutAndEveryFlippedByteIsHandled)
{
    // An interlaced 4-bit palette picture with transparency and text takes the cuts and changes
    // through many chunk readers at once. The 48 palette bytes are 16 entries, as many as 4 bits
    // can index.
    const Bytes File = Cat({Signature, Ihdr(6, 5, 4, 3, 1), Chunk("PLTE", Bytes(48, 9)), Chunk("tRNS", Bytes(3, 80)),
                            Chunk("tEXt", {'k', 0, 't'}), Chunk("IDAT", Deflate(Bytes(7 * 5 + 20, 0x11))),
                            Chunk("IEND", {})});
    // Both outcomes are accepted, but a refusal must leave the picture empty. Anything not derived
    // from Exception passes this handler and fails the test.
    auto Try = [](const Bytes& b) {
        TPNGObject P;
        try {
            Load(P, b);
        } catch (const Exception&) {
            EXPECT_TRUE(P.Empty());
        }
    };
    // Runs from no bytes at all to one short of the full file, so cuts fall inside every length,
    // type, payload and CRC.
    for (size_t n = 0; n < File.size(); ++n)
        Try(Bytes(File.begin(), File.begin() + long(n)));
    // Starts after the 8 signature bytes, where a change would only repeat the wrong signature
    // case.
    for (size_t i = 8; i < File.size(); ++i)
        for (uint8_t Mask : {0x01, 0x80, 0xFF}) {
            // A fresh copy each time keeps it to one altered byte. The masks flip the lowest bit,
            // the highest bit or all eight: 0x80 on the first byte of the header's length turns 13
            // into 0x8000000D. CRCs are not recomputed.
            Bytes b = File;
            b[i] ^= Mask;
            Try(b);
        }
}

} // namespace
