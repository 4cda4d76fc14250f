/*
 * Works out folder paths as text, each ending in "/" so that callers can append a file name
 * directly; nothing is created on disk here.
 */
#include "app/settings/app_folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::string GetAppDir(const std::string& ExePath)
{
    const size_t Slash = ExePath.rfind('/');
    if (Slash == std::string::npos)
        return {};
    return ExePath.substr(0, Slash + 1);
}

namespace {

std::string HomeDir()
{
    // An empty HOME counts as unset, and the user database is asked next.
    if (const char* Home = std::getenv("HOME"); Home && *Home)
        return Home;
    if (const passwd* Entry = getpwuid(getuid()); Entry && Entry->pw_dir)
        return Entry->pw_dir;
    return "/";
}

std::string WithSlash(std::string Path)
{
    if (Path.empty() || Path.back() != '/')
        Path += '/';
    return Path;
}

}  // namespace

std::string ConfigDir()
{
    // The XDG base-directory rules ignore relative values.
    const char* Xdg = std::getenv("XDG_CONFIG_HOME");
    // Testing the first character also turns away an empty value.
    const std::string Base = Xdg && Xdg[0] == '/' ? std::string(Xdg) : WithSlash(HomeDir()) + ".config";
    return WithSlash(Base) + "quirebind/";
}
