#pragma once

// Asking Shapely (python3-shapely) the same geometric questions the code
// answers: a test writes its cases one per line, a small Python script
// answers one line per case.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peer_tools.h"

namespace peer {

// Debian's interpreter, the one python3-shapely installs for (a python3
// earlier on PATH may be another).
inline const char* kShapelyPython = "/usr/bin/python3";

// Runs Script with Cases on its standard input and returns its output lines
// (empty when it failed).
inline std::vector<std::string> AskShapely(const std::string& Script, const std::string& Cases)
{
    char Dir[] = "/tmp/quire-shapely-XXXXXX";
    if (!mkdtemp(Dir))
        return {};
    const std::string Base = Dir;
    std::ofstream(Base + "/ask.py") << Script;
    std::ofstream(Base + "/cases.txt") << Cases;
    int Status = -1;
    const std::string Out = RunCapture(std::string(kShapelyPython) + " " + Base + "/ask.py < " + Base + "/cases.txt", &Status);
    std::remove((Base + "/ask.py").c_str());
    std::remove((Base + "/cases.txt").c_str());
    rmdir(Dir);
    if (Status != 0)
        return {};
    std::vector<std::string> Lines;
    std::istringstream In(Out);
    for (std::string Line; std::getline(In, Line);)
        Lines.push_back(Line);
    return Lines;
}

}  // namespace peer
