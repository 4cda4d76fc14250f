#pragma once

// The pieces of SVG text the EMF player writes: numbers short and with a
// decimal point whatever the locale, colours of COLORREFs, text escaped
// for XML, figures as path data.

#include <cstdint>
#include <string>

#include "io/metafile/emf_geometry.h"

// V to a thousandth, no trailing zeros; 0 for what is not finite.
void EmfAppendNumber(std::string& Out, double V);
// "#rrggbb" of a COLORREF (0x00bbggrr).
void EmfAppendColour(std::string& Out, uint32_t ColorRef);
// UTF-16 code units as UTF-8 escaped for XML; what XML cannot hold (control
// characters, lone surrogates) is left out.
void EmfAppendUtf16(std::string& Out, const char16_t* Text, size_t Length);
// One UTF-16 code unit or a surrogate pair, as EmfAppendUtf16.
void EmfAppendCodePoint(std::string& Out, uint32_t Code);
// The figures of Path as SVG path data.
void EmfAppendPathData(std::string& Out, const TEmfPath& Path);
// Whether no point lies within Path twice over, so that either fill rule
// fills it alike: one figure of at most four lines (a box, a triangle).
bool EmfPathWindsOnce(const TEmfPath& Path);
