// Marker walks without the library: the start-of-image search, the length
// of an embedded JPEG and the ICC chunks; each leaves the position alone.

#include <gtest/gtest.h>

#include "tests/codecs/jpeg/jpeg_test_support.h"

using namespace jpegtest;

namespace {

// Encoded with untouched default parameters. The ICC tests rely on the result carrying no ICC
// chunk of its own, or the "no chunks" case would find a profile.
Bytes SmallJpeg()
{
    auto Picture = TestPicture(16, 16);
    TIOParamsVals Params(nullptr);
    return Encode(*Picture, Params);
}

Bytes Concat(std::initializer_list<Bytes> Parts)
{
    Bytes Out;
    for (const Bytes& P : Parts)
        Out.insert(Out.end(), P.begin(), P.end());
    return Out;
}

// The payload starts with 14 bytes: the zero-terminated tag, then the sequence number and the
// chunk count. With three data bytes MarkerSegment writes a length of 19, as the field counts its
// own two bytes but not FF E2.
Bytes IccChunk(uint8_t Sequence, uint8_t Count, const Bytes& Data)
{
    Bytes Payload = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, Sequence, Count};
    Payload.insert(Payload.end(), Data.begin(), Data.end());
    return MarkerSegment(0xE2, Payload);
}

}  // namespace

TEST(JpegFindSoi, SearchesTheFirst150Positions)
{
    struct Case {
        size_t Lead;
        int64_t StartAt;
        bool Search;
        int64_t Expected;
    };
    // The limit counts from the starting position, but a search returns an absolute one: from 60,
    // the marker at 200 is 140 bytes ahead and is found. Without a search the marker must stand at
    // the current position, and the answer is 0 even when that position is 5.
    const Case Cases[] = {
        {0, 0, true, 0},      {149, 0, true, 149}, {150, 0, true, -1}, {200, 60, true, 200},
        {0, 0, false, 0},     {5, 0, false, -1},   {5, 5, false, 0},   {0, 1, true, -1},
    };
    const Bytes Soi = {0xFF, 0xD8, 0xFF, 0xE0};
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Lead << " from " << C.StartAt << (C.Search ? " search" : ""));
        const Bytes Data = Concat({Bytes(C.Lead, 0xFF), Soi});  // FF fill must not fool it
        TIEMemStream S(Data.data(), int64_t(Data.size()));
        S.SetPosition(C.StartAt);
        EXPECT_EQ(JpegFindSoi(&S, C.Search), C.Expected);
        EXPECT_EQ(S.GetPosition(), C.StartAt);
    }
    TIEMemStream Empty(nullptr, 0);
    EXPECT_EQ(JpegFindSoi(&Empty, true), -1);
}

TEST(JpegStreamLength, MeasuresThroughTheEoi)
{
    const Bytes Jpeg = SmallJpeg();
    // The tail ends in a second FF D9, so a walk that ran past the picture's own EOI would return
    // 101 bytes too many.
    const Bytes Data = Concat({Bytes(7, 'a'), Jpeg, Bytes(100, 0xFF), Bytes{0xD9}});
    TIEMemStream S(Data.data(), int64_t(Data.size()));
    S.SetPosition(7);
    EXPECT_EQ(JpegStreamLength(&S), int32_t(Jpeg.size()));
    EXPECT_EQ(S.GetPosition(), 7);

    const Bytes Cut(Jpeg.begin(), Jpeg.end() - 2);  // no EOI: up to the end
    TIEMemStream T(Cut.data(), int64_t(Cut.size()));
    EXPECT_EQ(JpegStreamLength(&T), int32_t(Cut.size()));

    const Bytes Bad = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 1, 2, 3};  // a length that would not move on
    TIEMemStream U(Bad.data(), int64_t(Bad.size()));
    // Only the bound matters here: the walk has to end despite the zero length, and may not report
    // more than the nine bytes present.
    EXPECT_LE(JpegStreamLength(&U), int32_t(Bad.size()));
}

TEST(JpegReadIccChunks, JoinsTheChunksInSequenceOrder)
{
    const Bytes A = {1, 2, 3}, B = {4, 5}, C = {6, 7, 8, 9};
    const Bytes Jpeg = SmallJpeg();
    // The chunks stand in the order 3, 1, 2, with a foreign APP2 segment and a comment between
    // them. The picture's first two bytes are dropped because SOI is already written.
    const Bytes Data = Concat({Bytes{0xFF, 0xD8}, IccChunk(3, 3, C), MarkerSegment(0xE2, Bytes{'n', 'o'}),
                               IccChunk(1, 3, A), MarkerSegment(0xFE, Bytes{'c'}), IccChunk(2, 3, B),
                               Bytes(Jpeg.begin() + 2, Jpeg.end())});
    TIEMemStream S(Data.data(), int64_t(Data.size()));
    TIOParamsVals Params(nullptr);
    JpegReadIccChunks(&S, Params);
    EXPECT_EQ(S.GetPosition(), 0);
    // Fatal on failure, since the next line dereferences the pointer.
    ASSERT_NE(Params.InputIccProfile, nullptr);
    const TIEICC& P = *Params.InputIccProfile;
    EXPECT_EQ(Bytes(P.RawProfile(), P.RawProfile() + P.RawLength()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(JpegReadIccChunks, IgnoresWhatIsNotAUsableChunk)
{
    const Bytes Jpeg = SmallJpeg();
    const Bytes After(Jpeg.begin() + 2, Jpeg.end());
    struct Case {
        const char* Name;
        Bytes Data;
    };
    // Sequence numbers start at 1, so 0 is unusable. The truncated segment claims 0x4000 bytes,
    // 16384, but only three follow its length field.
    const Case Cases[] = {
        {"no chunks", Jpeg},
        {"sequence 0", Concat({Bytes{0xFF, 0xD8}, IccChunk(0, 1, Bytes{1, 2}), After})},
        {"chunk after the frame header", Concat({Jpeg, IccChunk(1, 1, Bytes{1})})},
        {"truncated segment", Concat({Bytes{0xFF, 0xD8}, Bytes{0xFF, 0xE2, 0x40, 0x00, 'I', 'C', 'C'}})},
        {"length below 2", Concat({Bytes{0xFF, 0xD8, 0xFF, 0xE2, 0x00, 0x01}, After})},
        {"empty", Bytes()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIEMemStream S(C.Data.data(), int64_t(C.Data.size()));
        // Fresh for each case, so that a profile set by one cannot show up in the next.
        TIOParamsVals Params(nullptr);
        JpegReadIccChunks(&S, Params);
        EXPECT_EQ(Params.InputIccProfile, nullptr);
        EXPECT_EQ(S.GetPosition(), 0);
    }
}
