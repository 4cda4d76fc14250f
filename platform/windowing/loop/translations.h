#pragma once

#include <string>

// Loads Qt's own translation for Locale ("zh_CN"), so the standard buttons
// of message boxes and dialogs read as on a desktop in that language.
// False when the translation is not installed.
bool LoadPlatformTranslation(const std::string& Locale);
