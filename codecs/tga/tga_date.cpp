// Dates of the Targa extension area as the library's date-time values.

#include <chrono>
#include <cmath>
#include <ctime>

#include "codecs/tga/tga_layout.h"

namespace {

using namespace std::chrono;

constexpr sys_days Epoch = sys_days(year{1899} / December / 30);

}  // namespace

bool TgaEncodeDateTime(const TTgaDateTime& D, double& Value)
{
    if (D.Year < 1 || D.Year > 2499 || D.Month < 1 || D.Month > 12 || D.Day < 1 || D.Day > 31 || D.Hour < 0 ||
        D.Hour > 23 || D.Minute < 0 || D.Minute > 59 || D.Second < 0 || D.Second > 59)
        return false;
    const year_month_day Date{year{D.Year}, month{unsigned(D.Month)}, day{unsigned(D.Day)}};
    // The range check passes day 31 in any month; this turns away 31 April or 29 February of a
    // common year, leaving Value untouched.
    if (!Date.ok())
        return false;
    const double Days = double((sys_days(Date) - Epoch).count());
    Value = Days + (D.Hour * 3600.0 + D.Minute * 60.0 + D.Second) / 86400.0;
    return true;
}

bool TgaDecodeDateTime(double Value, TTgaDateTime& D)
{
    D = TTgaDateTime{};
    // Bounded before the integer conversions: 1e7 days is about 27,400 years, which the calendar's
    // year type still holds.
    if (!std::isfinite(Value) || std::fabs(Value) > 1e7)
        return false;
    // Floor, not truncation, keeps the time of day positive before the epoch: -1.25 gives day -2
    // and 0.75, so 18:00 on 28 December 1899.
    const double Whole = std::floor(Value);
    int64_t Seconds = std::llround((Value - Whole) * 86400.0);
    int64_t Days = int64_t(Whole);
    // Rounding can reach a full day: 0.999999 gives 86399.91, rounded to 86400, which becomes 0:00
    // of the next day.
    if (Seconds >= 86400) {
        Seconds -= 86400;
        ++Days;
    }
    const year_month_day Date{Epoch + days{Days}};
    const int32_t Year = int32_t(Date.year());
    if (Year < 1 || Year > 2499)
        return false;
    D.Year = Year;
    D.Month = int32_t(unsigned(Date.month()));
    D.Day = int32_t(unsigned(Date.day()));
    D.Hour = int32_t(Seconds / 3600);
    D.Minute = int32_t(Seconds / 60 % 60);
    D.Second = int32_t(Seconds % 60);
    return true;
}

double TgaToday()
{
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    const year_month_day Today{year{Local.tm_year + 1900}, month{unsigned(Local.tm_mon + 1)},
                               day{unsigned(Local.tm_mday)}};
    return double((sys_days(Today) - Epoch).count());
}
