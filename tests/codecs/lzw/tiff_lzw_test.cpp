// TIFF LZW: codes fixed by TIFF 6.0, round trips fed row by row, libtiff as
// producer and judge of LZW strips, and a decoder that stays inside its data
// whatever they hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codecs/lzw/tiflzw.h"
#include "core/util/numeric_routines.h"
#include "platform/system/streams.h"
#include "tests/codecs/lzw/tiff_peer_support.h"
#include "tests/codecs/zlib/zlib_test_data.h"

namespace {

using namespace tiffpeer;

std::vector<uint8_t> Encode(const std::vector<uint8_t>& Data, size_t Piece)
{
    TMemoryStream S;
    void* State = nullptr;
    std::vector<uint8_t> Copy = Data;
    for (size_t At = 0; At < Copy.size(); At += Piece)
        TiffLzwEncode(Copy.data() + At, int32_t(std::min(Piece, Copy.size() - At)), &S, State);
    TiffLzwEncode(nullptr, 0, &S, State);
    EXPECT_EQ(State, nullptr);
    return StreamBytes(S);
}

// Rows x RowSize bytes decoded in rows; a failed call ends the decoding and
// clears Ok. The decoder gets exactly the bytes of Coded, so that any read
// past them is a fault.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& Coded, int32_t RowSize, size_t Rows, int32_t FillOrder = 1,
                            bool* Ok = nullptr)
{
    const std::vector<uint8_t> Data = Coded;
    std::vector<uint8_t> Out;
    void* State = nullptr;
    if (Ok)
        *Ok = true;
    for (size_t R = 0; R < Rows; ++R) {
        const uint8_t* Row = TiffLzwDecode(Data.data(), int64_t(Data.size()), RowSize, State, FillOrder);
        if (!Row) {
            if (Ok)
                *Ok = false;
            break;
        }
        Out.insert(Out.end(), Row, Row + RowSize);
    }
    EXPECT_EQ(TiffLzwDecode(nullptr, 0, 0, State, FillOrder), nullptr);
    EXPECT_EQ(State, nullptr);
    return Out;
}

// Codes of fixed widths, most significant bit first.
std::vector<uint8_t> Pack(const std::vector<std::pair<int, int>>& CodesAndWidths)
{
    std::vector<uint8_t> Out;
    int Bits = 0;
    for (auto [Code, Width] : CodesAndWidths)
        for (int i = Width - 1; i >= 0; --i, ++Bits) {
            if (Bits % 8 == 0)
                Out.push_back(0);
            if ((Code >> i) & 1)
                Out.back() |= uint8_t(0x80 >> (Bits % 8));
        }
    return Out;
}

std::vector<uint8_t> Bytes(const std::string& Text)
{
    return std::vector<uint8_t>(Text.begin(), Text.end());
}

std::vector<uint8_t> RandomBytes(size_t Size, uint32_t Seed)
{
    std::mt19937 Rng(Seed);
    std::vector<uint8_t> Out(Size);
    for (uint8_t& B : Out)
        B = uint8_t(Rng());
    return Out;
}

std::vector<uint8_t> Reversed(std::vector<uint8_t> Data)
{
    for (uint8_t& B : Data)
        B = ReversedBitsTable[B];
    return Data;
}

}  // namespace

TEST(TiffLzw, AbcIsFiveNineBitCodes)
{
    // Clear, 'a', 'b', 'c', end of information: 45 bits and 3 pad bits.
    EXPECT_EQ(Encode(Bytes("abc"), 3), (std::vector<uint8_t>{0x80, 0x18, 0x4C, 0x46, 0x38, 0x08}));
}

TEST(TiffLzw, DecodingRules)
{
    struct TCase {
        const char* What;
        std::vector<std::pair<int, int>> Codes;
        std::string Text;
    };
    const std::vector<TCase> Cases = {
        {"a code being defined is the previous string and its own first byte",
         {{256, 9}, {'a', 9}, {258, 9}, {257, 9}}, "aaa"},
        {"without a leading Clear the first code is its own predecessor",
         {{'a', 9}, {'b', 9}, {258, 9}, {257, 9}}, "abaa"},
        {"a Clear in the middle starts a new table", {{256, 9}, {'x', 9}, {'y', 9}, {256, 9}, {'z', 9}, {257, 9}},
         "xyz"},
    };
    for (const TCase& C : Cases) {
        bool Ok = false;
        const std::vector<uint8_t> Out = Decode(Pack(C.Codes), int32_t(C.Text.size()), 1, 1, &Ok);
        EXPECT_TRUE(Ok) << C.What;
        EXPECT_EQ(std::string(Out.begin(), Out.end()), C.Text) << C.What;
    }
}

TEST(TiffLzw, RoundTripsInRows)
{
    struct TInput {
        const char* What;
        std::vector<uint8_t> Data;
    };
    const std::vector<TInput> Inputs = {
        {"one byte", Bytes("q")},
        {"text", SampleBytes(20000, 1)},
        {"text, long enough for several clears", SampleBytes(400000, 2)},
        {"noise: the table fills fast", RandomBytes(60000, 3)},
        {"one value: ever longer strings", std::vector<uint8_t>(200000, 0x41)},
    };
    for (const TInput& In : Inputs)
        for (int32_t Row : {1, 7, 333, 4096}) {
            // The last row may be short: only the bytes of the data count.
            const size_t Rows = (In.Data.size() + size_t(Row) - 1) / size_t(Row);
            auto Decoded = [&](const std::vector<uint8_t>& Coded, int32_t FillOrder) {
                std::vector<uint8_t> Out = Decode(Coded, Row, Rows, FillOrder);
                Out.resize(std::min(Out.size(), In.Data.size()));
                return Out;
            };
            const std::vector<uint8_t> Coded = Encode(In.Data, size_t(Row));
            const std::string What = std::string(In.What) + ", rows of " + std::to_string(Row);
            EXPECT_EQ(Coded, Encode(In.Data, 5000)) << "the pieces make no difference; " << What;
            EXPECT_EQ(Decoded(Coded, 1), In.Data) << What;
            EXPECT_EQ(Decoded(Reversed(Coded), 2), In.Data) << "fill order 2; " << What;
        }
}

namespace {

// The codes a plain dictionary coder gives for Data: the longest known string
// each time, a new entry per code until the table is full, then Clear. The
// encoder's hash table must find every string this map finds.
std::vector<uint8_t> DictionaryEncode(const std::vector<uint8_t>& Data)
{
    std::vector<std::pair<int, int>> Codes;
    std::map<std::pair<int, uint8_t>, int> Known;
    int Width = 9, Next = 258;
    const auto Put = [&](int Code) {
        Codes.push_back({Code, Width});
        if (Code == 256) {
            Width = 9;
        } else if (Next >= (1 << Width) - 1 && Width < 12) {
            ++Width;
        }
    };
    Put(256);
    int Prefix = Data[0];
    for (size_t k = 1; k < Data.size(); ++k) {
        const auto Found = Known.find({Prefix, Data[k]});
        if (Found != Known.end()) {
            Prefix = Found->second;
            continue;
        }
        Put(Prefix);
        if (Next > 4093) {
            Known.clear();
            Next = 258;
            Put(256);
        } else {
            Known[{Prefix, Data[k]}] = Next++;
        }
        Prefix = Data[k];
    }
    Put(Prefix);
    Put(257);
    return Pack(Codes);
}

}  // namespace

TEST(TiffLzw, EncoderFindsEveryKnownString)
{
    // The string of two zeros has the key 0, which must be told from an
    // empty slot. Its home slot is taken first here (by 0x10 0x01), so that
    // it lands where the probes of later strings pass.
    std::mt19937 Rng(11);
    std::vector<uint8_t> ZerosAmongNoise(120000);
    for (uint8_t& B : ZerosAmongNoise)
        B = Rng() % 3 == 0 ? 0 : uint8_t(Rng() % 40);
    ZerosAmongNoise[0] = 0x10;
    ZerosAmongNoise[1] = 0x01;
    ZerosAmongNoise[2] = 0x07;
    for (const std::vector<uint8_t>& Data : {ZerosAmongNoise, SampleBytes(50000, 5), RandomBytes(30000, 6)}) {
        const std::vector<uint8_t> Coded = Encode(Data, 1000);
        EXPECT_EQ(Coded, DictionaryEncode(Data));
        std::vector<uint8_t> Out = Decode(Coded, 1000, (Data.size() + 999) / 1000);
        Out.resize(Data.size());
        EXPECT_EQ(Out, Data);
    }
}

TEST(TiffLzw, ACallThatEndsEarlyLeavesTheBufferAsItWas)
{
    // Six bytes in rows of four: the second row gets "ab" and keeps "cd" of
    // the first.
    const std::vector<uint8_t> Coded = Encode(Bytes("abcdab"), 6);
    EXPECT_EQ(Decode(Coded, 4, 2), Bytes("abcdabcd"));
}

TEST(TiffLzw, BadDataFailTheCall)
{
    // Clear followed by a code that is not yet defined.
    bool Ok = true;
    Decode(Pack({{256, 9}, {300, 9}, {257, 9}}), 4, 1, 1, &Ok);
    EXPECT_FALSE(Ok);

    // Literal codes without a Clear: each adds an entry, until the table has
    // no room left. Every row (one byte, one code) before that one decodes.
    std::vector<std::pair<int, int>> Codes;
    for (int Next = 258; Next <= 4100; ++Next) {
        const int Width = Next < 511 ? 9 : Next < 1023 ? 10 : Next < 2047 ? 11 : 12;
        Codes.emplace_back(Next % 256, Width);
    }
    Ok = true;
    const std::vector<uint8_t> Rows = Decode(Pack(Codes), 1, Codes.size(), 1, &Ok);
    EXPECT_FALSE(Ok);
    ASSERT_EQ(Rows.size(), size_t(4096 - 258));
    for (size_t i = 0; i < Rows.size(); ++i)
        ASSERT_EQ(Rows[i], uint8_t(258 + i)) << i;
}

TEST(TiffLzw, MalformedDataNeverLeaveTheBuffer)
{
    const std::vector<uint8_t> Good = Encode(SampleBytes(30000, 4), 300);
    std::vector<std::vector<uint8_t>> Inputs = {{}, std::vector<uint8_t>(100, 0), std::vector<uint8_t>(100, 0xFF)};
    for (size_t Cut : {size_t(1), size_t(2), Good.size() / 3, Good.size() - 1})
        Inputs.emplace_back(Good.begin(), Good.begin() + std::ptrdiff_t(Cut));
    for (uint32_t Seed = 1; Seed <= 30; ++Seed)
        Inputs.push_back(RandomBytes(1 + Seed * 37, Seed));
    for (const std::vector<uint8_t>& Data : Inputs)
        for (int32_t FillOrder : {1, 2})
            Decode(Data, 300, 100, FillOrder);  // ASan guards the buffer
}

// ---- libtiff --------------------------------------------------------------------

namespace {

class TiffLzwLibtiff : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("tiffcp");
    }

    // 8-bit grey pictures: text-like bytes, noise (many clears) and flat.
    static std::vector<std::pair<const char*, TTiffImage>> Pictures()
    {
        std::vector<std::pair<const char*, TTiffImage>> Out;
        auto Add = [&](const char* What, uint32_t Width, uint32_t Height, std::vector<uint8_t> Pixels) {
            TTiffImage T;
            T.Width = Width;
            T.Height = Height;
            T.BitsPerSample = 8;
            T.Photometric = 1;
            T.Strip = std::move(Pixels);
            Out.emplace_back(What, std::move(T));
        };
        Add("text", 333, 120, SampleBytes(333 * 120, 5));
        Add("noise", 517, 200, RandomBytes(517 * 200, 6));
        Add("flat", 1000, 300, std::vector<uint8_t>(1000 * 300, 200));
        return Out;
    }

    ScratchDir FDir;
};

}  // namespace

TEST_F(TiffLzwLibtiff, WeDecodeWhatLibtiffEncodes)
{
    for (const auto& [What, Plain] : Pictures()) {
        WriteFileBytes(FDir / "plain.tif", BuildTiff(Plain));
        for (const char* Order : {"msb2lsb", "lsb2msb"}) {
            const std::string Command = std::string("tiffcp -c lzw -f ") + Order + " -r " +
                                        std::to_string(Plain.Height) + " " + FDir / "plain.tif" + " " +
                                        FDir / "lzw.tif";
            ASSERT_TRUE(RunQuiet(Command)) << Command;
            TParsedTiff Lzw;
            ASSERT_TRUE(ParseTiff(ReadFileBytes(FDir / "lzw.tif"), Lzw)) << What;
            ASSERT_EQ(Lzw.Tag(259), 5u) << What;
            EXPECT_EQ(Decode(Lzw.Strips, int32_t(Plain.Width), Plain.Height, int32_t(Lzw.Tag(266, 1))), Plain.Strip)
                << What << ", " << Order;
        }
    }
}

TEST_F(TiffLzwLibtiff, LibtiffDecodesWhatWeEncode)
{
    for (const auto& [What, Plain] : Pictures()) {
        TTiffImage Lzw = Plain;
        Lzw.Compression = 5;
        Lzw.Strip = Encode(Plain.Strip, Plain.Width);
        WriteFileBytes(FDir / "ours.tif", BuildTiff(Lzw));
        ASSERT_TRUE(RunQuiet("tiffcp -c none " + FDir / "ours.tif" + " " + FDir / "plain.tif")) << What;
        TParsedTiff Back;
        ASSERT_TRUE(ParseTiff(ReadFileBytes(FDir / "plain.tif"), Back)) << What;
        ASSERT_EQ(Back.Tag(259), 1u) << What;
        EXPECT_EQ(Back.Strips, Plain.Strip) << What;
    }
}
