#pragma once

// Numbers as text, independent of the process locale where the library
// writes or reads files, plus the plain integer and float conversions.

#include <cstdint>
#include <string>

// The decimal separator of the process's current numeric locale.
char LocaleDecimalSeparator();

// Text to float with the locale's decimal separator; when that fails, the
// first ',' is replaced by '.' (or, without one, the first '.' by ',') and
// the text is tried again; Default when both fail. Never raises.
long double IEStrToFloatDef(const std::string& S, long double Default);
// The same with the locale's separator given by the caller.
long double IEStrToFloatDefSep(const std::string& S, long double Default, char DecimalSeparator);

// General float text (at most 15 significant digits, trailing zeros dropped,
// exponent notation only for very large or very small magnitudes) with '.'
// as the decimal separator under every locale.
std::string FloatToStrDot(long double X);
std::string FloatToStrDot2(long double X);

// Float formats of the platform's FloatToStrF.
enum TFloatFormat : uint8_t { ffGeneral = 0, ffExponent = 1, ffFixed = 2, ffNumber = 3, ffCurrency = 4 };

// The platform's float formatting, with '.' as decimal separator and ',' as
// thousands separator (ffNumber); ffCurrency is written like ffNumber, with
// no currency sign. Rounding is the formatter's: halves away from zero. Precision: significant digits (1 .. 18); Digits: the
// decimals of ffFixed/ffNumber (0 .. 18), the least exponent digits of
// ffGeneral/ffExponent (0 .. 4).
std::string IEFloatToStrF(long double Value, TFloatFormat Format, int32_t Precision, int32_t Digits);

std::string IEIntToStr(int64_t Value);
// Decimal, or hexadecimal after "$" or "0x"; leading blanks and a sign are
// allowed. Default for anything else or a value beyond int32 (hexadecimal
// accepts up to $FFFFFFFF, taken as the int32 of those bits).
int32_t IEStrToIntDef(const std::string& S, int32_t Default);
// Upper-case hexadecimal of at least Digits digits (negative values as their
// two's complement bits).
std::string IEIntToHex(int32_t Value, int32_t Digits);
std::string IEIntToHex(int64_t Value, int32_t Digits);
