#pragma once

// The EMF player's parts, shared by its files: the record reader, the
// device context and its stack, the path bracket, and the SVG written.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "io/metafile/emf_dc.h"
#include "io/metafile/emf_frame.h"
#include "io/metafile/emf_player.h"
#include "io/metafile/emf_svg_text.h"

// A record's bytes, read as little-endian values; what lies past its end
// reads as zero.
struct TEmfRecord {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    uint32_t Type = 0;

    bool Has(size_t At, size_t Bytes) const { return At <= Size && Bytes <= Size - At; }
    int32_t I32(size_t At) const
    {
        if (!Has(At, 4))
            return 0;
        uint32_t V;
        std::memcpy(&V, Data + At, 4);
        return int32_t(V);
    }
    uint32_t U32(size_t At) const { return uint32_t(I32(At)); }
    int16_t I16(size_t At) const { return Has(At, 2) ? int16_t(Data[At] | Data[At + 1] << 8) : 0; }
    float F32(size_t At) const
    {
        const uint32_t V = U32(At);
        float F;
        std::memcpy(&F, &V, 4);
        return F;
    }
};

// The picture's group: shapes are drawn without antialiasing, as GDI
// draws them, so that shapes sharing an edge meet without a seam and the
// colours a flood fill stops at are whole.
inline constexpr char EmfCrisp[] = " shape-rendering=\"crispEdges\"";

class TEmfPlayer {
public:
    TEmfPlayer(const uint8_t* Data, size_t Size, size_t Room, const TEmfSvgSink& Sink, int32_t DrawW = 0,
               int32_t DrawH = 0)
        : FData(Data), FSize(Size), FRoom(Room), FSink(Sink), FDrawW(std::max(DrawW, 0)), FDrawH(std::max(DrawH, 0))
    {
    }
    bool Play();
    // The records of the WMF in the data (emf_player_wmf.cpp).
    bool PlayWmf(int64_t NaturalW, int64_t NaturalH, bool MeasureOnly, TWmfPlayed& Out);

private:
    // Records.
    void Record(const TEmfRecord& R);
    void StateRecord(const TEmfRecord& R);
    void ObjectRecord(const TEmfRecord& R);
    void ClipRecord(const TEmfRecord& R);
    void ShapeRecord(const TEmfRecord& R);
    void PolyRecord(const TEmfRecord& R);
    void PolyDrawRecord(const TEmfRecord& R);
    void PathRecord(const TEmfRecord& R);
    void RegionRecord(const TEmfRecord& R);
    void TextRecord(const TEmfRecord& R);
    // One text of a record (at Item): at its reference point,
    // with its string, options, rectangle and advances.
    void DrawText(const TEmfRecord& R, size_t Item);
    void BitmapRecord(const TEmfRecord& R);
    void BlendRecord(const TEmfRecord& R);
    void MaskBltRecord(const TEmfRecord& R);
    void PlgBltRecord(const TEmfRecord& R);
    void GradientRecord(const TEmfRecord& R);
    void PaletteRecord(const TEmfRecord& R);
    // The colour (a COLORREF) of the entry Index of the palette selected
    // as last realized; black past its end.
    uint32_t PaletteColour(uint32_t Index) const;
    // The colour a COLORREF names (a PALETTEINDEX one among them), as the
    // context has it now.
    uint32_t Colour(uint32_t Ref) const;
    // ExtFloodFill, filled where it falls by the renderer
    // (emf_player_flood.cpp).
    void FloodRecord(const TEmfRecord& R);

    // Bitmaps. A box of logical units painted by a raster operation
    // without a source (PatBlt's).
    void PaintBox(double X, double Y, double W, double H, uint8_t Code);
    // The part (SrcX, SrcY, SrcW, SrcH) of Source, rows from the top,
    // drawn at (X, Y, W, H) in logical units (or in the units Through
    // maps onto the SVG's), mirrored where the signs of the sizes differ;
    // Extra is added to the image's attributes.
    void PlaceBitmap(const TEmfPixels& Source, double X, double Y, double W, double H, int64_t SrcX, int64_t SrcY,
                     int64_t SrcW, int64_t SrcH, const std::string& Extra, const TEmfMatrix* Through = nullptr);
    // SetDIBitsToDevice's DIB: the scan lines it holds in their places in
    // the picture its header describes.
    bool ReadScanLines(const TEmfRecord& R, TEmfPixels& Out) const;
    // Whether a bitmap drawn at (X, Y, W, H) in logical units covers
    // SrcW x SrcH device pixels, neither stretched nor mirrored.
    bool Unstretched(double X, double Y, double W, double H, int64_t SrcW, int64_t SrcH) const;
    // The record's DIB at the offsets given, its colours as Usage says
    // (DIB_RGB_COLORS, or DIB_PAL_COLORS: indexes into the palette
    // selected); with KeepAlpha, a 32-bit DIB's fourth bytes as alpha.
    bool ReadRecordDib(const TEmfRecord& R, uint32_t Usage, uint32_t InfoAt, uint32_t InfoBytes, uint32_t BitsAt,
                       uint32_t BitsBytes, TEmfPixels& Out, bool KeepAlpha = false) const;

    // Transforms: logical to device, and the page's part.
    TEmfMatrix Full() const;
    TEmfMatrix Page() const;
    void FixedMapMode();
    // The pen's width in device pixels.
    double PenWidth() const;
    // Whether the pen, at Width (PenWidth's), is drawn with its own ends
    // and joins: a geometric pen, but for one a unit wide that comes out
    // at a pixel, drawn as a cosmetic pen's line.
    bool PenHasEnds(double Width) const;

    // Clip.
    void SetClip(TEmfClip&& Clip);
    void CombineClip(const TEmfRegion& Region, TEmfRegionOp Op);
    // The clip combined with a rectangle of device pixels.
    void CombineClipRect(int32_t L, int32_t T, int32_t R, int32_t B, TEmfRegionOp Op);
    TEmfRegion RegionOfLogicalRect(double L, double T, double R, double B) const;
    TEmfRegion ClipAsRegion(const TEmfClip& Clip) const;
    // The clip's groups open around what is drawn next; with the device
    // box of what is drawn, a region of many runs is cut to that box.
    void UseClip(const TEmfPath* Drawn = nullptr, double Margin = 0);
    // The clip's definitions (its paths', then its region's, or Region's
    // in its place); with Spans, the region's as a clip region laid by the
    // raster, run by run.
    void WriteClipDef(TEmfClip& Clip, const TEmfRegion* Region = nullptr, bool Spans = false);
    // A group for each definition, nested; with Spans, the last clipped by
    // its clip region.
    void OpenClipGroups(const std::vector<int>& Ids, bool Spans);

    // The pixels the picture is drawn on: the SVG's view (X, Y, W, H) laid
    // on the DrawW x DrawH given, or on pixels of the SVG's units when
    // those are not known. Every point drawn is placed on them.
    void SetGrid(double X, double Y, double W, double H);

    // Drawing. Paths are in device space; each is placed on the pixels
    // GDI's fill and pen cover: its points rounded to whole pixels, a
    // fill covering the pixels whose corners lie within. Placed: the
    // path's points are on the pixels already (a shape of GDI's, worked
    // out on its box there), its fill moved by Placed pixels.
    void Draw(const TEmfPath& Path, bool Fill, bool Stroke, bool Closed, const TEmfPoint* Placed = nullptr);
    // The move of a fill that covers the pixels whose corners lie within,
    // as GDI fills a polygon, where the renderer fills those whose centres
    // do.
    static constexpr TEmfPoint PolygonFill{0.5 - 1.0 / 16, 0.5 - 1.0 / 64};
    // The one-pixel lines of the pen along Path (emf_pixel_lines.h).
    void DrawPixelLines(const TEmfPath& Path, bool Dashed, const std::string& Mix);
    void DrawBox(int Kind, double L, double T, double R, double B, double CornerW, double CornerH);
    // The box from A to C (device space) on the device's pixels as GDI
    // draws a Rectangle (or a curved shape) there: (L, T)-(R, B) in the
    // SVG's units, a fill's corners and an outline's pixels.
    void PixelBox(bool Rectangle, TEmfPoint A, TEmfPoint C, double& L, double& T, double& R, double& B) const;
    // The move of the fill of a box PixelBox placed.
    const TEmfPoint& BoxFill(bool Rectangle) const;
    // The paint of Brush as an attribute's value; a definition it needs is
    // written first.
    void PatternOnPixels();
    std::string FillPaint(const TEmfBrush& Brush);
    // A hatched or pattern brush's pixels as the context draws them now
    // (hatch and background colours, a monochrome pattern's text and
    // background colours), a hatch's background transparent in the
    // transparent mode; false for a brush of one colour or none.
    bool BrushTile(const TEmfBrush& Brush, TEmfPixels& Tile) const;
    // The marker of the raster operation Code for an element drawn as its
    // source, the selected brush as its pattern, aligned to the device's
    // origin and the brush origin.
    std::string RopAttributes(uint8_t Code) const;
    void AppendStroke(double Width, uint32_t Colour, bool Dashed);
    // The dashes of the pen's style (drawn, then left, over again) in the
    // SVG's units, for the pen at Width.
    std::vector<double> PenDashes(double Width) const;
    const TEmfBrush* BrushAt(uint32_t Index) const;
    // The object table's slot Index, made where it is not yet; none for
    // a number past the 65,535 objects a header may count, or 0.
    TEmfObject* ObjectSlot(uint32_t Index);
    // Points of a poly record, logical.
    bool ReadPoints(const TEmfRecord& R, size_t At, uint32_t Count, bool Short, std::vector<TEmfPoint>& Out) const;
    // The figure of Count points from From, through the transform, into
    // Path; joined to the open figure when Continue.
    void AddFigure(TEmfPath& Path, const std::vector<TEmfPoint>& Points, size_t From, size_t Count, bool Bezier,
                   bool Close, bool Continue);
    // A region of logical rectangles (a region record's data at At) as a
    // device-space path.
    bool RegionPath(const TEmfRecord& R, size_t At, TEmfPath& Path) const;
    // The pixels of a region as a device-space path of their runs.
    static TEmfPath PathOfRegion(const TEmfRegion& Region);

    // WMF records: each played as the EMF record that does the same.
    void WmfRecord(const uint8_t* Params, size_t Words, uint16_t Function);
    void WmfSelectRegion(size_t Slot);
    // AnimatePalette of the selected palette: Given entries at Entries.
    void AnimatePalette(uint32_t Start, uint32_t Count, const uint8_t* Entries, size_t Given);
    // The device box of what is drawn grows to hold (L, T)-(R, B).
    void Ink(double L, double T, double R, double B);
    void InkPath(const TEmfPath& Path, double Margin);

    // Output.
    void Num(double V) { EmfAppendNumber(FOut, V); }
    // Name="V", with a space before.
    void Attr(const char* Name, double V);
    bool OverRoom() const { return FOut.size() > FRoom - std::min(FRoom, FWritten); }
    // What FOut holds handed to the sink.
    bool Flush();

    const uint8_t* FData;
    size_t FSize, FRoom;
    const TEmfSvgSink& FSink;
    // The pixels the picture will be drawn on, 0 when not known.
    int32_t FDrawW, FDrawH;
    // The device's pixels in the SVG's units (SetGrid's); FPixel, one
    // pixel's side (the mean of its two): the least width of a line.
    TEmfGrid FGrid;
    double FPixel = 1;
    // GDI's advanced graphics mode, in which an EMF is played: a
    // rectangle covers its right and bottom edges. A WMF is played in the
    // compatible mode.
    bool FAdvanced = true;
    // The text not yet handed to the sink, and the length of what was.
    std::string FOut;
    size_t FWritten = 0;
    TEmfDc FDc;
    std::vector<TEmfDc> FSaved;
    std::vector<TEmfObject> FObjects;
    // The reference device: pixels per millimetre.
    double FPixelsPerMmX = 96 / 25.4, FPixelsPerMmY = 96 / 25.4;
    // The rectangle of the device the picture shows: the SVG's origin is
    // its corner (X, Y), its size W x H (emf_frame.h).
    TEmfPictureBox FPicture;
    TEmfRegion FEverywhere;
    // The path bracket: figures in device space.
    bool FInPath = false, FFigureOpen = false;
    TEmfPath FPath;
    // The clip group open in the SVG, and the next definition's number.
    size_t FGroupsOpen = 0;
    std::shared_ptr<const TEmfClip> FOpenClip;
    int FNextId = 0;
    std::map<uint64_t, int> FHatchIds;
    // The device box of what is drawn; measuring it alone, nothing is
    // written.
    bool FMeasureOnly = false;
    double FInkL = 0, FInkT = 0, FInkR = 0, FInkB = 0;
    bool FInked = false;
    // A WMF's object table: what each slot holds (none, an object the
    // player keeps under the slot's number plus one, or a region of
    // logical rectangles), and the slots freed, lowest first.
    struct TWmfSlot {
        bool Used = false;
        bool Region = false;
        std::vector<int32_t> Rects;  // left, top, right, bottom
        // Its pixels as last selected, and the transform then.
        std::shared_ptr<const TEmfRegion> Device;
        TEmfMatrix DeviceAt;
    };
    std::vector<TWmfSlot> FSlots;
    std::vector<size_t> FFreeSlots;  // a min-heap
    // Where each EMF record a WMF record becomes is built.
    std::vector<uint8_t> FBuilt;
};
