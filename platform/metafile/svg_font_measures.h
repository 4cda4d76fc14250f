#pragma once

// The vertical measures of the font the SVG renderer draws a text with,
// for the metafile players: the platform's text output puts a text's
// baseline a whole number of pixels below its top by the selected font's
// ascent and takes a positive font height as the font's cell (ascent and
// descent), so a player needs the measures of the very font that will be
// drawn, found as the renderer finds it (the same font map, the same
// family, weight and style).

#include <string>

struct TSvgFontMeasures {
    // Above and below the baseline, in ems: the font's clipping ascent and
    // descent (what the platform takes for a font's ascent and descent),
    // else its typographic ones.
    double Ascent = 0, Descent = 0;
};

// The measures of the font the renderer draws Family with (a font-family
// value as the SVG holds it, unescaped; empty for the renderer's own
// default) at Weight (100 to 900), upright or italic. False, Out as it
// was, when no font is found or the one found gives no usable measures.
// Remembered for the next ask of the same font, from any thread.
bool SvgFontMeasuresOf(const std::string& Family, int Weight, bool Italic, TSvgFontMeasures& Out);
