#pragma once

// What reading a picture and making its page costs in memory at the peak,
// from what the file's header tells: the bitmap in the pixel format the
// read gives, the 24-bit copy a page needs, a decode at the file's own
// depth (CMYK, 48 and 64 bits) before the conversion, and the buffers of
// the libraries that decode whole pictures their own way (LibRaw's raw and
// four-channel planes, OpenJPEG's 32-bit samples, libjxr's shared map, a
// metafile's drawing surface). A bitmap of the read or the page above
// IEBoundedMemoryBytes lies in a temporary file and costs a row or two of
// memory, so that a huge picture does not hold the other workers back for
// memory it never takes. The figure bounds memory for the workers;
// it errs high, never overflows (it saturates at INT64_MAX), and a picture
// whose header cannot be read costs UnknownPictureBytes, not nothing.

#include <cstdint>
#include <string>

class TIOParamsVals;
class TVevuzIzIO;

struct TPictureShape {
    int32_t FileType = 0;
    int64_t Width = 0;
    int64_t Height = 0;
    int32_t BitsPerSample = 8;
    int32_t SamplesPerPixel = 3;
    // The read keeps the file's pixel format (else every picture but a
    // black-and-white one is read as 24-bit RGB).
    bool Native = false;
};

// Room for a picture whose size cannot be read first.
constexpr int64_t UnknownPictureBytes = int64_t(256) << 20;

// The peak bytes of one picture of that shape; UnknownPictureBytes for a
// size of 0 or less.
int64_t PictureLoadBytes(const TPictureShape& Shape);
int64_t PictureLoadBytes(const TIOParamsVals& Params);

// Reads FileName's parameters into IO's (by content, as the load will, else
// by its name) and answers their PictureLoadBytes; UnknownPictureBytes when
// they cannot be read.
int64_t EstimatePictureLoad(TVevuzIzIO& IO, const std::string& FileName);
