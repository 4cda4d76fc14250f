// The lossless JPEG decoder on frames built by hand: what each kind of
// frame decodes to, and the faults it refuses without reading out of bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codecs/ljpeg/lossless_jpeg.h"
#include "platform/system/streams.h"
#include "tests/codecs/ljpeg/ljpeg_test_support.h"

namespace {

using namespace ljpegtest;

struct Decoded {
    bool Ok = false;
    std::vector<int> Samples;
};

// Decodes into a buffer of the frame's own size (or Capacity samples), of
// the kind its precision calls for.
Decoded Decode(const Bytes& Frame, int Precision, size_t Capacity)
{
    Decoded D;
    if (Precision <= 8) {
        std::vector<uint8_t> Out(Capacity, 0xAB);
        D.Ok = LosslessJpegDecodeMemory(Frame.data(), Frame.size(), nullptr, Out.data(), {}, nullptr, Capacity);
        D.Samples.assign(Out.begin(), Out.end());
    } else {
        std::vector<uint16_t> Out(Capacity, 0xABCD);
        D.Ok = LosslessJpegDecodeMemory(Frame.data(), Frame.size(), Out.data(), nullptr, {}, nullptr, Capacity);
        D.Samples.assign(Out.begin(), Out.end());
    }
    return D;
}

bool HasStuffedFF(const Bytes& B)
{
    for (size_t I = 0; I + 1 < B.size(); ++I)
        if (B[I] == 0xFF && B[I + 1] == 0x00)
            return true;
    return false;
}

struct GoodCase {
    std::string Name;
    Bytes Frame;
    int Precision;
    std::vector<int> Expected;
};

std::vector<GoodCase> GoodCases()
{
    std::vector<GoodCase> Cases;
    {
        BitWriter W;
        for (int I = 0; I < 6; ++I)
            W.Difference(0);
        Cases.push_back({"AllZeroDifferencesGiveTheStartValue", SimpleFrame(8, 3, 2, 1, 1, W.Finish()), 8,
                         {128, 128, 128, 128, 128, 128}});
    }
    {
        // 32768 + 32768 wraps to 0; the next sample goes on from there.
        BitWriter W;
        W.Difference(32768);
        W.Difference(5);
        Cases.push_back({"Category16WrapsAtSixteenBits", SimpleFrame(16, 2, 1, 1, 1, W.Finish()), 16, {0, 5}});
    }
    {
        // Category 3 with bits 111, then category 11 with eleven 1 bits:
        // the third byte is FF, stuffed with 00.
        BitWriter W;
        W.Difference(7);
        W.Difference(2047);
        Bytes Data = W.Finish();
        Cases.push_back({"StuffedFFReadsAsOneByte", SimpleFrame(16, 2, 1, 1, 1, Data), 16, {32775, 34822}});
    }
    {
        // Later rows: the first pixel from the one above, the others from
        // the predictor (4: left + above - above left).
        BitWriter W;
        for (int D : {10, 5, -3, 2, 1, -4})
            W.Difference(D);
        Cases.push_back({"PredictorFourOnTheSecondRow", SimpleFrame(8, 3, 2, 1, 4, W.Finish()), 8,
                         {138, 143, 140, 140, 146, 139}});
    }
    {
        // Predictor 5 with Rb - Rc negative: Ra + ((Rb - Rc) >> 1) with an
        // arithmetic shift (-3 >> 1 is -2).
        BitWriter W;
        for (int D : {3, -3, 0, 0})
            W.Difference(D);
        Cases.push_back({"PredictorFiveShiftsArithmetically", SimpleFrame(8, 2, 2, 1, 5, W.Finish()), 8,
                         {131, 128, 131, 129}});
    }
    {
        // Fewer than 8 bits still come as bytes.
        BitWriter W;
        for (int D : {-32, 31, 1, 30})
            W.Difference(D);
        Cases.push_back({"SixBitSamplesAsBytes", SimpleFrame(6, 2, 2, 1, 1, W.Finish()), 6, {0, 31, 1, 31}});
    }
    {
        BitWriter W;
        for (int D : {-2048, 4095, 1, 4093})
            W.Difference(D);
        Cases.push_back({"TwelveBitSamples", SimpleFrame(12, 2, 2, 1, 1, W.Finish()), 12, {0, 4095, 1, 4094}});
    }
    {
        // Three components: each predicted from its own neighbours.
        BitWriter W;
        for (int D : {1, 2, 3, 10, 20, 30})
            W.Difference(D);
        Cases.push_back({"ThreeComponentsInterleaved", SimpleFrame(8, 2, 1, 3, 1, W.Finish()), 8,
                         {129, 130, 131, 139, 150, 161}});
    }
    {
        // Sixteen bits, three components: the tables of the scan serve its
        // components at any precision.
        BitWriter W;
        for (int D : {-32767, 0, 32767})
            W.Difference(D);
        Cases.push_back({"SixteenBitThreeComponents", SimpleFrame(16, 1, 1, 3, 1, W.Finish()), 16, {1, 32768, 65535}});
    }
    {
        // A restart after every row: each row starts again from the start
        // value, not from the row above.
        BitWriter W;
        const std::vector<std::vector<int>> Rows{{10, 12}, {20, 22}, {30, 33}};
        for (size_t R = 0; R < Rows.size(); ++R) {
            W.Difference(Rows[R][0] - 128);
            W.Difference(Rows[R][1] - Rows[R][0]);
            if (R + 1 < Rows.size())
                W.Restart(int(R));
        }
        Cases.push_back({"RestartEveryRow", SimpleFrame(8, 2, 3, 1, 2, W.Finish(), 2), 8, {10, 12, 20, 22, 30, 33}});
    }
    {
        // A restart every two rows: the second row of an interval is
        // predicted from the one above again.
        BitWriter W;
        for (int D : {-28, 2, 10, 10})
            W.Difference(D);
        W.Restart(0);
        for (int D : {-98, 3})
            W.Difference(D);
        Cases.push_back({"RestartEveryTwoRows", SimpleFrame(8, 2, 3, 1, 2, W.Finish(), 4), 8,
                         {100, 102, 110, 112, 30, 33}});
    }
    {
        // Point transform 2: the start value is 2^(8 - 1 - 2) and the
        // samples come out shifted back up.
        BitWriter W;
        W.Difference(0);
        W.Difference(1);
        Bytes F = Frame({Segment(0xC3, FrameBody(8, 2, 1, 1)), Segment(0xC4, FlatTable()),
                         Segment(0xDA, ScanBody({0}, 1, 2))},
                        W.Finish());
        Cases.push_back({"PointTransformShiftsTheSamplesUp", F, 8, {128, 132}});
    }
    {
        // Two Huffman segments defining table 0: the second one counts. The
        // first codes category 1 as "0" and would read other samples.
        BitWriter W;
        W.Difference(0);
        W.Difference(0);
        Bytes F = Frame({Segment(0xC3, FrameBody(8, 2, 1, 1)), Segment(0xC4, TableBody(0, {2}, {1, 0})),
                         Segment(0xC4, FlatTable()), Segment(0xDA, ScanBody({0}, 1))},
                        W.Finish());
        Cases.push_back({"ALaterTableReplacesAnEarlierOne", F, 8, {128, 128}});
    }
    {
        // Table 0 codes category c as 16 - c, table 1 as c; the components
        // use tables 1, 0, 1.
        BitWriter W;
        W.Difference(1);
        W.Put(16, 5);  // category 0 through table 0
        W.Difference(-1);
        std::vector<int> Down;
        for (int S = 16; S >= 0; --S)
            Down.push_back(S);
        Bytes F = Frame({Segment(0xC3, FrameBody(8, 1, 1, 3)), Segment(0xC4, FlatTable(1)),
                         Segment(0xC4, TableBody(0, {0, 0, 0, 0, 17}, Down)), Segment(0xDA, ScanBody({1, 0, 1}, 1))},
                        W.Finish());
        Cases.push_back({"EachComponentUsesTheTableItsScanNames", F, 8, {129, 128, 127}});
    }
    {
        // Codes of different lengths, some longer than the one-lookup
        // table: category 0 "0", 1 "10", 2 "110", and 3..16 with 10 to 16
        // bits.
        Bytes Table = TableBody(0, {1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2},
                                {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        BitWriter W;
        W.Put(0b10, 2);  // +1
        W.Put(1, 1);
        W.Put(0b0, 1);  // 0
        // The canonical codes of the counts, by category.
        int Code = 0, Index = 0;
        std::vector<std::pair<int, int>> Codes(17);  // category -> (code, length)
        const std::vector<int> Counts{1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2};
        for (int L = 1; L <= 16; ++L, Code <<= 1)
            for (int I = 0; I < Counts[size_t(L - 1)]; ++I, ++Code, ++Index)
                Codes[size_t(Index)] = {Code, L};
        W.Put(uint32_t(Codes[3].first), Codes[3].second);  // -7
        W.Put(0, 3);
        W.Put(uint32_t(Codes[16].first), Codes[16].second);  // 32768
        Bytes F = Frame({Segment(0xC3, FrameBody(16, 4, 1, 1)), Segment(0xC4, Table), Segment(0xDA, ScanBody({0}, 1))},
                        W.Finish());
        Cases.push_back({"LongCodesAreFoundBitByBit", F, 16, {32769, 32769, 32762, 65530}});
    }
    return Cases;
}

TEST(LosslessJpegFrames, DecodeToTheSamplesTheyHold)
{
    for (const GoodCase& C : GoodCases()) {
        SCOPED_TRACE(C.Name);
        const Decoded D = Decode(C.Frame, C.Precision, C.Expected.size());
        EXPECT_TRUE(D.Ok);
        EXPECT_EQ(D.Samples, C.Expected);
        if (C.Name == "StuffedFFReadsAsOneByte") {
            EXPECT_TRUE(HasStuffedFF(C.Frame));
        }
    }
}

// A good 8-bit frame of 2 x 2 samples that the faults below are made from.
Bytes GoodData()
{
    BitWriter W;
    for (int D : {1, 2, 3, 4})
        W.Difference(D);
    return W.Finish();
}

struct BadCase {
    std::string Name;
    Bytes Frame;
    int Precision = 8;
    size_t Capacity = 4;
};

std::vector<BadCase> BadCases()
{
    const Bytes Data = GoodData();
    const Bytes Sof = Segment(0xC3, FrameBody(8, 2, 2, 1));
    const Bytes Dht = Segment(0xC4, FlatTable());
    const Bytes Sos = Segment(0xDA, ScanBody({0}, 1));
    std::vector<BadCase> Cases;
    auto WithSegments = [&](std::string Name, std::vector<Bytes> Segments) {
        Cases.push_back({std::move(Name), Frame(Segments, Data)});
    };
    WithSegments("BaselineFrameMarker", {Segment(0xC0, FrameBody(8, 2, 2, 1)), Dht, Sos});
    WithSegments("NoFrameHeader", {Dht, Sos});
    WithSegments("TwoFrameHeaders", {Sof, Sof, Dht, Sos});
    WithSegments("NoTable", {Sof, Sos});
    WithSegments("ScanNamesATableNeverDefined", {Sof, Dht, Segment(0xDA, ScanBody({1}, 1))});
    WithSegments("OverSubscribedCodes", {Sof, Segment(0xC4, TableBody(0, {3}, {0, 1, 2})), Sos});
    WithSegments("EighteenSymbols", {Sof, Segment(0xC4, TableBody(0, {0, 0, 0, 0, 18}, std::vector<int>(18, 1))), Sos});
    WithSegments("SymbolAbove16", {Sof, Segment(0xC4, TableBody(0, {0, 0, 0, 0, 2}, {0, 17})), Sos});
    const Bytes Flat = FlatTable();
    WithSegments("TableCutShort", {Sof, Segment(0xC4, Bytes(Flat.begin(), Flat.end() - 1)), Sos});
    WithSegments("FourComponents", {Segment(0xC3, FrameBody(8, 1, 1, 4)), Dht, Segment(0xDA, ScanBody({0, 0, 0, 0}, 1))});
    WithSegments("PrecisionOne", {Segment(0xC3, FrameBody(1, 2, 2, 1)), Dht, Sos});
    WithSegments("PrecisionSeventeen", {Segment(0xC3, FrameBody(17, 2, 2, 1)), Dht, Sos});
    WithSegments("ZeroHeight", {Segment(0xC3, FrameBody(8, 2, 0, 1)), Dht, Sos});
    WithSegments("ScanBeforeFrame", {Dht, Sos, Sof});
    WithSegments("ScanOfFewerComponents", {Segment(0xC3, FrameBody(8, 2, 2, 3)), Dht, Sos});
    WithSegments("PredictorZero", {Sof, Dht, Segment(0xDA, ScanBody({0}, 0))});
    WithSegments("PredictorEight", {Sof, Dht, Segment(0xDA, ScanBody({0}, 8))});
    WithSegments("PointTransformAsLargeAsThePrecision", {Sof, Dht, Segment(0xDA, ScanBody({0}, 1, 8))});
    {
        Bytes Dri;
        Put16(Dri, 3);  // a restart interval must hold whole rows
        WithSegments("RestartIntervalInsideARow", {Sof, Dht, Segment(0xDD, Dri), Sos});
    }
    {
        Bytes F = Frame({Sof, Dht, Sos}, Data);
        F.insert(F.begin() + 2, 0x12);
        Cases.push_back({"NoFFBeforeAMarker", F});
    }
    {
        Bytes F{0xFF, 0xD8};
        Append(F, Sof);
        Append(F, Dht);
        Append(F, Bytes{0xFF, 0xFE, 0x40, 0x00, 1, 2, 3});  // a comment passing the end
        Cases.push_back({"SegmentPastTheEnd", F});
    }
    {
        // A code that the table holds no symbol for: the table has only "0".
        Bytes F = Frame({Sof, Segment(0xC4, TableBody(0, {1}, {0})), Sos}, Bytes{0xFF, 0x00, 0xFF, 0x00});
        Cases.push_back({"CodeTheTableDoesNotHold", F});
    }
    {
        Bytes F = Frame({Sof, Dht, Sos}, Bytes(Data.begin(), Data.begin() + 2));
        Cases.push_back({"DataEndBeforeTheLastSample", F});
    }
    Cases.push_back({"BufferOneSampleShort", Frame({Sof, Dht, Sos}, Data), 8, 3});
    Cases.push_back({"SixteenBitBufferForEightBits", Frame({Sof, Dht, Sos}, Data), 16, 4});
    Cases.push_back({"SixteenBitBufferForSixBits", Frame({Segment(0xC3, FrameBody(6, 2, 2, 1)), Dht, Sos}, Data), 16,
                     4});
    Cases.push_back({"EightBitBufferForTwelveBits",
                     Frame({Segment(0xC3, FrameBody(12, 2, 2, 1)), Dht, Sos}, Data), 8, 4});
    return Cases;
}

TEST(LosslessJpegFrames, RefuseWhatIsBroken)
{
    // The good frame they are made from decodes.
    ASSERT_TRUE(Decode(Frame({Segment(0xC3, FrameBody(8, 2, 2, 1)), Segment(0xC4, FlatTable()),
                              Segment(0xDA, ScanBody({0}, 1))},
                             GoodData()),
                       8, 4)
                    .Ok);
    for (const BadCase& C : BadCases()) {
        SCOPED_TRACE(C.Name);
        EXPECT_FALSE(Decode(C.Frame, C.Precision, C.Capacity).Ok);
        // Every prefix of a broken frame is refused too, without reading past
        // its end (the sanitizers watch).
        for (size_t Cut = 0; Cut < C.Frame.size(); ++Cut) {
            Bytes Part(C.Frame.begin(), C.Frame.begin() + Cut);
            EXPECT_FALSE(Decode(Part, C.Precision, C.Capacity).Ok) << "cut at " << Cut;
        }
    }
}

TEST(LosslessJpegFrames, TruncatedDataKeepTheRowsDecoded)
{
    BitWriter W;
    for (int I = 0; I < 8; ++I)
        W.Difference(I == 0 ? 5 : 0);
    const Bytes Whole = W.Finish();  // 8 + 7 x 5 bits
    // Three bytes hold the first row (18 bits) and one sample more.
    const Bytes F = SimpleFrame(8, 3, 3, 1, 1, Bytes(Whole.begin(), Whole.begin() + 3));
    const Decoded D = Decode(F, 8, 9);
    EXPECT_FALSE(D.Ok);
    EXPECT_EQ(D.Samples, (std::vector<int>{133, 133, 133, 0, 0, 0, 0, 0, 0}));
}

TEST(LosslessJpegFrames, StreamDecodeReadsDataSizeBytes)
{
    BitWriter W;
    for (int D : {1, 2, 3, 4})
        W.Difference(D);
    const Bytes F = SimpleFrame(8, 2, 2, 1, 1, W.Finish());
    TMemoryStream S;
    S.Write("xyz", 3);
    S.Write(F.data(), int64_t(F.size()));
    S.Write("tail", 4);

    S.SetPosition(3);
    TLosslessJpegFrameInfo Info;
    ASSERT_TRUE(LosslessJpegFrameInfo(&S, int32_t(F.size()), Info));
    EXPECT_EQ(S.GetPosition(), 3);
    EXPECT_EQ(Info.Precision, 8);
    EXPECT_EQ(Info.Width, 2);
    EXPECT_EQ(Info.Height, 2);
    EXPECT_EQ(Info.Components, 1);
    EXPECT_EQ(Info.Predictor, 1);

    std::vector<uint8_t> Out(4);
    std::vector<int> Percents;
    TObject* Seen = nullptr;
    TObject* Sender = reinterpret_cast<TObject*>(&Percents);
    auto OnProgress = [&](TObject* From, int32_t Percent) {
        Seen = From;
        Percents.push_back(Percent);
    };
    ASSERT_TRUE(LosslessJpegDecode(&S, nullptr, Out.data(), int32_t(F.size()), OnProgress, Sender, Out.size()));
    EXPECT_EQ(S.GetPosition(), 3 + int64_t(F.size()));
    EXPECT_EQ(Out, (std::vector<uint8_t>{129, 131, 132, 136}));
    ASSERT_FALSE(Percents.empty());
    EXPECT_EQ(Seen, Sender);
    EXPECT_TRUE(std::is_sorted(Percents.begin(), Percents.end()));
    EXPECT_LE(Percents.back(), 100);

    // Fewer than 32 bytes are no frame; nothing is read.
    S.SetPosition(3);
    EXPECT_FALSE(LosslessJpegDecode(&S, nullptr, Out.data(), 31, {}, nullptr, Out.size()));
    EXPECT_EQ(S.GetPosition(), 3);
    // More than the stream holds: refused.
    EXPECT_FALSE(LosslessJpegDecode(&S, nullptr, Out.data(), 1000, {}, nullptr, Out.size()));
}

}  // namespace
