#pragma once

// The HD Photo (JPEG XR) codec over libjxr: a reader and a writer object
// over the caller's stream, and the codec's entry points. The objects keep
// the shape of the imaging component they stand in for: opened on a stream
// for one container format, a frame read or written, closed. They know only
// HD Photo (file type 29); any other container is answered "absent" (Open
// is false).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/object.h"
#include "platform/system/streams.h"

// True: the library is built in (the HD Photo format is then registered).
bool WicAvailable();

class TIEWICReader : public TObject {
public:
    TIEWICReader();
    ~TIEWICReader() override;
    TIEWICReader(const TIEWICReader&) = delete;
    TIEWICReader& operator=(const TIEWICReader&) = delete;

    // Opens the container at the stream's position (the stream is not
    // owned and must outlive the reader, its bytes unchanged: each decode
    // reads them from it again). False for a file type other than
    // HD Photo, and for a container whose directory, data or declared size
    // does not hold up.
    bool Open(TStream* Stream, int32_t FileType);
    void Close();
    // Frames of the open container; 0 when none is open.
    int32_t FrameCount();
    // Frame FrameIndex into Bitmap and, when given, Params. A frame index
    // out of range, a size the bitmap cannot take or a decoding failure sets
    // Aborting. With Params->HdpUseEmbeddedThumbnail the frame's embedded
    // thumbnail is read instead when it has one (1/16 of the frame's size,
    // for frames wider or taller than 16 pixels, CMYK frames excepted):
    // Params->Width and Height
    // are then the thumbnail's size, OriginalWidth and OriginalHeight the
    // frame's.
    void ReadFrame(int32_t FrameIndex, TIEBitmap* Bitmap, TIOParamsVals* Params, bool& Aborting);
    // The same; without a bitmap only Params are filled (the frame's size,
    // depth and resolution as a read would give them), nothing is decoded.
    void ReadFrameOrParams(int32_t FrameIndex, TIEBitmap* Bitmap, TIOParamsVals* Params, bool& Aborting);
    // The size of the frame last read (the frame's, also when its thumbnail
    // was read).
    int32_t OriginalWidth() const { return FOriginalWidth; }
    int32_t OriginalHeight() const { return FOriginalHeight; }
    // The frame's resolution, DefaultDpiX / DefaultDpiY until one is read.
    double DpiX;
    double DpiY;
    // Set by another thread, ends a decode under way (its child is killed
    // and the read counts as failed); nullptr when nobody can stop it.
    const std::atomic<bool>* Cancel = nullptr;

    struct TImpl;

private:
    void FillParams(TIOParamsVals* Params, TIEBitmap& Shape, int32_t Width, int32_t Height);

    std::unique_ptr<TImpl> FImpl;
    int32_t FOriginalWidth = 0;
    int32_t FOriginalHeight = 0;
};

class TIEWICWriter : public TObject {
public:
    TIEWICWriter();
    // Closes (finishes the file) when still open.
    ~TIEWICWriter() override;
    TIEWICWriter(const TIEWICWriter&) = delete;
    TIEWICWriter& operator=(const TIEWICWriter&) = delete;

    // Prepares an encoder writing at the stream's position. False for a file
    // type other than HD Photo or when the library refuses.
    bool Open(TStream* Stream, int32_t FileType);
    // Finishes and releases the encoder; the output is complete only after.
    void Close();
    // Writes Bitmap as the frame: ie1g black and white, ie8g and ie16g
    // grey, ie24RGB, ieRGB48 and ieCMYK as they are; any other format
    // through an ie24RGB copy. Params (optional) gives the resolution,
    // HdpImageQuality and HdpLossless.
    void WriteFrame(TIEBitmap* Bitmap, TIOParamsVals* Params);
    // True once any step of the writer failed; the output is then worthless.
    bool HasFailed() const { return FFailed; }

    // Encoder options (-1: not set).
    double DpiX;
    double DpiY;
    double ImageQuality = -1;
    double CompressionQuality = -1;
    bool Lossless = false;
    // With UseCodecOptions the fields below are the encoder's settings.
    bool UseCodecOptions = false;
    uint8_t Quality = 1;           // quantizer, 1 = lossless .. 255
    uint8_t Overlap = 1;           // 0, 1 or 2 levels
    uint8_t Subsampling = 3;       // 0 grey only, 1 4:2:0, 2 4:2:2, 3 4:4:4
    uint16_t HorizontalTileSlices = 0;
    uint16_t VerticalTileSlices = 0;
    bool FrequencyOrder = true;
    uint8_t TiffCompressionMethod = 1;  // kept for the parameter's shape; unused

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
    bool FFailed = false;
};

// Frame Params.ImageIndex of the HD Photo file at the stream's position
// into Bitmap and Params; with ParamsOnly the parameters alone, the bitmap
// untouched. Reports 0 at the start and 100 at the end.
void HdPhotoDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                         bool ParamsOnly);
// Writes Bitmap as an HD Photo file at the stream's position, then copies
// the descriptive and EXIF tags of Params into its directory. Any failure
// sets the abort flag and takes back what was written.
void HdPhotoEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);
// Frames of an HD Photo file; 0 when it is none.
int32_t HdPhotoFrameCount(const std::string& FileName);
