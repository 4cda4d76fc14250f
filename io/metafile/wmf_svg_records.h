#pragma once

// A WMF's records rewritten where libwmf would play them otherwise than
// the platform does, before it plays them:
// - SelectClipRgn: libwmf reads the regions a file makes (CreateRegion)
//   but does nothing when one is selected as the clip. The clip a region
//   makes is that of a clip emptied, set to the region's bounding box and
//   cut by the parts of the box the region leaves out, which libwmf plays
//   (IntersectClipRect, ExcludeClipRect). Like libwmf's own reading of a
//   painted region, the region is taken in the logical units of the
//   mapping in force.
// - SaveDC: libwmf's saved context starts again from the default colours
//   and modes (text and background colour, background mode, fill mode,
//   text alignment, mix mode), where the platform's keeps them; they are
//   set again after it, to what they were.
// - StretchDIB and DIBStretchBlt of a negative destination width or height
//   (the platform mirrors the bitmap): libwmf takes the extent for a huge
//   one and draws the bitmap over all the picture; it is given as the same
//   rectangle the right way round, the bitmap drawn there unmirrored.

#include <cstdint>
#include <vector>

// Rewrites the WMF in Data (placeable or bare) so, the header's sizes
// updated; records after one rewritten longer move. A region of too many
// rectangles, or more rewriting of regions than a few times the file's
// size, is clipped to its bounding box alone. False (Data untouched) when
// nothing needed rewriting.
bool WmfRecordsAsLibwmfPlaysThem(std::vector<uint8_t>& Data);
