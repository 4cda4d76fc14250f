#pragma once

// How an area's own code stream declares the components a colour
// transform joins, so that a decode of one of them alone hands back the
// transform's values as they are, for the caller to turn: declared signed
// and wider (neither shifted nor clipped to the component's range), and
// for the irreversible wavelet with step sizes scaled by a power of two,
// which scales what the library decodes by as much, bit for bit, the
// float work inside it being scaled alike. Read and written from the main
// header's segments alone; only the standard library.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/jpeg2000/jpeg2000_coding.h"

// The first Components components declared signed with Bits more bits of
// precision; each band's step size (scalar quantization) times
// 2^StepShift, its bit planes kept (as many guard bits more, the
// exponent as many less). With the irreversible wavelet a step size
// follows the declared precision too, so the library decodes such a
// component's values times 2^(Bits + StepShift), within a signed range of
// its precision plus Bits.
struct TJ2kDeclared {
    size_t Components = 0;
    int32_t Bits = 0;
    int32_t StepShift = 0;
};

// Each component's quantization (its style byte and step sizes) as the
// main header's QCD and QCC segments give it.
class TJ2kQuantization {
public:
    // Segments: the main header's segments (each with its marker and
    // length) among which the QCD and QCC ones are read. False when one is
    // malformed or a component has none.
    bool Read(const std::vector<uint8_t>& Segments, size_t Components, const TJ2kCodingStyle& Style);

    // The least and the most StepShift that the scalar quantization of the
    // first Components components allows (guard bits 0 to 7, exponents 0
    // to 31, those the library derives included); Least > Most where a
    // component is not quantized so.
    struct TShifts {
        int32_t Least = 1, Most = 0;
    };
    TShifts StepShifts(size_t Components) const;

    // Segments as Read took them, with Declared's components' QCC segments
    // in place of theirs (always one for each declared component, so that
    // the length depends on Declared.Components alone), into Out. False
    // when a shifted step size is beyond its fields.
    bool Write(const std::vector<uint8_t>& Segments, const TJ2kDeclared& Declared, std::vector<uint8_t>& Out) const;

private:
    // Each component's style byte and step sizes (the body of its segment
    // after the component's number), and its decomposition levels.
    std::vector<std::vector<uint8_t>> FBodies;
    std::vector<int32_t> FLevels;
};
