/*
 * Holds a set of enumerators as one 64-bit word, so union, difference and intersection are single
 * bitwise operations and sets are cheap to pass by value.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

// A set of enumeration values (the windowing library's "set of" type) for
// enumerations with at most 64 members.
template <typename E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> values)
    {
        for (E v : values)
            bits_ |= Bit(v);
    }
    // Takes the mask as it stands: bits that match no enumerator are kept and count in Empty and
    // ==.
    static constexpr TSet FromMask(uint64_t mask)
    {
        TSet s;
        s.bits_ = mask;
        return s;
    }

    constexpr bool Contains(E v) const { return (bits_ & Bit(v)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint64_t Mask() const { return bits_; }
    constexpr void Include(E v) { bits_ |= Bit(v); }
    constexpr void Exclude(E v) { bits_ &= ~Bit(v); }

    constexpr TSet operator+(TSet o) const { return FromMask(bits_ | o.bits_); }
    constexpr TSet operator-(TSet o) const { return FromMask(bits_ & ~o.bits_); }
    constexpr TSet operator*(TSet o) const { return FromMask(bits_ & o.bits_); }
    constexpr TSet& operator+=(TSet o)
    {
        bits_ |= o.bits_;
        return *this;
    }
    constexpr TSet& operator-=(TSet o)
    {
        bits_ &= ~o.bits_;
        return *this;
    }
    friend constexpr bool operator==(TSet a, TSet b) { return a.bits_ == b.bits_; }

private:
    // The enumerator's number is its bit position, so it must lie in 0 to 63; a wider shift is
    // undefined. Value 3 gives mask 8.
    static constexpr uint64_t Bit(E v) { return uint64_t{1} << static_cast<unsigned>(v); }
    uint64_t bits_ = 0;
};
