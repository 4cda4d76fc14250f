#include <mutex>
#include <random>

#include "core/storage/tempfile_storage.h"
#include "core/util/platform_helpers.h"

std::string IETempDirectory;

namespace {

// Bitmaps on different threads may allocate stores at the same time.
std::mutex NameLock;

std::minstd_rand& NameGenerator()
{
    // Seeded per process so that two running instances rarely propose the
    // same names; the exclusive creation is what keeps them apart anyway.
    static std::minstd_rand Generator{std::random_device{}()};
    return Generator;
}

}  // namespace

void SeedTempFileNames(uint32_t Seed)
{
    std::lock_guard Guard(NameLock);
    NameGenerator().seed(Seed);
}

void MakeTempFileName(const std::string& Prefix, const std::string& Dir, std::string& Name)
{
    std::uniform_int_distribution<uint32_t> Draw(0, 0x7FFFFFFE);
    do {
        uint32_t Number;
        {
            std::lock_guard Guard(NameLock);
            Number = Draw(NameGenerator());
        }
        static const char Hex[] = "0123456789ABCDEF";
        char Digits[8];
        for (int i = 0; i < 8; ++i)
            Digits[i] = Hex[(Number >> (28 - 4 * i)) & 0xF];
        Name = Dir + Prefix + "-" + std::string(Digits, 8) + ".tmp";
    } while (IEFileExists(Name));
}
