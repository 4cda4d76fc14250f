#pragma once

// The DICOM tag dictionary: the value representation of every standard tag,
// generated at build time (dicom_dictionary.cmake) into a table sorted by
// group and element. The reader asks it for the VR of elements whose file
// gives none (implicit VR) and to tell sequences from plain values.

#include <cstdint>

struct TDicomDictionaryEntry {
    uint16_t Group;
    uint16_t Element;
    // Two letters; "xs" for US or SS by the data, "!!" for the item and
    // delimitation tags.
    char VR[2];
};

extern const TDicomDictionaryEntry DicomDictionaryEntries[];
extern const int32_t DicomDictionarySize;

// The tag's VR by binary search; "xs" for a tag the dictionary does not hold.
// Out receives two characters.
void DicomDictionaryVR(uint16_t Group, uint16_t Element, char Out[2]);
