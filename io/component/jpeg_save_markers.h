#pragma once

// Before a picture is saved as JPEG, its marker list is brought in step with
// the parameters: the Photoshop resolution resource of the APP13 marker
// takes the current resolution, the IPTC data the caller changed become
// the APP13 marker, and the EXIF and XMP blocks are rebuilt from the
// parameters.

#include <cstdint>

class TIOParamsVals;

// What became of the EXIF and XMP blocks. A block never passes the 65,533
// bytes of one APP1 segment (its length would not fit the marker's 16-bit
// field): an EXIF block that does not fit is built again without its
// thumbnail, and when that does not fit either it is left out, as is an XMP
// packet too large.
struct TJpegSaveMarkersResult {
    bool ExifThumbnailDropped = false;
    bool ExifRefused = false;
    bool XmpRefused = false;
};

// Never fails: a resource that is too short or not wholly inside its marker
// is left unchanged, as is an IPTC block too large for one marker.
TJpegSaveMarkersResult PrepareJpegSaveMarkers(TIOParamsVals& Params);

// The resolution part alone, on one APP13 payload of Length bytes.
void SetPhotoshopResolution(uint8_t* Data, int64_t Length, int32_t DpiX, int32_t DpiY);
