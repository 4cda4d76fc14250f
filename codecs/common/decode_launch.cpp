#include "codecs/common/decode_launch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include "codecs/common/isolated_decode.h"
#include "platform/system/resource_limits.h"
#include "platform/system/thread_start.h"

extern char** environ;

struct TInputArea {
    int Fd = -1;
    uint8_t* Map = nullptr;
    size_t Bytes = 0;
    TInputArea() = default;
    TInputArea(const TInputArea&) = delete;
    TInputArea& operator=(const TInputArea&) = delete;
    ~TInputArea()
    {
        if (Map != nullptr)
            munmap(Map, Bytes);
        if (Fd >= 0)
            close(Fd);
    }
};

namespace {

// The program's environment: this process's, and the allocator told to ask
// for huge pages for the large blocks it takes from the system. A decode's
// planes are written all over at once, and a page fault for each of their
// small pages costs as much as the decode itself where faults are dear (a
// virtual machine); a block in huge pages takes a fault every two
// megabytes.
std::vector<std::string> ProgramEnvironment()
{
    static const char Tunables[] = "GLIBC_TUNABLES=";
    static const char HugePages[] = "glibc.malloc.hugetlb=1";
    std::vector<std::string> Words;
    bool Told = false;
    for (char** Word = environ; *Word != nullptr; ++Word) {
        std::string Entry = *Word;
        if (Entry.rfind(Tunables, 0) == 0) {
            if (Entry.find("glibc.malloc.hugetlb=") == std::string::npos)
                Entry += (Entry.size() > sizeof Tunables - 1 ? ":" : "") + std::string(HugePages);
            Told = true;
        }
        Words.push_back(std::move(Entry));
    }
    if (!Told)
        Words.push_back(std::string(Tunables) + HugePages);
    return Words;
}

// The error number every start fails with under a test's
// TDecoderStartFailure; 0: none.
std::atomic<int> InjectedStartError{0};

// The program started with Fd3 and Fd4 at the agreed descriptors (Fd4 -1:
// /dev/null there), nothing else of ours open, output to the terminal
// silenced and every signal at its default. Its argument words: the job's
// name, this process, then Rest. -1 when it could not be started, with
// Error the system's reason.
pid_t Spawn(const std::string& Program, const std::string& Job, const std::vector<std::string>& Rest, int Fd3,
            int Fd4, int& Error)
{
    Error = InjectedStartError.load();
    if (Error != 0)
        return -1;
    // Copies above the agreed numbers first: a file that already sits at 3
    // or 4 would otherwise be overwritten by the other one's move there.
    const int In = fcntl(Fd3, F_DUPFD_CLOEXEC, 10);
    const int Out = Fd4 >= 0 ? fcntl(Fd4, F_DUPFD_CLOEXEC, 10) : -1;
    if (In < 0 || (Fd4 >= 0 && Out < 0))
        Error = errno != 0 ? errno : EMFILE;
    pid_t Child = -1;
    if (In >= 0 && (Fd4 < 0 || Out >= 0)) {
        std::vector<std::string> Words{Program, Job, std::to_string(getpid())};
        Words.insert(Words.end(), Rest.begin(), Rest.end());
        std::vector<char*> Argv;
        for (std::string& W : Words)
            Argv.push_back(W.data());
        Argv.push_back(nullptr);

        posix_spawn_file_actions_t Actions;
        posix_spawnattr_t Attributes;
        posix_spawn_file_actions_init(&Actions);
        posix_spawnattr_init(&Attributes);
        posix_spawn_file_actions_adddup2(&Actions, In, DecodeInputFd);
        if (Out >= 0)
            posix_spawn_file_actions_adddup2(&Actions, Out, DecodeOutputFd);
        else
            posix_spawn_file_actions_addopen(&Actions, DecodeOutputFd, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&Actions, DecodeOutputFd + 1);
        sigset_t All, None;
        sigfillset(&All);
        sigemptyset(&None);
        posix_spawnattr_setsigdefault(&Attributes, &All);
        posix_spawnattr_setsigmask(&Attributes, &None);
        posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        std::vector<std::string> Environment = ProgramEnvironment();
        std::vector<char*> Envp;
        for (std::string& E : Environment)
            Envp.push_back(E.data());
        Envp.push_back(nullptr);
        // The program's own failure to start (exec, or no process or memory
        // for it) comes back here as the system's error number.
        Error = posix_spawn(&Child, Program.c_str(), &Actions, &Attributes, Argv.data(), Envp.data());
        if (Error != 0)
            Child = -1;
        posix_spawnattr_destroy(&Attributes);
        posix_spawn_file_actions_destroy(&Actions);
    }
    if (In >= 0)
        close(In);
    if (Out >= 0)
        close(Out);
    return Child;
}

// A resident: the program waiting for its job at its end of a socket pair
// (datagrams in order: a job arrives whole or not at all).
TDecodeChild StartResident(const std::string& Program)
{
    int Ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, Ends) != 0)
        return {};
    TDecodeChild Resident;
    Resident.Pid = Spawn(Program, DecodeResidentJob, {"0"}, Ends[1], -1, Resident.StartError);
    close(Ends[1]);
    if (Resident.Pid < 0) {
        close(Ends[0]);
        return {};
    }
    Resident.Socket = Ends[0];
    return Resident;
}

// The largest input a resident's area takes; a larger one comes in a file
// of its own (an idle resident keeps its area).
constexpr size_t MostAreaBytes = size_t(32) << 20;
constexpr size_t AreaStep = size_t(1) << 20;

// The job's input read into File through a buffer, and sealed. False when
// that failed; Unreadable tells the input's own failure from the file's.
bool ReadIntoFile(const TDecodeJob& Job, TSharedFile& File, bool& Unreadable)
{
    Unreadable = false;
    std::vector<uint8_t> Buffer(std::min(Job.InputSize, AreaStep));
    for (size_t Done = 0; Done < Job.InputSize;) {
        const size_t Part = std::min(Job.InputSize - Done, Buffer.size());
        if (!Job.Read(Done, Buffer.data(), Part)) {
            Unreadable = true;
            return false;
        }
        if (!File.Append(Buffer.data(), Part))
            return false;
        Done += Part;
    }
    return File.Seal();
}

// An area of Bytes bytes, or none.
std::shared_ptr<TInputArea> MakeArea(size_t Bytes)
{
    auto Area = std::make_shared<TInputArea>();
    Area->Fd = memfd_create("quirebind-decode-input", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (Area->Fd < 0 || ftruncate(Area->Fd, off_t(Bytes)) != 0)
        return nullptr;
    void* Map = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, Area->Fd, 0);
    if (Map == MAP_FAILED)
        return nullptr;
    Area->Map = static_cast<uint8_t*>(Map);
    Area->Bytes = Bytes;
    // This mapping stays writable; the program can neither write the file
    // nor resize it (a shrink would fault this process's next copy).
    if (fcntl(Area->Fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) != 0)
        return nullptr;
    return Area;
}

// The job's input read into the resident's area, made or grown first when
// it is too small; false when the input is too large for one or could not
// be read.
bool ReadIntoArea(const TDecodeJob& Job, TDecodeChild& Resident)
{
    if (Job.InputSize == 0 || Job.InputSize > MostAreaBytes)
        return false;
    if (Resident.Area == nullptr || Resident.Area->Bytes < Job.InputSize) {
        Resident.Area = MakeArea((Job.InputSize + AreaStep - 1) / AreaStep * AreaStep);
        if (Resident.Area == nullptr)
            return false;
    }
    return Job.Read(0, Resident.Area->Map, Job.InputSize);
}

// Sends the job's words and its two files; false when the resident is gone.
bool SendJob(const TDecodeChild& Resident, const std::vector<std::string>& Words, int Input, int Output)
{
    std::string Text;
    for (const std::string& W : Words)
        Text.append(W.c_str(), W.size() + 1);
    if (Text.size() > DecodeJobMessageBytes)
        return false;
    const int Files[2] = {Input, Output};
    TDecodeJobMessage Message(Text.data(), Text.size());
    cmsghdr* Header = CMSG_FIRSTHDR(&Message.Header);
    Header->cmsg_level = SOL_SOCKET;
    Header->cmsg_type = SCM_RIGHTS;
    Header->cmsg_len = CMSG_LEN(sizeof Files);
    std::memcpy(CMSG_DATA(Header), Files, sizeof Files);
    ssize_t Sent;
    do
        Sent = sendmsg(Resident.Socket, &Message.Header, MSG_NOSIGNAL);
    while (Sent < 0 && errno == EINTR);
    return Sent == ssize_t(Text.size());
}

enum class THandOver { Sent, Gone, Unreadable };

// The job to a resident: its input in the resident's area when it fits
// there, else in a file of its own; the input's size among the words. A
// file the system would not make or fill leaves its reason in StartError,
// as for a program started for its job: the want of room is the
// program's, not a missing decoder.
THandOver HandOver(TDecodeChild& Resident, const std::vector<std::string>& Words, const TDecodeJob& Job,
                   bool& Unreadable, int& StartError)
{
    int File = Job.Input != nullptr ? Job.Input->Fd() : -1;
    size_t InArea = 0;
    std::optional<TSharedFile> Own;
    if (File < 0) {
        if (ReadIntoArea(Job, Resident)) {
            File = Resident.Area->Fd;
            InArea = Job.InputSize;
        } else if (ReadIntoFile(Job, Own.emplace(), Unreadable)) {
            File = Own->Fd();
        } else {
            if (!Unreadable)
                StartError = Own->Error() != 0 ? Own->Error() : errno != 0 ? errno : ENOMEM;
            return THandOver::Unreadable;
        }
    }
    std::vector<std::string> Sent{Words[0], Words[1], std::to_string(InArea)};
    Sent.insert(Sent.end(), Words.begin() + 2, Words.end());
    return SendJob(Resident, Sent, File, Job.Output->Fd()) ? THandOver::Sent : THandOver::Gone;
}

using TClock = std::chrono::steady_clock;

// The longest the exit waits for the thread that starts residents.
constexpr std::chrono::seconds StopWait{5};

// A resident waiting for a job, and since when.
struct TIdle {
    TDecodeChild Child;
    TClock::time_point Since;
};

// The residents of the process and the thread that starts and ends them.
class TResidents {
public:
    // An idle resident when there is one (the one idle the shortest: its
    // pages are the likeliest still warm), else none: the caller starts
    // its own program (jobs on several workers at once must not queue
    // behind the one thread that starts residents), and another resident
    // is asked for while there are fewer than the processors.
    TDecodeChild Take(const std::string& Program)
    {
        std::unique_lock<std::mutex> Lock(FLock);
        if (FStopping || (FStarter.joinable() && FOwner != getpid()))
            return {};
        if (!FStarter.joinable()) {
            // Without the thread (the system starts none now) there are no
            // residents: the caller starts its own program, and a later job
            // asks again.
            try {
                FStarter = StartThread([this] { Run(); });
            } catch (...) {
                return {};
            }
            FProgram = Program;
            FOwner = getpid();
            FMost = std::max(UsableProcessorCount(), 1);
            if (!FExitHooked) {
                FExitHooked = true;
                std::atexit([] { Instance().Stop(); });
            }
        }
        if (FProgram != Program)
            return {};
        if (!FIdle.empty()) {
            TDecodeChild Resident = FIdle.back().Child;
            FIdle.pop_back();
            return Resident;
        }
        if (FCount + FWanted < FMost) {
            ++FWanted;
            FChanged.notify_all();
        }
        return {};
    }

    // Back among the idle ones, or ended.
    void Done(TDecodeChild& Resident, bool Again)
    {
        {
            std::lock_guard<std::mutex> Lock(FLock);
            if (Again && !FStopping && FOwner == getpid()) {
                // A starter asleep with a limit to wake at wakes before this
                // one's (it comes later): only one asleep without a limit
                // is told.
                FIdle.push_back({Resident, TClock::now()});
                Resident = TDecodeChild{};
                if (FStarterUnbounded)
                    FChanged.notify_all();
                return;
            }
            if (FCount > 0)
                --FCount;
        }
        End(Resident);
    }

    std::vector<pid_t> IdlePids()
    {
        std::lock_guard<std::mutex> Lock(FLock);
        std::vector<pid_t> Pids;
        for (const TIdle& I : FIdle)
            Pids.push_back(I.Child.Pid);
        return Pids;
    }

    bool StartsPending()
    {
        std::lock_guard<std::mutex> Lock(FLock);
        return FWanted > 0 || FStarting;
    }

    void SetIdleLimit(int64_t Milliseconds)
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FIdleLimit = std::chrono::milliseconds(std::max<int64_t>(Milliseconds, 0));
        FChanged.notify_all();
    }

    static TResidents& Instance()
    {
        // Never destroyed: Stop ends the thread at exit, and a process
        // forked from this one (a death test) has no thread to join.
        static TResidents* const The = new TResidents;
        return *The;
    }

    static void End(TDecodeChild& Child)
    {
        if (Child.Socket >= 0)
            close(Child.Socket);
        if (Child.Pid > 0)
            KillDecoder(Child.Pid);
        Child = TDecodeChild{};
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> Lock(FLock);
        for (;;) {
            if (FStopping) {
                FStarterEnded = true;
                FChanged.notify_all();
                return;
            }
            if (FWanted > 0) {
                --FWanted;
                ++FCount;
                FStarting = true;
                Lock.unlock();
                // Memory run out is no reason to end the program from this
                // thread: the resident is simply not had, as when its start
                // fails, and the jobs start programs of their own.
                TDecodeChild Resident;
                try {
                    Resident = StartResident(FProgram);
                } catch (...) {
                }
                Lock.lock();
                FStarting = false;
                bool Kept = false;
                if (Resident.Pid > 0) {
                    try {
                        FIdle.push_back({Resident, TClock::now()});
                        Kept = true;
                    } catch (...) {
                    }
                }
                if (!Kept) {
                    --FCount;
                    Lock.unlock();
                    End(Resident);
                    Lock.lock();
                }
                continue;
            }
            EndIdleTooLong(Lock);
            // That lets the lock go while it ends them: a start asked for
            // (or a stop) meanwhile is taken up now, not left for a wake-up
            // that was already given.
            if (FWanted > 0 || FStopping)
                continue;
            FStarterUnbounded = FIdle.empty();
            if (FStarterUnbounded)
                FChanged.wait(Lock);
            else
                FChanged.wait_until(Lock, FIdle.front().Since + FIdleLimit);
            FStarterUnbounded = false;
        }
    }

    // Ends the residents idle past the limit (the oldest come first: the
    // idle ones are kept in the order they became so).
    void EndIdleTooLong(std::unique_lock<std::mutex>& Lock)
    {
        const TClock::time_point Now = TClock::now();
        std::vector<TDecodeChild> Ended;
        try {
            Ended.reserve(FIdle.size());
        } catch (...) {
            return;  // memory run out: they are ended at a later round
        }
        while (!FIdle.empty() && Now - FIdle.front().Since >= FIdleLimit) {
            Ended.push_back(FIdle.front().Child);
            FIdle.erase(FIdle.begin());
            --FCount;
        }
        if (Ended.empty())
            return;
        Lock.unlock();
        for (TDecodeChild& Child : Ended)
            End(Child);
        Lock.lock();
    }

    void Stop()
    {
        if (getpid() != FOwner)
            return;
        std::vector<TIdle> Idle;
        {
            std::lock_guard<std::mutex> Lock(FLock);
            FStopping = true;
            Idle.swap(FIdle);
        }
        FChanged.notify_all();
        // The exit waits a bounded time for the thread: one held up (a
        // start the system is slow to finish) is left to end with the
        // process.
        if (FStarter.joinable()) {
            std::unique_lock<std::mutex> Lock(FLock);
            const bool Ended = FChanged.wait_for(Lock, StopWait, [this] { return FStarterEnded; });
            Lock.unlock();
            if (Ended)
                FStarter.join();
            else
                FStarter.detach();
        }
        // One the thread was starting when told to stop is idle by now.
        {
            std::lock_guard<std::mutex> Lock(FLock);
            Idle.insert(Idle.end(), FIdle.begin(), FIdle.end());
            FIdle.clear();
        }
        for (TIdle& I : Idle)
            End(I.Child);
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::thread FStarter;
    std::string FProgram;
    pid_t FOwner = -1;
    // Idle in the order they became so (the last is the warmest).
    std::vector<TIdle> FIdle;
    // Residents started and not yet ended (idle, at work or starting), the
    // ones asked for and not yet started, and the most there may be.
    int FCount = 0, FWanted = 0, FMost = 1;
    std::chrono::milliseconds FIdleLimit{15000};
    bool FStarting = false, FStopping = false, FStarterEnded = false, FExitHooked = false;
    // The starter sleeps until told, with no idle one's limit to wake at.
    bool FStarterUnbounded = false;
};

}  // namespace

TDecodeChild LaunchDecodeJob(const std::string& Program, const std::vector<std::string>& Words,
                             const TDecodeJob& Job)
{
    if (Words.size() < 2 || (Job.Input == nullptr && Job.Read == nullptr) || Job.Output == nullptr)
        return {};
    while (InjectedStartError.load() == 0) {
        TDecodeChild Resident = TResidents::Instance().Take(Program);
        if (Resident.Pid <= 0)
            break;
        bool Unreadable = false;
        int StartError = 0;
        const THandOver Handed = HandOver(Resident, Words, Job, Unreadable, StartError);
        if (Handed == THandOver::Sent)
            return Resident;
        // The input could not be read: the resident, given nothing, serves
        // another job.
        if (Handed == THandOver::Unreadable) {
            TResidents::Instance().Done(Resident, true);
            TDecodeChild None;
            None.Unreadable = Unreadable;
            None.StartError = StartError;
            return None;
        }
        // Gone while idle (killed from outside): the next one, or a new
        // program.
        TResidents::Instance().Done(Resident, false);
    }
    // Started for its job: the job's words on its command line.
    std::optional<TSharedFile> Own;
    int File = Job.Input != nullptr ? Job.Input->Fd() : -1;
    if (File < 0) {
        TDecodeChild None;
        if (!ReadIntoFile(Job, Own.emplace(), None.Unreadable)) {
            // A file the system would not make or fill: it had no room.
            if (!None.Unreadable)
                None.StartError = Own->Error() != 0 ? Own->Error() : errno != 0 ? errno : ENOMEM;
            return None;
        }
        File = Own->Fd();
    }
    std::vector<std::string> Rest(Words.begin() + 1, Words.end());
    TDecodeChild Child;
    Child.Pid = Spawn(Program, Words[0], Rest, File, Job.Output->Fd(), Child.StartError);
    return Child;
}

void ResidentDone(TDecodeChild& Child, bool Again)
{
    if (Child.Socket >= 0)
        TResidents::Instance().Done(Child, Again);
}

std::vector<pid_t> IdleDecoderPids()
{
    return TResidents::Instance().IdlePids();
}

bool DecoderStartsPending()
{
    return TResidents::Instance().StartsPending();
}

void SetDecoderIdleLimitMs(int64_t Milliseconds)
{
    TResidents::Instance().SetIdleLimit(Milliseconds);
}

TDecoderStartFailure::TDecoderStartFailure(int Errno)
{
    InjectedStartError.store(Errno);
}

TDecoderStartFailure::~TDecoderStartFailure()
{
    InjectedStartError.store(0);
}
