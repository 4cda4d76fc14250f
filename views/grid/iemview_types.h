#pragma once

// The thumbnail grid's settings types, change kinds and event types: what a
// file that sets up a grid or handles its events names without needing the
// grid class itself (views/grid/iemview.h).

#include <cstdint>
#include <functional>

#include "platform/graphics/geometry.h"
#include "platform/system/object.h"
#include "platform/system/sets.h"

class TBitmap;
class TCanvas;
class TIEBitmap;

// ---------------------------------------------------------------------------
// Settings types

// ietThumb stores pictures shrunk to the cell and loads them at reduced size.
enum TIEStoreType : uint8_t { ietNormal, ietThumb };
enum TIEMDisplayMode : uint8_t { mdGrid, mdSingle };
// Flat cells, or cells with three-dimensional outlines.
enum TIEMStyle : uint8_t { iemsFlat, iemsACD };
// Frame around the selected cell, or a highlight-coloured cell.
enum TIESStyle : uint8_t { iessAround, iessACD };
enum TIEMultiSelectionOption : uint8_t { iemoRegion, iemoSelectOnMouseUp, iemoLeaveOneSelected };
using TIEMultiSelectionOptions = TSet<TIEMultiSelectionOption>;
enum TIEMMouseInteractItem : uint8_t { mmiScroll, mmiSelect };
using TIEMMouseInteract = TSet<TIEMMouseInteractItem>;
enum TIEMKeyInteractItem : uint8_t { mkiMoveSelected };
using TIEMKeyInteract = TSet<TIEMKeyInteractItem>;
// Caption positions of a cell.
enum TIEMTextPosition : uint8_t { iemtpTop, iemtpBottom, iemtpInfo };

// What the last list operation did, for the companions (ChangeKind).
constexpr int32_t IEChangeNone = 0;
constexpr int32_t IEChangeInserted = 1;
constexpr int32_t IEChangeDeleted = 2;
constexpr int32_t IEChangeMoved = 3;
constexpr int32_t IEChangeExchanged = 4;

// ---------------------------------------------------------------------------
// Events

using TIEImageSelectEvent = std::function<void(TObject* Sender, int32_t idx)>;
using TIEImageIDRequestEvent = std::function<void(TObject* Sender, int32_t ID, TBitmap*& Bitmap)>;
using TIEImageIDRequestExEvent = std::function<void(TObject* Sender, int32_t ID, TIEBitmap*& Bitmap)>;
using TIEImageDrawEvent = std::function<void(TObject* Sender, int32_t idx, int32_t Left, int32_t Top, TCanvas* Canvas)>;
using TIEImageDrawEventEx =
    std::function<void(TObject* Sender, int32_t idx, int32_t Left, int32_t Top, TBitmap* Dest, TRect& ThumbRect)>;
using TIEImageDraw2Event = std::function<void(TObject* Sender, int32_t idx, int32_t Left, int32_t Top,
                                              const TRect& ImageRect, TCanvas* Canvas)>;
using TIEMProgressEvent = std::function<void(TObject* Sender, int32_t per, int32_t idx)>;
using TIEWrongImageEvent = std::function<void(TObject* Sender, TIEBitmap* OutBitmap, int32_t idx, bool& Handled)>;
using TIEPlayFrameEvent = std::function<void(TObject* Sender, int32_t frameIndex)>;
