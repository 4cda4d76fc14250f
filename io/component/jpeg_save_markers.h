#pragma once

// Before a picture is saved as JPEG, its marker list is brought in step with
// the parameters: the Photoshop resolution resource of the APP13 marker
// takes the current resolution, and the IPTC data the caller changed become
// the APP13 marker. (The EXIF and XMP blocks are rebuilt here once the
// library can build them; until then the markers read with the picture are
// written back as they are.)

#include <cstdint>

class TIOParamsVals;

// Never fails: a resource that is too short or not wholly inside its marker
// is left unchanged, as is an IPTC block too large for one marker.
void PrepareJpegSaveMarkers(TIOParamsVals& Params);

// The resolution part alone, on one APP13 payload of Length bytes.
void SetPhotoshopResolution(uint8_t* Data, int64_t Length, int32_t DpiX, int32_t DpiY);
