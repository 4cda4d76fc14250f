#pragma once

// File names in the order the desktop's file manager lists a folder: by the
// user's locale, letters without regard to case, runs of digits by their
// value ("scan_2" before "scan_10").

#include <string>
#include <vector>

// Sorts Names (UTF-8 names without folders) into that order. Names the
// collation cannot tell apart ("a.png" and "A.png", "p01" and "p1") keep a
// fixed order by their bytes, so the result never depends on the order
// they came in.
void SortFileNamesAsListed(std::vector<std::string>& Names);
