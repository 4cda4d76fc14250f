/*
 * Works out by which powers of two a JPEG 2000 header's quantization step sizes can be scaled, and
 * writes the header's segments anew with such a scaling. Read goes first: it settles one body for
 * each component, its own QCC segment before the QCD default. StepShifts derives the range of
 * shifts from these bodies, and Write puts one shift into new QCC segments.
 */
#include "codecs/jpeg2000/jpeg2000_declared.h"

#include <algorithm>

namespace {

constexpr uint32_t QCD = 0xFF5C, QCC = 0xFF5D;

uint32_t Be16(const uint8_t* P)
{
    return uint32_t(P[0]) << 8 | P[1];
}

// The quantization styles whose step sizes are 16-bit fields: an exponent
// (the top five bits) and a mantissa; derived: the lowest band's alone.
constexpr uint8_t Derived = 1, Expounded = 2;

// Calls Each(Marker, Contents, Bytes, Whole, WholeBytes) for each segment
// of Segments; false when one runs past their end.
template <typename TEach>
bool ForEachSegment(const std::vector<uint8_t>& Segments, TEach Each)
{
    for (size_t At = 0; At < Segments.size();) {
        if (At + 4 > Segments.size())
            return false;
        const uint32_t Length = Be16(Segments.data() + At + 2);
        // Length counts its own two bytes but not the marker: 5 means 3 bytes of contents and a
        // step of 7 to the next segment. Below 2 the contents' size would wrap.
        if (Length < 2 || At + 2 + Length > Segments.size())
            return false;
        Each(Be16(Segments.data() + At), Segments.data() + At + 4, size_t(Length) - 2, Segments.data() + At,
             size_t(Length) + 2);
        At += 2 + size_t(Length);
    }
    return true;
}

}  // namespace

bool TJ2kQuantization::Read(const std::vector<uint8_t>& Segments, size_t Components, const TJ2kCodingStyle& Style)
{
    if (Style.Components.size() != Components)
        return false;
    std::vector<uint8_t> Default;
    std::vector<std::vector<uint8_t>> Own(Components);
    const size_t NumberBytes = Components < 257 ? 1 : 2;
    bool Sound = true;
    const bool Whole = ForEachSegment(Segments, [&](uint32_t Marker, const uint8_t* P, size_t N, const uint8_t*, size_t) {
        if (Marker == QCD && N >= 1) {
            Default.assign(P, P + N);
        } else if (Marker == QCC) {
            // The number and a style byte are the least a QCC segment holds. The return leaves the
            // lambda alone, so Sound carries the failure out of the walk.
            if (N < NumberBytes + 1) {
                Sound = false;
                return;
            }
            const size_t C = NumberBytes == 1 ? P[0] : Be16(P);
            if (C < Components)
                Own[C].assign(P + NumberBytes, P + N);
        }
    });
    if (!Whole || !Sound)
        return false;
    FBodies.clear();
    FLevels.clear();
    for (size_t C = 0; C < Components; ++C) {
        FBodies.push_back(Own[C].empty() ? Default : Own[C]);
        FLevels.push_back(Style.Components[C].Levels);
        // Neither segment gave this component a body. Past this check Body[0] exists for
        // StepShifts and Write.
        if (FBodies.back().empty())
            return false;
    }
    return true;
}

TJ2kQuantization::TShifts TJ2kQuantization::StepShifts(size_t Components) const
{
    TShifts Shifts{-7, 7};
    if (Components > FBodies.size())
        return {};
    for (size_t C = 0; C < Components; ++C) {
        const std::vector<uint8_t>& Body = FBodies[C];
        const uint8_t Style = Body[0] & 0x1F;
        const int32_t Guard = Body[0] >> 5;
        const size_t Steps = (Body.size() - 1) / 2;
        if ((Style != Derived && Style != Expounded) || Steps == 0 || (Style == Derived && Steps != 1))
            return {};
        // A derived body has one exponent, at first both lowest and highest: 9 with 5 levels makes
        // Lowest 9 - 4 = 5 and leaves Highest 9.
        int32_t Lowest = 31, Highest = 0;
        for (size_t I = 0; I < Steps; ++I) {
            const int32_t Exponent = int32_t(Body[1 + 2 * I] >> 3);
            Lowest = std::min(Lowest, Exponent);
            Highest = std::max(Highest, Exponent);
        }
        // The library derives the other bands' exponents from the lowest
        // band's, a level less for each level above it.
        if (Style == Derived && FLevels[C] > 0)
            Lowest -= FLevels[C] - 1;
        // Write adds the shift to the guard bits and subtracts it from the exponents. Guard 2 with
        // exponents 4 to 18 gives Least = max(-7, -2, -13) = -2 and Most = min(7, 5, 4) = 4; a
        // further component can only narrow this.
        Shifts.Least = std::max({Shifts.Least, -Guard, Highest - 31});
        Shifts.Most = std::min({Shifts.Most, 7 - Guard, Lowest});
    }
    return Shifts;
}

bool TJ2kQuantization::Write(const std::vector<uint8_t>& Segments, const TJ2kDeclared& Declared,
                             std::vector<uint8_t>& Out) const
{
    if (Declared.Components > FBodies.size())
        return false;
    const size_t NumberBytes = FBodies.size() < 257 ? 1 : 2;
    const bool Whole =
        ForEachSegment(Segments, [&](uint32_t Marker, const uint8_t* P, size_t N, const uint8_t* Segment, size_t Bytes) {
            const bool Replaced =
                Marker == QCC && N > NumberBytes && (NumberBytes == 1 ? P[0] : Be16(P)) < Declared.Components;
            // Appended to what Out already holds, and left there when a later step fails.
            if (!Replaced)
                Out.insert(Out.end(), Segment, Segment + Bytes);
        });
    if (!Whole)
        return false;
    for (size_t C = 0; C < Declared.Components; ++C) {
        std::vector<uint8_t> Body = FBodies[C];
        if (Declared.StepShift != 0) {
            const int32_t Guard = (Body[0] >> 5) + Declared.StepShift;
            // Style 0 has no 16-bit fields for the loop below to walk. A shift of 3 turns guard 2
            // and exponent 9 into 5 and 6, their sum unchanged.
            if (Guard < 0 || Guard > 7 || (Body[0] & 0x1F) == 0)
                return false;
            Body[0] = uint8_t(Guard << 5 | (Body[0] & 0x1F));
            for (size_t I = 1; I + 1 < Body.size(); I += 2) {
                const int32_t Exponent = int32_t(Body[I] >> 3) - Declared.StepShift;
                if (Exponent < 0 || Exponent > 31)
                    return false;
                Body[I] = uint8_t(Exponent << 3 | (Body[I] & 0x07));
            }
        }
        const size_t Length = 2 + NumberBytes + Body.size();
        // A QCD body of 65533 bytes fits its own segment, but with a component number it would
        // need a Length of 65536.
        if (Length > 0xFFFF)
            return false;
        Out.push_back(uint8_t(QCC >> 8));
        Out.push_back(uint8_t(QCC));
        Out.push_back(uint8_t(Length >> 8));
        Out.push_back(uint8_t(Length));
        if (NumberBytes == 2)
            Out.push_back(uint8_t(C >> 8));
        Out.push_back(uint8_t(C));
        Out.insert(Out.end(), Body.begin(), Body.end());
    }
    return true;
}
