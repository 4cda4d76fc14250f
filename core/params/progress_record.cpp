/*
 * Turns finished units of work into percentages for the caller's callback and gives access to the
 * caller's abort flag. IEProgressBegin must run before the first IEProgressStep, which multiplies
 * by the PerUnit set there.
 */
#include "core/params/progress_record.h"

#include "platform/system/rounding.h"

void IEProgressBegin(TIEProgressRecord& Progress, int64_t TotalUnits)
{
    Progress.Counter = 0;
    Progress.PerUnit = TotalUnits > 0 ? 100.0 / double(TotalUnits) : 0.0;
}

void IEProgressReport(TIEProgressRecord& Progress, int32_t Percent)
{
    if (Progress.OnProgress)
        Progress.OnProgress(Progress.Sender, Percent);
}

void IEProgressStep(TIEProgressRecord& Progress)
{
    ++Progress.Counter;
    // With 8 units PerUnit is 12.5, so the third step reports 37.
    IEProgressReport(Progress, Trunc(double(Progress.Counter) * Progress.PerUnit));
}

bool IEProgressAborting(const TIEProgressRecord& Progress)
{
    return Progress.Aborting != nullptr && *Progress.Aborting;
}

void IEProgressAbort(TIEProgressRecord& Progress)
{
    if (Progress.Aborting != nullptr)
        *Progress.Aborting = true;
}
