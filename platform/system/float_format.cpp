/*
 * Writes long double values as text and reads them back, with separators taken from a
 * TFormatSettings. FormatFloat splits the format into sections, measures the chosen one, rounds
 * the value to its decimals, and then lays the digits out along the section's characters.
 * FloatToStrF and FloatToStr use the same digit helpers without a format string, and GeneralText
 * also serves as the way out for an empty format, infinities and NaN. TryStrToFloat is the way
 * back, and both StrToFloat forms rest on it. Overloads without a settings argument read one
 * shared object, which SetFormatSettings replaces in place.
 */
#include "platform/system/float_format.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/system/exceptions.h"

namespace {

TFormatSettings& Settings()
{
    // Filled at the first call, so setlocale() has to run before that; a later change of locale is
    // not picked up. A separator the locale leaves empty, as the "C" locale does for thousands,
    // keeps the default of TFormatSettings.
    static TFormatSettings S = [] {
        TFormatSettings R;
        if (const lconv* L = std::localeconv()) {
            if (L->decimal_point && *L->decimal_point)
                R.DecimalSeparator = L->decimal_point;
            if (L->thousands_sep && *L->thousands_sep)
                R.ThousandSeparator = L->thousands_sep;
        }
        return R;
    }();
    return S;
}

// A non-negative finite value as decimal digits rounded at Decimals places
// after the point, halves away from zero, from its 18 significant digits.
struct TDecimal {
    std::string Int;   // no leading zeros; empty for 0
    std::string Frac;  // exactly Decimals digits
    // Judges the rounded digits, not the value: 0.004 at two decimals is zero.
    bool Zero() const { return Int.empty() && Frac.find_first_not_of('0') == std::string::npos; }
};

// The 18 significant digits of A (>= 0) and the power of ten of the first.
void SignificantDigits(long double A, std::string& Digits, int& Exponent)
{
    if (A == 0) {
        Digits.assign(18, '0');
        Exponent = 0;
        return;
    }
    char Buf[64];
    // One digit before the point and 17 after it make 18. 1234.5 prints as 1.2345...e+03 and gives
    // the digits 12345 followed by zeros, with Exponent 3. Copying only digits passes over the
    // decimal point, whatever the locale makes it.
    std::snprintf(Buf, sizeof Buf, "%.17Le", A);
    Digits.clear();
    const char* P = Buf;
    for (; *P && *P != 'e'; ++P)
        if (*P >= '0' && *P <= '9')
            Digits += *P;
    Exponent = *P == 'e' ? std::atoi(P + 1) : 0;
}

TDecimal Decimalize(long double A, int Decimals)
{
    std::string D;
    int E = 0;
    SignificantDigits(A, D, E);
    TDecimal R;
    // The number of significant digits that survive the rounding: 1234.5 has E = 3, so two
    // decimals keep 3 + 1 + 2 = 6.
    const int Keep = E + 1 + Decimals;
    // Below zero, the value is less than a tenth of the last place and cannot round up: 0.0006 at
    // two decimals has Keep -1. Keep 0 must go on, since 0.006 still rounds to 0.01.
    if (Keep < 0 || A == 0) {
        R.Frac.assign(static_cast<size_t>(Decimals), '0');
        return R;
    }
    std::string Kept;
    if (Keep >= static_cast<int>(D.size())) {
        Kept = D + std::string(static_cast<size_t>(Keep) - D.size(), '0');
    } else {
        Kept = D.substr(0, static_cast<size_t>(Keep));
        // The first dropped digit alone decides, which rounds halves away from zero.
        if (D[static_cast<size_t>(Keep)] >= '5') {
            int i = static_cast<int>(Kept.size()) - 1;
            for (; i >= 0 && Kept[static_cast<size_t>(i)] == '9'; --i)
                Kept[static_cast<size_t>(i)] = '0';
            if (i >= 0) {
                ++Kept[static_cast<size_t>(i)];
            } else {
                // Either all kept digits were nines or none were kept. 9.99 at one decimal keeps
                // "99", which turns to "00" and then "100"; raising E moves the point, giving
                // 10.0.
                Kept.insert(Kept.begin(), '1');
                ++E;
            }
        }
    }
    const int IntLen = E + 1;
    if (IntLen > 0) {
        R.Int = Kept.substr(0, static_cast<size_t>(IntLen));
        R.Frac = Kept.substr(static_cast<size_t>(IntLen));
    } else {
        // Zeros between the point and the first digit: 0.05 has E = -2, so IntLen is -1 and one
        // zero goes in front of the 5.
        R.Frac = std::string(static_cast<size_t>(-IntLen), '0') + Kept;
    }
    const size_t First = R.Int.find_first_not_of('0');
    R.Int = First == std::string::npos ? std::string() : R.Int.substr(First);
    R.Frac.resize(static_cast<size_t>(Decimals), '0');
    return R;
}

std::string Group(const std::string& Int, const std::string& Separator)
{
    std::string Out;
    const size_t N = Int.size();
    for (size_t i = 0; i < N; ++i) {
        // Counts the digits still to come, so groups line up from the right: in "1234567" a
        // separator goes before the 2 and the 5. The test on i keeps one from leading "123".
        if (i > 0 && (N - i) % 3 == 0)
            Out += Separator;
        Out += Int[i];
    }
    return Out;
}

std::vector<std::string> SplitSections(const std::string& Format)
{
    std::vector<std::string> Sections(1);
    // A ';' inside quotes is text and does not split. The quote characters stay in the section,
    // because ShapeOf and FormatSection must skip the same quoted text.
    char Quote = 0;
    for (char C : Format) {
        if (Quote) {
            if (C == Quote)
                Quote = 0;
        } else if (C == '"' || C == '\'') {
            Quote = C;
        } else if (C == ';') {
            // A fourth section and all after it are ignored.
            if (Sections.size() == 3)
                break;
            Sections.emplace_back();
            continue;
        }
        Sections.back() += C;
    }
    return Sections;
}

// What a section asks for: its placeholders before and after the point.
struct TSectionShape {
    int MinInt = 0;       // '0' placeholders from the first '0' to the point
    int Decimals = 0;     // placeholders after the point
    int MinDecimals = 0;  // up to the last '0' after the point
    bool Thousands = false;
    bool HasDigits = false;
};

// Measures a section before any digit is written, as the number of decimals must be known for
// rounding. "#,##0.00#" gives MinInt 1, Decimals 3, MinDecimals 2 and Thousands true.
TSectionShape ShapeOf(const std::string& S)
{
    TSectionShape Shape;
    char Quote = 0;
    bool AfterPoint = false;
    bool SeenZero = false;
    int Placeholders = 0;
    for (char C : S) {
        if (Quote) {
            if (C == Quote)
                Quote = 0;
            continue;
        }
        if (C == '"' || C == '\'') {
            Quote = C;
        } else if (C == '0' || C == '#') {
            Shape.HasDigits = true;
            if (AfterPoint) {
                ++Placeholders;
                ++Shape.Decimals;
                if (C == '0')
                    Shape.MinDecimals = Placeholders;
            } else {
                if (C == '0')
                    SeenZero = true;
                // Once a '0' was seen, a '#' counts as well: "0##" asks for three digits.
                if (SeenZero)
                    ++Shape.MinInt;
            }
        } else if (C == '.') {
            AfterPoint = true;
        } else if (C == ',' && !AfterPoint) {
            Shape.Thousands = true;
        }
    }
    return Shape;
}

std::string FormatSection(const std::string& S, const TDecimal& D, const TSectionShape& Shape,
                          const TFormatSettings& FS)
{
    std::string Int = D.Int;
    // Padding comes before grouping, so the added zeros are grouped too: 5 in "0,000" becomes
    // "0005" and then "0,005".
    if (static_cast<int>(Int.size()) < Shape.MinInt)
        Int.insert(0, static_cast<size_t>(Shape.MinInt) - Int.size(), '0');
    if (Shape.Thousands)
        Int = Group(Int, FS.ThousandSeparator);
    std::string Frac = D.Frac;
    // Drops the zeros that only '#' places asked for: 1.5 in "0.0##" has the decimals "500" and
    // keeps "5".
    while (static_cast<int>(Frac.size()) > Shape.MinDecimals && Frac.back() == '0')
        Frac.pop_back();

    std::string Out;
    char Quote = 0;
    bool AfterPoint = false;
    bool IntWritten = false;
    size_t FracPos = 0;
    for (char C : S) {
        if (Quote) {
            if (C == Quote)
                Quote = 0;
            else
                Out += C;
            continue;
        }
        if (C == '"' || C == '\'') {
            Quote = C;
        } else if (C == '0' || C == '#') {
            if (!AfterPoint) {
                // The first placeholder writes the whole integer part and the later ones write
                // nothing, so 1234 in "0" loses no digits.
                if (!IntWritten)
                    Out += Int;
                IntWritten = true;
            } else if (FracPos < Frac.size()) {
                Out += Frac[FracPos++];
            }
        } else if (C == '.') {
            // A format such as ".00" has no placeholder before the point; the integer part still
            // has to appear.
            if (!IntWritten) {
                Out += Int;
                IntWritten = true;
            }
            AfterPoint = true;
            // With no decimals left the point goes too: 5 in "0.##" is "5".
            if (!Frac.empty())
                Out += FS.DecimalSeparator;
        } else if (C == ',' && !AfterPoint) {
            // grouping, already applied
        } else {
            Out += C;
        }
    }
    return Out;
}

std::string ExponentText(int E)
{
    return "E" + std::string(E < 0 ? "-" : "") + std::to_string(E < 0 ? -E : E);
}

std::string GeneralText(long double Value, int32_t Precision, const TFormatSettings& FS)
{
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    Precision = std::clamp<int32_t>(Precision, 1, 18);
    if (Value == 0)
        return "0";
    const bool Negative = Value < 0;
    char Buf[64];
    // Precision - 1 places after the point make Precision digits in all. The exponent is read
    // after this rounding: 99.96 at precision 3 prints as 1.00e+02 and ends as "100".
    std::snprintf(Buf, sizeof Buf, "%.*Le", Precision - 1, std::fabs(Value));
    std::string Digits;
    const char* P = Buf;
    for (; *P && *P != 'e'; ++P)
        if (*P >= '0' && *P <= '9')
            Digits += *P;
    const int E = std::atoi(P + 1);
    while (Digits.size() > 1 && Digits.back() == '0')
        Digits.pop_back();
    std::string Out = Negative ? "-" : "";
    // 123456 at precision 3 becomes "1.23E5", as plain digits would claim more than was asked for.
    // Small values stay plain down to 0.00001; 0.000001 is "1E-6".
    if (E >= Precision || E < -5) {
        Out += Digits.substr(0, 1);
        if (Digits.size() > 1)
            Out += FS.DecimalSeparator + Digits.substr(1);
        return Out + ExponentText(E);
    }
    if (E < 0) {
        Out += "0" + FS.DecimalSeparator + std::string(static_cast<size_t>(-E - 1), '0') + Digits;
        return Out;
    }
    const size_t IntLen = static_cast<size_t>(E) + 1;
    // Puts back zeros stripped above that belong to the integer part: 1200 has the digits "12" and
    // needs a length of 4.
    if (Digits.size() <= IntLen)
        return Out + Digits + std::string(IntLen - Digits.size(), '0');
    return Out + Digits.substr(0, IntLen) + FS.DecimalSeparator + Digits.substr(IntLen);
}

bool StartsWith(const std::string& S, size_t At, const std::string& Prefix)
{
    // An empty prefix matches nothing; otherwise an empty decimal separator would put a point into
    // the number while parsing.
    return !Prefix.empty() && S.compare(At, Prefix.size(), Prefix) == 0;
}

}  // namespace

const TFormatSettings& FormatSettings()
{
    return Settings();
}

void SetFormatSettings(const TFormatSettings& S)
{
    Settings() = S;
}

std::string FormatFloat(const std::string& Format, long double Value)
{
    return FormatFloat(Format, Value, Settings());
}

std::string FormatFloat(const std::string& Format, long double Value, const TFormatSettings& FS)
{
    if (Format.empty() || !std::isfinite(Value))
        return GeneralText(Value, 15, FS);
    const std::vector<std::string> Sections = SplitSections(Format);
    const bool Negative = Value < 0;
    // A missing or empty second section leaves negative values to the first, with a '-' put in
    // front. A second section of its own carries whatever marks the sign.
    size_t Index = Negative && Sections.size() >= 2 && !Sections[1].empty() ? 1 : 0;
    TSectionShape Shape = ShapeOf(Sections[Index]);
    TDecimal D = Decimalize(std::fabs(Value), Shape.Decimals);
    bool Sign = Negative && Index == 0;
    // Tested after rounding: -0.001 in "0.00;(0.00)" starts in the second section, rounds to zero
    // and ends as "0.00", without sign or brackets.
    if (D.Zero()) {
        Sign = false;
        const size_t ZeroIndex = Sections.size() >= 3 && !Sections[2].empty() ? 2 : 0;
        if (ZeroIndex != Index) {
            Index = ZeroIndex;
            Shape = ShapeOf(Sections[Index]);
            // The zero section may ask for another number of decimals.
            D = Decimalize(0, Shape.Decimals);
        }
    }
    const std::string Text = FormatSection(Sections[Index], D, Shape, FS);
    return Sign ? "-" + Text : Text;
}

std::string FloatToStrF(long double Value, TFloatTextFormat Format, int32_t Precision, int32_t Digits)
{
    return FloatToStrF(Value, Format, Precision, Digits, Settings());
}

std::string FloatToStrF(long double Value, TFloatTextFormat Format, int32_t Precision, int32_t Digits,
                        const TFormatSettings& FS)
{
    Precision = std::clamp<int32_t>(Precision, 1, 18);
    if (Format == ffGeneralText || !std::isfinite(Value))
        return GeneralText(Value, Precision, FS);
    Digits = std::clamp<int32_t>(Digits, 0, 18);
    const long double A = std::fabs(Value);
    // The integer part would need more than Precision digits: 1234 at precision 3 gives "1.23E3".
    if (A >= std::pow(10.0L, Precision))
        return GeneralText(Value, Precision, FS);
    // Digits beyond Precision significant ones show as zeros.
    std::string Sig;
    int E = 0;
    SignificantDigits(A, Sig, E);
    // Decimals that Precision still covers. 1234.567 at precision 6 with Digits 4 has E = 3, so it
    // is rounded at two, to 1234.57, and then filled up to "1234.5700".
    const int SigDecimals = std::max(Precision - 1 - E, 0);
    TDecimal D = Decimalize(A, std::min(Digits, SigDecimals));
    D.Frac.resize(static_cast<size_t>(Digits), '0');
    std::string Out = (Value < 0 && !D.Zero()) ? "-" : "";
    Out += D.Int.empty() ? "0" : D.Int;
    if (Digits > 0)
        Out += FS.DecimalSeparator + D.Frac;
    return Out;
}

std::string FloatToStr(long double Value)
{
    return GeneralText(Value, 15, Settings());
}

bool TryStrToFloat(const std::string& S, long double& Value)
{
    return TryStrToFloat(S, Value, Settings());
}

// Value is written only on success. Spaces around the number are allowed; thousands separators are
// not, since they end the digit loop before End.
bool TryStrToFloat(const std::string& S, long double& Value, const TFormatSettings& FS)
{
    size_t Begin = S.find_first_not_of(' ');
    if (Begin == std::string::npos)
        return false;
    const size_t End = S.find_last_not_of(' ') + 1;
    // Rebuilt in the plain form that from_chars reads.
    std::string Plain;
    size_t i = Begin;
    // A '+' is skipped without being copied, because from_chars does not accept one in front of a
    // number.
    if (S[i] == '+' || S[i] == '-') {
        if (S[i] == '-')
            Plain += '-';
        ++i;
    }
    int MantissaDigits = 0;
    bool Point = false;
    // With "," as the decimal separator, "-1,5e3" is rebuilt as "-1.5e3". A second separator stops
    // the loop and makes the text invalid.
    while (i < End) {
        const char C = S[i];
        if (C >= '0' && C <= '9') {
            Plain += C;
            ++MantissaDigits;
            ++i;
        } else if (!Point && StartsWith(S, i, FS.DecimalSeparator)) {
            Plain += '.';
            Point = true;
            i += FS.DecimalSeparator.size();
        } else {
            break;
        }
    }
    // Refuses "-", "." and "e5", while ".5" and "5." have their digit and go on.
    if (MantissaDigits == 0)
        return false;
    if (i < End && (S[i] == 'e' || S[i] == 'E')) {
        Plain += 'e';
        ++i;
        if (i < End && (S[i] == '+' || S[i] == '-'))
            Plain += S[i++];
        int ExponentDigits = 0;
        while (i < End && S[i] >= '0' && S[i] <= '9') {
            Plain += S[i++];
            ++ExponentDigits;
        }
        if (ExponentDigits == 0)
            return false;
    }
    if (i != End)
        return false;
    long double V = 0;
    const auto R = std::from_chars(Plain.data(), Plain.data() + Plain.size(), V);
    // A number out of range, such as "1e9999", is refused instead of becoming infinity.
    if (R.ec != std::errc() || R.ptr != Plain.data() + Plain.size() || !std::isfinite(V))
        return false;
    Value = V;
    return true;
}

long double StrToFloat(const std::string& S)
{
    long double V = 0;
    if (!TryStrToFloat(S, V))
        throw EConvertError("'" + S + "' is not a valid floating point value");
    return V;
}

long double StrToFloatDef(const std::string& S, long double Default)
{
    long double V = 0;
    return TryStrToFloat(S, V) ? V : Default;
}
