#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/file_name_order.h"

namespace {

TEST(FileNameOrder, NumbersByValueLettersWithoutCaseAndTiesByBytes)
{
    struct TCase {
        std::vector<std::string> In, Expected;
    };
    const TCase Cases[] = {
        // Numbered scans: by value, whatever the digits' count.
        {{"scan_10.png", "scan_2.png", "scan_1.png", "scan_100.png", "scan_9.png"},
         {"scan_1.png", "scan_2.png", "scan_9.png", "scan_10.png", "scan_100.png"}},
        // Capitals sort among the small letters, not before them all.
        {{"b.jpg", "C.jpg", "a.jpg", "B2.jpg"}, {"a.jpg", "b.jpg", "B2.jpg", "C.jpg"}},
        // Names the collation holds equal keep one order by their bytes.
        {{"a.png", "p1.png", "A.png", "p01.png"}, {"A.png", "a.png", "p01.png", "p1.png"}},
        // Several numbers in one name, each by value.
        {{"v2_p10.tif", "v10_p1.tif", "v2_p9.tif"}, {"v2_p9.tif", "v2_p10.tif", "v10_p1.tif"}},
        {{"only.png"}, {"only.png"}},
        {{}, {}},
    };
    for (const TCase& Case : Cases) {
        std::vector<std::string> Names = Case.In;
        SortFileNamesAsListed(Names);
        EXPECT_EQ(Names, Case.Expected) << (Case.In.empty() ? "" : Case.In.front());
        // The order does not depend on the order the names came in.
        std::vector<std::string> Reversed(Case.In.rbegin(), Case.In.rend());
        SortFileNamesAsListed(Reversed);
        EXPECT_EQ(Reversed, Case.Expected);
    }
}

}  // namespace
