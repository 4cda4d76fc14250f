// The renderer's fonts measured: a family's measures are those of the face
// the renderer draws it with (the face itself, or the one fontconfig puts
// for a face it lacks), a face's clipping ascent and descent over its units
// an em; a family no font has still gets the measures of the face drawn
// instead. With the Liberation faces (fonts-liberation2), whose figures are
// known: Sans 1854 and 434, Mono 1705 and 615, of 2048 units an em.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/metafile/svg_font_measures.h"

namespace svg_font_measures {
namespace {

TEST(SvgFontMeasures, AFamilyIsMeasuredByTheFaceDrawnForIt)
{
    struct TCase {
        const char* Family;
        int Weight;
        bool Italic;
        double Ascent, Descent;  // in units of 2048 an em
    };
    const TCase Cases[] = {
        {"Liberation Sans", 400, false, 1854, 434},
        {"Liberation Sans", 700, true, 1854, 434},
        // The faces whose measures they share, put in their place.
        {"Arial", 400, false, 1854, 434},
        {"Courier New", 400, false, 1705, 615},
        {"Liberation Mono", 400, false, 1705, 615},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Family) + " " + std::to_string(C.Weight) + (C.Italic ? " italic" : ""));
        TSvgFontMeasures M;
        ASSERT_TRUE(SvgFontMeasuresOf(C.Family, C.Weight, C.Italic, M));
        EXPECT_NEAR(M.Ascent, C.Ascent / 2048, 1e-9);
        EXPECT_NEAR(M.Descent, C.Descent / 2048, 1e-9);
    }
}

TEST(SvgFontMeasures, AFamilyNoFontHasGetsTheMeasuresOfTheFaceDrawnInstead)
{
    // Some face is drawn for it, and the same one whenever asked, from any
    // thread.
    TSvgFontMeasures First;
    ASSERT_TRUE(SvgFontMeasuresOf("No Such Face Anywhere", 400, false, First));
    EXPECT_GT(First.Ascent, 0.5);
    EXPECT_LT(First.Ascent, 1.5);
    EXPECT_GE(First.Descent, 0);
    EXPECT_LT(First.Descent, 1);
    std::vector<TSvgFontMeasures> Seen(4);
    std::vector<std::thread> Threads;
    for (TSvgFontMeasures& M : Seen)
        Threads.emplace_back([&M] { SvgFontMeasuresOf("No Such Face Anywhere", 400, false, M); });
    for (std::thread& T : Threads)
        T.join();
    for (const TSvgFontMeasures& M : Seen) {
        EXPECT_EQ(M.Ascent, First.Ascent);
        EXPECT_EQ(M.Descent, First.Descent);
    }
}

}  // namespace
}  // namespace svg_font_measures
