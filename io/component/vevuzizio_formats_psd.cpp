// TVevuzIzIO: the PSD members (file type 24). Layers travel between the
// file and an attached single-image view; without such a view a load gives
// the merged picture (with a single layer's transparency placed on it) and
// a save writes the component's bitmap alone.

#include <algorithm>
#include <memory>
#include <vector>

#include "codecs/psd/psdfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "io/component/vevuzizio.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

namespace {

constexpr int32_t PsdFileType = 24;

// The bitmap's alpha becomes the layer's alpha at the layer's position;
// what the layer does not cover is transparent, and the parts of the layer
// outside the bitmap are cut off.
void PlaceLayerAlpha(TIEBitmap* Bitmap, TIELayer& Layer)
{
    if (Bitmap->IsEmpty() || Layer.Bitmap->IsEmpty())
        return;
    TIEBitmap* From = Layer.Bitmap->GetAlphaChannel();
    TIEBitmap* To = Bitmap->GetAlphaChannel();
    To->Fill(0);
    const int64_t X0 = std::max<int64_t>(0, Layer.PosX), Y0 = std::max<int64_t>(0, Layer.PosY);
    const int64_t X1 = std::min<int64_t>(To->GetWidth(), int64_t(Layer.PosX) + From->GetWidth());
    const int64_t Y1 = std::min<int64_t>(To->GetHeight(), int64_t(Layer.PosY) + From->GetHeight());
    for (int64_t y = Y0; y < Y1; ++y) {
        // Each bitmap keeps its own row mapped.
        const uint8_t* S = From->GetScanline(int32_t(y - Layer.PosY));
        uint8_t* D = To->GetScanline(int32_t(y));
        std::copy(S + (X0 - Layer.PosX), S + (X1 - Layer.PosX), D + X0);
    }
}

}  // namespace

void TVevuzIzIO::ReadPsdBody(TStream* Stream, TIEProgressRecord& Progress)
{
    auto* View = dynamic_cast<TVevuzIzView*>(AttachedVevuzIz());
    // Layers are loaded only where they can go: into a view. Without one
    // the merged picture is what the component gets.
    const bool ToView = Params->PsdLoadLayers && View != nullptr;
    if (ToView && Params->PsdReplaceLayers)
        View->ClearLayers();
    IEBitmap->RemoveAlphaChannel(false, 0);
    std::vector<std::unique_ptr<TIELayer>> Layers;
    PsdDecodeStream(Stream, IEBitmap, *Params, Progress, ToView, &Layers);

    if (ToView && !Layers.empty()) {
        int32_t Target = Params->PsdReplaceLayers ? 0 : View->AddLayer();
        const TIELayer& First = *Layers.front();
        if (First.PosX != 0 || First.PosY != 0) {
            // A transparent background of the document's size keeps the
            // layers where the document has them.
            TIELayer* Background = View->GetLayer(Target);
            Background->Reset();
            Background->PositionFixed = true;
            if (Background->Bitmap->Allocate(Params->Width, Params->Height, ie24RGB))
                Background->Bitmap->GetAlphaChannel()->Fill(0);
            Target = View->AddLayer();
        }
        View->GetLayer(Target)->AssignProperties(First);
        for (size_t i = 1; i < Layers.size(); ++i)
            View->GetLayer(View->AddLayer())->AssignProperties(*Layers[i]);
        return;
    }
    if (Layers.size() == 1 && !Params->HdpUseEmbeddedThumbnail)
        PlaceLayerAlpha(IEBitmap, *Layers.front());
}

void TVevuzIzIO::LoadPsdFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadPsdFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{PsdFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        ReadPsdBody(Source, Progress);
                    });
}

void TVevuzIzIO::LoadPsdFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadPsdFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, false, TIELoadSteps{PsdFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      ReadPsdBody(Source, Progress);
                  });
}

void TVevuzIzIO::WritePsdBody(TStream* Stream, TIEProgressRecord& Progress)
{
    auto* View = dynamic_cast<TVevuzIzView*>(AttachedVevuzIz());
    if (View == nullptr) {
        PsdEncodeStream(Stream, *Params, Progress, IEBitmap, {});
        return;
    }
    // The merged picture is every layer drawn together, in layer 0's
    // format; the layers themselves are written from copies, so the view
    // is not changed.
    TIEBitmap Merged;
    View->RenderLayersTo(&Merged);
    std::vector<TIELayer*> Layers;
    for (int32_t i = 0; i < View->GetLayerCount(); ++i)
        Layers.push_back(View->GetLayer(i));
    if (!Layers.empty() && Layers.front()->Bitmap != nullptr && !Merged.IsEmpty()) {
        const TIEPixelFormat Base = Layers.front()->Bitmap->GetPixelFormat();
        if (Base != ieEmptyFormat && Base != Merged.GetPixelFormat())
            Merged.SetPixelFormat(Base);
    }
    PsdEncodeStream(Stream, *Params, Progress, Merged.IsEmpty() ? IEBitmap : &Merged, Layers);
}

void TVevuzIzIO::SavePsdToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SavePsdToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        WritePsdBody(Target, Progress);
    });
}

void TVevuzIzIO::SavePsdToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SavePsdToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, PsdFileType, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        WritePsdBody(Target, Progress);
    });
}
