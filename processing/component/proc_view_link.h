#pragma once

// What the processing component asks of a view beyond the base view: its
// selection (operations limited to it), its layers (where an image undo
// entry belongs) and the view states that undo entries of the other kinds
// hold. A view that has these derives from TIEProcViewLink beside TIEView;
// the component finds it with dynamic_cast. Without it (the base view, the
// thumbnail grid) there is no selection, no layer, and the view kinds make
// no entry.

#include <cstdint>

#include "platform/graphics/geometry.h"
#include "processing/undo/undo_types.h"

class TIEBitmap;
class TIEMask;
class TMemoryStream;

class TIEProcViewLink {
public:
    virtual ~TIEProcViewLink() = default;

    // ---- Selection
    // The view's selection mask (nullptr when it keeps none); given to the
    // operations whether or not a selection exists.
    virtual TIEMask* ProcSelectionMask() = 0;
    virtual bool ProcHasSelection() = 0;
    // The selection polygon (points, count); nullptr and 0 when none.
    virtual const TPoint* ProcPolySelPoints() = 0;
    virtual int32_t ProcPolySelCount() = 0;

    // ---- Layers
    // The current layer: its index (-1 without layers) and identity. False
    // when the view has no layers.
    virtual bool ProcCurrentLayer(int32_t& Index, TIELayerKey& Key) = 0;
    // The bitmap of the layer with this identity; nullptr once it is gone.
    virtual TIEBitmap* ProcLayerBitmap(const TIELayerKey& Key) = 0;

    // ---- View states of the undo kinds other than ieuImage
    // Writes the state of Kind into Stream; False when the view does not
    // keep that kind (no entry is then made).
    virtual bool ProcSaveUndoState(TIEUndoSource Kind, TMemoryStream& Stream) = 0;
    // Puts the state of Kind back from Stream (read from position 0).
    virtual void ProcRestoreUndoState(TIEUndoSource Kind, TMemoryStream& Stream) = 0;
};
