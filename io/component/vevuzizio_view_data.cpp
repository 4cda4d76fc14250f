// TVevuzIzIO: the view-data loads. A layers block goes into an attached
// single-image view as its layers; without such a view it is flattened into
// the component's bitmap, so a layers file reads like any other picture.
// Vector objects need the vector view, which the library does not have yet.

#include <memory>

#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "views/imageview/vevuzizview.h"
#include "views/imageview/view_layers_file.h"

void TVevuzIzIO::LoadViewDataFromFile(const std::string& FileName, int32_t Type)
{
    Aborting = false;
    if (Type != ioLYR) {
        EmptyAfterFailedLoad();
        Params->FileType = Type;
        ReportFormatAbsent();
        return;
    }
    auto* View = dynamic_cast<TVevuzIzView*>(AttachedVevuzIz());
    if (View == nullptr && !CheckBitmap()) {
        Aborting = true;
        Params->FileType = Type;
        DoFinishWork();
        return;
    }
    std::unique_ptr<TIEWideFileStream> File;
    try {
        File = std::make_unique<TIEWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    } catch (...) {
        Aborting = true;
        if (View == nullptr)
            EmptyAfterFailedLoad();
        Params->FileType = Type;
        DoFinishWork();
        throw;
    }
    if (View != nullptr) {
        // A block that cannot be read leaves the view's layers as they were.
        Aborting = !View->ReadLayersBlock(*File);
    } else {
        TIEProgressRecord Progress = MakeProgressRecord();
        RunPictureReader([&] { LayersDecodeStream(File.get(), IEBitmap, *Params, false, Progress); });
    }
    File.reset();
    Params->FileName = FileName;
    Params->FileType = Type;
    DoFinishWork();
}

void TVevuzIzIO::LoadViewDataFromStream(TStream* Stream, int32_t Type)
{
    Aborting = false;
    if (Type != ioLYR || Stream == nullptr) {
        EmptyAfterFailedLoad();
        Params->FileType = Type;
        ReportFormatAbsent();
        return;
    }
    auto* View = dynamic_cast<TVevuzIzView*>(AttachedVevuzIz());
    if (View != nullptr) {
        Aborting = !View->ReadLayersBlock(*Stream);
    } else if (!CheckBitmap()) {
        Aborting = true;
    } else {
        // Without a view the stream is read like any other picture (the
        // previous one never stays behind a block that cannot be read).
        TIEProgressRecord Progress = MakeProgressRecord();
        RunPictureReader([&] { LayersDecodeStream(Stream, IEBitmap, *Params, false, Progress); });
    }
    Params->FileName.clear();
    Params->FileType = Type;
    DoFinishWork();
}
