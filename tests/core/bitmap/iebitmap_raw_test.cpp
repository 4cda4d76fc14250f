// The raw record "TIEBITMAPRAW": its exact bytes, round trips of every pixel
// format through every storage, the stream it is written to, and records
// that lie.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"
#include "platform/system/streams.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Saves through the stream path (null block) and copies the bytes out before the stream goes away,
// so records can be compared and altered freely.
TBytes SaveRaw(TIEBitmap& B)
{
    TMemoryStream Stream;
    B.SaveRawToStream(nullptr, &Stream);
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    return TBytes(P, P + Stream.GetSize());
}

// Loads through the block path: the loader knows the record's length from the start, unlike with
// TUnsizedStream.
bool LoadRaw(TIEBitmap& B, const TBytes& Record)
{
    return B.LoadRawFromStream(Record.data(), int64_t(Record.size()), nullptr);
}

// A stream that cannot tell how much it holds, as an inflate stream.
class TUnsizedStream : public TIEZStreamBase {
public:
    // Keeps a reference, not a copy, so Data must outlive the stream and must not be a temporary.
    explicit TUnsizedStream(const TBytes& Data) : FData(Data) {}
    int64_t Read(void* Buffer, int64_t Count) override
    {
        // Cuts the request to what is left, so a read across the end is short and one at the end
        // returns 0. The outer max turns a negative count into 0 before it reaches memcpy as a
        // size.
        const int64_t N = std::max<int64_t>(0, std::min<int64_t>(Count, int64_t(FData.size()) - FPos));
        std::memcpy(Buffer, FData.data() + FPos, size_t(N));
        FPos += N;
        return N;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, int Origin) override
    {
        // Asking for the current position is the one seek that is answered. Anything else throws,
        // including a seek to the end to measure the stream, so a loader can only find the end by
        // reading up to it.
        if (Origin == soFromCurrent && Offset == 0)
            return FPos;
        throw EStreamError("seek");
    }

private:
    const TBytes& FData;
    int64_t FPos = 0;
};

// Writes V low byte first, as the record stores its integers, over the four bytes at At; these
// must already exist. The unsigned cast makes the shifts work on the bit pattern of negative
// values: -3 becomes FD FF FF FF.
void PutI32At(TBytes& R, size_t At, int32_t V)
{
    for (int i = 0; i < 4; ++i)
        R[At + size_t(i)] = uint8_t(uint32_t(V) >> (8 * i));
}

// A picture of every feature the record carries.
void MakePicture(TIEBitmap& B, TStorage S, int32_t W, int32_t H, TIEPixelFormat F, bool Alpha, uint32_t Seed)
{
    // A failed ASSERT leaves only this helper, not the test that called it; the caller would go on
    // with a half-made picture and the failure already recorded.
    ASSERT_TRUE(AllocateIn(B, S, W, H, F));
    ASSERT_EQ(StorageOf(B), S);
    FillPattern(B, Seed);
    if (F == ie8p)
        for (int32_t i = 0; i < 256; ++i)
            B.SetPaletteEntry(i, uint32_t(i * 0x010305 + Seed));
    if (Alpha) {
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                B.SetAlpha(X, Y, uint8_t(X * 11 + Y * 5 + Seed));
    }
    // These differ from what a new bitmap holds (PaletteUsed 256, the rest zero or false), so a
    // field that the record dropped would show up as a difference.
    B.PaletteUsed = 17;
    B.DisplayRangeMin = -3.25;
    B.DisplayRangeMax = 1e6;
    B.ChannelOffsets[0] = 5;
    B.ChannelOffsets[3] = -9;
    B.AdjustFlag = true;
    B.Contrast = 42;
    // Odd seeds set the flag and even ones clear it, so a run over many seeds carries both values.
    B.Full = Seed % 2 == 1;
}

// Same size, format, pixels, palette, settings and alpha channel.
void ExpectSamePicture(TIEBitmap& A, TIEBitmap& B)
{
    // Size and format are asserted first because the loops below read B with A's dimensions and
    // would run past a smaller picture.
    ASSERT_EQ(A.GetWidth(), B.GetWidth());
    ASSERT_EQ(A.GetHeight(), B.GetHeight());
    ASSERT_EQ(A.GetPixelFormat(), B.GetPixelFormat());
    // Only pixel bytes are compared, not padding, since the two bitmaps may use different storages
    // and row lengths.
    const int64_t Bytes = PixelBytes(A);
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y) {
        // A temporary-file row lasts until the next GetScanline.
        const uint8_t* P = A.GetScanline(Y);
        const TBytes RowA(P, P + Bytes);
        P = B.GetScanline(Y);
        const TBytes RowB(P, P + Bytes);
        ASSERT_EQ(RowA, RowB) << "row " << Y;
    }
    ASSERT_EQ(A.GetPaletteCount(), B.GetPaletteCount());
    for (int32_t i = 0; i < A.GetPaletteCount(); ++i)
        ASSERT_EQ(A.GetPaletteEntry(i), B.GetPaletteEntry(i)) << "entry " << i;
    EXPECT_EQ(A.PaletteUsed, B.PaletteUsed);
    EXPECT_EQ(A.DisplayRangeMin, B.DisplayRangeMin);
    EXPECT_EQ(A.DisplayRangeMax, B.DisplayRangeMax);
    EXPECT_EQ(0, std::memcmp(A.ChannelOffsets, B.ChannelOffsets, sizeof A.ChannelOffsets));
    EXPECT_EQ(A.AdjustFlag, B.AdjustFlag);
    EXPECT_EQ(A.Contrast, B.Contrast);
    EXPECT_EQ(A.Full, B.Full);
    ASSERT_EQ(A.HasAlphaChannel(), B.HasAlphaChannel());
    // Alpha is compared pixel by pixel, and the channel's own Full flag separately, because the
    // record stores that flag after the alpha rows.
    if (A.HasAlphaChannel()) {
        EXPECT_EQ(A.GetAlphaChannel()->Full, B.GetAlphaChannel()->Full);
        for (int32_t Y = 0; Y < A.GetHeight(); ++Y)
            for (int32_t X = 0; X < A.GetWidth(); ++X)
                ASSERT_EQ(A.GetAlpha(X, Y), B.GetAlpha(X, Y)) << X << "," << Y;
    }
}

}  // namespace

// ------------------------------------------------------------------ bytes

TEST(RawRecord, GoldenBytesOfASmallColourPicture)
{
    // Pins the record format byte by byte, so that a change of field order, width or byte order
    // cannot pass unnoticed just because saving and loading changed together. A change here means
    // that records already written can no longer be read.
    TIEBitmap B;
    ASSERT_TRUE(B.Allocate(3, 2, ie24RGB));
    for (int32_t Y = 0; Y < 2; ++Y)
        for (int32_t X = 0; X < 9; ++X)
            B.GetScanline(Y)[X] = uint8_t(Y * 10 + X + 1);
    // The values are picked so that their bytes can be read off: 1.5 and 2.0 are exact doubles,
    // 0x01020304 shows the byte order (4, 3, 2, 1) and -2 shows the sign (FE FF FF FF).
    B.DisplayRangeMin = 1.5;
    B.DisplayRangeMax = 2.0;
    B.ChannelOffsets[0] = 1;
    B.ChannelOffsets[1] = -1;
    B.ChannelOffsets[3] = 0x01020304;
    B.AdjustFlag = true;
    B.Contrast = -2;

    // The fields up to the palette count take 20 bytes and those from width to row alignment 55.
    // Two rows of 12 (9 pixel bytes and 3 of padding) and the alpha flag bring the record to 20 +
    // 55 + 24 + 1 = 100 bytes.
    const TBytes Expected = {
        'T', 'I', 'E', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W',  // signature
        0, 0, 0, 0,                                                  // version
        0, 0, 0, 0,                                                  // palette count
        3, 0, 0, 0, 2, 0, 0, 0,                                      // width, height
        5, 0,                                                        // ie24RGB, not full
        0, 1, 0, 0,                                                  // palette used 256
        0, 0, 0, 0, 0, 0, 0xF8, 0x3F,                                // 1.5
        0, 0, 0, 0, 0, 0, 0, 0x40,                                   // 2.0
        1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 4, 3, 2, 1,  // channel offsets
        1,                                                           // adjust flag
        0xFE, 0xFF, 0xFF, 0xFF,                                      // contrast
        32, 0, 0, 0,                                                 // row alignment
        1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,                          // row 0 and its padding
        11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0,                 // row 1
        0,                                                           // no alpha
    };
    EXPECT_EQ(SaveRaw(B), Expected);
}

TEST(RawRecord, GoldenBytesOfAOneBitPictureWithAlpha)
{
    TIEBitmap B;
    ASSERT_TRUE(B.Allocate(1, 2, ie1g));
    B.GetScanline(0)[0] = 0x80;
    // Setting one alpha value creates the channel. The other pixel keeps the opaque 0xFF it was
    // filled with, which is why just one byte of the alpha rows below differs.
    B.SetAlpha(0, 0, 0x7F);
    B.PaletteUsed = 2;

    TBytes Expected = {'T', 'I', 'E', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W', 0, 0, 0, 0, 0, 0, 0, 0,
                       1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 0, 0, 0};
    // Two doubles of display range, four 32-bit channel offsets and the adjust flag, all still at
    // their zero defaults.
    Expected.insert(Expected.end(), 16 + 16 + 1, 0);   // doubles, offsets, adjust flag
    Expected.insert(Expected.end(), {0, 0, 0, 0});     // contrast
    Expected.insert(Expected.end(), {32, 0, 0, 0});    // alignment
    Expected.insert(Expected.end(), {0x80, 0, 0, 0});  // row 0: one pixel, a whole word
    Expected.insert(Expected.end(), {0, 0, 0, 0});     // row 1
    Expected.insert(Expected.end(), {1});              // alpha follows
    // The alpha rows as the channel holds them, its padding included (a new
    // channel is filled opaque, padding and all).
    Expected.insert(Expected.end(), {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    Expected.insert(Expected.end(), {0});              // alpha not full
    const TBytes Got = SaveRaw(B);
    // Asserted before the loop so that indexing stays in range; the loop then names the offset of
    // each wrong byte, which comparing whole vectors would not.
    ASSERT_EQ(Got.size(), Expected.size());
    for (size_t i = 0; i < Got.size(); ++i)
        EXPECT_EQ(Got[i], Expected[i]) << "byte " << i;
}

TEST(RawRecord, PaletteIsWrittenBlueGreenRedAndReadBack)
{
    TIEBitmap B;
    ASSERT_TRUE(B.Allocate(2, 1, ie8p));
    B.SetPaletteEntry(0, 0x112233);
    B.SetPaletteEntry(255, 0xAABBCC);
    const TBytes R = SaveRaw(B);
    // Signature, version, count, 256 entries of 3 bytes, the 55 bytes of fixed fields, one row of
    // 2 pixels padded to 4, and the flag for no alpha.
    ASSERT_EQ(R.size(), size_t(12 + 4 + 4 + 768 + 55 + 4 + 1));
    // The count 256 is stored as 0, 1, 0, 0, and entry 0 follows directly at offset 20. Entry 255
    // starts 255 x 3 = 765 bytes further on.
    EXPECT_EQ(TBytes(R.begin() + 16, R.begin() + 23), (TBytes{0, 1, 0, 0, 0x33, 0x22, 0x11}));
    EXPECT_EQ(TBytes(R.begin() + 20 + 765, R.begin() + 20 + 768), (TBytes{0xCC, 0xBB, 0xAA}));

    TIEBitmap Back;
    ASSERT_TRUE(LoadRaw(Back, R));
    EXPECT_EQ(Back.GetPaletteCount(), 256);
    EXPECT_EQ(TRGBToPacked(Back.GetPaletteEntry(0)), 0x112233u);
    EXPECT_EQ(TRGBToPacked(Back.GetPaletteEntry(255)), 0xAABBCCu);
}

// ------------------------------------------------------------------ round trips

TEST(RawRecord, EveryFormatRoundTripsThroughEveryStorage)
{
    const TStorage Storages[] = {TStorage::Block, TStorage::Segments, TStorage::File};
    for (int F = ie1g; F <= ie32RGB; ++F) {
        for (int s = 0; s < 3; ++s) {
            const TStorage From = Storages[s];
            // Shifting the target by the format pairs each source storage with a different target
            // as F advances: from Block, three formats in a row reach all three storages. This
            // covers the pairs without running each of them for each format.
            const TStorage To = Storages[(s + F) % 3];
            // Alternates with both format and storage, so records with and without alpha occur in
            // each source storage.
            const bool Alpha = (F + s) % 2 == 0;
            SCOPED_TRACE(std::string("format ") + std::to_string(F) + " from " + StorageName(From) + " to " +
                         StorageName(To) + (Alpha ? " with alpha" : ""));
            TIEBitmap Source;
            MakePicture(Source, From, 13, 7, TIEPixelFormat(F), Alpha, uint32_t(F * 3 + s));
            const TBytes Record = SaveRaw(Source);

            TIEBitmap Back;
            // The storage has to be chosen before loading, because the loader allocates the pixels
            // itself.
            AimAt(Back, To);
            ASSERT_TRUE(LoadRaw(Back, Record));
            EXPECT_EQ(StorageOf(Back), To);
            // Comparing the pictures leaves out padding and row order in the record, so the bitmap
            // is also saved again: a bottom-up block and a first-row-first file must give
            // identical records.
            ExpectSamePicture(Source, Back);
            // And the record it gives is the same record.
            EXPECT_EQ(SaveRaw(Back), Record);
        }
    }
}

TEST(RawRecord, CallersBlockHoldsTheSameBytesAsTheStream)
{
    TIEBitmap Source;
    MakePicture(Source, TStorage::Block, 9, 4, ie8p, true, 3);
    const TBytes Record = SaveRaw(Source);

    // SaveRawToStream takes no size for a caller's block, so the caller must find out the length
    // beforehand. Saving into a stream that only counts gives it without storing anything.
    TNulStream Counter;
    Source.SaveRawToStream(nullptr, &Counter);
    ASSERT_EQ(Counter.GetSize(), int64_t(Record.size()));
    // One spare byte with a known value stands behind the record; it must survive the save.
    TBytes Block(Record.size() + 1, 0xEE);
    Source.SaveRawToStream(Block.data(), nullptr);
    EXPECT_EQ(TBytes(Block.begin(), Block.end() - 1), Record);
    EXPECT_EQ(Block.back(), 0xEE);  // nothing past the record

    TIEBitmap Back;
    ASSERT_TRUE(Back.LoadRawFromStream(Block.data(), int64_t(Record.size()), nullptr));
    ExpectSamePicture(Source, Back);
}

// A file stream grows once before the rows; the record must still land at
// the stream's position, and the stream must end where the record ends.
TEST(RawRecord, FileStreamGetsTheRecordAtItsPositionAndNoMore)
{
    ScratchDir Dir;
    TIEBitmap Source;
    MakePicture(Source, TStorage::File, 21, 5, ie24RGB, true, 8);
    const TBytes Record = SaveRaw(Source);
    // Seven bytes put the record at an odd offset, so a save that started at 0 or rounded its
    // position up would be noticed.
    const TBytes Lead = {1, 2, 3, 4, 5, 6, 7};
    {
        // The inner block closes the file before it is read back by name below.
        TFileStream File(Dir / "layer.raw", fmCreate);
        File.WriteBuffer(Lead.data(), int64_t(Lead.size()));
        Source.SaveRawToStream(nullptr, &File);
        EXPECT_EQ(File.GetPosition(), int64_t(Lead.size() + Record.size()));
        EXPECT_EQ(File.GetSize(), int64_t(Lead.size() + Record.size()));
        // Written again over its own place, the stream keeps its size.
        File.SetPosition(int64_t(Lead.size()));
        // The room is already there the second time. Growing the stream by the record's length
        // again, and not just to the position where the record ends, would leave extra bytes
        // behind it.
        Source.SaveRawToStream(nullptr, &File);
        EXPECT_EQ(File.GetSize(), int64_t(Lead.size() + Record.size()));
    }
    TMemoryStream Saved;
    Saved.LoadFromFile(Dir / "layer.raw");
    const auto* P = static_cast<const uint8_t*>(Saved.Memory());
    EXPECT_EQ(TBytes(P, P + Lead.size()), Lead);
    EXPECT_EQ(TBytes(P + Lead.size(), P + Saved.GetSize()), Record);

    TFileStream In(Dir / "layer.raw", fmOpenRead);
    // Loading starts at the stream's current position, so the lead bytes have to be skipped here.
    In.SetPosition(int64_t(Lead.size()));
    TIEBitmap Back;
    ASSERT_TRUE(Back.LoadRawFromStream(nullptr, 0, &In));
    ExpectSamePicture(Source, Back);
}

TEST(RawRecord, StoredAlignmentIsTakenOverWithItsShortRows)
{
    TIEBitmap Source;
    ASSERT_TRUE(Source.Allocate(5, 3, ie24RGB));
    // Changing the alignment of an allocated bitmap takes effect at once: 5 x 24 = 120 bits is 15
    // bytes at 8-bit alignment, where 32-bit alignment needs 16.
    Source.SetRowAlignment(8);
    ASSERT_EQ(Source.GetRowLen(), 15);
    FillPattern(Source, 4);
    const TBytes Record = SaveRaw(Source);
    EXPECT_EQ(Record.size(), size_t(20 + 55 + 3 * 15 + 1));

    TIEBitmap Back;
    // The target begins with another size, format and alignment, so a loader that kept any of them
    // would fail the checks below.
    ASSERT_TRUE(Back.Allocate(2, 2, ie8g));
    ASSERT_TRUE(LoadRaw(Back, Record));
    EXPECT_EQ(Back.GetRowAlignment(), 8);
    EXPECT_EQ(Back.GetRowLen(), 15);
    EXPECT_EQ(FirstRowOffPattern(Back, 4), -1);

    // A platform bitmap keeps its own 32-bit rows; the pixels still arrive.
    TIEBitmap Platform;
    AimAt(Platform, TStorage::Platform);
    ASSERT_TRUE(LoadRaw(Platform, Record));
    // Record rows of 15 bytes go into platform rows of 16, so the rows cannot be taken over as one
    // run of bytes; each must start at its own scanline.
    EXPECT_EQ(Platform.GetRowLen(), 16);
    EXPECT_EQ(FirstRowOffPattern(Platform, 4), -1);
}

TEST(RawRecord, AbsentAlphaRemovesTheOldOneAndEmptyPicturesRoundTrip)
{
    TIEBitmap Plain;
    MakePicture(Plain, TStorage::Block, 4, 4, ie8g, false, 1);
    TIEBitmap Target;
    MakePicture(Target, TStorage::Block, 4, 4, ie8g, true, 2);
    // Size and format match here, so the old alpha channel has to be removed explicitly; a
    // reallocation cannot be relied on to do it.
    ASSERT_TRUE(LoadRaw(Target, SaveRaw(Plain)));
    EXPECT_FALSE(Target.HasAlphaChannel());
    ExpectSamePicture(Plain, Target);

    TIEBitmap Empty;
    // A record of an empty bitmap is valid: loading it succeeds and leaves the target empty,
    // unlike a broken record, which returns false.
    ASSERT_TRUE(LoadRaw(Target, SaveRaw(Empty)));
    EXPECT_TRUE(Target.IsEmpty());
    EXPECT_FALSE(Target.HasAlphaChannel());
}

TEST(RawRecord, RecordsFromAStreamThatCannotTellItsSize)
{
    TIEBitmap Source;
    MakePicture(Source, TStorage::Block, 11, 6, ie8p, true, 5);
    const TBytes Record = SaveRaw(Source);
    // Without a size the loader cannot check the record's length in advance and has to rely on
    // what each read returns. The stream refers to Record, which stays alive through the load.
    TUnsizedStream Stream(Record);
    TIEBitmap Back;
    ASSERT_TRUE(Back.LoadRawFromStream(nullptr, 0, &Stream));
    ExpectSamePicture(Source, Back);
}

// ------------------------------------------------------------------ bad records

namespace {

// Offsets in the good record below: 3 x 2 ie8p with alpha.
constexpr size_t AtVersion = 12, AtCount = 16, AtPalette = 20, AtFixed = 20 + 768;
// Offsets follow from the record layout, each built on the one before, so a new field moves
// everything after it. Rows are 3 bytes padded to 4, for pixels and alpha alike: the rows start at
// 843, the alpha flag is at 851, the alpha rows at 852 and the last flag at 860.
constexpr size_t AtWidth = AtFixed, AtHeight = AtFixed + 4, AtFormat = AtFixed + 8, AtFull = AtFixed + 9,
                 AtRangeMin = AtFixed + 14, AtAdjust = AtFixed + 46, AtAlign = AtFixed + 51, AtRows = AtFixed + 55,
                 AtHasAlpha = AtRows + 2 * 4, AtAlphaRows = AtHasAlpha + 1, AtAlphaFull = AtAlphaRows + 2 * 4;

// What a failed load may leave behind: the target as it was, or an empty bitmap. A mixture of old
// and new picture is not accepted.
enum class TAfter { Unchanged, Empty };

// Break changes a private copy of the good record in place; it may overwrite bytes or shorten it.
struct TBadRecord {
    const char* Name;
    std::function<void(TBytes&)> Break;
    TAfter After;  // what the target bitmap looks like when the load fails
};

}  // namespace

TEST(RawRecord, BrokenRecordsAreRefusedWithoutHarm)
{
    TIEBitmap Good;
    MakePicture(Good, TStorage::Block, 3, 2, ie8p, true, 6);
    const TBytes Record = SaveRaw(Good);
    // Checks the offsets above against a real record (861 bytes) before the cases rely on them;
    // otherwise a case could damage some other field than its name says and still be refused.
    ASSERT_EQ(Record.size(), AtAlphaFull + 1);

    // These helpers return the edit to be made later, so their arguments are captured by value; a
    // reference would dangle once the helper has returned.
    auto CutAt = [](size_t Size) { return [Size](TBytes& R) { R.resize(Size); }; };
    auto I32At = [](size_t At, int32_t V) { return [At, V](TBytes& R) { PutI32At(R, At, V); }; };
    auto ByteAt = [](size_t At, uint8_t V) { return [At, V](TBytes& R) { R[At] = V; }; };
    // Damage up to a missing alpha flag must leave the target alone; a bad flag value or damage
    // after it comes when the old picture is already gone, so the target ends up empty. The size
    // cases must fail without reading past the data or allocating: height 100 asks for 400 bytes
    // of rows where 18 bytes remain, and 100000 x 100000 asks for 10 gigabytes. The palette count
    // 0x7FFFFFFF times 3 no longer fits in 32 bits.
    const TBadRecord Cases[] = {
        {"empty", CutAt(0), TAfter::Unchanged},
        {"half a signature", CutAt(6), TAfter::Unchanged},
        {"no version", CutAt(AtVersion), TAfter::Unchanged},
        {"half the palette", CutAt(AtPalette + 300), TAfter::Unchanged},
        {"no fixed fields", CutAt(AtFixed), TAfter::Unchanged},
        {"half the fixed fields", CutAt(AtFixed + 30), TAfter::Unchanged},
        {"no rows", CutAt(AtRows), TAfter::Unchanged},
        {"half the rows", CutAt(AtRows + 5), TAfter::Unchanged},
        {"no alpha flag", CutAt(AtHasAlpha), TAfter::Unchanged},
        {"half the alpha rows", CutAt(AtAlphaRows + 3), TAfter::Empty},
        {"no alpha full flag", CutAt(AtAlphaFull), TAfter::Empty},
        {"wrong signature", ByteAt(3, 'b'), TAfter::Unchanged},
        {"negative version", I32At(AtVersion, -1), TAfter::Unchanged},
        {"negative palette count", I32At(AtCount, -1), TAfter::Unchanged},
        {"palette count 257", I32At(AtCount, 257), TAfter::Unchanged},
        {"palette count past the data", I32At(AtCount, 0x7FFFFFFF), TAfter::Unchanged},
        {"negative width", I32At(AtWidth, -3), TAfter::Unchanged},
        {"negative height", I32At(AtHeight, -2), TAfter::Unchanged},
        {"format 11", ByteAt(AtFormat, 11), TAfter::Unchanged},
        {"format 255", ByteAt(AtFormat, 255), TAfter::Unchanged},
        {"full flag 2", ByteAt(AtFull, 2), TAfter::Unchanged},
        {"display range not a number",
         [](TBytes& R) {
             // The top two bytes of a double stored low byte first: 7F F8 makes it a quiet NaN
             // whatever the lower bytes hold.
             R[AtRangeMin + 6] = 0xF8;
             R[AtRangeMin + 7] = 0x7F;
         },
         TAfter::Unchanged},
        {"adjust flag 9", ByteAt(AtAdjust, 9), TAfter::Unchanged},
        {"alignment 0", I32At(AtAlign, 0), TAfter::Unchanged},
        {"alignment 12 bits", I32At(AtAlign, 12), TAfter::Unchanged},
        {"alignment -32", I32At(AtAlign, -32), TAfter::Unchanged},
        {"alignment of a megabyte", I32At(AtAlign, 8 << 20), TAfter::Unchanged},
        {"rows larger than the data", I32At(AtHeight, 100), TAfter::Unchanged},
        {"a picture of ten gigabytes", [](TBytes& R) { PutI32At(R, AtWidth, 100000); PutI32At(R, AtHeight, 100000); },
         TAfter::Unchanged},
        {"a picture past every cap", [](TBytes& R) { PutI32At(R, AtWidth, INT32_MAX); PutI32At(R, AtHeight, INT32_MAX); },
         TAfter::Unchanged},
        {"alpha flag 2", ByteAt(AtHasAlpha, 2), TAfter::Empty},
        {"alpha full flag 7", ByteAt(AtAlphaFull, 7), TAfter::Empty},
    };

    for (const TBadRecord& Case : Cases) {
        // Each case starts from a fresh copy, so damage does not add up from one to the next.
        TBytes Bad = Record;
        Case.Break(Bad);
        // Both ways of loading must refuse the same records with the same result, although only
        // one of them knows the length beforehand.
        for (bool Unsized : {false, true}) {
            SCOPED_TRACE(std::string(Case.Name) + (Unsized ? " (unsized stream)" : ""));
            TIEBitmap Target;
            // The target differs from the good record in size, format and seed, so any part of the
            // record that reached it can be told from what it held before.
            MakePicture(Target, TStorage::Block, 4, 3, ie24RGB, true, 9);
            bool Loaded;
            if (Unsized) {
                TUnsizedStream Stream(Bad);
                Loaded = Target.LoadRawFromStream(nullptr, 0, &Stream);
            } else {
                Loaded = LoadRaw(Target, Bad);
            }
            EXPECT_FALSE(Loaded);
            if (Case.After == TAfter::Empty) {
                EXPECT_TRUE(Target.IsEmpty());
                EXPECT_FALSE(Target.HasAlphaChannel());
            } else {
                EXPECT_EQ(Target.GetWidth(), 4);
                EXPECT_EQ(Target.GetPixelFormat(), ie24RGB);
                // Checking the pixels as well catches a loader that puts size and format back
                // after having overwritten rows.
                EXPECT_EQ(FirstRowOffPattern(Target, 9), -1);
                EXPECT_TRUE(Target.HasAlphaChannel());
            }
        }
    }

    // Nothing was harmed in the good record.
    TIEBitmap Back;
    // The unaltered record must still load, which shows that the refusals came from the damage and
    // not from something wrong in the record they were made from.
    ASSERT_TRUE(LoadRaw(Back, Record));
    ExpectSamePicture(Good, Back);
}
