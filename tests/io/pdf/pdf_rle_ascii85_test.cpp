/*
 * Checks the PackBits and ASCII85 encoders and the line writer against exact bytes worked out by
 * hand. Pack and Ascii85 wrap the raw pointer interfaces: each allocates the size the encoder's
 * bound function gives, encodes, then trims to the length returned. Unpack is an independent
 * decoder, so the round trip does not rest on the encoder's own reading of the format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/pdf/rle_ascii85.h"
#include "platform/system/streams.h"

namespace {

std::vector<uint8_t> Pack(const std::vector<uint8_t>& Input)
{
    std::vector<uint8_t> Out(size_t(PackBitsEncodeBound(int64_t(Input.size()))));
    Out.resize(size_t(PackBitsEncode(Input.data(), int64_t(Input.size()), Out.data())));
    return Out;
}

// The PackBits decoder of every PDF reader, to check the round trip.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& Packed)
{
    std::vector<uint8_t> Out;
    for (size_t I = 0; I < Packed.size();) {
        const uint8_t N = Packed[I++];
        if (N == 128)
            break;
        // A code below 128 copies the next N + 1 bytes; one above 128 repeats the next byte 257 -
        // N times, so 185 means 72 copies.
        if (N < 128) {
            Out.insert(Out.end(), Packed.begin() + std::ptrdiff_t(I), Packed.begin() + std::ptrdiff_t(I + N + 1));
            I += N + 1;
        } else {
            Out.insert(Out.end(), size_t(257 - N), Packed[I++]);
        }
    }
    return Out;
}

std::string Ascii85(const std::vector<uint8_t>& Input, int64_t& DataCount)
{
    std::string Out(size_t(Ascii85EncodeBound(int64_t(Input.size()))), '\0');
    const uint8_t* Source = Input.data();
    char* Dest = Out.data();
    const int64_t Written = Ascii85Encode(Source, int64_t(Input.size()), Dest, DataCount);
    // The encoder moves both pointers, so they must end just past the input read and the text
    // written.
    EXPECT_EQ(Source, Input.data() + Input.size());
    EXPECT_EQ(Dest, Out.data() + Written);
    Out.resize(size_t(Written));
    return Out;
}

}  // namespace

TEST(PackBitsEncode, CodesRunsAndLiteralsAsTheReadersExpect)
{
    using Bytes = std::vector<uint8_t>;
    struct Case {
        Bytes Input, Expected;
    };
    // In the first case 200 splits into runs of 128 and 72, the codes 129 and 185. In the second
    // the literal takes the first z, leaving a run of two.
    const Case Cases[] = {
        {Bytes(200, 'x'), {uint8_t(-127), 'x', uint8_t(-71), 'x', 128}},
        {{'x', 'y', 'z', 'z', 'z'}, {2, 'x', 'y', 'z', uint8_t(-1), 'z', 128}},
        {{}, {128}},
        {{'a'}, {0, 'a', 128}},
        {{'a', 'a'}, {uint8_t(-1), 'a', 128}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Pack(C.Input), C.Expected);
}

TEST(PackBitsEncode, RoundTripsWithinItsBound)
{
    // Literals of exactly 128, alternating pairs (the worst case), runs of 129.
    std::vector<uint8_t> Mixed;
    for (int I = 0; I < 300; ++I)
        Mixed.push_back(uint8_t(I * 7));
    for (int I = 0; I < 400; ++I)
        Mixed.push_back(uint8_t(I / 2));
    Mixed.insert(Mixed.end(), 129, 5);
    Mixed.push_back(9);
    // The first four lengths straddle the 128-byte limit of one literal and stay inside the 300
    // bytes without repeats; only the full length reaches the pairs and the run.
    for (size_t Length : {size_t(1), size_t(127), size_t(128), size_t(129), Mixed.size()}) {
        const std::vector<uint8_t> Input(Mixed.begin(), Mixed.begin() + std::ptrdiff_t(Length));
        const std::vector<uint8_t> Packed = Pack(Input);
        EXPECT_LE(int64_t(Packed.size()), PackBitsEncodeBound(int64_t(Length)));
        EXPECT_EQ(Unpack(Packed), Input) << Length;
    }
}

TEST(Ascii85Encode, GroupsZerosEndMarkerAndLineBreaks)
{
    int64_t Count = 0;
    EXPECT_EQ(Ascii85({0, 0, 0, 0}, Count), "z~>\r\n");
    EXPECT_EQ(Count, 1);
    Count = 0;
    // A lone zero byte gives two digits, not the z that stands for four zero bytes.
    EXPECT_EQ(Ascii85({0}, Count), "!!~>\r\n");
    EXPECT_EQ(Count, 2);
    Count = 0;
    EXPECT_EQ(Ascii85({}, Count), "~>\r\n");
    EXPECT_EQ(Count, 0);
    // "Man " is 9jqo^; the last group of two bytes gives three digits.
    Count = 0;
    EXPECT_EQ(Ascii85({'M', 'a', 'n', ' ', 'i', 's'}, Count), "9jqo^Bla~>\r\n");
    EXPECT_EQ(Count, 8);

    // 15 full groups make 75 characters: the line ends after the 15th, so a
    // line never passes 79 characters; the data count leaves out line ends.
    Count = 0;
    const std::string Long = Ascii85(std::vector<uint8_t>(64, 0xFF), Count);
    EXPECT_EQ(Count, 80);
    EXPECT_EQ(Long.substr(75, 2), "\r\n");
    // 80 digits, one line break of two characters and the four of the end marker with its line
    // end.
    EXPECT_EQ(Long.size(), size_t(80 + 2 + 4));
}

TEST(Ascii85Group, WritesCountPlusOneDigits)
{
    const uint8_t Data[4] = {0, 0, 0, 1};
    const uint8_t* Source = Data;
    char Out[5];
    char* Dest = Out;
    // The value 1 has the base-85 digits 0 0 0 0 1, written counting up from '!'.
    EXPECT_EQ(Ascii85Group(Source, 4, Dest), 5);
    EXPECT_EQ(std::string(Out, 5), "!!!!\"");
    EXPECT_EQ(Source, Data + 4);
}

TEST(PsWriteLine, EndsWithCrLf)
{
    TMemoryStream Stream;
    PsWriteLine(&Stream, "%!PS");
    EXPECT_EQ(std::string(static_cast<const char*>(Stream.Memory()), size_t(Stream.GetSize())), "%!PS\r\n");
}
