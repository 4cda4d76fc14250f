/*
 * Checks the view's measuring: the size of a pixel in each unit, the area and perimeter of
 * selections, and the formatting of results. Unit factors and polygon measures are compared with
 * values computed by external programs run through a shell command, while the other tests use
 * figures worked out by hand. Resolution, unit and scale are set on the view first, and each
 * measure is expected to follow their current values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/mask/iemask.h"
#include "peer_tools.h"
#include "vect_test_support.h"

using namespace vect_test;

namespace {

// GNU units' factor from one inch to Unit.
double InchInUnitsPeer(const std::string& Unit)
{
    // Seventeen significant digits are enough to carry a double through text unchanged, so the
    // tight tolerance in the comparison is not spent on printing.
    const std::string Out = peer::RunCapture("units -t -o '%.17g' '1 inch' '" + Unit + "'");
    return std::stod(Out);
}

// shapely's area and length of a (multi)polygon given as WKT.
std::pair<double, double> ShapelyAreaLength(const std::string& Wkt)
{
    const std::string Out = peer::RunCapture(
        "/usr/bin/python3 -c \"from shapely import wkt; g = wkt.loads('" + Wkt +
        "'); print(repr(g.area), repr(g.length))\"");
    std::istringstream In(Out);
    // If the script prints nothing, both stay NAN, which no EXPECT_NEAR accepts.
    double Area = NAN, Length = NAN;
    In >> Area >> Length;
    return {Area, Length};
}

}  // namespace

TEST(VectUnits, PixelSizesMatchGnuUnits)
{
    REQUIRE_PEER_TOOL("units");
    struct TCase {
        TIEUnits Unit;
        const char* PeerName;
        const char* ShortName;
    };
    const TCase Cases[] = {
        {ieuINCHES, "inch", "inches"},     {ieuKM, "km", "km"},
        {ieuMETERS, "m", "mt"},            {ieuCENTIMETERS, "cm", "cm"},
        {ieuMILLIMETERS, "mm", "mm"},      {ieuMICRONS, "micron", "microns"},
        {ieuNANOMETERS, "nm", "nanometers"}, {ieuFEET, "ft", "feet"},
        {ieuYARDS, "yard", "yards"},       {ieuMILES, "mile", "miles"},
    };
    auto V = MakeVect();
    // The resolutions differ so that swapped axes would be noticed: a pixel is 0.1 mm wide but 0.2
    // mm high.
    V->SetDpiX(254);
    V->SetDpiY(127);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.PeerName);
        V->SetMUnit(C.Unit);
        const double Peer = InchInUnitsPeer(C.PeerName);
        // The tolerance scales with the expected value, because the results run from tiny
        // fractions of a kilometre to many thousands of nanometres.
        EXPECT_NEAR(V->UnitPerPixelX(), Peer / 254, Peer / 254 * 1e-12);
        EXPECT_NEAR(V->UnitPerPixelY(), Peer / 127, Peer / 127 * 1e-12);
        EXPECT_STREQ(IEUnitName(C.Unit), C.ShortName);
    }
}

TEST(VectUnits, ScaleResolutionAndUnitCodes)
{
    auto V = MakeVect();
    V->SetDpiX(254);
    V->SetDpiY(254);
    V->SetMUnit(ieuCENTIMETERS);
    // One inch is 2.54 cm, and 2.54 / 254 = 0.01. The scale of 2 then doubles it, and halving the
    // resolution doubles it again to 0.04.
    EXPECT_DOUBLE_EQ(V->UnitPerPixelX(), 0.01);
    V->SetMeasureScale(2);
    EXPECT_DOUBLE_EQ(V->UnitPerPixelX(), 0.02);
    EXPECT_DOUBLE_EQ(V->UnitPerPixelY(), 0.02);
    // A resolution change is followed at once.
    V->SetDpiX(127);
    EXPECT_DOUBLE_EQ(V->UnitPerPixelX(), 0.04);
    // The template's rulers take the unit.
    EXPECT_EQ(V->GetObjRecord(hobjTemplate)->RulerUnit, ieuCENTIMETERS);
    V->SetMUnit(ieuPIXELS);
    // In pixels the resolution drops out and only the measure scale of 2 remains.
    EXPECT_DOUBLE_EQ(V->UnitPerPixelX(), 2.0);
    // Only the low seven bits name a unit; beyond the table is pixels.
    double X = 0, Y = 0;
    IEUnitSizes(0x80 | ieuCENTIMETERS, 254, 254, 1, X, Y);
    EXPECT_DOUBLE_EQ(X, 0.01);
    IEUnitSizes(40, 254, 254, 1, X, Y);
    EXPECT_DOUBLE_EQ(X, 1.0);
    EXPECT_STREQ(IEUnitName(40), "pixels");
}

TEST(VectUnits, PolygonAreaAndPerimeterMatchShapely)
{
    REQUIRE_PEER_TOOL("python3:shapely");
    struct TCase {
        std::vector<std::vector<TPoint>> Parts;
        const char* Wkt;
    };
    // The WKT rings repeat their first point while Parts leaves the closing edge to the view. The
    // second shape is concave; the third adds a triangle and a rectangle, 6 + 150 = 156 in area
    // and 12 + 50 = 62 in perimeter.
    const TCase Cases[] = {
        {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, "POLYGON((0 0,10 0,10 10,0 10,0 0))"},
        {{{{3, 1}, {17, 4}, {12, 19}, {5, 11}, {1, 14}}}, "POLYGON((3 1,17 4,12 19,5 11,1 14,3 1))"},
        {{{{0, 0}, {4, 0}, {4, 3}}, {{10, 10}, {20, 10}, {20, 25}, {10, 25}}},
         "MULTIPOLYGON(((0 0,4 0,4 3,0 0)),((10 10,20 10,20 25,10 25,10 10)))"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Wkt);
        auto V = MakeVect(40, 40);
        V->SetSelectionBase(iesbBitmap);
        // A separator goes in before every part but the first, so no edge joins the triangle to
        // the rectangle.
        for (size_t P = 0; P < C.Parts.size(); ++P) {
            if (P > 0)
                V->SelectionPolygons()[0].AddSeparator();
            for (const TPoint& Pt : C.Parts[P])
                V->AddSelectionPoint(Pt.X, Pt.Y);
        }
        V->EndSelect();
        const auto [Area, Length] = ShapelyAreaLength(C.Wkt);
        EXPECT_NEAR(V->MeasureSelectionArea(), Area, 1e-9);
        EXPECT_NEAR(V->MeasureSelectionLength(), Length, 1e-9);
        // In centimetres at 254 dpi every pixel is a hundredth.
        V->SetDpiX(254);
        V->SetDpiY(254);
        V->SetMUnit(ieuCENTIMETERS);
        // Area takes the factor twice and length once: the 10 by 10 square becomes 0.01 square
        // centimetres with a perimeter of 0.4 cm.
        EXPECT_NEAR(V->MeasureSelectionArea(), Area * 1e-4, 1e-12);
        EXPECT_NEAR(V->MeasureSelectionLength(), Length * 1e-2, 1e-11);
    }
}

TEST(VectUnits, AreaOfAMaskOnlySelectionCountsItsPixels)
{
    auto V = MakeVect(20, 20);
    EXPECT_EQ(V->MeasureSelectionArea(), 0);
    TIEMask* Mask = V->SelectionMask();
    ASSERT_NE(Mask, nullptr);
    Mask->Allocate(20, 20, 1);
    // Row Y gets Y pixels starting at X = 3, so the total of 20 differs from the 30 of the
    // bounding box.
    for (int32_t Y = 2; Y < 7; ++Y)
        for (int32_t X = 3; X < 3 + Y; ++X)
            Mask->SetPixel(X, Y, 1);
    EXPECT_EQ(V->MeasureSelectionArea(), 2 + 3 + 4 + 5 + 6);
}

TEST(VectUnits, MeasuresAreFormattedWithTheViewsDigits)
{
    auto V = MakeVect();
    // Two digits apply until SetFloatDigits is called, and the last one is rounded, not cut off.
    EXPECT_EQ(V->FormatMeasure(2.0 / 3), "0.67");
    V->SetFloatDigits(4);
    EXPECT_EQ(V->FormatMeasure(2.0 / 3), "0.6667");
}
