/*
 * Turns a table entry number into the procedure that draws that effect. MakeTable fills an array,
 * indexed by entry number, with small lambdas that each bind one family procedure to fixed
 * settings. RegionClippedProc builds the array on its first call and only looks numbers up in it
 * afterwards. Nothing is drawn during the lookup: the caller gets a pointer and runs it with its
 * own TTransitionCall, which carries the frame, the pictures and the percent.
 */
#include "processing/transitions/transition_clipped_effects.h"

#include <array>

#include "processing/transitions/transition_clipped_families.h"
#include "processing/transitions/transition_shapes.h"

namespace {

using TProcTable = std::array<TTransitionProc, 214>;

// Each entry picks its family and the family's settings. Captureless
// lambdas, so that the table holds plain procedure pointers.
TProcTable MakeTable()
{
    // The empty braces set every slot to null first. Slots not assigned below (0 to 75, 150 to 157
    // and 185 to 188) stay null, which is how a caller learns that an entry is not handled here.
    TProcTable T{};
    using K = const TTransitionCall&;
    // Curved wipes.
    T[76] = [](K C) { CurvedWipe(C, csLeft); };
    // Entries 76 to 83 run in the order of TClipSide, so the side's value is the entry minus 76;
    // 160 to 163 and 164 to 167 repeat its first four sides.
    T[77] = [](K C) { CurvedWipe(C, csRight); };
    T[78] = [](K C) { CurvedWipe(C, csTop); };
    T[79] = [](K C) { CurvedWipe(C, csBottom); };
    T[80] = [](K C) { CurvedWipe(C, csTopLeft); };
    T[81] = [](K C) { CurvedWipe(C, csTopRight); };
    T[82] = [](K C) { CurvedWipe(C, csBottomLeft); };
    T[83] = [](K C) { CurvedWipe(C, csBottomRight); };
    // Bars: the two-phase modes take twice the scaled size as extent.
    T[84] = [](K C) { Bars(C, 2, 0, true); };
    T[85] = [](K C) { Bars(C, 1, 0, true); };
    T[86] = [](K C) { Bars(C, 0, 2, true); };
    T[87] = [](K C) { Bars(C, 0, 1, true); };
    T[88] = [](K C) { Bars(C, 4, 0, true); };
    T[89] = [](K C) { Bars(C, 5, 0, true); };
    T[90] = [](K C) { Bars(C, 0, 4, true); };
    T[91] = [](K C) { Bars(C, 0, 5, true); };
    // DoubleExtent is false exactly where one of the two modes is 3, here and in the crisscross
    // entries 126 to 130. Keep the pair together when adding an entry.
    T[92] = [](K C) { Bars(C, 3, 0, false); };
    T[93] = [](K C) { Bars(C, 0, 3, false); };
    // Shreds.
    T[94] = [](K C) { Shreds(C, 2, 0); };
    T[95] = [](K C) { Shreds(C, 1, 0); };
    T[96] = [](K C) { Shreds(C, 0, 2); };
    T[97] = [](K C) { Shreds(C, 0, 1); };
    T[98] = [](K C) { Shreds(C, 2, 2); };
    T[99] = [](K C) { Shreds(C, 1, 2); };
    T[100] = [](K C) { Shreds(C, 2, 1); };
    T[101] = [](K C) { Shreds(C, 1, 1); };
    T[102] = [](K C) { Shreds(C, 2, 3); };
    T[103] = [](K C) { Shreds(C, 1, 3); };
    T[104] = [](K C) { Shreds(C, 3, 2); };
    T[105] = [](K C) { Shreds(C, 3, 1); };
    T[106] = [](K C) { Shreds(C, 3, 3); };
    T[107] = [](K C) { Shreds(C, 4, 4); };
    T[108] = [](K C) { Shreds(C, 0, 4); };
    T[109] = [](K C) { Shreds(C, 4, 0); };
    T[110] = [](K C) { Shreds(C, 0, 3); };
    T[111] = [](K C) { Shreds(C, 3, 0); };
    // Grids and expanding shapes.
    T[112] = [](K C) { GridSquares(C); };
    T[113] = [](K C) { GridTriangles(C); };
    // ExpandingShapes halves the factor, so 3.0 ends in a radius of about 1.5 times the cell's
    // half size. A circle must pass 1.42 to reach the cell's corners, or they would keep the old
    // picture in the last frame.
    T[114] = [](K C) { ExpandingShapes(C, ShapeCircle, 30); };
    T[115] = [](K C) { GridDiamonds(C); };
    // True grows the shape out of the centre; false covers the frame except for a shape that
    // shrinks into it.
    T[116] = [](K C) { ShapeWipe(C, ShapeCircle, true, 10); };
    T[117] = [](K C) { ShapeWipe(C, ShapeCircle, false, 10); };
    // Crisscross.
    T[118] = [](K C) { Bars(C, 2, 2, true); };
    T[119] = [](K C) { Bars(C, 1, 2, true); };
    T[120] = [](K C) { Bars(C, 2, 1, true); };
    T[121] = [](K C) { Bars(C, 1, 1, true); };
    T[122] = [](K C) { Bars(C, 4, 4, true); };
    T[123] = [](K C) { Bars(C, 5, 4, true); };
    T[124] = [](K C) { Bars(C, 4, 5, true); };
    T[125] = [](K C) { Bars(C, 5, 5, true); };
    T[126] = [](K C) { Bars(C, 3, 2, false); };
    T[127] = [](K C) { Bars(C, 3, 1, false); };
    T[128] = [](K C) { Bars(C, 2, 3, false); };
    T[129] = [](K C) { Bars(C, 3, 3, false); };
    T[130] = [](K C) { Bars(C, 1, 3, false); };
    T[131] = [](K C) { CrisscrossBottomLeftTopRight(C); };
    // Polygon wipes, sweeps and rotations.
    T[132] = [](K C) { PolygonWipe(C, 132); };
    // The number passed must match the slot: PolygonWipe switches on it, and a number without a
    // case there draws nothing.
    T[133] = [](K C) { PolygonWipe(C, 133); };
    T[134] = [](K C) { PolygonWipe(C, 134); };
    T[135] = [](K C) { PolygonWipe(C, 135); };
    T[136] = [](K C) { PolygonWipe(C, 136); };
    T[137] = [](K C) { PolygonWipe(C, 137); };
    T[138] = [](K C) { Sweep(C, true); };
    T[139] = [](K C) { Sweep(C, false); };
    T[140] = [](K C) { PolygonWipe(C, 140); };
    T[141] = [](K C) { PolygonWipe(C, 141); };
    // Kind 0 is a rectangle turning about the frame's centre, 1 a four-pointed star, and 2
    // (entries 168 and 169) a rectangle turning about a moving point.
    T[142] = [](K C) { Rotation(C, 0, true); };
    T[143] = [](K C) { Rotation(C, 0, false); };
    T[144] = [](K C) { Rotation(C, 1, true); };
    T[145] = [](K C) { Rotation(C, 1, false); };
    // Speckles.
    T[146] = [](K C) { Speckles(C, 2, 0); };
    T[147] = [](K C) { Speckles(C, 1, 0); };
    T[148] = [](K C) { Speckles(C, 0, 2); };
    T[149] = [](K C) { Speckles(C, 0, 1); };
    // Blinds and rectangles.
    T[158] = [](K C) { Blinds(C, false); };
    T[159] = [](K C) { Blinds(C, true); };
    T[160] = [](K C) { UnevenBlinds(C, csLeft); };
    T[161] = [](K C) { UnevenBlinds(C, csRight); };
    T[162] = [](K C) { UnevenBlinds(C, csTop); };
    T[163] = [](K C) { UnevenBlinds(C, csBottom); };
    T[164] = [](K C) { RectanglesFrom(C, csLeft); };
    T[165] = [](K C) { RectanglesFrom(C, csRight); };
    T[166] = [](K C) { RectanglesFrom(C, csTop); };
    T[167] = [](K C) { RectanglesFrom(C, csBottom); };
    T[168] = [](K C) { Rotation(C, 2, true); };
    T[169] = [](K C) { Rotation(C, 2, false); };
    T[170] = [](K C) { PolygonWipe(C, 170); };
    T[171] = [](K C) { PolygonWipe(C, 171); };
    T[172] = [](K C) { PolygonWipe(C, 172); };
    T[173] = [](K C) { PolygonWipe(C, 173); };
    T[174] = [](K C) { PolygonWipe(C, 174); };
    T[175] = [](K C) { PolygonWipe(C, 175); };
    T[176] = [](K C) { DiagonalCross(C, true); };
    T[177] = [](K C) { DiagonalCross(C, false); };
    T[178] = [](K C) { Zigzag(C, false, false); };
    T[179] = [](K C) { Zigzag(C, true, false); };
    T[180] = [](K C) { PolygonWipe(C, 180); };
    T[181] = [](K C) { PolygonWipe(C, 181); };
    T[182] = [](K C) { InAndOut(C, ShapeDiamond, 10); };
    T[183] = [](K C) { TriangularWipe(C); };
    T[184] = [](K C) { RandomBigBoxes(C); };
    // The last flag runs the band of entries 178 and 179 backwards, with the old picture inside
    // it.
    T[189] = [](K C) { Zigzag(C, false, true); };
    T[190] = [](K C) { Zigzag(C, true, true); };
    // The divisor gives the half size and the factor the spacing. With a shorter side of 480, the
    // half size is 480 / 12 + 1 = 41 and the spacing Trunc(41 * 0.6) = 24, so hearts 82 wide sit
    // at centres 48 apart and overlap.
    T[191] = [](K C) { RandomShapes(C, tsHeart, 12, 6); };
    T[192] = [](K C) { RandomShapes(C, tsStar5, 14, 4); };
    T[193] = [](K C) { RandomShapes(C, tsStar6, 14, 4); };
    T[194] = [](K C) { RandomShapes(C, tsExplosion, 18, 5); };
    T[195] = [](K C) { ExpandingShapes(C, tsHeart, 30); };
    T[196] = [](K C) { ExpandingShapes(C, tsStar5, 40); };
    T[197] = [](K C) { ExpandingShapes(C, tsStar6, 40); };
    T[198] = [](K C) { ExpandingShapes(C, tsExplosion, 40); };
    T[199] = [](K C) { ExpandingShapes(C, tsLightningBolt, 60); };
    T[200] = [](K C) { ShapeWipe(C, tsHeart, true, 13); };
    T[201] = [](K C) { ShapeWipe(C, tsHeart, false, 13); };
    T[202] = [](K C) { ShapeWipe(C, tsStar5, true, 16); };
    T[203] = [](K C) { ShapeWipe(C, tsStar5, false, 16); };
    T[204] = [](K C) { ShapeWipe(C, tsStar6, true, 13); };
    T[205] = [](K C) { ShapeWipe(C, tsStar6, false, 13); };
    T[206] = [](K C) { ShapeWipe(C, tsExplosion, true, 10); };
    T[207] = [](K C) { ShapeWipe(C, tsExplosion, false, 10); };
    T[208] = [](K C) { ShapeWipe(C, tsCross, true, 36); };
    T[209] = [](K C) { ShapeWipe(C, tsCross, false, 35); };
    // The factor scales only how far the ring's outer edge runs past the frame; the hole shrinks
    // from the frame's size to nothing whatever the factor.
    T[210] = [](K C) { InAndOut(C, tsHeart, 16); };
    T[211] = [](K C) { InAndOut(C, tsStar5, 24); };
    T[212] = [](K C) { InAndOut(C, tsStar6, 16); };
    T[213] = [](K C) { InAndOut(C, tsExplosion, 11); };
    return T;
}

}  // namespace

TTransitionProc RegionClippedProc(int32_t Entry)
{
    // A local static is built once, on the first call, and the language makes other threads wait
    // for it. Later calls only read the table.
    static const TProcTable Table = MakeTable();
    // The range is checked before the cast to size_t, which would turn a negative entry into a
    // huge index.
    if (Entry < 0 || Entry >= int32_t(Table.size()))
        return nullptr;
    return Table[size_t(Entry)];
}
