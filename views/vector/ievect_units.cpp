// Units of length and the measures of TVevuzIzVect: the size of a pixel in
// the chosen unit, the area and perimeter of the polygon selection.

#include <cmath>
#include <cstdlib>

#include "core/mask/iemask.h"
#include "platform/system/float_format.h"
#include "views/vector/ievect.h"

namespace {

// Converts pixels into units of length and measures the polygon selection with them. IEUnitSizes
// derives the size of one pixel from resolution and scale, and ComputeUnitSizes stores it in
// FUnitPerPixelX and FUnitPerPixelY. Both measures read those two fields, so they must be computed
// again after a change of unit, resolution or scale. The names are indexed by unit value, so their
// order must follow the unit constants.
constexpr const char* UnitNames[IEUnitsCount] = {"pixels", "inches", "km",      "mt",         "cm",   "mm",
                                                 "microns", "nanometers", "feet", "yards", "miles"};

// Inches into each unit (pixels and inches count as themselves).
double InchesToUnit(uint8_t Unit, double Inches)
{
    switch (Unit) {
    // The metric cases go through centimetres: 100 inches are 254 cm, hence 2.54 m.
    case ieuKM: return Inches * 2.54 / 100000;
    case ieuMETERS: return Inches * 2.54 / 100;
    case ieuCENTIMETERS: return Inches * 2.54;
    case ieuMILLIMETERS: return Inches * 2.54 * 10;
    case ieuMICRONS: return Inches * 2.54 * 10000;
    case ieuNANOMETERS: return Inches * 2.54 * 10000000;
    case ieuFEET: return Inches / 12;
    case ieuYARDS: return Inches / 36;
    case ieuMILES: return Inches / 63360;
    default: return Inches;
    }
}

}  // namespace

const char* IEUnitName(uint8_t Unit)
{
    // The top bit is not part of the unit number and is masked off; a number beyond the table
    // falls back to pixels.
    Unit &= 0x7F;
    return Unit < IEUnitsCount ? UnitNames[Unit] : UnitNames[ieuPIXELS];
}

void IEUnitSizes(uint8_t Unit, int32_t DpiX, int32_t DpiY, double Scale, double& PerPixelX, double& PerPixelY)
{
    Unit &= 0x7F;
    if (Unit == ieuPIXELS || Unit >= IEUnitsCount) {
        PerPixelX = 1.0;
        PerPixelY = 1.0;
    } else {
        // At 300 dpi a pixel is 25.4 / 300, about 0.085 mm. A resolution of zero or less counts as
        // 1, which avoids dividing by zero.
        PerPixelX = InchesToUnit(Unit, 1.0 / (DpiX > 0 ? DpiX : 1));
        PerPixelY = InchesToUnit(Unit, 1.0 / (DpiY > 0 ? DpiY : 1));
    }
    // The scale applies to pixels as well, so with a scale of 2 one pixel measures 2.
    PerPixelX *= Scale;
    PerPixelY *= Scale;
}

void TVevuzIzVect::ComputeUnitSizes() { UnitSizesOf(FMUnit, FUnitPerPixelX, FUnitPerPixelY); }

void TVevuzIzVect::UnitSizesOf(uint8_t Unit, double& PerPixelX, double& PerPixelY) const
{
    IEUnitSizes(Unit, DpiX(), DpiY(), FMeasureScale, PerPixelX, PerPixelY);
}

void TVevuzIzVect::SetMeasureScale(double Value)
{
    FMeasureScale = Value;
    // Comes before the redraws, which would otherwise show measures in the old scale.
    ComputeUnitSizes();
    RedrawMeasureHint(-999999, -999999);
    Update();
}

std::string TVevuzIzVect::FormatMeasure(double Value) const
{
    const int32_t Precision = std::clamp(FFloatPrecision, 1, 18);
    const int32_t Digits = std::clamp(FFloatDigits, 0, 18);
    return FloatToStrF(Value, ffFixedText, Precision, Digits);
}

// Adds up the sides of each sub-polygon. For A B C, separator, D E F it takes AB, BC and CA, jumps
// to D, takes DE and EF, and closes with FD after the loop.
double TVevuzIzVect::MeasureSelectionLength()
{
    const TPoint* Points = GetPolySelPoints();
    const int32_t Count = GetPolySelCount();
    if (Points == nullptr || Count <= 0)
        return 0;
    auto Segment = [this](const TPoint& A, const TPoint& B) {
        // Each axis has its own pixel size, since the two resolutions may differ; the subtraction
        // is done in double to avoid overflow.
        const double DX = (double(B.X) - A.X) * FUnitPerPixelX;
        const double DY = (double(B.Y) - A.Y) * FUnitPerPixelY;
        return std::sqrt(DX * DX + DY * DY);
    };
    double Length = 0;
    int32_t First = 0;  // first point of the sub-polygon under way
    for (int32_t I = 0; I + 1 < Count; ++I) {
        if (Points[I + 1].X == IEPolygonSeparator) {
            // The sub-polygon closes back to its first point; the next one
            // starts after the separator.
            Length += Segment(Points[I], Points[First]);
            First = I + 2;
            ++I;
            continue;
        }
        // A separator is no position, so no side may start from it.
        if (Points[I].X == IEPolygonSeparator)
            continue;
        Length += Segment(Points[I], Points[I + 1]);
    }
    const TPoint& Last = Points[Count - 1];
    // After a trailing separator the last sub-polygon is already closed.
    if (Last.X == IEPolygonSeparator || First >= Count)
        return Length;
    if (!PolySelecting()) {
        // With two points the closing side would count the single line twice.
        if (Count > 2)
            Length += Segment(Points[First], Last);
    } else if (MeasureIncludesPointer) {
        // The pointer is in screen coordinates and must be brought to bitmap pixels like the
        // stored points.
        const TPoint Pointer = RubberBandPoint();
        Length += Segment(Last, {ScreenToBitmapX(Pointer.X), ScreenToBitmapY(Pointer.Y)});
    }
    return Length;
}

double TVevuzIzVect::MeasureSelectionArea()
{
    const TPoint* Points = GetPolySelPoints();
    const int32_t Count = GetPolySelCount();
    const double PixelArea = FUnitPerPixelX * FUnitPerPixelY;
    if (Points != nullptr && Count > 2) {
        // Shoelace sum of every sub-polygon, each closed on itself.
        double Total = 0;
        int32_t Start = 0;
        while (Start < Count) {
            int32_t End = Start;
            while (End < Count && Points[End].X != IEPolygonSeparator)
                ++End;
            for (int32_t I = Start; I < End; ++I) {
                const TPoint& A = Points[I];
                const TPoint& B = Points[I + 1 < End ? I + 1 : Start];
                // For the corners (0,0), (4,0), (4,3), (0,3) the terms are 0, 0, 24 and 0; half of
                // that is the area, 12.
                Total += PixelArea * (double(A.X) - B.X) * (double(B.Y) + A.Y);
            }
            Start = End + 1;
        }
        // The sign depends on the winding. It is dropped only from the final sum, so sub-polygons
        // wound in opposite directions subtract from each other.
        return std::abs(Total / 2);
    }
    const TIEMask* Mask = SelectionMask();
    // Without a polygon of at least three entries the selected pixels are counted instead, and
    // only in a mask of one bit per pixel.
    if (Mask == nullptr || Mask->IsEmpty() || Mask->GetBitsPerPixel() != 1)
        return 0;
    int64_t Set = 0;
    for (int32_t Y = Mask->Y1; Y <= Mask->Y2; ++Y)
        for (int32_t X = Mask->X1; X <= Mask->X2; ++X)
            Set += Mask->GetPixel(X, Y) != 0;
    return double(Set) * PixelArea;
}
