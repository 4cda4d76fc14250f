// The watcher of the rows a JPEG decoder makes from no data, on rows made
// here: it takes the shortest period the last half of the watched rows
// repeats with, however long (up to that half), and holds every judged row
// to it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "codecs/jpeg/jpeg_row_cycle.h"

namespace {

constexpr size_t RowBytes = 24;

// A row made from Value, 16 bits of it, so that the rows of a long period
// can all differ.
std::vector<uint8_t> RowOf(int Value)
{
    std::vector<uint8_t> Row(RowBytes);
    for (size_t i = 0; i < RowBytes; ++i)
        Row[i] = uint8_t(Value >> (8 * (i % 2)));
    return Row;
}

struct Case {
    const char* Name;
    int64_t FirstWatched, FirstJudged, Last;  // rows from 0 up to Last are given
    std::function<int(int64_t)> Content;
    int64_t Period;        // settled on
    int64_t FirstNotKept;  // the first judged row not kept, or Last when all are
};

}  // namespace

TEST(JpegRowCycle, TheShortestPeriodOfTheLastHalfWatchedIsHeldToByEveryJudgedRow)
{
    // Rows 0 to 99 all different, then the cycle.
    const auto Settles = [](int64_t Period) {
        return [Period](int64_t Y) { return Y < 100 ? int(1000 + Y) : int(Y % Period); };
    };
    const Case Cases[] = {
        {"a plain rest", 0, 400, 1000, [](int64_t) { return 5; }, 1, 1000},
        {"two bands in turn", 0, 400, 1000, [](int64_t Y) { return int(Y / 16 % 2); }, 32, 1000},
        {"six MCU rows of 32, after rows that settle", 0, 1000, 3000, Settles(192), 192, 3000},
        {"a period as long as half the watched rows", 0, 1000, 3000, [](int64_t Y) { return int(Y % 500); }, 500,
         3000},
        {"a period longer than half the watched rows", 0, 1000, 3000, [](int64_t Y) { return int(Y % 501); }, 0,
         1000},
        {"rows that never repeat", 0, 400, 1000, [](int64_t Y) { return int(Y * 7919 % 65521); }, 0, 400},
        {"a cycle broken at row 1500", 0, 1000, 3000, [](int64_t Y) { return Y == 1500 ? 999 : int(Y % 96); }, 96,
         1500},
        {"the watch starting at row 300", 300, 700, 1000, [](int64_t Y) { return Y < 300 ? int(Y) : int(Y % 3); },
         3, 1000},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        JpegRowCycle Cycle(RowBytes, C.FirstWatched, C.FirstJudged);
        EXPECT_EQ(Cycle.LongestPeriod(), (C.FirstJudged - C.FirstWatched) / 2);
        int64_t FirstNotKept = C.Last;
        for (int64_t Y = 0; Y < C.Last && FirstNotKept == C.Last; ++Y)
            if (!Cycle.Take(Y, RowOf(C.Content(Y)).data()))
                FirstNotKept = Y;
        EXPECT_EQ(Cycle.Period(), C.Period);
        EXPECT_EQ(FirstNotKept, C.FirstNotKept);
    }
}
