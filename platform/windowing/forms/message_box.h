#pragma once

// The platform's message box: a modal question or notice with standard
// buttons in the desktop's language and one of four icons.

#include <cstdint>
#include <functional>
#include <string>

// Buttons.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
// Icons.
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;

// Answers.
constexpr int32_t IDOK_ANSWER = 1;
constexpr int32_t IDCANCEL_ANSWER = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// Shows Text under Caption; returns the button pressed (closing the box
// answers Cancel where there is one, else the only other answer).
int32_t ShowMessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags);

// The test seam: while set, no box is shown and the seam answers.
using TMessageBoxSeam = std::function<int32_t(const std::string& Text, const std::string& Caption, uint32_t Flags)>;
void SetMessageBoxSeam(TMessageBoxSeam Seam);
