#pragma once

// Which decoding program runs a job. A new process costs more than many
// decodes (exec, the dynamic linker, and a page fault for every page it
// touches, its heap and the file's bytes included), so programs are kept
// waiting between jobs: a resident program waits on a socket at
// descriptor 3 for a job's words and two files, runs it, answers and
// waits for the next. A job takes an idle resident when there is one;
// else it starts a program for itself alone, and another resident is
// started in the background, up to one for each processor this process
// may use.
//
// Reusing a program costs no isolation the process boundary gave: the
// program runs as the user, so a hostile file that took it over could
// reach the user's files either way. What the boundary is for, that a
// crash, a hang or runaway memory ends the program and not quirebind,
// stays: a program whose job did not finish (failed, crashed, killed
// past its time or by the user's stop) is never given another, and one
// that has served many jobs or whose heap has grown ends by itself.
//
// Residents are started by a thread of their own that lives as long as the
// process, since a program started with PR_SET_PDEATHSIG dies with the
// thread that started it, not with the process. That thread also ends the
// residents left idle past a time limit. At exit the idle residents are
// killed and reaped, the exit waiting a bounded time for that thread and
// for each of them; a process killed outright takes them along by the
// same death signal.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "codecs/common/isolated_decode.h"

// A resident's input area: a memory file this process keeps mapped, its
// pages present, and the resident keeps mapped too, so that a job's bytes
// cost one copy into pages both already hold instead of a new file's pages
// on each side. Sealed against the program writing or resizing it.
struct TInputArea;

// A started decoding program.
struct TDecodeChild {
    pid_t Pid = -1;
    // A resident's end of its socket, where it answers when its job is
    // done (-1 for a program started for its job).
    int Socket = -1;
    // A resident's input area, once a job needed one.
    std::shared_ptr<TInputArea> Area;
    // Nothing was started because the job's input could not be read (not
    // for want of memory or of the program).
    bool Unreadable = false;
    // Nothing was started and the system said why: its error number (the
    // start's, or of making the files the program needed); 0 otherwise.
    int StartError = 0;
};

// The program running Job, told Words (its name, the memory bytes, its
// arguments), with the job's input and output at the agreed descriptors:
// an idle resident when there is one, else a new program for this job
// alone. Pid -1 when nothing could be started, with Unreadable set when
// that was because the input could not be read, StartError when the system
// refused it. The caller waits for it,
// then hands a resident to ResidentDone and reaps any other program itself.
TDecodeChild LaunchDecodeJob(const std::string& Program, const std::vector<std::string>& Words,
                             const TDecodeJob& Job);

// A resident's job has ended. Again: it finished, answered that it serves
// another, and waits for it: the resident is idle again. Otherwise it is
// killed (when still running) and reaped. Nothing for another program.
void ResidentDone(TDecodeChild& Child, bool Again);

// Kills a decoding program this process started and reaps it, waiting some
// seconds at most; false when it had not ended by then (it is left to the
// system).
bool KillDecoder(pid_t Pid);

// The residents now idle (their pids), for the tests.
std::vector<pid_t> IdleDecoderPids();

// Whether a resident is asked for or being started, for the tests: until
// it is idle, which one a job goes to can still change.
bool DecoderStartsPending();

// How long a resident may stay idle before it is ended (milliseconds), for
// the tests; the default is some seconds.
void SetDecoderIdleLimitMs(int64_t Milliseconds);

// For tests: while it lives, every start of the decoding program fails as
// the system's own would, with Errno (EAGAIN: no process left to the user,
// ENOMEM: no room for it, ENOENT: no such program), and no program kept
// waiting takes a job. Scopes do not nest.
class TDecoderStartFailure {
public:
    explicit TDecoderStartFailure(int Errno);
    ~TDecoderStartFailure();
    TDecoderStartFailure(const TDecoderStartFailure&) = delete;
    TDecoderStartFailure& operator=(const TDecoderStartFailure&) = delete;
};
