#pragma once

// Photoshop documents (PSD, version 1; file type 24): the merged picture,
// the layers with their masks, and the image resources that carry the
// resolution, IPTC, the ICC profile, XMP and the JPEG thumbnail.
//
// The reader takes bitmap (1-bit), grey, indexed, RGB, CMYK, multichannel,
// duotone and Lab documents of 8 bits per channel, and all but bitmap and
// indexed ones of 16 bits; raw and PackBits channel data. Everything a
// header, a resource or a layer record says is checked before it is used:
// documents and layers wider or taller than 30000 pixels, negative sizes,
// lengths past the stream's end, and 32-bit documents set the abort flag.
// Each channel row is decoded from its own stretch of the file, so a
// PackBits packet never paints past its row and a short row leaves zeros.
//
// The writer writes PackBits channel data from a merged bitmap and a list
// of layers. It never changes the caller's bitmap or layers: the layers are
// converted, resampled and given alpha on copies, one layer at a time. Every
// byte goes through StreamWriteFlagged; a short write sets the abort flag
// and ends the work. Section and channel lengths are filled in by seeking
// back, so the stream must be seekable.

#include <cstdint>
#include <memory>
#include <vector>

class TStream;
class TIEBitmap;
class TIELayer;
class TIOParamsVals;
struct TIEProgressRecord;

// "8BPS", version 1, 1 to 24 channels, depth 1 to 16 and a colour mode
// below 10. The position is restored.
bool PsdIsFormat(TStream* Stream);

// Reads the document at the stream's position. Bitmap may be nullptr (no
// merged picture is read); Layers may be nullptr (no layer is read).
//   - Layers are read into Layers when the document has exactly one, or
//     when LoadLayers is set; a user mask becomes a layer of its own after
//     its layer (IsMask set, not visible). Layers without pixels are
//     dropped together with their masks.
//   - The merged picture goes into Bitmap when no layer was loaded, or when
//     LoadLayers is off (a single layer is then delivered besides it).
//   - Params: size, depth, channels, resolution (96 until the file says
//     otherwise), IPTC, ICC profile, XMP, thumbnail (ExifThumbnail). With
//     HdpUseEmbeddedThumbnail and a thumbnail in the file, Bitmap becomes a
//     copy of the thumbnail and nothing else is decoded.
//   - Unless Params.NativePixelFormat, colour pictures and layers become
//     ie24RGB (through the ICC profiles when colour management applies);
//     bilevel pictures stay ie1g.
void PsdDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool LoadLayers, std::vector<std::unique_ptr<TIELayer>>* Layers);

// Writes a document at the stream's position from the merged picture
// Bitmap (it decides mode and depth; nullptr: the first layer does) and
// Layers (a layer with IsMask is the mask of the layer before it). Each
// layer is written at its displayed size, in the document's format, with
// an alpha channel. A bitmap of a format PSD has no mode for (ie32f, empty)
// sets the abort flag and nothing is written.
void PsdEncodeStream(TStream* Stream, TIOParamsVals& Params, TIEProgressRecord& Progress, TIEBitmap* Bitmap,
                     const std::vector<TIELayer*>& Layers);

// The largest width or height of a document or layer the codec takes.
constexpr int32_t PsdMaxDimension = 30000;
