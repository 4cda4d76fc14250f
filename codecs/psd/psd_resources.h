#pragma once

// The image resources section of a Photoshop document: what the reader
// takes from it and what the writer puts into it.

#include <cstdint>

class TStream;
class TIOParamsVals;

struct TPsdResourceFacts {
    // The transparent index of an indexed document; -1 when none.
    int32_t TransparentIndex = -1;
    // An ICC profile came with the document.
    bool HasIcc = false;
    // A thumbnail was decoded into Params.ExifThumbnail.
    bool HasThumbnail = false;
};

// Walks the resources between the stream's position and End, taking the
// resolution, IPTC, ICC profile, XMP, transparent index and the JPEG
// thumbnail into Params. A resource whose length runs past End ends the
// walk. Never raises; the position is left anywhere.
TPsdResourceFacts PsdReadResources(TStream* Stream, int64_t End, TIOParamsVals& Params);

// Writes the section (its length first) at the stream's position:
// resolution, IPTC, ICC profile, thumbnail and XMP as far as Params holds
// them. Every write goes through StreamWriteFlagged.
void PsdWriteResources(TStream* Stream, bool& Failed, TIOParamsVals& Params);
