#pragma once

// The processes of the machine as /proc lists them, for tests that check
// what a job leaves behind: who they are, their state and parent, and
// their command line.

#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace process_list {

// The pids listed now.
inline std::vector<pid_t> All()
{
    std::vector<pid_t> Pids;
    DIR* Proc = opendir("/proc");
    if (Proc == nullptr)
        return Pids;
    while (dirent* Entry = readdir(Proc))
        if (const pid_t Pid = pid_t(std::atoi(Entry->d_name)); Pid > 0)
            Pids.push_back(Pid);
    closedir(Proc);
    return Pids;
}

// Pid's state letter ('Z' for a zombie) and parent; false once it is gone.
inline bool Stat(pid_t Pid, char& State, pid_t& Parent)
{
    std::ifstream File("/proc/" + std::to_string(Pid) + "/stat");
    std::string Line;
    std::getline(File, Line);
    // The name in parentheses may hold spaces: the fields after it count.
    const size_t Close = Line.rfind(')');
    if (Close == std::string::npos)
        return false;
    std::istringstream Fields(Line.substr(Close + 1));
    return static_cast<bool>(Fields >> State >> Parent);
}

// Whether Pid is there and not a zombie.
inline bool Running(pid_t Pid)
{
    char State = 0;
    pid_t Parent = 0;
    return Stat(Pid, State, Parent) && State != 'Z';
}

// Pid's command line, its words each ended by a zero byte ("" once gone).
inline std::string CommandLine(pid_t Pid)
{
    std::ifstream File("/proc/" + std::to_string(Pid) + "/cmdline", std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

}  // namespace process_list
