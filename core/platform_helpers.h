#pragma once

// Thin platform queries of the imaging library: system version, remote
// session, file tests.

#include <cstdint>
#include <string>

// The Windows version code the library keys on: 0 Windows 95, 1 98, 2 Me,
// 3 NT 4, 4 2000, 5 XP, 6 version 5.2, 7 version 6.0, 8 version 6.1,
// 9 any other system. This system is not Windows, so it is 9.
uint8_t WindowsVersionCode();

// True inside a remote desktop session; this platform has no such notion.
bool IsRemoteSession();

// Size in bytes of an existing file (64-bit), -1 when it cannot be reached
// or is a directory.
int64_t FileSizeByName(const std::string& Name);

// True for an existing file that is not a directory.
bool IEFileExists(const std::string& Name);
// The same for a wide name; names are UTF-8 throughout, so it is one test.
bool IEFileExistsW(const std::string& Name);
