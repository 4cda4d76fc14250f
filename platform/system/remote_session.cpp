#include "platform/system/remote_session.h"

#include <cstdlib>

namespace {

// "host:display.screen": a display with a host part names another machine,
// unless it is this one by name. (ssh's X forwarding gives "localhost:10.0",
// but ssh also leaves its own variables, which are looked at first.)
bool DisplayIsOnAnotherHost(const std::string& Display)
{
    const size_t Colon = Display.rfind(':');
    if (Colon == std::string::npos || Colon == 0)
        return false;
    const std::string Host = Display.substr(0, Colon);
    return Host != "unix" && Host != "localhost" && Host != "127.0.0.1";
}

}  // namespace

bool RemoteSessionFromEnvironment(const std::function<std::string(const char* Name)>& Lookup)
{
    for (const char* Name : {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"})
        if (!Lookup(Name).empty())
            return true;
    // A Wayland session always shows on this machine; its X display (for
    // older programs) says nothing then.
    if (!Lookup("WAYLAND_DISPLAY").empty())
        return false;
    return DisplayIsOnAnotherHost(Lookup("DISPLAY"));
}

bool RunningInRemoteSession()
{
    return RemoteSessionFromEnvironment([](const char* Name) {
        const char* Value = std::getenv(Name);
        return std::string(Value ? Value : "");
    });
}
