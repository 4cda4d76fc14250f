/*
 * Answers questions about the machine's memory, processors and clock from Linux system calls,
 * /proc and /sys. Most queries try a preferred source first and fall back to a coarser one, so a
 * missing file gives a rougher figure, not an exception. No results are cached; a repeated call
 * asks the system again.
 */
#include "platform/system/sysinfo.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace {

// A "Key:   12345 kB" line of /proc/meminfo in bytes; 0 when absent.
uint64_t MemInfoBytes(const char* Key)
{
    std::ifstream In("/proc/meminfo");
    std::string Name;
    uint64_t Value = 0;
    std::string Unit;
    // The name is read up to the blank, so Key must include its colon. Reading stops at the first
    // line whose second field is not a number.
    while (In >> Name >> Value) {
        std::getline(In, Unit);
        if (Name == Key)
            return Unit.find("kB") != std::string::npos ? Value * 1024 : Value;
    }
    return 0;
}

bool ReadIntFile(const std::filesystem::path& Path, long& Value)
{
    std::ifstream In(Path);
    return static_cast<bool>(In >> Value);
}

}  // namespace

uint64_t PhysicalMemoryBytes()
{
    // totalram counts units of mem_unit bytes, not bytes, hence the product.
    struct sysinfo Info {};
    if (sysinfo(&Info) == 0 && Info.totalram > 0)
        return static_cast<uint64_t>(Info.totalram) * Info.mem_unit;
    return MemInfoBytes("MemTotal:");
}

void AdviseHugePages(void* Block, uint64_t Bytes)
{
    constexpr uintptr_t HugePage = uintptr_t(2) << 20;
    // Start rounds up and End down, so only whole 2 MB pages inside the block are advised. A 4 MB
    // block at address 3 MB gives 4 MB to 6 MB; a block holding no whole page gives none.
    const uintptr_t Start = (reinterpret_cast<uintptr_t>(Block) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(Block) + Bytes) & ~(HugePage - 1);
    if (Block != nullptr && End > Start)
        madvise(reinterpret_cast<void*>(Start), End - Start, MADV_HUGEPAGE);
}

uint64_t AvailablePhysicalMemoryBytes()
{
    // MemAvailable counts reclaimable cache, which is what "available" means
    // to a program deciding how much it may allocate.
    if (const uint64_t Bytes = MemInfoBytes("MemAvailable:"))
        return Bytes;
    struct sysinfo Info {};
    if (sysinfo(&Info) == 0)
        return (static_cast<uint64_t>(Info.freeram) + Info.bufferram) * Info.mem_unit;
    return 0;
}

int PhysicalProcessorCores()
{
    // Each online CPU lists its package and core; hyper-threads share both.
    std::set<std::pair<long, long>> Cores;
    std::error_code Error;
    // With the error argument, a directory that cannot be opened yields no entries instead of
    // raising, and the thread count below is used.
    for (const auto& Entry : std::filesystem::directory_iterator("/sys/devices/system/cpu", Error)) {
        const std::string Name = Entry.path().filename().string();
        // Lets cpu0 and cpu12 through, but not cpufreq or cpuidle.
        if (Name.size() < 4 || Name.compare(0, 3, "cpu") != 0 ||
            Name.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        long Package = 0;
        long Core = 0;
        const auto Topology = Entry.path() / "topology";
        // Core numbers repeat between packages, so the pair is the key. Threads at (0,0), (0,0),
        // (0,1) and (0,1) count as 2 cores.
        if (ReadIntFile(Topology / "physical_package_id", Package) && ReadIntFile(Topology / "core_id", Core))
            Cores.emplace(Package, Core);
    }
    if (!Cores.empty())
        return static_cast<int>(Cores.size());
    const unsigned Threads = std::thread::hardware_concurrency();
    return Threads > 0 ? static_cast<int>(Threads) : 1;
}

int LogicalProcessorCount()
{
    const long Online = sysconf(_SC_NPROCESSORS_ONLN);
    if (Online > 0)
        return static_cast<int>(Online);
    const unsigned Threads = std::thread::hardware_concurrency();
    return Threads > 0 ? static_cast<int>(Threads) : 1;
}

uint32_t GetTickCount()
{
    const auto Since = std::chrono::steady_clock::now().time_since_epoch();
    const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(Since).count();
    // Wraps to 0 after 2^32 ms, about 49.7 days. Unsigned subtraction still gives short intervals:
    // 10 - 4294967290 is 16.
    return static_cast<uint32_t>(static_cast<uint64_t>(Ms));
}

void Sleep(uint32_t Milliseconds)
{
    // Zero only offers the processor to other threads, as Sleep(0) does on Windows.
    if (Milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}
