#include "codecs/common/decode_launch.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "codecs/common/isolated_decode.h"

extern char** environ;

namespace {

// The program started with Fd3 and Fd4 at the agreed descriptors (Fd4 -1:
// /dev/null there), nothing else of ours open, output to the terminal
// silenced and every signal at its default. Its argument words: the job's
// name, this process, then Rest.
pid_t Spawn(const std::string& Program, const std::string& Job, const std::vector<std::string>& Rest, int Fd3,
            int Fd4)
{
    // Copies above the agreed numbers first: a file that already sits at 3
    // or 4 would otherwise be overwritten by the other one's move there.
    const int In = fcntl(Fd3, F_DUPFD_CLOEXEC, 10);
    const int Out = Fd4 >= 0 ? fcntl(Fd4, F_DUPFD_CLOEXEC, 10) : -1;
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
        if (posix_spawn(&Child, Program.c_str(), &Actions, &Attributes, Argv.data(), environ) != 0)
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

void Discard(TDecodeChild& Child)
{
    if (Child.Socket >= 0)
        close(Child.Socket);
    if (Child.Pid > 0) {
        kill(Child.Pid, SIGKILL);
        while (waitpid(Child.Pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    Child = TDecodeChild{};
}

// A spare: the program waiting for its job at its end of a socket pair
// (datagrams in order: the job arrives whole or not at all).
TDecodeChild StartSpare(const std::string& Program)
{
    int Ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, Ends) != 0)
        return {};
    TDecodeChild Spare;
    Spare.Pid = Spawn(Program, DecodeSpareJob, {"0"}, Ends[1], -1);
    close(Ends[1]);
    if (Spare.Pid < 0) {
        close(Ends[0]);
        return {};
    }
    Spare.Socket = Ends[0];
    return Spare;
}

// Sends the job's words and its two files; false when the spare is gone.
bool HandOver(const TDecodeChild& Spare, const std::vector<std::string>& Words, int Input, int Output)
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
        Sent = sendmsg(Spare.Socket, &Message.Header, MSG_NOSIGNAL);
    while (Sent < 0 && errno == EINTR);
    return Sent == ssize_t(Text.size());
}

// The one spare of the process and the thread that starts it.
class TSpares {
public:
    // The spare when one is ready, else none (the caller starts its own
    // program: jobs on several workers at once must not queue behind the
    // one thread that starts spares). Another is asked for either way.
    TDecodeChild Take(const std::string& Program)
    {
        std::unique_lock<std::mutex> Lock(FLock);
        if (FStopping)
            return {};
        if (!FStarter.joinable()) {
            FProgram = Program;
            FOwner = getpid();
            FStarter = std::thread([this] { Run(); });
            std::atexit([] { Instance().Stop(); });
        }
        TDecodeChild Spare = FProgram == Program ? FReady : TDecodeChild{};
        if (Spare.Pid > 0)
            FReady = TDecodeChild{};
        FWanted = true;
        FChanged.notify_all();
        return Spare;
    }

    pid_t ReadyPid()
    {
        std::lock_guard<std::mutex> Lock(FLock);
        return FReady.Pid;
    }

    static TSpares& Instance()
    {
        // Never destroyed: Stop ends the thread at exit, and a process
        // forked from this one (a death test) has no thread to join.
        static TSpares* const The = new TSpares;
        return *The;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> Lock(FLock);
        for (;;) {
            FChanged.wait(Lock, [this] { return FStopping || (FWanted && FReady.Pid < 0); });
            if (FStopping)
                return;
            FWanted = false;
            Lock.unlock();
            TDecodeChild Spare = StartSpare(FProgram);
            Lock.lock();
            FReady = Spare;
        }
    }

    void Stop()
    {
        if (getpid() != FOwner)
            return;
        {
            std::lock_guard<std::mutex> Lock(FLock);
            FStopping = true;
        }
        FChanged.notify_all();
        if (FStarter.joinable())
            FStarter.join();
        Discard(FReady);
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::thread FStarter;
    std::string FProgram;
    pid_t FOwner = -1;
    TDecodeChild FReady;
    bool FWanted = false, FStopping = false;
};

}  // namespace

TDecodeChild LaunchDecodeJob(const std::string& Program, const std::vector<std::string>& Words, int Input,
                             int Output)
{
    if (Words.size() < 2)
        return {};
    TDecodeChild Spare = TSpares::Instance().Take(Program);
    if (Spare.Pid > 0) {
        const bool Sent = HandOver(Spare, Words, Input, Output);
        close(Spare.Socket);
        Spare.Socket = -1;
        if (Sent)
            return Spare;
        // Gone before its job (killed from outside): a new program instead.
        Discard(Spare);
    }
    // Started for its job: the job's words on its command line.
    std::vector<std::string> Rest(Words.begin() + 1, Words.end());
    TDecodeChild Child;
    Child.Pid = Spawn(Program, Words[0], Rest, Input, Output);
    return Child;
}

pid_t SpareDecoderPid()
{
    return TSpares::Instance().ReadyPid();
}
