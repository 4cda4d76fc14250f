#pragma once

// Whether the program runs in a remote session: the user sits at another
// machine, so drawing goes over the network and should stay plain.

#include <functional>
#include <string>

// The answer for an environment read through Lookup (a variable's value,
// "" when unset): remote when the session came in over SSH, when an RDP
// server (xrdp) started it, or when the X display named is on another host
// ("host:0"; ":0", "unix:0" and "localhost:0" are this machine).
bool RemoteSessionFromEnvironment(const std::function<std::string(const char* Name)>& Lookup);

// The answer for this process's environment.
bool RunningInRemoteSession();
