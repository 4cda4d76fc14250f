#pragma once

// What a read costs the process that makes it: its memory (the peak since
// a reset, the resident and shared parts), the memory of the processes it
// started (the decoding program) sampled while the read runs, and the large
// memory files it still holds after.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace claim_probe {

// A field of /proc/PID/status in kB ("VmHWM", "VmRSS", "RssShmem"); 0 when
// it is not there.
inline int64_t StatusKb(const std::string& Pid, const std::string& Field)
{
    std::ifstream In("/proc/" + Pid + "/status");
    std::string Line;
    while (std::getline(In, Line))
        if (Line.compare(0, Field.size() + 1, Field + ":") == 0)
            return std::stoll(Line.substr(Field.size() + 1));
    return 0;
}

// The processor time of a process so far, user and system, in seconds:
// fields 14 and 15 of /proc/PID/stat, after the command's closing bracket.
inline double CpuSeconds(const std::string& Pid)
{
    // One line, read through the stream (not its buffer): a child that
    // ends between the open and the read fails the read (ESRCH), which
    // the buffer would raise on the sampling thread.
    std::ifstream In("/proc/" + Pid + "/stat");
    std::string Text;
    std::getline(In, Text);
    const size_t Close = Text.rfind(')');
    if (Close == std::string::npos)
        return 0;
    std::istringstream Fields(Text.substr(Close + 2));
    std::string Skip;
    for (int Field = 3; Field < 14; ++Field)
        Fields >> Skip;
    long long User = 0, System = 0;
    Fields >> User >> System;
    return double(User + System) / double(sysconf(_SC_CLK_TCK));
}

// Starts VmHWM again from the resident size of now.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The processes this one started (any of its threads may have).
inline std::vector<std::string> Children()
{
    std::vector<std::string> Pids;
    DIR* Tasks = opendir("/proc/self/task");
    if (!Tasks)
        return Pids;
    while (dirent* Task = readdir(Tasks)) {
        if (Task->d_name[0] == '.')
            continue;
        std::ifstream In(std::string("/proc/self/task/") + Task->d_name + "/children");
        std::string Pid;
        while (In >> Pid)
            Pids.push_back(Pid);
    }
    closedir(Tasks);
    return Pids;
}

inline std::string ExeOf(const std::string& Pid)
{
    char Path[4096];
    const ssize_t Length = readlink(("/proc/" + Pid + "/exe").c_str(), Path, sizeof Path - 1);
    return Length > 0 ? std::string(Path, size_t(Length)) : std::string();
}

inline bool StillOurImage(const std::string& Pid)
{
    static const std::string Self = ExeOf("self");
    return ExeOf(Pid) == Self;
}

// Samples the resident size and the processor time of every child while it
// lives; GrowthKb() is the sum over children of their highest resident
// sample less what each held at the start (nothing for a child started
// since), CpuSeconds() the same for their processor time.
class TChildSampler {
public:
    TChildSampler()
    {
        for (const std::string& Pid : Children()) {
            FStart[Pid] = StatusKb(Pid, "VmRSS");
            FShmemStart[Pid] = StatusKb(Pid, "RssShmem");
            FCpuStart[Pid] = claim_probe::CpuSeconds(Pid);
        }
        FThread = std::thread([this] {
            while (!FStop) {
                Sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            Sample();
        });
    }
    ~TChildSampler() { Stop(); }
    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }
    int64_t GrowthKb() const
    {
        int64_t Sum = 0;
        for (const auto& [Pid, Peak] : FPeak) {
            const auto It = FStart.find(Pid);
            const int64_t Start = It == FStart.end() ? 0 : It->second;
            Sum += Peak > Start ? Peak - Start : 0;
        }
        return Sum;
    }
    // The same for the shared memory they had mapped (a result file in
    // memory, say).
    int64_t ShmemGrowthKb() const
    {
        int64_t Sum = 0;
        for (const auto& [Pid, Peak] : FShmemPeak) {
            const auto It = FShmemStart.find(Pid);
            const int64_t Start = It == FShmemStart.end() ? 0 : It->second;
            Sum += Peak > Start ? Peak - Start : 0;
        }
        return Sum;
    }
    double CpuSeconds() const
    {
        double Sum = 0;
        for (const auto& [Pid, Last] : FCpu) {
            const auto It = FCpuStart.find(Pid);
            const double Start = It == FCpuStart.end() ? 0 : It->second;
            Sum += Last > Start ? Last - Start : 0;
        }
        return Sum;
    }

private:
    void Sample()
    {
        for (const std::string& Pid : Children()) {
            // A child between posix_spawn's clone and its exec still runs
            // this program's image in this process's memory: its resident
            // size is ours, not a cost of the decode.
            if (StillOurImage(Pid))
                continue;
            const int64_t Kb = StatusKb(Pid, "VmRSS");
            int64_t& Peak = FPeak[Pid];
            Peak = Kb > Peak ? Kb : Peak;
            const int64_t Shmem = StatusKb(Pid, "RssShmem");
            int64_t& ShmemPeak = FShmemPeak[Pid];
            ShmemPeak = Shmem > ShmemPeak ? Shmem : ShmemPeak;
            double& Cpu = FCpu[Pid];
            const double Now = claim_probe::CpuSeconds(Pid);
            Cpu = Now > Cpu ? Now : Cpu;
        }
    }
    std::map<std::string, int64_t> FStart, FPeak, FShmemStart, FShmemPeak;
    std::map<std::string, double> FCpuStart, FCpu;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Bytes of the memory files this process holds open.
inline int64_t MemoryFileBytes()
{
    int64_t Bytes = 0;
    DIR* Fds = opendir("/proc/self/fd");
    if (!Fds)
        return 0;
    while (dirent* Fd = readdir(Fds)) {
        if (Fd->d_name[0] == '.')
            continue;
        const std::string Path = std::string("/proc/self/fd/") + Fd->d_name;
        char Target[512] = {};
        const ssize_t N = readlink(Path.c_str(), Target, sizeof Target - 1);
        struct stat Info {};
        if (N > 0 && std::string(Target, size_t(N)).rfind("/memfd:", 0) == 0 && stat(Path.c_str(), &Info) == 0)
            Bytes += Info.st_size;
    }
    closedir(Fds);
    return Bytes;
}

}  // namespace claim_probe
