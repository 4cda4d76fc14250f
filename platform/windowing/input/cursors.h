#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Mouse cursors: a TCursor is an index into the screen's cursor table
// (Screen->Cursors); the negative indexes are the standard shapes, programs
// add their own under positive indexes.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// System cursor identifiers for LoadCursor (Windows IDC_ values).
constexpr int32_t IDC_ARROW = 32512;
constexpr int32_t IDC_IBEAM = 32513;
constexpr int32_t IDC_WAIT = 32514;
constexpr int32_t IDC_CROSS = 32515;
constexpr int32_t IDC_UPARROW = 32516;
constexpr int32_t IDC_SIZENWSE = 32642;
constexpr int32_t IDC_SIZENESW = 32643;
constexpr int32_t IDC_SIZEWE = 32644;
constexpr int32_t IDC_SIZENS = 32645;
constexpr int32_t IDC_SIZEALL = 32646;
constexpr int32_t IDC_NO = 32648;
constexpr int32_t IDC_HAND = 32649;
constexpr int32_t IDC_APPSTARTING = 32650;
constexpr int32_t IDC_HELP = 32651;

// A cursor shape (opaque; shared).
struct TCursorShape;
using HCURSOR = std::shared_ptr<const TCursorShape>;

// The system cursor of an IDC_ identifier (nullptr for an unknown one).
HCURSOR LoadCursor(int32_t idc);

// A cursor drawn from a small picture of the program's own: Rows all of one
// length (at most 64 x 64), '#' a black pixel, 'o' a white one, anything
// else transparent; (HotX, HotY) the hot spot. Without a graphical session,
// or for a picture that cannot be one, the standard shape FallbackIdc.
HCURSOR CreatePictureCursor(const std::vector<std::string>& Rows, int32_t HotX, int32_t HotY, int32_t FallbackIdc);
