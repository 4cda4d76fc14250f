/*
 * Finds a tag's VR by halving the sorted table, comparing group and element joined into one 32-bit
 * key; a tag not found comes back as "xs".
 */
#include "codecs/dicom/dicom_dictionary.h"

void DicomDictionaryVR(uint16_t Group, uint16_t Element, char Out[2])
{
    // Tag (0028,0010) becomes 0x00280010, so numeric order matches the table's order.
    const uint32_t Key = (uint32_t(Group) << 16) | Element;
    int32_t Low = 0, High = DicomDictionarySize - 1;
    while (Low <= High) {
        const int32_t Middle = Low + (High - Low) / 2;
        const TDicomDictionaryEntry& E = DicomDictionaryEntries[Middle];
        const uint32_t At = (uint32_t(E.Group) << 16) | E.Element;
        if (At == Key) {
            Out[0] = E.VR[0];
            Out[1] = E.VR[1];
            return;
        }
        if (At < Key)
            Low = Middle + 1;
        else
            High = Middle - 1;
    }
    Out[0] = 'x';
    Out[1] = 's';
}
