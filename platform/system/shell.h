#pragma once

#include <functional>
#include <string>

// Opens a document or address with the desktop's default handler (the
// shell's "open" verb); false when nothing could open it.
bool ShellOpen(const std::string& Target);

// Replaces the desktop handler (tests install one so that nothing is
// launched); an empty function restores the desktop's.
void SetShellOpenHandler(std::function<bool(const std::string&)> Handler);
