#pragma once

// Starting the decoding program for one job. A new process costs more
// than many decodes (exec, the dynamic linker, a page fault for every page
// it touches), so one program is started ahead of need: a spare, waiting
// on a socket at descriptor 3 for its one job's words and two files. A
// job takes the spare when there is one and starts the next in the
// background; the spare serves that one job and ends like any other run.
// Spares are started by a thread of their own that lives as long as the
// process, since a program started with PR_SET_PDEATHSIG dies with the
// thread that started it, not with the process: a spare started by a
// short-lived worker would be killed under a later job. At exit the spare
// is killed and reaped; a process killed outright takes it along by the
// same death signal.

#include <string>
#include <vector>

#include <sys/types.h>

// A started decoding program.
struct TDecodeChild {
    pid_t Pid = -1;
    // A spare's end of its socket (-1 for a program started for its job).
    int Socket = -1;
};

// The program started for the job Words (its name, the memory bytes, its
// arguments), with Input and Output at the agreed descriptors: the spare
// when one is ready (the next one started then), else a new program. Pid
// -1 when nothing could be started. The caller waits for and reaps it.
TDecodeChild LaunchDecodeJob(const std::string& Program, const std::vector<std::string>& Words, int Input,
                             int Output);

// The spare now waiting, if any (its pid; -1 without one), for the tests.
pid_t SpareDecoderPid();
