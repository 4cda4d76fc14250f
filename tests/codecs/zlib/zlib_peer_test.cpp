// Our zlib streams against zlib's own command-line tool (zlib-flate, from
// qpdf): what we deflate it inflates, and what it deflates we inflate.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codecs/zlib/iezlib.h"
#include "tests/codecs/zlib/zlib_test_data.h"
#include "tests/peer_tools.h"

namespace {

// Gives each test a temporary directory of its own, through which input reaches the tool as a
// file.
class ZlibFlatePeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("zlib-flate");
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char Template[] = "/tmp/quire-zlib-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        FDir = Template;
    }
    void TearDown() override
    {
        // Passing an error code keeps a failed removal from throwing out of the teardown.
        std::error_code Ignored;
        if (!FDir.empty())
            std::filesystem::remove_all(FDir, Ignored);
    }

    // Pipes Input through "zlib-flate <Mode>" and returns what it wrote.
    std::vector<uint8_t> Run(const std::string& Mode, const std::vector<uint8_t>& Input)
    {
        // Each call overwrites the same file, so a test can call Run in a loop but not in
        // parallel.
        const std::string In = FDir + "/in";
        peer::WriteFileBytes(In, Input);
        const std::string Command = "zlib-flate " + Mode + " <'" + In + "' 2>/dev/null";
        int Status = -1;
        std::vector<uint8_t> Result = peer::RunCaptureBytes(Command, &Status);
        EXPECT_EQ(Status, 0) << Command;
        return Result;
    }

    // Stays empty until mkdtemp has succeeded, which tells TearDown whether there is a directory
    // to remove.
    std::string FDir;
};

}  // namespace

TEST_F(ZlibFlatePeer, InflatesWhatWeDeflate)
{
    for (uint8_t Level = 0; Level <= 3; ++Level)
        for (size_t Size : {size_t(0), size_t(1), size_t(65537), size_t(500000)}) {
            // The sizes cover no data, a single byte, one byte more than 64 KB, and many times
            // that.
            const std::vector<uint8_t> Data = SampleBytes(Size, Level);
            TMemoryStream Packed;
            {
                TZCompressionStream Z(&Packed, Level);
                Z.WriteBuffer(Data.data(), int64_t(Data.size()));
                Z.Finish();
            }
            EXPECT_EQ(Run("-uncompress", StreamBytes(Packed)), Data) << "level " << int(Level) << ", size " << Size;
        }
}

TEST_F(ZlibFlatePeer, WeInflateWhatItDeflates)
{
    // (zlib-flate writes nothing at all for an empty input, so sizes start at 1.)
    for (const char* Mode : {"-compress=1", "-compress", "-compress=9"})
        for (size_t Size : {size_t(1), size_t(100), size_t(65537), size_t(500000)}) {
            const std::vector<uint8_t> Data = SampleBytes(Size, 7);
            const std::vector<uint8_t> Packed = Run(Mode, Data);

            TMemoryStream Source;
            Source.WriteBuffer(Packed.data(), int64_t(Packed.size()));
            Source.SetPosition(0);
            TZDecompressionStream Z(&Source);
            // The spare byte makes Read ask for more than there is: it must stop by itself at
            // Size, and one byte too many would show in the count.
            std::vector<uint8_t> ByStream(Size + 1);
            EXPECT_EQ(Z.Read(ByStream.data(), int64_t(ByStream.size())), int64_t(Size)) << Mode << " " << Size;
            ByStream.resize(Size);
            EXPECT_EQ(ByStream, Data) << Mode << " " << Size;

            void* Block = nullptr;
            int32_t BlockSize = 0;
            // The same packed bytes go through the one-shot call, with no estimate to help it, so
            // both ways of inflating are held to the tool's output.
            InflateBuffer(Packed.data(), int32_t(Packed.size()), Block, BlockSize, 0);
            const auto* P = static_cast<const uint8_t*>(Block);
            EXPECT_EQ(std::vector<uint8_t>(P, P + BlockSize), Data) << Mode << " " << Size;
            std::free(Block);
        }
}
