#pragma once

// The locale of the process as a Windows locale identifier: the language
// identifier in the low 16 bits, made of the primary language (low 10 bits)
// and the sub-language (the 6 bits above).

#include <cstdint>
#include <string>

// The identifier for a POSIX locale name such as "de_DE.UTF-8" or "zh_TW":
// 0 for "C", "POSIX" or an empty name; LANG_NEUTRAL with the default
// sub-language (0x0400) for a language without a Windows code here.
uint32_t LocaleIdOfName(const std::string& Name);

// The locale of the process, from the environment (LC_ALL, LC_MESSAGES,
// LANG, the first that is set), read on the first call and not again.
uint32_t GetThreadLocale();
