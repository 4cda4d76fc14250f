/*
 * Gives the processing component views to work on in tests. The plain view serves whichever bitmap
 * its current pointer names and counts paint locks, change notices and updates, so a test can
 * check how often it was told. The linked view adds a selection mask, layers and a text that plays
 * the part of saved view state. Selecting a layer redirects the same pointer and runs the
 * bitmap-change handlers, which is how an attached processor learns of it.
 */
#pragma once

// Views for the processing tests: a plain view holding one bitmap, and a
// view with a selection, layers and view states that it serves to the
// processor.

#include <cstring>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/system/streams.h"
#include "processing/component/proc_view_link.h"
#include "views/base/ieview.h"

class TPlainTestView : public TIEView {
public:
    explicit TPlainTestView(TComponent* AOwner = nullptr) : TIEView(AOwner) {}
    TIEBitmap* GetIEBitmap() override { return Current; }
    TIEBitmap* GetAlphaChannel() override { return Current != nullptr ? Current->GetAlphaChannel() : nullptr; }
    bool HasAlphaChannel() override { return Current != nullptr && Current->HasAlphaChannel(); }
    void RemoveAlphaChannel(bool Merge) override
    {
        if (Current != nullptr)
            Current->RemoveAlphaChannel(Merge, Background());
    }
    void LockPaint() override { ++PaintLock; }
    int32_t UnlockPaint() override { return --PaintLock; }
    int32_t DecPaintLock() override { return --PaintLock; }
    void ImageChange() override { ++ImageChanges; }
    void Update() override
    {
        ++Updates;
        TIEView::Update();
    }

    TIEBitmap Own;
    // Not owned. A test may point it at a bitmap of its own and then run CallBitmapChangeHandlers
    // to pass the change on.
    TIEBitmap* Current = &Own;
    int32_t PaintLock = 0;
    int32_t ImageChanges = 0;
    int32_t Updates = 0;
};

class TLinkedTestView : public TPlainTestView, public TIEProcViewLink {
public:
    struct TLayer {
        TIELayerKey Key{};
        // The pointer keeps a bitmap at the same address when Layers grows, so Current stays
        // valid.
        std::unique_ptr<TIEBitmap> Bitmap;
    };

    explicit TLinkedTestView(TComponent* AOwner = nullptr) : TPlainTestView(AOwner) {}

    // Layers named by one byte; the first becomes current.
    TIEBitmap* AddLayer(uint8_t Name, int32_t W, int32_t H, TIEPixelFormat F)
    {
        TLayer L;
        L.Key[0] = Name;
        L.Bitmap = std::make_unique<TIEBitmap>();
        L.Bitmap->Allocate(W, H, F);
        Layers.push_back(std::move(L));
        if (Layers.size() == 1)
            SelectLayer(0);
        return Layers.back().Bitmap.get();
    }
    void SelectLayer(int32_t Index)
    {
        CurrentLayer = Index;
        Current = Layers[static_cast<size_t>(Index)].Bitmap.get();
        CallBitmapChangeHandlers();
    }
    void DeleteLayer(int32_t Index)
    {
        // At least one layer must remain. If the current one is erased, Current names a freed
        // bitmap until the next line moves it to the first layer.
        Layers.erase(Layers.begin() + Index);
        SelectLayer(0);
    }

    TIEMask* ProcSelectionMask() override { return &Mask; }
    bool ProcHasSelection() override { return Selected; }
    const TPoint* ProcPolySelPoints() override { return nullptr; }
    int32_t ProcPolySelCount() override { return 0; }
    bool ProcCurrentLayer(int32_t& Index, TIELayerKey& Key) override
    {
        if (Layers.empty())
            return false;
        Index = CurrentLayer;
        Key = Layers[static_cast<size_t>(CurrentLayer)].Key;
        return true;
    }
    TIEBitmap* ProcLayerBitmap(const TIELayerKey& Key) override
    {
        // Looked up by key rather than by index, since indices shift when a layer is deleted.
        for (TLayer& L : Layers)
            if (L.Key == Key)
                return L.Bitmap.get();
        return nullptr;
    }
    // The view "state" of every kind is the text State.
    bool ProcSaveUndoState(TIEUndoSource Kind, TMemoryStream& Stream) override
    {
        // Lets a test play a view that cannot save its objects.
        if (Kind == ieuObject && !KeepsObjects)
            return false;
        Stream.Write(State.data(), static_cast<int64_t>(State.size()));
        return true;
    }
    void ProcRestoreUndoState(TIEUndoSource Kind, TMemoryStream& Stream) override
    {
        LastRestoredKind = Kind;
        std::string Text(static_cast<size_t>(Stream.GetSize()), '\0');
        Stream.Read(Text.data(), Stream.GetSize());
        State = Text;
    }

    TIEMask Mask;
    bool Selected = false;
    std::vector<TLayer> Layers;
    // Stays -1 until the first layer is added; until then ProcCurrentLayer answers false.
    int32_t CurrentLayer = -1;
    std::string State;
    bool KeepsObjects = false;
    TIEUndoSource LastRestoredKind = ieuUnknown;
};
