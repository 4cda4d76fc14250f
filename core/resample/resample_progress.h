#pragma once

// Progress of a resampler that works row by row: the callback hears a
// percentage only when it differs from the one reported before, so that a
// large picture does not flood it with repeats.

#include <cstdint>

#include "core/bitmap/iebitmap.h"

class TProgressSteps {
public:
    TProgressSteps(const TIEProgressEvent& Event, TObject* Sender) : FEvent(Event), FSender(Sender) {}
    void Report(int32_t Percent)
    {
        if (FEvent && Percent != FLast) {
            FLast = Percent;
            FEvent(FSender, Percent);
        }
    }

private:
    const TIEProgressEvent& FEvent;
    TObject* FSender;
    int32_t FLast = -1;
};
