#pragma once

// Some C libraries crash (a wild write, a null read), spin or eat memory on
// a hostile file, and no checking of ours before the call can rule that
// out. Such a decode runs in the decoding program `quirebind-decode`
// (app/decode/), started with posix_spawn: a new process image with no
// threads and no locks inherited from this one, running one job at a time
// (kept waiting between jobs: decode_launch.h). It reads the file's bytes
// from one shared file, sealed, and writes its result into another, both
// memory files that grow only as far as they are written; a crash, a hang
// or exhausted memory ends that program, never this one, and the caller
// sees a failed decode. The program dies with the thread that started it.
//
// This header is also what the decoding program knows of the hand-over:
// the head of the result file, written by the program and read here.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>

#include "platform/system/exceptions.h"

// The head of a result file; the job's result follows at DecodeHeadBytes.
struct TDecodeHead {
    // DecodeDoneMark once the job finished; anything else means it did not.
    uint64_t Done;
    // Rows of a picture written so far, for a decode cut short.
    uint64_t Rows;
    // Set by the caller before the job: 1 when the result file lies in the
    // temporary folder and the job writes its result in bands through
    // TDecodeOutput::Write, never mapping it whole.
    uint64_t InBands;
    // The system's error number of a failure of the program's own, not the
    // file's: a write to that file that failed (a full temporary folder, a
    // limit on file sizes), or ENOMEM for memory the system refused the
    // job below the job's own limit (an address-space limit, a machine
    // without free memory). 0 when none failed.
    int64_t WriteError;
    // The job's own answers (sizes, formats), by its own layout.
    int64_t Values[12];
};
// The done word's value: a plain 1 could be what a stray write left.
constexpr uint64_t DecodeDoneMark = 0x51D0DEC0DED0E5ULL;
// The job's bytes start here: a multiple of 64, so that rows written there
// are aligned as a bitmap's own block.
constexpr size_t DecodeHeadBytes = 128;
static_assert(sizeof(TDecodeHead) <= DecodeHeadBytes);

// Where a job of the decoding program writes: the head, and room for its
// result after the head (the file's size is set to the room asked for).
class TDecodeOutput {
public:
    virtual ~TDecodeOutput() = default;
    virtual TDecodeHead& Head() = 0;
    // Room for Bytes bytes of result (what was written before stays); the
    // room's address, or nullptr. Earlier addresses are no longer valid.
    // Whole: the job means to write all of it, and a room of at most
    // DecodeWholeResultBytes has its pages made at once rather than at the
    // first write to each (a fault costs more). A larger room is only
    // reserved: a page is committed when it is written, so that a file
    // that claims a huge picture and holds little costs what it holds.
    virtual uint8_t* Reserve(size_t Bytes, bool Whole = false) = 0;
    // The result is to be written in bands (the head's InBands): through
    // Resize and Write, so that neither this program nor shared memory
    // ever holds it whole.
    virtual bool InBands() = 0;
    // Sets the result's size to Bytes without committing anything (the rows
    // not written read as zeros). False on failure, its reason kept in the
    // head's WriteError.
    virtual bool Resize(size_t Bytes) = 0;
    // Writes Bytes bytes at Offset of the result (from the head's end),
    // through the file; false when they could not all be written, the
    // reason kept in the head's WriteError.
    virtual bool Write(size_t Offset, const void* Data, size_t Bytes) = 0;
    // Reads back Bytes bytes at Offset of the result, as written there
    // (rows never written read as zeros); false when they could not all be
    // read. A job that keeps part of its result there for later (a
    // drawing's bands between its passes) never holds it twice.
    virtual bool Read(size_t Offset, void* Data, size_t Bytes)
    {
        (void)Offset;
        (void)Data;
        (void)Bytes;
        return false;
    }
    // Copies Bytes of the job's input at From into To, a library's own
    // buffer that keeps them (a tile's data). Where the input is the shared
    // input file mapped, they are read from the file and the program lets
    // go of their pages (they stay in the file), so that a large file is
    // not held twice by the program; a decoder made again reads them again
    // without a fault for every page.
    virtual void ReadInput(void* To, const uint8_t* From, size_t Bytes) { std::memcpy(To, From, Bytes); }
    // The job will not read these bytes of its input again soon (a library
    // skipped them): their pages are let go as ReadInput's are.
    virtual void DropInput(const uint8_t* From, size_t Bytes)
    {
        (void)From;
        (void)Bytes;
    }
    // An allocation of Bytes (0: of a size not known, as a library tells
    // it) was refused. Where the system refused it and the job's own limit
    // would have let it be, the head says so (WriteError ENOMEM): the
    // caller then fails for want of memory instead of blaming the file.
    virtual void MemoryRefused(size_t Bytes) { (void)Bytes; }
};

// The largest result whose pages are made at once (a thumbnail, a small
// frame); shared memory is counted by no limit of the program.
constexpr size_t DecodeWholeResultBytes = size_t(8) << 20;

// The descriptors the decoding program finds its files at.
constexpr int DecodeInputFd = 3;
constexpr int DecodeOutputFd = 4;

// The job name of a resident program (decode_launch.h): it finds a socket
// at DecodeInputFd, where each job comes as one message, the words (name,
// memory bytes, input bytes, arguments) each ended by a zero byte, at most
// DecodeJobMessageBytes, with the input and result files attached. Input
// bytes 0: the input file is the job's, whole; N: the job's bytes are the
// first N of the resident's input area, a file that comes again with
// later jobs (the program keeps it mapped while it does). A job
// that finished is answered with one byte, DecodeServesAgain when the
// program waits for the next job, DecodeEndsNow when it ends instead; a
// job that did not finish ends the program without an answer.
constexpr const char* DecodeResidentJob = "resident";
constexpr char DecodeServesAgain = 'R';
constexpr char DecodeEndsNow = 'E';
constexpr size_t DecodeJobMessageBytes = 8192;

// That message's header over Bytes bytes at Text, with room for the two
// files; sent and received alike. Not copied: it points into itself.
struct TDecodeJobMessage {
    TDecodeJobMessage(void* Text, size_t Bytes) : Io{Text, Bytes}
    {
        Header.msg_iov = &Io;
        Header.msg_iovlen = 1;
        Header.msg_control = Control;
        Header.msg_controllen = sizeof Control;
    }
    TDecodeJobMessage(const TDecodeJobMessage&) = delete;
    TDecodeJobMessage& operator=(const TDecodeJobMessage&) = delete;

    iovec Io;
    alignas(cmsghdr) char Control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr Header{};
};

// A memory file (memfd) shared with the decoding program. Its size is only
// an upper bound: pages are committed when written, not before. Or, made
// in a folder, a file there, unlinked at once: a large result that goes
// there costs disk, not memory.
class TSharedFile {
public:
    TSharedFile();
    // A file in Folder (ending with '/'); not Valid, with Error() the
    // system's reason, when it cannot be made.
    explicit TSharedFile(const std::string& Folder);
    ~TSharedFile();
    TSharedFile(const TSharedFile&) = delete;
    TSharedFile& operator=(const TSharedFile&) = delete;

    // False when no memory file could be made.
    bool Valid() const { return FFd >= 0; }
    int Fd() const { return FFd; }
    // The file lies in a folder, not in memory.
    bool OnDisk() const { return FOnDisk; }
    // The system's reason when the file could not be made; 0 otherwise.
    int Error() const { return FError; }
    // The file's current size (0 on failure).
    size_t Size() const;
    // Sets the size; nothing is committed by it.
    bool Resize(size_t Bytes);
    // Appends Bytes bytes; false when they could not all be written.
    // Written, not copied into a mapping: the kernel fills the file's
    // pages without a page fault for each.
    bool Append(const void* Data, size_t Bytes);
    // Makes the file's contents and size final: the program it is handed
    // to can change nothing in it. False when that could not be done.
    bool Seal();
    // Writes Bytes bytes at Offset (the file grows when it must); false
    // when they could not all be written.
    bool WriteAt(size_t Offset, const void* Data, size_t Bytes);
    // Reads Bytes bytes at Offset; false when the file holds fewer.
    bool ReadAt(size_t Offset, void* Data, size_t Bytes) const;
    // The whole file mapped shared for reading and writing (Populate: its
    // page tables filled at once); nullptr on failure. The mapping is the
    // caller's to munmap; it outlives this object.
    uint8_t* Map(size_t& Bytes, bool Populate) const;

private:
    int FFd = -1;
    bool FOnDisk = false;
    int FError = 0;
};

// A result of Bytes bytes for a bitmap whose MinFileSize is MinFileSize,
// allocated on this thread: in shared memory when such a bitmap keeps its
// pixels in memory (the bitmap then takes the memory file over as it
// lies), else in a file of the temporary folder that the program writes
// in bands and that the bitmap takes over as its own temporary file where
// the rows lie there as it holds them (TIEBitmap::TakeFile), or that the
// reader copies from in bands into the bitmap's own file
// (bounded_storage.h), so that a large picture never sits whole in memory.
// Raises EProgramFailure when the temporary folder cannot take the file.
std::unique_ptr<TSharedFile> MakeDecodeResult(int64_t Bytes, int64_t MinFileSize);
// A result in a file of the temporary folder whatever its size: for one
// that this process has no room to map whole at the time (an address-space
// limit, other pictures held meanwhile). The same failure as above.
std::unique_ptr<TSharedFile> MakeDecodeResultOnDisk();

// The smallest result that goes to the temporary folder whatever the
// bitmap's MinFileSize: below it, the memory file's road is the fast one.
// The tests lower it, to send small pictures down the banded road.
int64_t DecodeResultOnDiskBytes();
void SetDecodeResultOnDiskBytes(int64_t Bytes);

// Raises the program's own failure the job's head tells (WriteError): the
// result file could not take the result (EProgramFailure), the system
// refused the job memory (std::bad_alloc), a part of the program was not
// installed (EDecoderUnavailable); nothing otherwise.
void RaiseIfResultUnwritable(const TSharedFile& Output);

enum class TIsolatedEnd {
    Finished,   // the program finished the job and exited normally
    Failed,     // the job failed, or the program exited otherwise
    Crashed,    // the program died by a signal (memory exhausted included)
    TimedOut,   // the program outlived the limit and was killed
    Cancelled,  // the caller's cancel flag was set; the program was killed
    NotRun,     // no program: none found
    Unreadable, // the job's input could not be read: nothing was run
};

// What a reader raises when its decode answered NotRun, and what the run
// raises when the system would not start the program: the program is at
// fault, not the file. ErrorCode is the system's error number of the
// start (0: no program found).
class EDecoderUnavailable : public EProgramFailure {
public:
    explicit EDecoderUnavailable(int Errno = 0);
    // The program is missing or may not be run (it wants installing again);
    // otherwise the system had no room for it (no process left to the
    // user, no memory), which may change.
    bool Missing() const;
    int ErrorCode;
};

// What a reader raises, before any decode, for a picture whose decode
// needs more memory than a decode may use however the picture is read
// (the library's own state for it alone): the program's bound, not a
// fault of the file.
class EDecodeBeyondMemory : public EProgramFailure {
public:
    EDecodeBeyondMemory();
};

// One run of the decoding program.
// Reads Bytes bytes of a job's input from Offset into To; false when it
// could not.
using TDecodeInputReader = std::function<bool(uint64_t Offset, void* To, size_t Bytes)>;

// The reader of Size bytes at Data, which must stay as they are until the
// job ends.
TDecodeInputReader DecodeInputInMemory(const uint8_t* Data, size_t Size);

// Called inside the catch block of an input reader, which may not raise
// (the hand-over of a job is not to be left half done): a failure of the
// program's own (IsProgramFailure: memory run out under the stream) is
// kept, and RunDecodeJob on this thread raises it once the job is over,
// so that input not read for want of memory is never taken for a file
// that cannot be read. Any other failure is the input's.
void KeepInputFailure();

struct TDecodeJob {
    // The job's name and its arguments (numbers as text).
    std::vector<std::string> Args;
    // The bytes to decode: a file of their own (Input), or InputSize bytes
    // that Read gives, read when the job starts, straight into the input
    // area a resident program keeps from job to job (decode_launch.h), or
    // into a file of their own for a program started for the job.
    const TSharedFile* Input = nullptr;
    TDecodeInputReader Read;
    size_t InputSize = 0;
    TSharedFile* Output = nullptr;
    // Killed once the program has spent this many milliseconds of processor
    // time on the job, or (a program waiting on nothing) once eight times
    // as long has passed on the clock.
    int64_t LimitMs = 0;
    // The memory the program's own allocations may grow by (its data
    // segment: the libraries' heap); the shared files are not counted.
    int64_t MemoryBytes = 0;
    // Looked at while waiting (another thread sets it: the user stopped
    // the load); set, it kills the program.
    const std::atomic<bool>* Cancel = nullptr;
};

// Runs the job and waits for it. Only Finished means the output holds what
// the job wrote; it needs both a clean exit status and the done word the
// program sets at the end, so that a program a sanitizer ended with status
// 0 still counts as failed. Raises EProgramFailure when the job failed
// because its result file in the temporary folder could not take the
// result, std::bad_alloc when it failed because the system refused it
// memory its own limit allowed (RaiseIfResultUnwritable),
// EDecoderUnavailable with the system's reason when the program could not
// be started or its files not made.
TIsolatedEnd RunDecodeJob(const TDecodeJob& Job);

// The decoding program: QUIRE_DECODE_PROGRAM when set (and then no other:
// empty when it names no executable file), else the one beside the running
// program, else the one of the build tree this library was built in. Empty
// when none of them exists.
std::string DecodeProgramPath();

// The time a decode of Pixels pixels is given before it counts as hung:
// generous (a loaded machine, a sanitizer build), growing with the size.
int64_t IsolatedDecodeLimitMs(int64_t Pixels);

// The time a job that reads a file's header alone (its size and
// parameters, its frame count) is given, whatever size the header claims.
int64_t IsolatedHeaderLimitMs();
// Sets that time, for the tests; the default is ten seconds.
void SetIsolatedHeaderLimitMs(int64_t Milliseconds);

// The largest result a decode may hand back: the result file lies in
// shared memory, which no limit of the decoding program counts, and this
// process then holds it as a bitmap. Half of the memory this process may
// use (the machine's, its control group's limit, its address-space limit).
int64_t IsolatedResultLimitBytes();
// For tests: the figure IsolatedResultLimitBytes gives, as memory short at
// the time would make it; 0 gives the real one again.
void SetIsolatedResultLimitBytes(int64_t Bytes);
// That limit with nothing else of this process's in memory: half of the
// machine's memory, its control group's limit, its address-space limit.
// A result within it but beyond IsolatedResultLimitBytes lacks room only
// for the memory in use at the time: the program's want, not the file's.
int64_t IsolatedResultCeilingBytes();

// The memory a decode whose own working set is about WorkBytes may take:
// that and a margin for the libraries, held below the machine's memory.
int64_t IsolatedDecodeMemoryBytes(int64_t WorkBytes);
