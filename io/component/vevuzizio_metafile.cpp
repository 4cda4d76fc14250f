// TVevuzIzIO: the metafile members (WMF, file type 9; EMF, file type 10).
// A metafile is drawn into the bitmap at the size asked (-1: derived from
// the other side or the picture), never larger than MetafileMaxSize on
// either side; with WithAlpha, what the drawing leaves untouched is
// transparent.

#include <memory>

#include "core/bitmap/bounded_storage.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/metafile/metafile_reader.h"
#include "platform/system/exceptions.h"

namespace {

// The body both loaders run on an open stream.
void LoadMetafileBody(TVevuzIzIO& IO, TStream* Stream, int32_t Width, int32_t Height, bool WithAlpha)
{
    IO.Aborting = false;
    // The drawing is a reader's result like any picture's.
    const TIEBoundedStorageScope Bounded;
    try {
        if (!IO.CheckBitmap()) {
            IO.DoFinishWork();
            return;
        }
        // Width or Height 0 asks for nothing: the parameters stay too.
        if (Width != 0 && Height != 0)
            IO.Params->ResetInfo();
        const TIEMetafileRead Result = MetafileDecodeStream(Stream, IO.IEBitmap, *IO.Params, false, Width, Height,
                                                            WithAlpha, IO.GetBackground(),
                                                            IO.MakeProgressRecord().Cancel);
        if (Result == TIEMetafileRead::Failed) {
            // Nothing of the previous picture may pass for this one.
            IO.Aborting = true;
            IO.EmptyAfterFailedLoad();
        } else if (Result == TIEMetafileRead::Done) {
            IO.SyncViewDpi();
            IO.UpdateView();
        }
    } catch (...) {
        IO.Aborting = true;
        if (IsProgramFailure(std::current_exception()))
            IO.ProgramFailure = std::current_exception();
        IO.DoFinishWork();
        throw;
    }
    IO.DoFinishWork();
}

}  // namespace

void TVevuzIzIO::LoadMetafile(const std::string& FileName, int32_t Width, int32_t Height, bool WithAlpha)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(9, [this, FileName, Width, Height, WithAlpha] { LoadMetafile(FileName, Width, Height, WithAlpha); });
        return;
    }
    const std::unique_ptr<TIEWideFileStream> File = OpenFileForLoad(FileName);
    LoadMetafileBody(*this, File.get(), Width, Height, WithAlpha);
    Params->FileName = FileName;
}

void TVevuzIzIO::LoadMetafileFromStream(TStream* Stream, int32_t Width, int32_t Height, bool WithAlpha)
{
    LoadMetafileBody(*this, Stream, Width, Height, WithAlpha);
}

void TVevuzIzIO::ReadMetafileParams(TStream* Stream)
{
    Aborting = false;
    try {
        if (MetafileDecodeStream(Stream, nullptr, *Params, true, -1, -1, false, GetBackground(),
                                 MakeProgressRecord().Cancel) != TIEMetafileRead::Done)
            Aborting = true;
    } catch (...) {
        // Bad data is the abort flag's; a failure of the program's own
        // (memory, the decoding program) is not the file's, and goes on to
        // the caller.
        Aborting = true;
        if (IsProgramFailure(std::current_exception())) {
            ProgramFailure = std::current_exception();
            throw;
        }
    }
}

void TVevuzIzIO::LoadMetafileFile(const std::string& FileName)
{
    LoadMetafile(FileName, -1, -1, true);
}

void TVevuzIzIO::LoadMetafileStream(TStream* Stream)
{
    LoadMetafileFromStream(Stream, -1, -1, true);
}
