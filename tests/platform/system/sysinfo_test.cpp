/*
 * Checks the memory, processor and tick counter queries by bounds and relations instead of exact
 * values, so the tests hold on differing machines.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/system/sysinfo.h"

namespace {

TEST(SysInfo, MemoryAndProcessorFiguresAreSane)
{
    const uint64_t Total = PhysicalMemoryBytes();
    const uint64_t Available = AvailablePhysicalMemoryBytes();
    EXPECT_GT(Total, 16u * 1024 * 1024);
    EXPECT_GT(Available, 0u);
    EXPECT_LE(Available, Total);

    const int Logical = LogicalProcessorCount();
    const int Cores = PhysicalProcessorCores();
    EXPECT_GE(Logical, 1);
    EXPECT_GE(Cores, 1);
    // One core can carry several logical processors, but not the other way round.
    EXPECT_LE(Cores, Logical);
}

TEST(SysInfo, TickCountAdvancesAcrossASleep)
{
    const uint32_t Before = GetTickCount();
    Sleep(30);
    const uint32_t Elapsed = GetTickCount() - Before;  // unsigned difference survives a wrap
    EXPECT_GE(Elapsed, 30u);
    Sleep(0);  // only yields
}

}  // namespace
