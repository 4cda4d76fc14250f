#pragma once

// What the desktop offers for one file beyond "open": the chooser of a
// program to open it with (the desktop portal's OpenURI with "ask") and the
// file manager's properties sheet (org.freedesktop.FileManager1). Both are
// reached over the session's D-Bus; where no service answers they are
// absent and the caller disables what would use them.

#include <functional>
#include <string>

bool OpenWithChooserAvailable();
// Asks the portal to let the user choose a program for Path; false when
// the request could not be made.
bool ShowOpenWithChooser(const std::string& Path);

bool FilePropertiesAvailable();
// Asks the file manager to show its properties of Path; false when the
// request could not be made.
bool ShowFileProperties(const std::string& Path);

// Replaces the D-Bus services (tests install one so that nothing is
// launched); an empty handler restores the desktop's.
struct TDesktopServiceHandlers {
    std::function<bool()> OpenWithAvailable;
    std::function<bool(const std::string&)> OpenWith;
    std::function<bool()> PropertiesAvailable;
    std::function<bool(const std::string&)> Properties;
};
void SetDesktopServiceHandlers(TDesktopServiceHandlers Handlers);
