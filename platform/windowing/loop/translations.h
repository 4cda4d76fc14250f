#pragma once

#include <string>

// Loads Qt's own translation for Locale ("zh_CN"), so the standard buttons
// of message boxes and dialogs and the file dialog's columns read as on a
// desktop in that language, and makes Locale the default of Qt's texts
// (file type names, sizes and dates in the dialogs Qt draws). False when
// the translation is not installed; nothing changes then.
bool LoadPlatformTranslation(const std::string& Locale);

// Takes back what LoadPlatformTranslation installed (tests load a
// translation and leave the process as it was).
void UnloadPlatformTranslation();

// Qt's text Source of Context as the installed translations give it
// (UTF-8); Source itself when none translates it.
std::string PlatformTranslate(const char* Context, const char* Source);
