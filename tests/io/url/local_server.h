#pragma once

// A server of url_servers.py on 127.0.0.1, started by the test on a free
// port and killed when the object goes.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests_source_dir.h"

extern char** environ;

namespace urltest {

// Debian's interpreter: the FTP server's module is installed for it.
inline const char* Python()
{
    return "/usr/bin/python3";
}

inline std::string ServersScript()
{
    return std::string(kTestsSourceDir) + "/io/url/url_servers.py";
}

class TLocalServer {
public:
    // Starts url_servers.py with Arguments; Port() is 0 when it did not
    // come up within 20 seconds.
    explicit TLocalServer(const std::vector<std::string>& Arguments)
    {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            return;
        std::vector<std::string> Words{Python(), ServersScript()};
        Words.insert(Words.end(), Arguments.begin(), Arguments.end());
        std::vector<char*> Argv;
        for (std::string& Word : Words)
            Argv.push_back(Word.data());
        Argv.push_back(nullptr);
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
        if (posix_spawn(&FPid, Argv[0], &Actions, nullptr, Argv.data(), environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&Actions);
        close(Pipe[1]);
        FOutput = Pipe[0];
        if (FPid > 0)
            ReadPort();
    }
    ~TLocalServer()
    {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        if (FOutput >= 0)
            close(FOutput);
    }
    TLocalServer(const TLocalServer&) = delete;
    TLocalServer& operator=(const TLocalServer&) = delete;

    int32_t Port() const { return FPort; }
    std::string Base(const std::string& Scheme = "http") const
    {
        return Scheme + "://127.0.0.1:" + std::to_string(FPort);
    }

private:
    void ReadPort()
    {
        std::string Line;
        pollfd Wait{FOutput, POLLIN, 0};
        while (Line.find('\n') == std::string::npos && poll(&Wait, 1, 20000) > 0) {
            char Buffer[64];
            const ssize_t N = read(FOutput, Buffer, sizeof Buffer);
            if (N <= 0)
                break;
            Line.append(Buffer, size_t(N));
        }
        if (Line.rfind("PORT ", 0) == 0)
            FPort = std::stoi(Line.substr(5));
    }

    pid_t FPid = -1;
    int FOutput = -1;
    int32_t FPort = 0;
};

}  // namespace urltest
