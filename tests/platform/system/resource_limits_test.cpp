// What the process may use: the control group's memory and processor limits
// read from trees the tests write (the unified hierarchy, the older split
// one, nested groups, a namespace that shows a path of the host), and the
// affinity mask; an address-space limit and what the process reserves
// under it.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>

#include "platform/system/resource_limits.h"
#include "platform/system/sysinfo.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Writes Text into Root/Relative, making its folders.
void WriteTreeFile(const std::string& Root, const std::string& Relative, const std::string& Text)
{
    const fs::path Path = fs::path(Root) / Relative;
    fs::create_directories(Path.parent_path());
    std::ofstream(Path) << Text;
}

struct TGroupCase {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Files;
    int64_t Memory;
    double Cpus;
};

TEST(ResourceLimits, ControlGroupLimitsAreReadFromTheProcessGroupUpwards)
{
    const std::vector<TGroupCase> Cases = {
        {"no group file", {}, 0, 0},
        {"unified, no limits",
         {{"proc/self/cgroup", "0::/app\n"},
          {"sys/fs/cgroup/cgroup.controllers", "cpu memory\n"},
          {"sys/fs/cgroup/app/memory.max", "max\n"},
          {"sys/fs/cgroup/app/cpu.max", "max 100000\n"}},
         0,
         0},
        {"unified, the group's own limits",
         {{"proc/self/cgroup", "0::/app\n"},
          {"sys/fs/cgroup/app/memory.max", "536870912\n"},
          {"sys/fs/cgroup/app/cpu.max", "150000 100000\n"}},
         536870912,
         1.5},
        {"unified, a parent's tighter limit holds",
         {{"proc/self/cgroup", "0::/outer/inner\n"},
          {"sys/fs/cgroup/outer/memory.max", "100000000\n"},
          {"sys/fs/cgroup/outer/cpu.max", "50000 100000\n"},
          {"sys/fs/cgroup/outer/inner/memory.max", "max\n"},
          {"sys/fs/cgroup/outer/inner/cpu.max", "400000 100000\n"}},
         100000000,
         0.5},
        {"namespace: the host's path is not under the mount",
         {{"proc/self/cgroup", "0::/host/slice/ours\n"}, {"sys/fs/cgroup/memory.max", "268435456\n"}},
         268435456,
         0},
        {"split hierarchies",
         {{"proc/self/cgroup", "4:memory:/job\n3:cpu,cpuacct:/job\n0::/\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "2147483648\n"},
          {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "300000\n"},
          {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
         2147483648,
         3},
        {"split hierarchies, unlimited",
         {{"proc/self/cgroup", "4:memory:/\n3:cpu:/\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"},
          {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
         0,
         0},
        {"unreadable values",
         {{"proc/self/cgroup", "0::/\n"},
          {"sys/fs/cgroup/memory.max", "lots\n"},
          {"sys/fs/cgroup/cpu.max", "100000\n"}},
         0,
         0},
    };
    for (const TGroupCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ScratchDir Root;
        for (const auto& [Name, Text] : Case.Files)
            WriteTreeFile(Root.Path(), Name, Text);
        EXPECT_EQ(CgroupMemoryLimit(Root.Path()), Case.Memory);
        EXPECT_DOUBLE_EQ(CgroupCpuLimit(Root.Path()), Case.Cpus);
    }
}

// The pool's size follows the affinity mask: a thread held to one processor
// is told one.
TEST(ResourceLimits, TheAffinityMaskBoundsTheUsableProcessors)
{
    const int Mask = AffinityProcessorCount();
    EXPECT_GE(Mask, 1);
    EXPECT_LE(Mask, LogicalProcessorCount());
    EXPECT_LE(UsableProcessorCount(), Mask);
    EXPECT_GE(UsableProcessorCount(), 1);

    int Held = 0, Usable = 0;
    std::thread Pinned([&] {
        cpu_set_t Current;
        CPU_ZERO(&Current);
        if (sched_getaffinity(0, sizeof Current, &Current) != 0)
            return;
        int First = 0;
        while (!CPU_ISSET(First, &Current))
            ++First;
        cpu_set_t One;
        CPU_ZERO(&One);
        CPU_SET(First, &One);
        if (sched_setaffinity(0, sizeof One, &One) != 0)
            return;
        Held = AffinityProcessorCount();
        Usable = UsableProcessorCount();
    });
    Pinned.join();
    EXPECT_EQ(Held, 1);
    EXPECT_EQ(Usable, 1);

    const uint64_t Memory = UsableMemoryBytes();
    EXPECT_GT(Memory, 0u);
    EXPECT_LE(Memory, PhysicalMemoryBytes());
}

// Under `prlimit --as` the room below the limit is all an allocation can
// have, however much memory the machine has free: budgets and the choice
// of a temporary file must follow it.
TEST(ResourceLimits, AnAddressSpaceLimitBoundsTheUsableMemory)
{
    rlimit Old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &Old), 0);
    if (Old.rlim_cur == RLIM_INFINITY) {
        EXPECT_EQ(AddressSpaceLimit(), 0u);
    }
    const uint64_t Mapped = MappedAddressSpace();
    ASSERT_GT(Mapped, 0u);
    const uint64_t Room = uint64_t(256) << 20;
    // The usable figure is kept for a second: wait until it is read again
    // under the limit. Nothing else allocates much while the limit holds.
    rlimit Tight = Old;
    Tight.rlim_cur = Mapped + Room;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &Tight), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const uint64_t Limit = AddressSpaceLimit();
    const uint64_t Usable = UsableMemoryBytes();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &Old), 0);
    EXPECT_EQ(Limit, Mapped + Room);
    EXPECT_GT(Usable, 0u);
    EXPECT_LE(Usable, Room);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_GT(UsableMemoryBytes(), Room);
}

// The stack size a thread started now is given by default. (What a thread
// really gets may be a larger stack the C library kept from an earlier
// thread of this test process.)
size_t DefaultThreadStack()
{
    pthread_attr_t Defaults;
    size_t Stack = 0;
    if (pthread_getattr_default_np(&Defaults) == 0) {
        pthread_attr_getstacksize(&Defaults, &Stack);
        pthread_attr_destroy(&Defaults);
    }
    return Stack;
}

// Without a limit nothing changes; under one, threads started afterwards
// reserve a small stack rather than the stack limit's 8 MB each.
TEST(ResourceLimits, ThreadsStartedUnderAnAddressSpaceLimitReserveSmallStacks)
{
    pthread_attr_t Saved;
    ASSERT_EQ(pthread_getattr_default_np(&Saved), 0);
    const size_t Before = DefaultThreadStack();
    ASSERT_GT(Before, LimitedThreadStackBytes);

    EXPECT_FALSE(FitReservationsToAddressSpace(0));
    EXPECT_EQ(DefaultThreadStack(), Before);

    EXPECT_TRUE(FitReservationsToAddressSpace(uint64_t(900) << 20));
    const size_t Limited = DefaultThreadStack();
    pthread_setattr_default_np(&Saved);
    pthread_attr_destroy(&Saved);
    EXPECT_EQ(Limited, LimitedThreadStackBytes);
    EXPECT_EQ(DefaultThreadStack(), Before);
}

}  // namespace
