/*
 * Converts floats and integers to text and back. Float parsing rewrites the input into a plain
 * form with '.' and hands that to from_chars, so the C locale matters only through
 * LocaleDecimalSeparator. Float output reduces the value to decimal digits and an exponent, rounds
 * those digits as text, and then lays them out in general, exponent or fixed form. Text that does
 * not parse as a whole yields the caller's default.
 */
#include "core/util/number_text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

char LocaleDecimalSeparator()
{
    // A separator of several bytes (a UTF-8 character) cannot be one char;
    // such locales are read with '.'.
    const std::lconv* lc = std::localeconv();
    const bool single = lc && lc->decimal_point && lc->decimal_point[0] && !lc->decimal_point[1];
    return single ? lc->decimal_point[0] : '.';
}

// ---------------------------------------------------------------------------
// Text to float

namespace {

bool IsBlank(char c)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // blanks. Control characters such as tab do count.
    return static_cast<unsigned char>(c) <= ' ';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The whole of S (blanks around it allowed) as a float written with Sep as
// decimal separator: sign, digits, separator, digits, exponent.
bool TextToFloat(const std::string& S, char Sep, long double& Value)
{
    size_t begin = 0;
    size_t end = S.size();
    while (begin < end && IsBlank(S[begin]))
        ++begin;
    while (end > begin && IsBlank(S[end - 1]))
        --end;

    // The text is rebuilt in the form from_chars accepts: a leading '+' is dropped, since
    // from_chars refuses it, and Sep becomes '.'. With Sep ',' the input " +1,5 " turns into
    // "1.5".
    std::string normal;
    size_t i = begin;
    if (i < end && (S[i] == '+' || S[i] == '-')) {
        if (S[i] == '-')
            normal += '-';
        ++i;
    }
    // Digits on both sides of the separator are counted together, so "5." and ".5" pass while "-"
    // and "." fail.
    int digits = 0;
    while (i < end && IsDigit(S[i])) {
        normal += S[i++];
        ++digits;
    }
    if (i < end && S[i] == Sep) {
        normal += '.';
        ++i;
        while (i < end && IsDigit(S[i])) {
            normal += S[i++];
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < end && (S[i] == 'e' || S[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < end && (S[i] == '+' || S[i] == '-'))
            normal += S[i++];
        int expDigits = 0;
        while (i < end && IsDigit(S[i])) {
            normal += S[i++];
            ++expDigits;
        }
        // An exponent letter needs at least one digit after it, so "1e" is refused.
        if (expDigits == 0)
            return false;
    }
    if (i != end)
        return false;

    long double v = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), v);
    // A number outside the long double range also ends here, and Value keeps what it had.
    if (result.ec != std::errc() || result.ptr != normal.data() + normal.size())
        return false;
    Value = v;
    return true;
}

}  // namespace

// Tries the text as given, then once more with its first comma turned into a dot or, if it has no
// comma, its first dot into a comma. With separator '.', "1,5" gives 1.5 on the second try.
// Thousands separators are not understood: "1,234" reads as 1.234, and "1.234,5" gives Default.
long double IEStrToFloatDefSep(const std::string& S, long double Default, char DecimalSeparator)
{
    long double v = 0;
    if (TextToFloat(S, DecimalSeparator, v))
        return v;
    std::string other = S;
    const size_t comma = other.find(',');
    if (comma != std::string::npos) {
        other[comma] = '.';
    } else {
        const size_t dot = other.find('.');
        if (dot != std::string::npos)
            other[dot] = ',';
    }
    if (TextToFloat(other, DecimalSeparator, v))
        return v;
    return Default;
}

long double IEStrToFloatDef(const std::string& S, long double Default)
{
    return IEStrToFloatDefSep(S, Default, LocaleDecimalSeparator());
}

// ---------------------------------------------------------------------------
// Float to text

namespace {

// |X| as decimal digits: X = D1.D2D3... x 10^Exponent. Like the platform's
// formatter, the value is first written with 18 significant digits and that
// text is then rounded, halves away from zero.
struct Decimal {
    // The first digit is non-zero unless the value is zero, which is held as "0" with exponent 0.
    // 1234.5 has digits starting 12345 and exponent 3.
    std::string Digits;
    int Exponent = 0;

    bool IsZero() const { return Digits.find_first_not_of('0') == std::string::npos; }
};

Decimal Digits18(long double X)
{
    char buf[64];
    // One digit before the point and 17 after make the 18. The sign is dropped here and put back
    // by Sign; callers deal with NaN and infinities beforehand.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(X), std::chars_format::scientific, 17);
    Decimal d;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (IsDigit(*p))
            d.Digits += *p;
    // The exponent text after the 'e' carries its sign, as in "+03", which atoi reads.
    if (p < r.ptr)
        d.Exponent = std::atoi(std::string(p + 1, static_cast<const char*>(r.ptr)).c_str());
    if (d.IsZero())
        d = Decimal{"0", 0};
    return d;
}

// Keeps Keep significant digits, rounding the first dropped digit half up.
void RoundDigits(Decimal& d, int Keep)
{
    if (Keep >= int(d.Digits.size()))
        return;
    // The last place kept can lie at or left of the first digit. For two decimals, 0.004 arrives
    // with Keep 0 and becomes zero, while 0.006 becomes the single digit 1 one place higher, which
    // is 0.01.
    if (Keep < 0 || (Keep == 0 && d.Digits[0] < '5')) {
        d = Decimal{"0", 0};
        return;
    }
    if (Keep == 0) {
        d = Decimal{"1", d.Exponent + 1};
        return;
    }
    const bool up = d.Digits[size_t(Keep)] >= '5';
    d.Digits.resize(size_t(Keep));
    if (!up)
        return;
    int i = Keep - 1;
    // The carry runs left through nines: 1996 kept to three digits becomes 200 with the same
    // exponent.
    while (i >= 0 && d.Digits[size_t(i)] == '9')
        d.Digits[size_t(i--)] = '0';
    if (i >= 0) {
        ++d.Digits[size_t(i)];
    } else {
        // Every kept digit was a nine. 9996 kept to three digits becomes 100 and the exponent
        // rises by one, so the digit count stays the same.
        d.Digits.insert(d.Digits.begin(), '1');
        d.Digits.pop_back();
        ++d.Exponent;
    }
}

// MinDigits pads with zeros but never cuts: exponent 5 with a forced sign and two digits gives
// "E+05", and -7 with none gives "E-7".
std::string ExponentText(int Exponent, bool ForceSign, int MinDigits)
{
    std::string digits = std::to_string(std::abs(Exponent));
    if (int(digits.size()) < MinDigits)
        digits.insert(0, size_t(MinDigits) - digits.size(), '0');
    std::string sign = Exponent < 0 ? "-" : (ForceSign ? "+" : "");
    return "E" + sign + digits;
}

std::string SpecialText(long double X)
{
    if (std::isnan(X))
        return "NAN";
    return X < 0 ? "-INF" : "INF";
}

std::string Sign(long double X, const Decimal& d)
{
    // Needs the digits after rounding, so that a negative value rounded to zero, or a negative
    // zero, is written without a minus.
    return std::signbit(X) && !d.IsZero() ? "-" : "";
}

std::string FormatGeneral(long double X, int Precision, int ExpDigits)
{
    if (!std::isfinite(X))
        return SpecialText(X);
    Decimal d = Digits18(X);
    RoundDigits(d, Precision);
    while (d.Digits.size() > 1 && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.IsZero())
        return "0";
    std::string text = Sign(X, d);
    // Taken after rounding, because a carry can raise the exponent and so change the form chosen
    // below.
    const int e = d.Exponent;
    // At precision 15, 1e14 is written out in full and 1e15 becomes "1E15"; 0.0001 stays plain and
    // 0.00001 becomes "1E-5".
    if (e >= Precision || e < -4) {
        text += d.Digits[0];
        if (d.Digits.size() > 1) {
            text += '.';
            text += d.Digits.substr(1);
        }
        return text + ExponentText(e, false, ExpDigits);
    }
    if (e >= 0) {
        std::string whole = d.Digits.substr(0, std::min<size_t>(d.Digits.size(), size_t(e) + 1));
        // Trailing zeros were stripped above, so those of the integer part are restored: 1200 is
        // held as "12" with exponent 3 and gets two back.
        whole.append(size_t(e) + 1 - whole.size(), '0');
        text += whole;
        if (d.Digits.size() > size_t(e) + 1) {
            text += '.';
            text += d.Digits.substr(size_t(e) + 1);
        }
    } else {
        text += "0." + std::string(size_t(-e - 1), '0') + d.Digits;
    }
    return text;
}

std::string FormatExponent(long double X, int Precision, int ExpDigits)
{
    if (!std::isfinite(X))
        return SpecialText(X);
    Decimal d = Digits18(X);
    RoundDigits(d, Precision);
    // Trailing zeros stay in this form: precision 3 writes zero as "0.00E+0".
    d.Digits.resize(size_t(Precision), '0');
    std::string text = Sign(X, d);
    text += d.Digits[0];
    if (d.Digits.size() > 1) {
        text += '.';
        text += d.Digits.substr(1);
    }
    return text + ExponentText(d.Exponent, true, ExpDigits);
}

std::string GroupThousands(const std::string& Whole)
{
    std::string out;
    const size_t n = Whole.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes in where a multiple of three digits remains, so "1234567" becomes
        // "1,234,567". Whole must hold digits only, since a sign would be counted as one.
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += Whole[i];
    }
    return out;
}

std::string FormatFixed(long double X, int Precision, int Decimals, bool Thousands)
{
    if (!std::isfinite(X))
        return SpecialText(X);
    Decimal d = Digits18(X);
    // One rounding, at whichever comes first: the significant digits or the
    // decimals.
    if (!d.IsZero())
        RoundDigits(d, std::min(Precision, d.Exponent + 1 + Decimals));
    // The integer part has more digits than Precision allows, so X is formatted afresh in exponent
    // form, without grouping or padding. Testing after rounding matters: 999.6 with precision 3
    // and no decimals rounds up to exponent 3 and gives "1E3".
    if (d.Exponent >= Precision)
        return FormatGeneral(X, Precision, 0);
    std::string whole;
    std::string fraction;
    if (d.IsZero()) {
        whole = "0";
    } else if (d.Exponent >= 0) {
        const size_t n = size_t(d.Exponent) + 1;
        whole = d.Digits.substr(0, std::min(n, d.Digits.size()));
        whole.append(n - whole.size(), '0');
        if (d.Digits.size() > n)
            fraction = d.Digits.substr(n);
    } else {
        whole = "0";
        fraction = std::string(size_t(-d.Exponent - 1), '0') + d.Digits;
    }
    // This only pads, as rounding left at most Decimals digits. 1234.5 with precision 5 and two
    // decimals has fraction "5", which becomes "50".
    fraction.resize(size_t(Decimals), '0');
    if (Thousands)
        whole = GroupThousands(whole);
    return Sign(X, d) + whole + (Decimals > 0 ? "." + fraction : "");
}

constexpr int FloatToStrPrecision = 15;

}  // namespace

std::string FloatToStrDot(long double X)
{
    // Formatted without the locale, so the separator is always '.'.
    return FormatGeneral(X, FloatToStrPrecision, 0);
}

std::string FloatToStrDot2(long double X)
{
    return FormatGeneral(X, FloatToStrPrecision, 0);
}

std::string IEFloatToStrF(long double Value, TFloatFormat Format, int32_t Precision, int32_t Digits)
{
    // Digits18 yields 18 digits at most, and the exponent form needs at least one. Digits is the
    // minimum exponent length for general and exponent formats, and the number of decimals for the
    // others.
    const int precision = std::clamp<int32_t>(Precision, 1, 18);
    switch (Format) {
    case ffGeneral:
        return FormatGeneral(Value, precision, std::clamp<int32_t>(Digits, 0, 4));
    case ffExponent:
        return FormatExponent(Value, precision, std::clamp<int32_t>(Digits, 0, 4));
    case ffFixed:
        return FormatFixed(Value, precision, std::clamp<int32_t>(Digits, 0, 18), false);
    case ffNumber:
    case ffCurrency:
        return FormatFixed(Value, precision, std::clamp<int32_t>(Digits, 0, 18), true);
    }
    return FormatGeneral(Value, precision, 0);
}

// ---------------------------------------------------------------------------
// Integers

std::string IEIntToStr(int64_t Value)
{
    return std::to_string(Value);
}

// Accepts leading blanks, one sign and a "$" or "0x" prefix for hexadecimal. Anything left after
// the number, even a blank, gives Default, as does a value that does not fit.
int32_t IEStrToIntDef(const std::string& S, int32_t Default)
{
    size_t i = 0;
    while (i < S.size() && IsBlank(S[i]))
        ++i;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        negative = S[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < S.size() && S[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= S.size())
        return Default;
    // Read as an unsigned 64-bit magnitude, so a second sign is refused and values just past int32
    // can be compared below.
    uint64_t value = 0;
    const auto r = std::from_chars(S.data() + i, S.data() + S.size(), value, base);
    if (r.ec != std::errc() || r.ptr != S.data() + S.size())
        return Default;
    if (base == 16) {
        if (value > 0xFFFFFFFFu)
            return Default;
        // Hexadecimal text is taken as a 32-bit pattern, so "$FFFFFFFF" gives -1 and so does
        // "-$1".
        const uint32_t bits = negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
        return int32_t(bits);
    }
    if (negative) {
        // The negative side reaches one further, which lets "-2147483648" through; the negation is
        // done in 64 bits because that magnitude has no int32 form.
        if (value > uint64_t(std::numeric_limits<int32_t>::max()) + 1)
            return Default;
        return int32_t(-int64_t(value));
    }
    if (value > uint64_t(std::numeric_limits<int32_t>::max()))
        return Default;
    return int32_t(value);
}

namespace {

std::string HexText(uint64_t Value, int32_t Digits)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, 16);
    std::string text(buf, r.ptr);
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' ? char(c - 32) : c; });
    // Digits is a minimum, limited to 32: 0x123 with Digits 2 stays "123". A 64-bit value has at
    // most 16 hex digits, so the subtraction cannot go below zero.
    if (int32_t(text.size()) < Digits)
        text.insert(0, size_t(std::min<int32_t>(Digits, 32)) - text.size(), '0');
    return text;
}

}  // namespace

std::string IEIntToHex(int32_t Value, int32_t Digits)
{
    // Going through uint32_t stops sign extension: -1 gives "FFFFFFFF" rather than sixteen Fs.
    return HexText(uint32_t(Value), Digits);
}

std::string IEIntToHex(int64_t Value, int32_t Digits)
{
    return HexText(uint64_t(Value), Digits);
}
