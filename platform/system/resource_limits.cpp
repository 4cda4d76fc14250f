#include "platform/system/resource_limits.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/system/sysinfo.h"

namespace {

namespace fs = std::filesystem;

// One line of /proc/self/cgroup: "id:controllers:path" (v2: "0::path").
struct TGroupLine {
    std::string Controllers;
    std::string Path;
};

std::vector<TGroupLine> ProcessGroups(const std::string& Root)
{
    std::vector<TGroupLine> Groups;
    std::ifstream In(Root + "/proc/self/cgroup");
    std::string Line;
    while (std::getline(In, Line)) {
        const size_t First = Line.find(':');
        const size_t Second = First == std::string::npos ? First : Line.find(':', First + 1);
        if (Second == std::string::npos)
            continue;
        Groups.push_back({Line.substr(First + 1, Second - First - 1), Line.substr(Second + 1)});
    }
    return Groups;
}

// The first word of each line of a file, read whole; empty when the file
// cannot be read.
std::vector<std::string> Words(const fs::path& File)
{
    std::vector<std::string> Out;
    std::ifstream In(File);
    std::string Word;
    while (In >> Word)
        Out.push_back(Word);
    return Out;
}

// A whole number, sign allowed; false for anything else ("max").
bool WholeNumber(const std::string& Text, int64_t& Value)
{
    if (Text.empty())
        return false;
    size_t Used = 0;
    try {
        Value = std::stoll(Text, &Used);
    } catch (...) {
        return false;
    }
    return Used == Text.size();
}

// Calls Visit with every folder from the group's own up to the hierarchy's
// mount: a limit set on any of them holds. A group path that is not found
// under the mount (a namespace may show the host's path) leaves the mount
// alone, which is then the process's own group.
void ForEachGroupDir(const fs::path& Mount, const std::string& Path, const std::function<void(const fs::path&)>& Visit)
{
    std::error_code Error;
    if (!fs::is_directory(Mount, Error))
        return;
    fs::path Dir = (Mount / fs::path(Path).relative_path()).lexically_normal();
    if (!fs::is_directory(Dir, Error))
        Dir = Mount;
    const fs::path Top = Mount.lexically_normal();
    for (;;) {
        Visit(Dir);
        if (Dir == Top || Dir.parent_path() == Dir || Dir.string().size() <= Top.string().size())
            break;
        Dir = Dir.parent_path();
    }
}

// The mounts of the hierarchies that hold Controller: the unified one
// (v2, also the hybrid layout's), and the v1 folders named after the
// controller or its combined group ("cpu,cpuacct").
std::vector<std::pair<fs::path, std::string>> Hierarchies(const std::string& Root, const std::string& Controller)
{
    std::vector<std::pair<fs::path, std::string>> Out;
    const fs::path Base = fs::path(Root + "/sys/fs/cgroup");
    for (const TGroupLine& Group : ProcessGroups(Root)) {
        if (Group.Controllers.empty()) {
            Out.emplace_back(Base, Group.Path);
            Out.emplace_back(Base / "unified", Group.Path);
            continue;
        }
        std::stringstream List(Group.Controllers);
        std::string Name;
        bool Holds = false;
        while (std::getline(List, Name, ','))
            Holds = Holds || Name == Controller;
        if (!Holds)
            continue;
        Out.emplace_back(Base / Group.Controllers, Group.Path);
        if (Group.Controllers != Controller)
            Out.emplace_back(Base / Controller, Group.Path);
    }
    return Out;
}

// A v1 limit this large is the "unlimited" value rounded down to pages.
constexpr int64_t UnlimitedFrom = int64_t(1) << 62;

}  // namespace

int64_t CgroupMemoryLimit(const std::string& Root)
{
    int64_t Limit = 0;
    const auto Take = [&](int64_t Value) {
        if (Value > 0 && Value < UnlimitedFrom)
            Limit = Limit == 0 ? Value : std::min(Limit, Value);
    };
    for (const auto& [Mount, Path] : Hierarchies(Root, "memory"))
        ForEachGroupDir(Mount, Path, [&](const fs::path& Dir) {
            int64_t Value = 0;
            for (const char* Name : {"memory.max", "memory.limit_in_bytes"}) {
                const std::vector<std::string> Text = Words(Dir / Name);
                if (!Text.empty() && WholeNumber(Text[0], Value))
                    Take(Value);
            }
        });
    return Limit;
}

double CgroupCpuLimit(const std::string& Root)
{
    double Limit = 0;
    const auto Take = [&](int64_t Quota, int64_t Period) {
        if (Quota > 0 && Period > 0) {
            const double Cpus = double(Quota) / double(Period);
            Limit = Limit == 0 ? Cpus : std::min(Limit, Cpus);
        }
    };
    for (const auto& [Mount, Path] : Hierarchies(Root, "cpu"))
        ForEachGroupDir(Mount, Path, [&](const fs::path& Dir) {
            int64_t Quota = 0, Period = 0;
            const std::vector<std::string> Max = Words(Dir / "cpu.max");
            if (Max.size() >= 2 && WholeNumber(Max[0], Quota) && WholeNumber(Max[1], Period))
                Take(Quota, Period);
            const std::vector<std::string> V1Quota = Words(Dir / "cpu.cfs_quota_us");
            const std::vector<std::string> V1Period = Words(Dir / "cpu.cfs_period_us");
            if (!V1Quota.empty() && !V1Period.empty() && WholeNumber(V1Quota[0], Quota) &&
                WholeNumber(V1Period[0], Period))
                Take(Quota, Period);
        });
    return Limit;
}

int AffinityProcessorCount()
{
    // Sets larger than the default cpu_set_t for machines of more than
    // 1024 processors.
    for (int Size = CPU_SETSIZE; Size <= (1 << 16); Size *= 2) {
        cpu_set_t* Set = CPU_ALLOC(size_t(Size));
        if (Set == nullptr)
            return 0;
        const size_t Bytes = CPU_ALLOC_SIZE(size_t(Size));
        CPU_ZERO_S(Bytes, Set);
        const int Result = sched_getaffinity(0, Bytes, Set);
        const int Count = Result == 0 ? CPU_COUNT_S(Bytes, Set) : 0;
        CPU_FREE(Set);
        if (Result == 0)
            return Count;
        if (errno != EINVAL)
            return 0;
    }
    return 0;
}

int UsableProcessorCount()
{
    int Count = AffinityProcessorCount();
    if (Count <= 0)
        Count = LogicalProcessorCount();
    const double Quota = CgroupCpuLimit();
    if (Quota > 0)
        Count = std::min(Count, int(std::ceil(Quota)));
    return std::max(Count, 1);
}

uint64_t UsableMemoryBytes()
{
    // Every bitmap made asks (for where its pixels may live), and the
    // control group's files take some twenty calls into the kernel to
    // walk: the answer is kept for a second. Two threads that find it old
    // at once both look it up, to the same effect.
    using TClock = std::chrono::steady_clock;
    constexpr int64_t KeptNs = 1000000000;
    static std::atomic<uint64_t> Kept{0};
    static std::atomic<int64_t> KeptAt{0};
    const int64_t Now = std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count();
    const int64_t At = KeptAt.load(std::memory_order_acquire);
    if (At != 0 && Now - At < KeptNs)
        return Kept.load(std::memory_order_relaxed);
    const uint64_t Physical = PhysicalMemoryBytes();
    const int64_t Limit = CgroupMemoryLimit();
    uint64_t Usable = Limit > 0 && (Physical == 0 || uint64_t(Limit) < Physical) ? uint64_t(Limit) : Physical;
    // Under an address-space limit every allocation takes its size from
    // the room below it, whatever the machine has free.
    if (const uint64_t Space = AddressSpaceLimit(); Space > 0) {
        const uint64_t Mapped = MappedAddressSpace();
        const uint64_t Room = Space > Mapped ? Space - Mapped : 0;
        Usable = Usable == 0 ? Room : std::min(Usable, Room);
    }
    Kept.store(Usable, std::memory_order_relaxed);
    KeptAt.store(Now == 0 ? 1 : Now, std::memory_order_release);
    return Usable;
}

uint64_t AddressSpaceLimit()
{
    rlimit Limit{};
    if (getrlimit(RLIMIT_AS, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return uint64_t(Limit.rlim_cur);
}

uint64_t MappedAddressSpace()
{
    // The first figure of statm is the mapped size in pages.
    std::ifstream In("/proc/self/statm");
    uint64_t Pages = 0;
    if (!(In >> Pages))
        return 0;
    const long Page = sysconf(_SC_PAGESIZE);
    return Pages * uint64_t(Page > 0 ? Page : 4096);
}

bool FitReservationsToAddressSpace(uint64_t Limit)
{
    if (Limit == 0)
        return false;
    // Two arenas: threads allocating at once still rarely wait for each
    // other, and 128 MB of reservations is what a limit can spare.
    mallopt(M_ARENA_MAX, 2);
    pthread_attr_t Defaults;
    if (pthread_getattr_default_np(&Defaults) != 0)
        return true;
    size_t Stack = 0;
    if (pthread_attr_getstacksize(&Defaults, &Stack) == 0 && (Stack == 0 || Stack > LimitedThreadStackBytes)) {
        pthread_attr_setstacksize(&Defaults, LimitedThreadStackBytes);
        pthread_setattr_default_np(&Defaults);
    }
    pthread_attr_destroy(&Defaults);
    return true;
}
