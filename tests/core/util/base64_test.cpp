#include "core/util/base64.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/system/streams.h"

namespace {

std::string Encode(const std::string& bytes, int32_t lineLength, int64_t startAt = 0)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(startAt);
    std::ostringstream text;
    WriteStreamBase64(stream, text, lineLength);
    return text.str();
}

// A stream that hands out at most one byte per read, to prove that groups
// do not depend on how reads are cut.
class TrickleStream : public TStream {
public:
    explicit TrickleStream(std::string data) : bytes(std::move(data)) {}
    int64_t Read(void* Buffer, int64_t Count) override
    {
        if (Count <= 0 || pos >= bytes.size())
            return 0;
        static_cast<char*>(Buffer)[0] = bytes[pos++];
        return 1;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, int) override { return int64_t(pos); }

private:
    std::string bytes;
    size_t pos = 0;
};

}  // namespace

TEST(Base64, GroupsMatchTheStandardVectors)
{
    // RFC 4648 test vectors, one group at a time.
    struct Case {
        const char* in;
        int32_t len;
        const char* out;
    };
    const Case cases[] = {{"f", 1, "Zg=="}, {"fo", 2, "Zm8="}, {"foo", 3, "Zm9v"}, {"\xFF\xFF\xFF", 3, "////"},
                          {"\xFB\xEF", 2, "++8="}};
    for (const Case& c : cases) {
        char out[4];
        Base64EncodeGroup(reinterpret_cast<const uint8_t*>(c.in), out, c.len);
        EXPECT_EQ(std::string(out, 4), c.out) << c.in;
    }
    // Bytes beyond Len do not count.
    const uint8_t dirty[3] = {'f', 'o', 'x'};
    char out[4];
    Base64EncodeGroup(dirty, out, 2);
    EXPECT_EQ(std::string(out, 4), "Zm8=");
}

TEST(Base64, StreamOutputInLines)
{
    EXPECT_EQ(Encode("foobar", 76), "Zm9vYmFy\n");
    EXPECT_EQ(Encode("fooba", 76), "Zm9vYmE=\n");
    EXPECT_EQ(Encode("abc", 76), "YWJj\n");
    EXPECT_EQ(Encode("a", 76), "YQ==\n");
    EXPECT_EQ(Encode("", 76), "");

    // 60 bytes: 19 groups (76 characters) on the first line, 1 on the second.
    const std::string sixty(60, 'x');
    const std::string text = Encode(sixty, 76);
    const size_t firstEnd = text.find('\n');
    EXPECT_EQ(firstEnd, 76u);
    EXPECT_EQ(text.size(), 76u + 1 + 4 + 1);
    EXPECT_EQ(text.back(), '\n');

    // LineLength 10 gives 3 groups per line; 57 bytes fill exactly one line of 76.
    EXPECT_EQ(Encode(std::string(9, 'x'), 10), "eHh4eHh4eHh4\n");
    EXPECT_EQ(Encode(std::string(12, 'x'), 10), "eHh4eHh4eHh4\neHh4\n");
    EXPECT_EQ(Encode(std::string(57, 'x'), 76).size(), 77u);
}

TEST(Base64, StartsAtTheStreamPositionAndIgnoresReadCuts)
{
    EXPECT_EQ(Encode("XXfoobar", 76, 2), "Zm9vYmFy\n");

    TrickleStream trickle(std::string(61, 'x'));
    std::ostringstream text;
    WriteStreamBase64(trickle, text, 76);
    EXPECT_EQ(text.str(), Encode(std::string(61, 'x'), 76));
}
