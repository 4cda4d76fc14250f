// TVevuzIzIO: the JPEG 2000 members (file types 13 and 14).

#include "codecs/jpeg2000/iej2000.h"
#include "io/component/vevuzizio.h"

namespace {

// Loads and saves JPEG 2000 pictures as JP2 or J2K, between the component's bitmap and a file or a
// stream. Each member first asks ShouldRunAsync and, if told to, queues a call to itself on an I/O
// thread and returns. Otherwise it hands a frame function a lambda that runs the codec on IEBitmap
// and Params. The two forms differ in the file type given to the frame, where it takes one, and in
// the format constant given to the encoder.
constexpr int32_t Jp2FileType = 13;
constexpr int32_t J2kFileType = 14;

// What the encoder takes as it is; any other format is converted first.
TIEPixelFormatSet Jpeg2000Formats()
{
    // The JP2 and the J2K savers share this set, so a format added here reaches the encoder
    // unconverted for both.
    TIEPixelFormatSet Formats;
    Formats.Include(ie24RGB);
    Formats.Include(ie1g);
    return Formats;
}

}  // namespace

// Both forms are read by the same call; a file that cannot be opened
// leaves Aborting set.
void TVevuzIzIO::LoadJp2FromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        // FileName is captured by value, since the caller's string may be gone when the thread
        // runs. The queued call enters this method again, so ShouldRunAsync has to be false there
        // for the load to happen.
        RunOnIOThread(0, [this, FileName] { LoadJp2FromFile(FileName); });
        return;
    }
    // Set only on the path that does the work: after a queued call the flag does not yet tell how
    // this load went.
    Aborting = true;
    FrameLoadFile(FileName, false, TIELoadSteps{Jp2FileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      Jpeg2000DecodeStream(Source, IEBitmap, *Params, Progress, false);
                  });
}

void TVevuzIzIO::LoadJp2FromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        // Only the pointer is captured, so the caller must keep the stream alive until the queued
        // load has ended.
        RunOnIOThread(1, [this, Stream] { LoadJp2FromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{Jp2FileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        Jpeg2000DecodeStream(Source, IEBitmap, *Params, Progress, false);
                    });
}

void TVevuzIzIO::LoadJ2kFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadJ2kFromFile(FileName); });
        return;
    }
    Aborting = true;
    FrameLoadFile(FileName, false, TIELoadSteps{J2kFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      Jpeg2000DecodeStream(Source, IEBitmap, *Params, Progress, false);
                  });
}

void TVevuzIzIO::LoadJ2kFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadJ2kFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{J2kFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        Jpeg2000DecodeStream(Source, IEBitmap, *Params, Progress, false);
                    });
}

void TVevuzIzIO::SaveJp2ToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveJp2ToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, Jp2FileType, Jpeg2000Formats(), [this](TStream* Target, TIEProgressRecord& Progress) {
        Jpeg2000EncodeStream(Target, IEBitmap, *Params, Progress, Jpeg2000FormatJp2);
    });
}

void TVevuzIzIO::SaveJp2ToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveJp2ToStream(Stream); });
        return;
    }
    // A stream save names no file type; the constant passed to the encoder alone makes this a JP2.
    FrameSaveStream(Stream, Jpeg2000Formats(), [this](TStream* Target, TIEProgressRecord& Progress) {
        Jpeg2000EncodeStream(Target, IEBitmap, *Params, Progress, Jpeg2000FormatJp2);
    });
}

void TVevuzIzIO::SaveJ2kToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveJ2kToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, J2kFileType, Jpeg2000Formats(), [this](TStream* Target, TIEProgressRecord& Progress) {
        Jpeg2000EncodeStream(Target, IEBitmap, *Params, Progress, Jpeg2000FormatJ2k);
    });
}

void TVevuzIzIO::SaveJ2kToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveJ2kToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, Jpeg2000Formats(), [this](TStream* Target, TIEProgressRecord& Progress) {
        Jpeg2000EncodeStream(Target, IEBitmap, *Params, Progress, Jpeg2000FormatJ2k);
    });
}
