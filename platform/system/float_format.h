#pragma once

// Floating-point numbers as the user reads and types them: the windowing
// library's FormatFloat (format strings such as ",0;(,0)"), FloatToStrF,
// FloatToStr and the strict and lenient text-to-float conversions, all with
// the separators of the format settings below.
//
// Rounding in the texts is the formatter's: the value is first taken to 18
// significant digits, then rounded at the last digit shown with halves
// away from zero (2.5 shows as 3 in the format "0").

#include <cstdint>
#include <string>

// The separators of number texts (UTF-8; a locale may use a multi-byte
// separator such as a narrow no-break space).
struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
};

// The process's settings: the user's locale, read on the first call. They
// can be replaced (tests pin them; a program may follow a locale change).
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& Settings);

// Format: up to three sections separated by ";" (positive; negative; zero).
// In a section "0" is a digit always shown, "#" a digit shown when
// significant, "." the decimal separator, "," anywhere among the integer
// placeholders turns on thousands grouping, text in single or double quotes
// and any other character are copied. A negative value with a negative
// section is written without its sign; a value that rounds to zero takes the
// zero section when there is one. An empty format gives FloatToStr.
std::string FormatFloat(const std::string& Format, long double Value);
std::string FormatFloat(const std::string& Format, long double Value, const TFormatSettings& Settings);

enum TFloatTextFormat : uint8_t { ffGeneralText, ffFixedText };

// ffFixedText: Digits decimals (0..18) after rounding to Precision (1..18)
// significant digits, no grouping; values of Precision or more integer
// digits fall back to the general format. ffGeneralText: the shortest text
// of at most Precision significant digits, with an exponent ("1.5E20") when
// the number has more integer digits than Precision or is below 1E-5.
std::string FloatToStrF(long double Value, TFloatTextFormat Format, int32_t Precision, int32_t Digits);
std::string FloatToStrF(long double Value, TFloatTextFormat Format, int32_t Precision, int32_t Digits,
                        const TFormatSettings& Settings);
// The general format with 15 digits.
std::string FloatToStr(long double Value);

// Strict conversion: optional blanks around, an optional sign, digits with
// at most one decimal separator, an optional exponent ("E", sign, digits).
// False for anything else and for values beyond the long double range.
bool TryStrToFloat(const std::string& S, long double& Value);
bool TryStrToFloat(const std::string& S, long double& Value, const TFormatSettings& Settings);
// The same, raising EConvertError "'<S>' is not a valid floating point
// value" on failure.
long double StrToFloat(const std::string& S);
long double StrToFloatDef(const std::string& S, long double Default);
