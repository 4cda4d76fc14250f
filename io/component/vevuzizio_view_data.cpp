// TVevuzIzIO: the view-data loads. A layers block goes into an attached
// single-image view as its layers; without such a view it is flattened into
// the component's bitmap, so a layers file reads like any other picture.
// Vector objects (alone or behind layers) go into an attached vector view;
// without one they are drawn, with the layers, into the component's bitmap.
// A block that cannot be read sets Aborting and changes nothing; a failure
// of the program's own under the read (memory run out, say) sets it too,
// kept in ProgramFailure as a picture reader's is. Drawing
// objects without a view takes a temporary vector view, a control: off the
// application's thread (the conversion and the grid's loaders) such a load
// is refused with Aborting instead.

#include <exception>
#include <functional>
#include <memory>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "platform/windowing/loop/application_instance.h"
#include "processing/component/vevuzizproc.h"
#include "views/imageview/vevuzizview.h"
#include "views/imageview/view_layers_file.h"
#include "views/vector/ievect.h"

namespace {

bool IsViewDataType(int32_t Type) { return Type == ioIEV || Type == ioLYR || Type == ioALL; }

// True when Read refused the block or the program failed under it; the
// program's own failure is kept in ProgramFailure, so that the file is not
// blamed for it.
bool Refused(TVevuzIzIO& IO, const std::function<bool()>& Read)
{
    try {
        return !Read();
    } catch (...) {
        if (!IsProgramFailure(std::current_exception()))
            throw;
        IO.ProgramFailure = std::current_exception();
        return true;
    }
}

// The picture under a vector file's objects: white, of the objects' extent
// (the content kept at the top left of a picture the view already had).
void PictureOfObjectsExtent(TVevuzIzVect& View)
{
    TRect Extent;
    View.GetObjectsExtent(Extent);
    if (Extent.Right < 1 || Extent.Bottom < 1)
        return;
    TVevuzIzProc* Proc = View.GetProc();
    TIEBitmap* Bitmap = View.GetIEBitmap();
    if (Bitmap == nullptr)
        return;
    if (Bitmap->IsEmpty())
        Bitmap->Allocate(Extent.Right, Extent.Bottom, ie24RGB);
    else
        Proc->ImageResize(Extent.Right, Extent.Bottom, 0, 0, 255);
    Proc->Fill(TRGB{255, 255, 255});
}

// Objects (behind their layers for ioALL) read by a view of their own and
// drawn into Bitmap. False when the block cannot be read or drawn here.
bool DrawObjectsWithoutView(TStream& Stream, int32_t Type, TIEBitmap& Bitmap)
{
    if (!OnApplicationThread())
        return false;
    auto Temporary = std::make_unique<TVevuzIzVect>(nullptr);
    Temporary->SetLegacyBitmap(false);
    try {
        if (Type == ioALL) {
            if (!Temporary->ReadAllBlock(Stream))
                return false;
            Temporary->FlattenLayers();
        } else {
            if (!Temporary->ReadVectorBlock(Stream))
                return false;
            PictureOfObjectsExtent(*Temporary);
        }
        Temporary->RenderObjectsToBitmap(true);
        Bitmap.Assign(Temporary->GetIEBitmap());
    } catch (...) {
        if (IsProgramFailure(std::current_exception()))
            throw;
        return false;
    }
    return true;
}

}  // namespace

void TVevuzIzIO::LoadViewDataFromFile(const std::string& FileName, int32_t Type)
{
    Aborting = false;
    if (!IsViewDataType(Type)) {
        EmptyAfterFailedLoad();
        Params->FileType = Type;
        ReportFormatAbsent();
        return;
    }
    TIEView* Attached = AttachedVevuzIz();
    auto* View = dynamic_cast<TVevuzIzView*>(Attached);
    auto* Vect = dynamic_cast<TVevuzIzVect*>(Attached);
    // Objects need a vector view; layers alone any single-image view.
    const bool IntoView = Type == ioLYR ? View != nullptr : Vect != nullptr;
    if (!IntoView && !CheckBitmap()) {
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
        if (!IntoView)
            EmptyAfterFailedLoad();
        Params->FileType = Type;
        DoFinishWork();
        throw;
    }
    if (IntoView) {
        // A block that cannot be read leaves the view as it was.
        if (Type == ioLYR) {
            Aborting = Refused(*this, [&] { return View->ReadLayersBlock(*File); });
        } else if (Type == ioALL) {
            Aborting = Refused(*this, [&] { return Vect->ReadAllBlock(*File); });
        } else {
            Aborting = Refused(*this, [&] { return Vect->ReadVectorBlock(*File); });
            if (!Aborting) {
                PictureOfObjectsExtent(*Vect);
                if (TIEBitmap* Bitmap = Vect->GetIEBitmap(); Bitmap != nullptr && Bitmap->HasAlphaChannel())
                    Bitmap->GetAlphaChannel()->Fill(0);
                Vect->Update();
            }
        }
    } else if (Type == ioLYR) {
        TIEProgressRecord Progress = MakeProgressRecord();
        RunPictureReader([&] { LayersDecodeStream(File.get(), IEBitmap, *Params, false, Progress); });
    } else {
        // A view of its own draws the objects (over the flattened layers).
        Aborting = Refused(*this, [&] { return DrawObjectsWithoutView(*File, Type, *IEBitmap); });
        if (Aborting)
            EmptyAfterFailedLoad();
    }
    File.reset();
    Params->FileName = FileName;
    Params->FileType = Type;
    DoFinishWork();
}

void TVevuzIzIO::LoadViewDataFromStream(TStream* Stream, int32_t Type)
{
    Aborting = false;
    if (!IsViewDataType(Type) || Stream == nullptr) {
        EmptyAfterFailedLoad();
        Params->FileType = Type;
        ReportFormatAbsent();
        return;
    }
    TIEView* Attached = AttachedVevuzIz();
    auto* View = dynamic_cast<TVevuzIzView*>(Attached);
    auto* Vect = dynamic_cast<TVevuzIzVect*>(Attached);
    if (Type == ioIEV || Type == ioALL) {
        // Into an attached vector view; without one drawn into the bitmap,
        // as a file is.
        if (Vect != nullptr) {
            Aborting = Refused(*this, [&] {
                return Type == ioIEV ? Vect->ReadVectorBlock(*Stream) : Vect->ReadAllBlock(*Stream);
            });
        } else if (!CheckBitmap() ||
                   Refused(*this, [&] { return DrawObjectsWithoutView(*Stream, Type, *IEBitmap); })) {
            Aborting = true;
            EmptyAfterFailedLoad();
        }
        Params->FileName.clear();
        Params->FileType = Type;
        DoFinishWork();
        return;
    }
    if (View != nullptr) {
        Aborting = Refused(*this, [&] { return View->ReadLayersBlock(*Stream); });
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
