#pragma once

// Whether a decoding program of this process is at a job: a child that is
// neither an idle resident nor one being started. Tests that stop a decode
// wait for this, so that the stop falls inside the decode whatever its
// length.

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "codecs/common/decode_launch.h"
#include "tests/process_list.h"

inline bool DecoderAtWork()
{
    if (DecoderStartsPending())
        return false;
    const std::vector<pid_t> Idle = IdleDecoderPids();
    for (const pid_t Pid : process_list::All()) {
        char State = 0;
        pid_t Parent = 0;
        if (process_list::Stat(Pid, State, Parent) && Parent == getpid() && State != 'Z' &&
            std::find(Idle.begin(), Idle.end(), Pid) == Idle.end())
            return true;
    }
    return false;
}
