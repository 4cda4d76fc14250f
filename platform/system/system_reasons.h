#pragma once

// A system error as a user reads it. The program gives its own words for
// the error numbers a user meets (a full disk, a read-only folder, a
// missing folder) in its interface's language; a number its words leave
// out, and every number before they are given, reads as the C library's
// text (SysErrorMessage).

#include <string>

// The words for an error number; empty when they have none for it.
using TSystemReasonWords = std::string (*)(int Errno);

// Gives the words (nullptr: the C library's text alone). Set once at
// start-up, before any worker asks.
void SetSystemReasonWords(TSystemReasonWords Words);

// Errno in the program's words, else the C library's text.
std::string SystemReason(int Errno);

// The words for a failure's own message (a reason the library gives in
// English); empty when they have none for it.
using TMessageReasonWords = std::string (*)(const std::string& Message);

// Gives them (nullptr: every message reads as it is). Set once at
// start-up, before any worker asks.
void SetMessageReasonWords(TMessageReasonWords Words);

// Message in the program's words, else as it is.
std::string MessageReason(const std::string& Message);

// The error number whose C library text is Text, as the stream classes
// put it into their messages; 0 when no number has that text.
int ErrnoOfSystemText(const std::string& Text);
