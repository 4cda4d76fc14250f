#pragma once

// The processor time this process and the decoding programs it started
// have spent so far: the work of a read, whichever of them did it, for
// tests that show a stop ends that work. Unlike the clock, it is not
// stretched by what else the machine runs, and against the time of a
// whole read it does not depend on the processor's speed.

#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "tests/io/claims/claim_probe.h"
#include "tests/process_list.h"

namespace decoders_cpu {

inline double Seconds(const timeval& T)
{
    return double(T.tv_sec) + double(T.tv_usec) / 1e6;
}

// In seconds: this process's threads, the programs it waited for (a
// program killed at a stop is), and those still there (residents, a
// program at its job) by /proc.
inline double Spent()
{
    rusage Self{}, Children{};
    getrusage(RUSAGE_SELF, &Self);
    getrusage(RUSAGE_CHILDREN, &Children);
    double Total = Seconds(Self.ru_utime) + Seconds(Self.ru_stime) + Seconds(Children.ru_utime) +
                   Seconds(Children.ru_stime);
    for (const pid_t Pid : process_list::All()) {
        char State = 0;
        pid_t Parent = 0;
        if (process_list::Stat(Pid, State, Parent) && Parent == getpid() && State != 'Z')
            Total += claim_probe::CpuSeconds(std::to_string(Pid));
    }
    return Total;
}

}  // namespace decoders_cpu
