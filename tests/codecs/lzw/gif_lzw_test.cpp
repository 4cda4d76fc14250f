// GIF LZW: round trips at every depth, plain and interlaced; the scan order;
// the block layout the encoder writes; code streams made by hand that only
// a careful decoder gets right (a table kept full until a late clear, codes
// past the table, data cut short, bad code sizes).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "codecs/lzw/giflzw.h"
#include "platform/system/streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes StreamBytes(TMemoryStream& S)
{
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    return Bytes(P, P + S.GetSize());
}

Bytes Encode(const Bytes& Pixels, int32_t W, int32_t H, bool Interlaced, int32_t Bits)
{
    TMemoryStream S;
    Bytes Copy = Pixels;
    GifLzwEncode(&S, H, W, Interlaced, Copy.data(), Bits);
    return StreamBytes(S);
}

// Decodes Data into W x H indices preset to Fill; End receives the stream
// position afterwards.
Bytes Decode(const Bytes& Data, int32_t W, int32_t H, bool Interlaced, int64_t* End = nullptr, uint8_t Fill = 0)
{
    TMemoryStream S;
    S.WriteBuffer(Data.data(), int64_t(Data.size()));
    S.SetPosition(0);
    Bytes Out(size_t(W) * size_t(H), Fill);
    GifLzwDecode(&S, H, W, Interlaced, Out.data());
    if (End)
        *End = S.GetPosition();
    return Out;
}

// Codes of the given widths packed least significant bit first into
// sub-blocks of 255 bytes after the code size byte, with the terminator.
Bytes Pack(int32_t CodeSize, const std::vector<std::pair<int32_t, int32_t>>& Codes)
{
    Bytes Packed;
    uint32_t Acc = 0;
    int32_t N = 0;
    for (auto [Code, Width] : Codes) {
        Acc |= uint32_t(Code) << N;
        N += Width;
        while (N >= 8) {
            Packed.push_back(uint8_t(Acc));
            Acc >>= 8;
            N -= 8;
        }
    }
    if (N > 0)
        Packed.push_back(uint8_t(Acc));
    Bytes Out{uint8_t(CodeSize)};
    for (size_t At = 0; At < Packed.size(); At += 255) {
        const size_t L = std::min<size_t>(255, Packed.size() - At);
        Out.push_back(uint8_t(L));
        Out.insert(Out.end(), Packed.begin() + long(At), Packed.begin() + long(At + L));
    }
    Out.push_back(0);
    return Out;
}

// The code widths a decoder expects when every code after the first adds an
// entry: a list of literal codes made into (code, width) pairs, after a clear.
struct CodeWriter {
    int32_t CodeSize;
    int32_t Width;
    int32_t NextFree;
    bool First = true;
    std::vector<std::pair<int32_t, int32_t>> Codes;

    explicit CodeWriter(int32_t Size) : CodeSize(Size), Width(Size + 1), NextFree((1 << Size) + 2)
    {
        Codes.push_back({1 << Size, Width});
    }
    void Add(int32_t Code)
    {
        Codes.push_back({Code, Width});
        if (First) {
            First = false;
            return;
        }
        if (NextFree < 4096)
            ++NextFree;
        if (NextFree == (1 << Width) && Width < 12)
            ++Width;
    }
    void Clear()
    {
        Codes.push_back({1 << CodeSize, Width});
        Width = CodeSize + 1;
        NextFree = (1 << CodeSize) + 2;
        First = true;
    }
    void End() { Codes.push_back({(1 << CodeSize) + 1, Width}); }
};

TEST(GifLzwRoundTrip, RandomIndicesAtEveryDepthPlainAndInterlaced)
{
    std::mt19937 Random(7);
    for (int32_t Bits = 1; Bits <= 8; ++Bits)
        for (bool Interlaced : {false, true})
            for (auto [W, H] : {std::pair{1, 1}, {3, 2}, {61, 37}, {300, 9}}) {
                Bytes Pixels(size_t(W) * H);
                // Runs and noise, so that long strings and a full table occur.
                for (size_t i = 0; i < Pixels.size(); ++i)
                    Pixels[i] = uint8_t((i / 17 % 3 == 0 ? i / 97 : Random()) % (1u << Bits));
                const Bytes Coded = Encode(Pixels, W, H, Interlaced, Bits);
                int64_t End = 0;
                EXPECT_EQ(Decode(Coded, W, H, Interlaced, &End), Pixels)
                    << Bits << " bits, " << W << "x" << H << (Interlaced ? " interlaced" : "");
                EXPECT_EQ(End, int64_t(Coded.size()));
            }
}

TEST(GifLzwRoundTrip, LargeFrameFillsTheTableManyTimes)
{
    std::mt19937 Random(11);
    const int32_t W = 700, H = 500;
    Bytes Pixels(size_t(W) * H);
    for (auto& P : Pixels)
        P = uint8_t(Random() % 256);
    EXPECT_EQ(Decode(Encode(Pixels, W, H, false, 8), W, H, false), Pixels);
}

TEST(GifLzwRows, InterlacedScanOrderSkipsPassesTooSmallForThePicture)
{
    const struct {
        int32_t Height;
        std::vector<int32_t> Rows;
    } Cases[] = {
        {1, {0}},
        {2, {0, 1}},
        {3, {0, 2, 1}},
        {5, {0, 4, 2, 1, 3}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
    };
    for (const auto& Case : Cases) {
        std::vector<int32_t> Order;
        int32_t Pass = 1;
        for (int32_t Row = 0; Row < Case.Height; Row = GifNextRow(Row, Pass, Case.Height))
            Order.push_back(Row);
        EXPECT_EQ(Order, Case.Rows) << Case.Height;
    }
}

// A target that keeps each row as it is handed over, and may stop.
class RowRecorder : public TGifLzwRowTarget {
public:
    RowRecorder(int32_t W, int32_t StopAfter = -1) : FRow(size_t(W)), FStopAfter(StopAfter) {}
    uint8_t* RowStart(int32_t Row) override
    {
        Started.push_back(Row);
        std::fill(FRow.begin(), FRow.end(), uint8_t(0xEE));
        return FRow.data();
    }
    bool RowDone(int32_t Row) override
    {
        Done.push_back(Row);
        Rows.push_back(FRow);
        return StopAfter() != int32_t(Done.size());
    }
    int32_t StopAfter() const { return FStopAfter; }

    std::vector<int32_t> Started, Done;
    std::vector<Bytes> Rows;

private:
    Bytes FRow;
    int32_t FStopAfter;
};

// Rows come one at a time in the scan order, each started and done once,
// also those the data never reach; they hold what the whole-frame decoder
// puts in the same rows.
TEST(GifLzwRows, EveryRowIsHandedOverOnceInScanOrderAlsoPastTheData)
{
    const int32_t W = 37, H = 29;
    Bytes Pixels(size_t(W) * H);
    for (size_t i = 0; i < Pixels.size(); ++i)
        Pixels[i] = uint8_t(i * 13 / 7);
    for (bool Interlaced : {false, true}) {
        const Bytes Coded = Encode(Pixels, W, H, Interlaced, 8);
        for (size_t Cut : {Coded.size(), Coded.size() / 2, size_t(1)}) {
            SCOPED_TRACE(testing::Message() << (Interlaced ? "interlaced" : "plain") << ", cut at " << Cut);
            const Bytes Part(Coded.begin(), Coded.begin() + long(Cut));
            const Bytes Whole = Decode(Part, W, H, Interlaced, nullptr, 0xEE);
            TMemoryStream S;
            S.WriteBuffer(Part.data(), int64_t(Part.size()));
            S.SetPosition(0);
            RowRecorder Target(W);
            GifLzwDecodeRows(&S, H, W, Interlaced, Target);
            std::vector<int32_t> Order;
            int32_t Pass = Interlaced ? 1 : 0;
            for (int32_t Row = 0; Row < H; Row = GifNextRow(Row, Pass, H))
                Order.push_back(Row);
            EXPECT_EQ(Target.Started, Order);
            EXPECT_EQ(Target.Done, Order);
            for (size_t i = 0; i < Target.Rows.size(); ++i) {
                const auto From = Whole.begin() + long(Target.Done[i]) * W;
                ASSERT_EQ(Target.Rows[i], Bytes(From, From + W)) << "row " << Target.Done[i];
            }
        }
    }
}

TEST(GifLzwRows, ATargetThatSaysStopEndsTheDecodingAtOnce)
{
    const int32_t W = 16, H = 40;
    const Bytes Coded = Encode(Bytes(size_t(W) * H, 3), W, H, false, 2);
    TMemoryStream S;
    S.WriteBuffer(Coded.data(), int64_t(Coded.size()));
    S.SetPosition(0);
    RowRecorder Target(W, 5);
    GifLzwDecodeRows(&S, H, W, false, Target);
    EXPECT_EQ(Target.Done, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Target.Started.size(), 5u);
}

TEST(GifLzwEncoder, LayoutOfCodeSizeAndSubBlocks)
{
    // One bit per pixel is coded with the smallest code size GIF has.
    EXPECT_EQ(Encode(Bytes(4, 1), 2, 2, false, 1)[0], 2);
    // Indices beyond the code size are held to the largest that fits.
    EXPECT_EQ(Decode(Encode(Bytes{0, 9, 3, 200}, 4, 1, false, 2), 4, 1, false), (Bytes{0, 3, 3, 3}));

    // A long run of one colour: sub-blocks of 254 bytes, the last shorter.
    const Bytes Coded = Encode(Bytes(size_t(2000) * 2000, 5), 2000, 2000, false, 8);
    size_t At = 1, Blocks = 0;
    while (Coded[At] != 0) {
        const size_t L = Coded[At];
        At += 1 + L;
        ++Blocks;
        if (Coded[At] != 0) {
            EXPECT_EQ(L, 254u) << "block " << Blocks;
        }
    }
    EXPECT_GT(Blocks, 1u);
    EXPECT_EQ(At + 1, Coded.size());
}

TEST(GifLzwDecoder, CodeSizesOutsideTwoToNineDecodeNothingAndRewind)
{
    for (uint8_t Size : {0, 1, 10, 12}) {
        Bytes Data = Pack(2, {{4, 3}, {1, 3}, {5, 3}});
        Data[0] = Size;
        int64_t End = -1;
        EXPECT_EQ(Decode(Data, 1, 1, false, &End, 7), Bytes{7}) << int(Size);
        EXPECT_EQ(End, 0);
    }
}

TEST(GifLzwDecoder, FullTableStaysFrozenUntilTheLateClear)
{
    CodeWriter Writer(8);
    Bytes Expected;
    // Literal codes until the table is full, and some more at 12 bits.
    for (int32_t i = 0; i < 4096 - 258 + 1 + 50; ++i) {
        Writer.Add(i % 251);
        Expected.push_back(uint8_t(i % 251));
    }
    ASSERT_EQ(Writer.NextFree, 4096);
    ASSERT_EQ(Writer.Width, 12);
    // Entries made while the table filled are still there: 258 is the first
    // two literals, 4095 the last one made.
    Writer.Add(258);
    Expected.insert(Expected.end(), {0, 1});
    Writer.Add(4095);
    const int32_t Last = 4096 - 258;  // the literal whose string starts entry 4095
    Expected.insert(Expected.end(), {uint8_t((Last - 1) % 251), uint8_t(Last % 251)});
    // After the clear, small codes again.
    Writer.Clear();
    Writer.Add(3);
    Writer.Add(3);
    Writer.Add(258);
    Expected.insert(Expected.end(), {3, 3, 3, 3});
    Writer.End();
    const int32_t W = int32_t(Expected.size());
    int64_t End = 0;
    const Bytes Data = Pack(8, Writer.Codes);
    EXPECT_EQ(Decode(Data, W, 1, false, &End), Expected);
    EXPECT_EQ(End, int64_t(Data.size()));
}

TEST(GifLzwDecoder, CodePastTheTableKeepsWhatCameBeforeAndRewinds)
{
    // Clear, 1, 2, then 300 while the next free code is 259.
    const Bytes Data = Pack(8, {{256, 9}, {1, 9}, {2, 9}, {300, 9}, {3, 9}, {257, 9}});
    int64_t End = -1;
    EXPECT_EQ(Decode(Data, 4, 1, false, &End, 9), (Bytes{1, 2, 9, 9}));
    EXPECT_EQ(End, 0);
}

TEST(GifLzwDecoder, DataCutShortEndQuietlyAfterWhatArrived)
{
    Bytes Pixels(64 * 64);
    for (size_t i = 0; i < Pixels.size(); ++i)
        Pixels[i] = uint8_t(i * 7 / 5);
    const Bytes Coded = Encode(Pixels, 64, 64, false, 8);
    for (size_t Cut : {size_t(1), size_t(2), size_t(40), Coded.size() / 2, Coded.size() - 2}) {
        const Bytes Part(Coded.begin(), Coded.begin() + long(Cut));
        int64_t End = -1;
        const Bytes Out = Decode(Part, 64, 64, false, &End, 0xEE);
        EXPECT_EQ(End, int64_t(Cut)) << Cut;
        // A prefix of the picture came out, the rest is untouched.
        size_t Good = 0;
        while (Good < Out.size() && Out[Good] == Pixels[Good])
            ++Good;
        for (size_t i = Good; i < Out.size(); ++i)
            if (Out[i] != 0xEE) {
                ADD_FAILURE() << "cut " << Cut << ": pixel " << i << " neither decoded nor untouched";
                break;
            }
    }
}

TEST(GifLzwDecoder, BytesForRowsPastThePictureAreDropped)
{
    // Twelve pixels of data for a 3 x 2 picture: the buffer holds exactly six.
    const Bytes Coded = Encode(Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}, 12, 1, false, 2);
    std::vector<uint8_t> Guarded(6 + 16, 0xAB);
    TMemoryStream S;
    S.WriteBuffer(Coded.data(), int64_t(Coded.size()));
    S.SetPosition(0);
    GifLzwDecode(&S, 2, 3, false, Guarded.data());
    EXPECT_EQ(Bytes(Guarded.begin(), Guarded.begin() + 6), (Bytes{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(Bytes(Guarded.begin() + 6, Guarded.end()), Bytes(16, 0xAB));
}

}  // namespace
