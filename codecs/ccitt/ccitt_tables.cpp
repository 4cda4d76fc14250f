// The code tables of T.4 and the decoders' lookup tables built from them.
// Everything here is computed by the compiler, and the static_asserts prove
// each run table a complete prefix code, so a mistyped code cannot build.

#include <cstddef>

#include "codecs/ccitt/ccitt_internal.h"
#include "codecs/ccitt/tifccitt.h"

namespace {

using TRunTable = std::array<TCcittRunCode, 128>;

constexpr TCcittRunCode Code(const char* Bits, int32_t Value)
{
    TCcittRunCode Result{0, 0, Value};
    for (; *Bits; ++Bits) {
        Result.Code = Result.Code * 2 + uint32_t(*Bits - '0');
        ++Result.Length;
    }
    return Result;
}

// Terminating codes for runs 0 to 63, white then black.
constexpr const char* WhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100"};

constexpr const char* BlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111"};

// Make-up codes for 64 to 1728 in steps of 64.
constexpr const char* WhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011"};

constexpr const char* BlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",  "000000110100",
    "000000110101",  "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101"};

// Extended make-up codes, the same for both colours.
constexpr const char* ExtendedMakeUp[13] = {"00000001000",  "00000001100",  "00000001101",  "000000010010",
                                            "000000010011", "000000010100", "000000010101", "000000010110",
                                            "000000010111", "000000011100", "000000011101", "000000011110",
                                            "000000011111"};

constexpr int32_t ExtendedMakeUpRun(int i)
{
    return i < 3 ? 1792 + 64 * i : 1984 + 64 * (i - 3);
}

// N zero bits and a 1.
constexpr TCcittRunCode ZerosThenOne(int32_t Zeros, int32_t Value)
{
    return {Zeros + 1, 1, Value};
}

constexpr TRunTable MakeRunTable(const char* const* Terminating, const char* const* MakeUp)
{
    TRunTable T{};
    for (int i = 0; i < 64; ++i)
        T[i] = Code(Terminating[i], i);
    for (int i = 0; i < 27; ++i)
        T[64 + i] = Code(MakeUp[i], 64 * (i + 1));
    for (int i = 0; i < 13; ++i)
        T[91 + i] = Code(ExtendedMakeUp[i], ExtendedMakeUpRun(i));
    T[104] = ZerosThenOne(11, -3);
    for (int i = 0; i < 3; ++i)
        T[105 + i] = ZerosThenOne(8 + i, -1);
    for (int i = 0; i < 20; ++i)
        T[108 + i] = ZerosThenOne(12 + i, -3);
    return T;
}

constexpr std::array<TRunTable, 2> RunCodes = {MakeRunTable(WhiteTerminating, WhiteMakeUp),
                                               MakeRunTable(BlackTerminating, BlackMakeUp)};

constexpr TCcittModeCode Mode(const char* Bits)
{
    const TCcittRunCode C = Code(Bits, 0);
    return {C.Length, C.Code};
}

constexpr std::array<TCcittModeCode, 13> ModeCodes = {
    Mode("000000000000"), Mode("0001"),       Mode("001"),          Mode("0000010"), Mode("000010"),
    Mode("010"),          Mode("1"),          Mode("011"),          Mode("000011"),  Mode("0000011"),
    Mode("0000001111"),   Mode("000000001111"), Mode("000000000001")};

// Every code of the table is a leaf of one binary tree and every bit string
// of up to 32 bits except 32 zeros starts with exactly one code: the sum of
// 2^-length over the codes is 1 - 2^-32.
constexpr bool IsCompletePrefixCode(const TRunTable& T)
{
    unsigned __int128 Sum = 0;
    for (const TCcittRunCode& C : T) {
        if (C.Length < 1 || C.Length > 32 || (C.Length < 32 && (C.Code >> C.Length) != 0))
            return false;
        Sum += (unsigned __int128)1 << (32 - C.Length);
    }
    if (Sum != ((unsigned __int128)1 << 32) - 1)
        return false;
    for (size_t i = 0; i < T.size(); ++i)
        for (size_t j = 0; j < T.size(); ++j) {
            if (i == j || T[i].Length > T[j].Length)
                continue;
            if ((T[j].Code >> (T[j].Length - T[i].Length)) == T[i].Code)
                return false;  // code i is a prefix of code j
        }
    return true;
}
static_assert(IsCompletePrefixCode(RunCodes[0]), "white run codes");
static_assert(IsCompletePrefixCode(RunCodes[1]), "black run codes");

constexpr std::array<uint16_t, 1u << CcittRunLookupBits> MakeRunLookup(const TRunTable& T)
{
    std::array<uint16_t, 1u << CcittRunLookupBits> L{};
    for (int i = 0; i < 104; ++i) {
        const int Spare = CcittRunLookupBits - T[i].Length;
        if (Spare < 0)
            continue;  // longer codes start with eight 0 bits, found without the table
        const uint32_t First = T[i].Code << Spare;
        for (uint32_t k = 0; k < (1u << Spare); ++k)
            L[First + k] = uint16_t(i << 4 | T[i].Length);
    }
    return L;
}

// Every 13-bit prefix whose first 8 bits are not all zero leads to a code.
constexpr bool CoversNonZeroPrefixes(const std::array<uint16_t, 1u << CcittRunLookupBits>& L)
{
    for (uint32_t k = 1u << (CcittRunLookupBits - 8); k < L.size(); ++k)
        if (L[k] == 0)
            return false;
    return true;
}

constexpr std::array<uint8_t, 1u << CcittModeLookupBits> MakeModeLookup()
{
    std::array<uint8_t, 1u << CcittModeLookupBits> L{};
    for (uint8_t& E : L)
        E = 12;  // no match: mode 0, twelve bits
    // In reverse so that, were two codes to share a prefix, the lower index
    // would win as the first match does.
    for (int m = 12; m >= 0; --m) {
        const int Spare = CcittModeLookupBits - ModeCodes[m].Length;
        const uint32_t First = ModeCodes[m].Code << Spare;
        for (uint32_t k = 0; k < (1u << Spare); ++k)
            L[First + k] = uint8_t(m << 4 | ModeCodes[m].Length);
    }
    return L;
}

}  // namespace

const std::array<std::array<TCcittRunCode, 128>, 2> CcittRunCodes = RunCodes;
const std::array<TCcittModeCode, 13> CcittModeCodes = ModeCodes;

constexpr std::array<std::array<uint16_t, 1u << CcittRunLookupBits>, 2> RunLookupTables = {
    MakeRunLookup(RunCodes[0]), MakeRunLookup(RunCodes[1])};
static_assert(CoversNonZeroPrefixes(RunLookupTables[0]) && CoversNonZeroPrefixes(RunLookupTables[1]));

const std::array<std::array<uint16_t, 1u << CcittRunLookupBits>, 2> CcittRunLookup = RunLookupTables;
const std::array<uint8_t, 1u << CcittModeLookupBits> CcittModeLookup = MakeModeLookup();

// The tables above are constant data, ready before any code runs; the
// start-up and shut-down steps have nothing to build or free.
void CcittBuildTrees() {}
void CcittFreeTrees() {}
