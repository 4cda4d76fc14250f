#pragma once

// The system-wide CMYK colour profile: a CMYK printer profile installed on
// this system (found at run time), with its transforms to and from sRGB.
// When none is installed, callers use their plain formulas.

#include <cstdint>
#include <string>
#include <vector>

// Folders searched for a CMYK profile, in order.
std::vector<std::string> DefaultCmykProfileFolders();

// The first CMYK output profile in Folders: well-known file names first,
// then any "*.icc"/"*.icm" file (sorted by path, sub-folders included)
// whose header says CMYK printer profile. Empty when there is none.
std::string FindCmykProfileFile(const std::vector<std::string>& Folders);

// Loads the profile and builds both transforms on the first call; later
// calls give the first call's result. Safe when threads call it at once.
bool LoadBuiltinCmykProfile();
// Frees the profile objects (library shut-down, while no conversion runs);
// a later LoadBuiltinCmykProfile tries again.
void FreeBuiltinCmykProfile();
// The file of the profile (loading it first when needed); empty when none.
std::string BuiltinCmykProfileFile();

// Whole rows through the loaded profile; False (nothing written) when it is
// not loaded. CMYK pixels are ieCMYK bytes (255 minus the ink); RGB pixels
// are ie24RGB bytes (blue, green, red).
bool CmykProfileRowToBgr(const uint8_t* Cmyk, uint8_t* Bgr, int32_t Count);
bool BgrRowToCmykProfile(const uint8_t* Bgr, uint8_t* Cmyk, int32_t Count);
