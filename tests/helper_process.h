#pragma once

// A test's helper run in a process of its own: this test program started
// afresh (posix_spawn of /proc/self/exe, no fork of the threaded program)
// running one disabled test, the helper, with extra environment entries
// that tell it what to do (and QUIRE_TEST_HELPER, which tells it that it is
// one).

#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace helper_process {

// For a helper: this process made a user without root whose processes are
// capped at one, so that no thread can start (root is not held to the
// cap). False when a thread could still start.
inline bool NoThreadCanStart()
{
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0))
        return false;
    const rlimit One{1, 1};
    if (setrlimit(RLIMIT_NPROC, &One) != 0)
        return false;
    try {
        std::thread([] {}).join();
        return false;
    } catch (const std::system_error&) {
    }
    return true;
}

// The helper test Name ("Suite.DISABLED_Helper") started; its pid, or -1.
// An entry of Environment replaces this process's entry of the same name.
inline pid_t Start(const std::string& Name, const std::vector<std::string>& Environment)
{
    std::string Self(4096, '\0');
    const ssize_t Length = readlink("/proc/self/exe", Self.data(), Self.size() - 1);
    if (Length <= 0)
        return -1;
    Self.resize(size_t(Length));
    std::string Filter = "--gtest_filter=" + Name;
    std::string Disabled = "--gtest_also_run_disabled_tests";
    char* Argv[] = {Self.data(), Filter.data(), Disabled.data(), nullptr};
    // Not one shard of a sharded run: the helper must run.
    auto Replaced = [&](const char* Entry) {
        for (const std::string& Own : Environment) {
            const size_t Name = Own.find('=') + 1;
            if (Name > 0 && std::strncmp(Entry, Own.c_str(), Name) == 0)
                return true;
        }
        return false;
    };
    std::vector<std::string> Entries;
    for (char** E = environ; *E != nullptr; ++E)
        if (std::strncmp(*E, "GTEST_", 6) != 0 && !Replaced(*E))
            Entries.push_back(*E);
    Entries.insert(Entries.end(), Environment.begin(), Environment.end());
    // The helper keeps its configuration in this program's folder.
    Entries.push_back("QUIRE_TEST_HELPER=1");
    std::vector<char*> Envp;
    for (std::string& E : Entries)
        Envp.push_back(E.data());
    Envp.push_back(nullptr);
    pid_t Pid = -1;
    return posix_spawn(&Pid, Self.c_str(), nullptr, nullptr, Argv, Envp.data()) == 0 ? Pid : -1;
}

// Start, then the helper's exit status (-1 when it did not exit).
inline int Run(const std::string& Name, const std::vector<std::string>& Environment)
{
    const pid_t Pid = Start(Name, Environment);
    int Status = 0;
    if (Pid < 0 || waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status))
        return -1;
    return WEXITSTATUS(Status);
}

// Waits for the helper Pid at most Ms milliseconds (a hang detector, not a
// measure of speed); false, with the helper killed, when it did not end.
inline bool EndsWithin(pid_t Pid, int Ms, int& Status)
{
    for (int Waited = 0; Waited < Ms; Waited += 50) {
        const pid_t Ended = waitpid(Pid, &Status, WNOHANG);
        if (Ended == Pid)
            return true;
        if (Ended < 0)
            return false;
        usleep(50000);
    }
    kill(Pid, SIGKILL);
    waitpid(Pid, &Status, 0);
    return false;
}

}  // namespace helper_process
